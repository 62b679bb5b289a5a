#include "platform/FileSafety.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/ReadOnlyFile.h"

namespace harvelle::files {

FileError Describe(FileError::Action action, const std::string& what, const std::filesystem::path& p, int err,
                   const std::filesystem::path& userFile) {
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
            throw FileError(Describe(FileError::Action::Save, "cannot write", p, errno));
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

// The markers of the frame's temporary files. ".creating-" was the marker of
// an exclusive create before every write went through the one frame; such
// files may still lie in a folder, so the sweep knows it too.
const char* const kSavingMarker = ".saving-";
const char* const kCreatingMarker = ".creating-";

FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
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
                    throw FileError(Describe(FileError::Action::Read, "cannot read", source, errno));
                }
                WriteAll(out, std::string_view(buf, static_cast<std::size_t>(r)), target);
            }
            return;
        }
        throw FileError(Describe(FileError::Action::Save, "cannot copy to", target, errno));
    }
}

// An operation the file system does not offer: ENOTSUP and EOPNOTSUPP are
// one value on Linux, two names elsewhere.
bool NotSupported(int err) {
#if EOPNOTSUPP != ENOTSUP
    return err == ENOTSUP || err == EOPNOTSUPP;
#else
    return err == ENOTSUP;
#endif
}

// Errors of a link() on a file system that has no hard links.
bool NoHardLinks(int err) { return err == EPERM || NotSupported(err) || err == ENOSYS || err == EMLINK; }

// The one temporary-file frame that every write of a file goes through: the
// content is written in full to ".<owner>.saving-XXXXXX" beside the target,
// flushed, and only then put in place under the target's name, either renamed
// over the old file or linked where an existing file must never be replaced.
// A kill at any moment leaves the old state and at most that temporary file,
// which the start-up sweep knows by its name (IsSavingLeftover). `owner` is
// the name of the file the write is for: a copy aside of the settings file
// is then found by the sweep beside it, which looks for that name only.
class Beside final {
public:
    Beside(const std::filesystem::path& folder, const std::string& owner, mode_t mode,
           const std::filesystem::path& userFile)
        : folder_(folder), userFile_(userFile) {
        // Built piece by piece: GCC 12 warns wrongly about "." + string (PR 105329).
        std::string name = ".";
        name += owner;
        name += kSavingMarker;
        name += "XXXXXX";
        std::string tmpl = (folder / name).string();
        fd_ = ::mkstemp(tmpl.data());
        if (fd_ < 0) {
            throw FileError(Describe(FileError::Action::Save, "cannot create a file in", folder, errno, userFile));
        }
        tmp_ = tmpl;
        ::fchmod(fd_, mode);
    }
    ~Beside() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!tmp_.empty()) {
            ::unlink(tmp_.c_str());
        }
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    int Fd() const { return fd_; }

    // Flushes the content to disk and closes the file; answers its identity,
    // taken from the open file: what a rename cannot change.
    FileIdentity Flush() {
        if (::fsync(fd_) != 0) {
            throw FileError(Describe(FileError::Action::Save, "cannot flush", userFile_, errno));
        }
        FileIdentity written;
        struct stat done {};
        if (::fstat(fd_, &done) == 0) {
            written = IdentityOfStat(done);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            throw FileError(Describe(FileError::Action::Save, "cannot close", userFile_, errno));
        }
        return written;
    }

    // Renames the flushed file over the target.
    void RenameOver(const std::filesystem::path& target) {
        if (::rename(tmp_.c_str(), target.c_str()) != 0) {
            throw FileError(Describe(FileError::Action::Save, "cannot replace", target, errno));
        }
        tmp_.clear();
        SyncFolder(folder_);
    }

    // Puts the flushed file in place under the target's name, unless a file
    // of that name is there, even one made a moment ago by another process:
    // then answers false and the temporary file goes when the frame ends.
    bool PlaceAs(const std::filesystem::path& target) {
        if (::link(tmp_.c_str(), target.c_str()) == 0) {
            ::unlink(tmp_.c_str());
            tmp_.clear();
            SyncFolder(folder_);
            return true;
        }
        int err = errno;
        if (err == EEXIST) {
            return false;
        }
        if (!NoHardLinks(err)) {
            throw FileError(Describe(FileError::Action::Save, "cannot create", target, err));
        }
        // No hard links here: a rename that refuses to replace, or where even
        // that is missing, a look and a plain rename; the folder's lock keeps
        // other programs of ours away meanwhile.
        if (::renameat2(AT_FDCWD, tmp_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            err = errno;
            if (err == EEXIST) {
                return false;
            }
            if (err != EINVAL && err != ENOSYS && !NotSupported(err)) {
                throw FileError(Describe(FileError::Action::Save, "cannot create", target, err));
            }
            struct stat st {};
            if (::lstat(target.c_str(), &st) == 0) {
                return false;
            }
            if (::rename(tmp_.c_str(), target.c_str()) != 0) {
                throw FileError(Describe(FileError::Action::Save, "cannot create", target, errno));
            }
        }
        tmp_.clear();
        SyncFolder(folder_);
        return true;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path userFile_;
    std::filesystem::path tmp_;  // empty once put in place
    int fd_ = -1;
};

template <typename Fill>
FileIdentity ReplaceWith(const std::filesystem::path& linkOrTarget, Fill fill) {
    // Through a symbolic link (a diary kept in a synced folder): the file it
    // links to is what gets replaced, so the link itself stays.
    const std::filesystem::path target = ResolveLinks(linkOrTarget);
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            throw FileError("cannot replace '" + target.string() + "': not a regular file", FileError::Action::Save,
                            target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        }
        if ((st.st_mode & S_IWUSR) == 0) {
            throw FileError(Describe(FileError::Action::Save, "cannot replace", target, EACCES));
        }
        mode = st.st_mode & 07777;
    }
    Beside frame(target.parent_path(), target.filename().string(), mode, target);
    fill(frame.Fd());
    const FileIdentity written = frame.Flush();
    frame.RenameOver(target);
    return written;
}

// An exclusive create: a file that is there is never replaced, not even by a
// race, and the target appears whole or not at all.
template <typename Fill>
bool CreateWith(const std::filesystem::path& target, Fill fill) {
    Beside frame(target.parent_path(), target.filename().string(), 0644, target);
    fill(frame.Fd());
    frame.Flush();
    return frame.PlaceAs(target);
}

}  // namespace

void CopyAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throw FileError(Describe(FileError::Action::Read, "cannot open", source, errno));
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
        throw FileError(Describe(FileError::Action::Read, "cannot open", file, errno));
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ == 0) {
        return;
    }
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.get(), 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        size_ = 0;
        throw FileError(Describe(FileError::Action::Read, "cannot read", file, errno));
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
    // Streamed: the file may be one too large to read into memory.
    Fd in(OpenRegularForReading(file));
    const std::string base = file.filename().string() + "." + label + "-" + stamp;
    const std::filesystem::path folder = file.parent_path();
    // Complete before it gets its name: a copy a person may restore from is
    // never a truncated one.
    Beside frame(folder, file.filename().string(), 0644, folder / base);
    CopyFd(in.get(), frame.Fd(), file, folder / base);
    frame.Flush();
    // Never over an earlier copy, even one made a moment ago: a counter instead.
    for (int n = 1; n < 10000; ++n) {
        std::filesystem::path copy = folder / (n == 1 ? base : base + "-" + std::to_string(n));
        if (frame.PlaceAs(copy)) {
            return copy;
        }
    }
    throw FileError(Describe(FileError::Action::Save, "cannot create", folder / base, EEXIST));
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
        FileIdentity none;
        // Nothing there (a link that leads nowhere included); anything else
        // is there but out of reach.
        if (errno != ENOENT && errno != ENOTDIR) {
            none.unreachable = errno;
        }
        return none;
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
    // "." + the file's name + the marker + what mkstemp made of "XXXXXX".
    if (fileName.empty() || fileName[0] != '.') {
        return false;
    }
    for (const std::string marker : {kSavingMarker, kCreatingMarker}) {
        const std::size_t at = fileName.rfind(marker);
        if (at == std::string::npos || at < 2 || at + marker.size() == fileName.size()) {
            continue;
        }
        if (of.empty() || (at - 1 == of.size() && fileName.compare(1, at - 1, of) == 0)) {
            return true;
        }
    }
    return false;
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

bool CreateExclusively(const std::filesystem::path& target, std::string_view bytes) {
    return CreateWith(target, [&](int fd) { WriteAll(fd, bytes, target); });
}

bool CopyExclusively(const std::filesystem::path& source, const std::filesystem::path& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throw FileError(Describe(FileError::Action::Read, "cannot open", source, errno));
    }
    return CreateWith(target, [&](int out) { CopyFd(in.get(), out, source, target); });
}

bool MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int err = errno;
    if (err == EEXIST) {
        return false;
    }
    if (err != EINVAL && err != ENOSYS && !NotSupported(err) && err != EXDEV) {
        throw FileError(Describe(FileError::Action::Save, "cannot rename", from, err));
    }
    // A link never replaces a file either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        err = errno;
        if (err == EEXIST) {
            return false;
        }
        if (!NoHardLinks(err) && err != EXDEV) {
            throw FileError(Describe(FileError::Action::Save, "cannot rename", from, err));
        }
        if (!CopyExclusively(from, to)) {
            return false;
        }
    }
    if (::unlink(from.c_str()) != 0) {
        throw FileError(Describe(FileError::Action::Save, "cannot remove", from, errno));
    }
    return true;
}

// Opens a regular file for reading without ever waiting. The path is looked at
// first, so that a device is never opened at all; the open itself does not
// wait for a writer (a FIFO put there meanwhile), and what was opened is
// checked once more.
int OpenRegularForReading(const std::filesystem::path& file, std::uint64_t* size) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        throw FileError(Describe(FileError::Action::Read, "cannot open", file, errno));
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
        throw FileError(Describe(FileError::Action::Read, "cannot open", file, errno));
    }
    if (::fstat(fd.get(), &st) != 0) {
        throw FileError(Describe(FileError::Action::Read, "cannot read", file, errno));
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
