#include "platform/FileSafety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Clock.h"

namespace harvelle::files {
namespace {

std::string Describe(const std::string& what, const std::filesystem::path& p, int err) {
    return what + " '" + p.string() + "': " + std::strerror(err);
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

void ReplaceAtomically(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path folder = target.parent_path();
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            throw FileError("cannot replace '" + target.string() + "': not a regular file");
        }
        if ((st.st_mode & S_IWUSR) == 0) {
            throw FileError(Describe("cannot replace", target, EACCES));
        }
        mode = st.st_mode & 07777;
    }

    std::string tmpl = (folder / ("." + target.filename().string() + ".saving-XXXXXX")).string();
    Fd fd(::mkstemp(tmpl.data()));
    if (fd.get() < 0) {
        throw FileError(Describe("cannot create a file in", folder, errno));
    }
    const std::filesystem::path tmp(tmpl);
    try {
        ::fchmod(fd.get(), mode);
        WriteAll(fd.get(), bytes, target);
        if (::fsync(fd.get()) != 0) {
            throw FileError(Describe("cannot flush", target, errno));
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
}

std::filesystem::path CopyAside(const std::filesystem::path& file, const std::string& stamp) {
    const std::string base = file.filename().string() + ".unreadable-" + stamp;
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

void ReplaceDataFile(const std::filesystem::path& target, std::string_view bytes, bool& keepUnreadable) {
    std::error_code ec;
    if (keepUnreadable && std::filesystem::exists(target, ec)) {
        CopyAside(target, clock::NowStamp());
    }
    keepUnreadable = false;
    ReplaceAtomically(target, bytes);
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw FileError(Describe("cannot open", file, errno));
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        throw FileError(Describe("cannot read", file, errno));
    }
    return std::move(ss).str();
}

}  // namespace harvelle::files
