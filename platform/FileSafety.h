#pragma once
// Safe replacement of data files. A save either leaves the new content in
// place or the old file exactly as it was; never a half-written file.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace harvelle::files {

// A file that could not be read or written. what() is the technical account
// (for standard error); UserText() is what the person reads: Japanese, naming
// the file they know (never a temporary one) and the cause in words.
class FileError final : public std::runtime_error {
public:
    enum class Action { Read, Save };

    using std::runtime_error::runtime_error;
    FileError(const std::string& technical, Action action, std::filesystem::path file, int err)
        : std::runtime_error(technical), action_(action), file_(std::move(file)), errno_(err) {}

    Action WhatFailed() const { return action_; }
    const std::filesystem::path& File() const { return file_; }
    int Errno() const { return errno_; }
    std::string UserText() const;

private:
    Action action_ = Action::Save;
    std::filesystem::path file_;
    int errno_ = 0;
};

// The cause of a failed file operation in a few Japanese words, without a
// final full stop: "ディスクの容量が足りません", "書き込みが許可されていません",
// "フォルダがありません" ...
std::string FileCauseWords(int err, FileError::Action action);

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target. A target whose write permission is off
// (a read-only file) is refused, as Windows refuses to replace it. Throws
// FileError on any failure; the target is then untouched and no temporary
// file is left behind.
void ReplaceAtomically(const std::filesystem::path& target, std::string_view bytes);

// Copies the file aside as "<name>.unreadable-<stamp>" in the same folder and
// returns the copy's path. An existing copy of that name is never replaced: a
// counter is appended instead. Throws FileError when the copy cannot be made.
std::filesystem::path CopyAside(const std::filesystem::path& file, const std::string& stamp);

// Replaces a data file atomically. When keepUnreadable is set (the file on
// disk failed to load), the file is first copied aside, so that the save
// never destroys what could not be read; the flag is then cleared. Throws
// FileError; the file is then unchanged.
void ReplaceDataFile(const std::filesystem::path& target, std::string_view bytes, bool& keepUnreadable);

// Copies a file byte for byte over the target with the same guarantees as
// ReplaceAtomically (the kernel copies; no buffer in between).
void CopyAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// A file's bytes mapped read-only into memory for as long as the object lives.
class MappedFile final {
public:
    explicit MappedFile(const std::filesystem::path& file);  // throws FileError
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view Bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Reads a whole file. Throws FileError when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace harvelle::files
