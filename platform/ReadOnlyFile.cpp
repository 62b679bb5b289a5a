/*
 * Reads a regular file through one descriptor, held from constructor to destructor. Read continues
 * from the descriptor's own position, while ReadAt names its offset and leaves that position
 * alone, so calls to the two can be mixed.
 */
#include "platform/ReadOnlyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSafety.h"

namespace harvelle::files {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& file) : path_(file) {
    // A FIFO or a device picked in the file's place is refused without
    // waiting on it.
    fd_ = OpenRegularForReading(file, &size_);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

// May return fewer bytes than n before the end; for n above 0, only 0 means the end.
std::size_t ReadOnlyFile::Read(char* buffer, std::size_t n) {
    while (true) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // A signal that came before any byte was read: try again.
        if (errno != EINTR) {
            throw FileError(Describe(FileError::Action::Read, "cannot read", path_, errno));
        }
    }
}

std::string ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t n) const {
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, bytes.data() + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("cannot read '" + path_.string() + "': " + std::strerror(errno));
        }
        if (r == 0) {
            // End of file: with 4096 bytes, offset 4050 and n 100, got stops at 46 and the result
            // is cut to that.
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace harvelle::files
