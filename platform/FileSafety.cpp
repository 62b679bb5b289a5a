#include "platform/FileSafety.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Clock.h"
#include "platform/ReadOnlyFile.h"

namespace harvelle::files {

FileError Describe(const std::string& what, const std::filesystem::path& p, int err,
                   const std::filesystem::path& userFile) {
    const auto action =
        what == "cannot open" || what == "cannot read" ? FileError::Action::Read : FileError::Action::Save;
    return FileError(what + " '" + p.string() + "': " + std::strerror(err), action, userFile.empty() ? p : userFile,
                     err);
}

namespace {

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

// Copies what is left to read of `in` to `out`, in the kernel where it can.
void CopyFd(int in, int out, const std::filesystem::path& source, const std::filesystem::path& target) {
    while (true) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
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
            while ((r = ::read(in, buf, sizeof buf)) != 0) {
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
}

}  // namespace

void CopyAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throw FileError(Describe("cannot open", source, errno));
    }
    ReplaceWith(target, [&](int out) { CopyFd(in.get(), out, source, target); });
}

FileIdentity ReplaceAtomicallyWith(const std::filesystem::path& target,
                                   const std::function<void(const ChunkWriter& write)>& fill) {
    return ReplaceWith(target, [&](int fd) { fill([&](std::string_view bytes) { WriteAll(fd, bytes, target); }); });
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
    // Streamed: the file may be one too large to read into memory.
    Fd in(OpenRegularForReading(file));
    // O_EXCL: never overwrite an earlier copy, even one made a moment ago.
    Fd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        throw FileError(Describe("cannot create", copy, errno));
    }
    try {
        CopyFd(in.get(), fd.get(), file, copy);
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
    if (IsNonRegular(target)) {
        throw FileError("cannot replace '" + target.string() + "': not a regular file", FileError::Action::Save, target,
                        std::filesystem::is_directory(target) ? EISDIR : EINVAL);
    }
    std::error_code ec;
    if (keepUnreadable && std::filesystem::exists(target, ec)) {
        CopyAside(target, clock::NowStamp());
    }
    keepUnreadable = false;
    return ReplaceAtomically(target, bytes);
}

std::string ReadWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    ReadOnlyFile in(file);
    auto tooLarge = [&] {
        return FileError("cannot read '" + file.string() + "': larger than " + std::to_string(maxBytes) + " bytes",
                         FileError::Action::Read, file, EFBIG);
    };
    if (in.Size() > maxBytes) {
        throw tooLarge();
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(in.Size()));
    std::size_t got = 0;
    while (true) {
        if (got == bytes.size()) {
            // The file may have grown since; never past the limit.
            if (got > maxBytes) {
                throw tooLarge();
            }
            bytes.resize(bytes.size() + 4096);
        }
        const std::size_t n = in.Read(bytes.data() + got, bytes.size() - got);
        if (n == 0) {
            break;
        }
        got += n;
    }
    if (got > maxBytes) {
        throw tooLarge();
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

namespace {

// The frame of an exclusive create: the content goes to a temporary file in
// the target's folder, is flushed, and is then linked under the target's name,
// which the kernel refuses when a file of that name exists. So a file that is
// there is never replaced, not even by a race, and the target appears whole
// or not at all. A file system without hard links gets the content written
// straight into the target, created with O_EXCL.
template <typename Fill>
bool CreateWith(const std::filesystem::path& target, Fill fill) {
    const std::filesystem::path folder = target.parent_path();
    std::string name = ".";
    name += target.filename().string();
    name += ".creating-XXXXXX";
    std::string tmpl = (folder / name).string();
    Fd fd(::mkstemp(tmpl.data()));
    if (fd.get() < 0) {
        throw FileError(Describe("cannot create a file in", folder, errno));
    }
    const std::filesystem::path tmp(tmpl);
    try {
        ::fchmod(fd.get(), 0644);
        fill(fd.get());
        if (::fsync(fd.get()) != 0) {
            throw FileError(Describe("cannot flush", target, errno));
        }
        if (::link(tmp.c_str(), target.c_str()) != 0) {
            const int err = errno;
            if (err == EEXIST) {
                ::unlink(tmp.c_str());
                return false;
            }
            if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != ENOSYS && err != EMLINK) {
                throw FileError(Describe("cannot create", target, err));
            }
            Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (out.get() < 0) {
                if (errno == EEXIST) {
                    ::unlink(tmp.c_str());
                    return false;
                }
                throw FileError(Describe("cannot create", target, errno));
            }
            try {
                if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
                    throw FileError(Describe("cannot read", tmp, errno));
                }
                CopyFd(fd.get(), out.get(), tmp, target);
                if (::fsync(out.get()) != 0 || ::close(out.release()) != 0) {
                    throw FileError(Describe("cannot write", target, errno));
                }
            } catch (...) {
                ::unlink(target.c_str());
                throw;
            }
        }
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
    ::unlink(tmp.c_str());
    SyncFolder(folder);
    return true;
}

}  // namespace

bool CreateExclusively(const std::filesystem::path& target, std::string_view bytes) {
    return CreateWith(target, [&](int fd) { WriteAll(fd, bytes, target); });
}

bool CopyExclusively(const std::filesystem::path& source, const std::filesystem::path& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throw FileError(Describe("cannot open", source, errno));
    }
    return CreateWith(target, [&](int out) { CopyFd(in.get(), out, source, target); });
}

// Opens a regular file for reading without ever waiting. The path is looked at
// first, so that a device is never opened at all; the open itself does not
// wait for a writer (a FIFO put there meanwhile), and what was opened is
// checked once more.
int OpenRegularForReading(const std::filesystem::path& file, std::uint64_t* size) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        throw FileError(Describe("cannot open", file, errno));
    }
    auto notRegular = [&] {
        return FileError("cannot read '" + file.string() + "': not a regular file", FileError::Action::Read, file,
                         S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    };
    if (!S_ISREG(st.st_mode)) {
        throw notRegular();
    }
    Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw FileError(Describe("cannot open", file, errno));
    }
    if (::fstat(fd.get(), &st) != 0) {
        throw FileError(Describe("cannot read", file, errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw notRegular();
    }
    // Regular files ignore O_NONBLOCK; cleared all the same, so reads behave plainly.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    if (size) {
        *size = static_cast<std::uint64_t>(st.st_size);
    }
    return fd.release();
}

bool IsNonRegular(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace harvelle::files
