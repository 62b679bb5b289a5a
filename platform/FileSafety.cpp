#include "platform/FileSafety.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Clock.h"

namespace harvelle::files {
namespace {

// The error of a failed call on p; the person is told about userFile, the
// file they know (p itself, unless p is a folder or a temporary file).
FileError Describe(const std::string& what, const std::filesystem::path& p, int err,
                   const std::filesystem::path& userFile = {}) {
    const auto action =
        what == "cannot open" || what == "cannot read" ? FileError::Action::Read : FileError::Action::Save;
    return FileError(what + " '" + p.string() + "': " + std::strerror(err), action, userFile.empty() ? p : userFile,
                     err);
}

class Fd final {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& p) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(Describe("cannot write", p, errno));
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

void SyncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable. Not every file system allows it; the
    // data is already on disk, so a refusal here is not a failed save.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

namespace {

// The common frame of an atomic replace: a temporary file in the target's
// folder, filled by `fill`, flushed, renamed over the target.
FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    return id;
}

template <typename Fill>
FileIdentity ReplaceWith(const std::filesystem::path& linkOrTarget, Fill fill) {
    // Through a symbolic link (a diary kept in a synced folder): the file it
    // links to is what gets replaced, so the link itself stays.
    const std::filesystem::path target = ResolveLinks(linkOrTarget);
    const std::filesystem::path folder = target.parent_path();
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            throw FileError("cannot replace '" + target.string() + "': not a regular file", FileError::Action::Save,
                            target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        }
        if ((st.st_mode & S_IWUSR) == 0) {
            throw FileError(Describe("cannot replace", target, EACCES));
        }
        mode = st.st_mode & 07777;
    }
    // Built piece by piece: GCC 12 warns wrongly about "." + string (PR 105329).
    std::string name = ".";
    name += target.filename().string();
    name += ".saving-XXXXXX";
    std::string tmpl = (folder / name).string();
    Fd fd(::mkstemp(tmpl.data()));
    if (fd.get() < 0) {
        throw FileError(Describe("cannot create a file in", folder, errno, target));
    }
    const std::filesystem::path tmp(tmpl);
    FileIdentity written;
    try {
        ::fchmod(fd.get(), mode);
        fill(fd.get());
        if (::fsync(fd.get()) != 0) {
            throw FileError(Describe("cannot flush", target, errno));
        }
        // Taken from the open file: what a rename cannot change.
        struct stat done {};
        if (::fstat(fd.get(), &done) == 0) {
            written = IdentityOfStat(done);
        }
        if (::close(fd.release()) != 0) {
            throw FileError(Describe("cannot close", target, errno));
        }
        if (::rename(tmp.c_str(), target.c_str()) != 0) {
            throw FileError(Describe("cannot replace", target, errno));
        }
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    SyncFolder(folder);
    return written;
}

}  // namespace

void CopyAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throw FileError(Describe("cannot open", source, errno));
    }
    ReplaceWith(target, [&](int out) {
        while (true) {
            const ssize_t n = ::copy_file_range(in.get(), nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) {
                continue;
            }
            if (n == 0) {
                return;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) {
                // No kernel copy here: read and write.
                char buf[1 << 16];
                ssize_t r;
                while ((r = ::read(in.get(), buf, sizeof buf)) != 0) {
                    if (r < 0) {
                        if (errno == EINTR) {
                            continue;
                        }
                        throw FileError(Describe("cannot read", source, errno));
                    }
                    WriteAll(out, std::string_view(buf, static_cast<std::size_t>(r)), target);
                }
                return;
            }
            throw FileError(Describe("cannot copy to", target, errno));
        }
    });
}

MappedFile::MappedFile(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        throw FileError(Describe("cannot open", file, errno));
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ == 0) {
        return;
    }
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        size_ = 0;
        throw FileError(Describe("cannot read", file, errno));
    }
}

MappedFile::~MappedFile() {
    if (data_) {
        ::munmap(data_, size_);
    }
}

FileIdentity ReplaceAtomically(const std::filesystem::path& target, std::string_view bytes) {
    return ReplaceWith(target, [&](int fd) { WriteAll(fd, bytes, target); });
}

std::filesystem::path CopyAside(const std::filesystem::path& file, const std::string& stamp) {
    return CopyAsideAs(file, "unreadable", stamp);
}

std::filesystem::path CopyAsideAs(const std::filesystem::path& file, const std::string& label,
                                  const std::string& stamp) {
    const std::string base = file.filename().string() + "." + label + "-" + stamp;
    std::filesystem::path copy = file.parent_path() / base;
    for (int n = 2; std::filesystem::exists(copy); ++n) {
        copy = file.parent_path() / (base + "-" + std::to_string(n));
    }
    const std::string bytes = ReadWholeFile(file);
    // O_EXCL: never overwrite an earlier copy, even one made a moment ago.
    Fd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (fd.get() < 0) {
        throw FileError(Describe("cannot create", copy, errno));
    }
    try {
        WriteAll(fd.get(), bytes, copy);
        if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
            throw FileError(Describe("cannot write", copy, errno));
        }
    } catch (...) {
        ::unlink(copy.c_str());
        throw;
    }
    return copy;
}

FileIdentity ReplaceDataFile(const std::filesystem::path& target, std::string_view bytes, bool& keepUnreadable) {
    std::error_code ec;
    if (keepUnreadable && std::filesystem::exists(target, ec)) {
        CopyAside(target, clock::NowStamp());
    }
    keepUnreadable = false;
    return ReplaceAtomically(target, bytes);
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError(Describe("cannot open", file, errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        throw FileError(Describe("cannot read", file, errno));
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (true) {
        if (got == bytes.size()) {
            bytes.resize(bytes.size() + 4096);  // the file may have grown
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(Describe("cannot read", file, errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

FileIdentity IdentityOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return {};
    }
    return IdentityOfStat(st);
}

std::filesystem::path ResolveLinks(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // As many steps as the kernel follows before it gives up (ELOOP).
    for (int step = 0; step < 40; ++step) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec) {
            throw FileError("cannot follow the link '" + current.string() + "': " + ec.message());
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw FileError("cannot follow the link '" + path.string() + "': " + std::strerror(ELOOP));
}

bool IsSavingLeftover(const std::string& fileName, const std::string& of) {
    // "." + the file's name + ".saving-" + what mkstemp made of "XXXXXX".
    static const std::string kMarker = ".saving-";
    const std::size_t at = fileName.rfind(kMarker);
    if (fileName.empty() || fileName[0] != '.' || at == std::string::npos || at < 2 ||
        at + kMarker.size() == fileName.size()) {
        return false;
    }
    return of.empty() || (at - 1 == of.size() && fileName.compare(1, at - 1, of) == 0);
}

std::vector<std::filesystem::path> RemoveSavingLeftovers(const std::filesystem::path& folder, const std::string& of) {
    std::vector<std::filesystem::path> removed;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path p = it->path();
        if (!IsSavingLeftover(p.filename().string(), of)) {
            continue;
        }
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        if (::unlink(p.c_str()) == 0) {
            removed.push_back(p);
        }
    }
    return removed;
}

}  // namespace harvelle::files
