#pragma once
// A file opened for reading at any offset, so that a reader can look at the
// first bytes of a large file without taking all of it.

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

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace harvelle::files
