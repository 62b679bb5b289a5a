#pragma once
// A regular file opened for reading at any offset, so that a reader can look
// at the first bytes of a large file without taking all of it, or in pieces
// from the start. What is not a regular file is refused without waiting on it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace harvelle::files {

class ReadOnlyFile final {
public:
    explicit ReadOnlyFile(const std::filesystem::path& file);  // throws FileError
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::uint64_t Size() const { return size_; }
    // Up to n bytes from the offset; fewer at the end of the file. Throws FileError.
    std::string ReadAt(std::uint64_t offset, std::size_t n) const;
    // The next piece of up to n bytes from where the last one ended (the
    // start at first); 0 at the end. Throws FileError.
    std::size_t Read(char* buffer, std::size_t n);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace harvelle::files
