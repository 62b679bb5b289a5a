#pragma once
// Safe replacement of data files. A save either leaves the new content in
// place or the old file exactly as it was; never a half-written file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UserError.h"

namespace harvelle::files {

// A file that could not be read or written. what() and Cause() are the
// technical account (for standard error); UserText() is what the person
// reads: Japanese, naming the file they know (never a temporary one) and the
// cause in words. Made without a file, it has only the technical account, and
// the person is told of an unexpected error.
class FileError final : public UserError {
public:
    enum class Action { Read, Save };

    explicit FileError(const std::string& technical) : UserError(kUnexpectedError, technical) {}
    FileError(const std::string& technical, Action action, std::filesystem::path file, int err);

    Action WhatFailed() const { return action_; }
    const std::filesystem::path& File() const { return file_; }
    int Errno() const { return errno_; }

private:
    Action action_ = Action::Save;
    std::filesystem::path file_;
    int errno_ = 0;
};

// The cause of a failed file operation in a few Japanese words, without a
// final full stop: "ディスクの空きが足りません", "書き込みが許可されていません",
// "フォルダがありません" ...
std::string FileCauseWords(int err, FileError::Action action);

// What tells one version of a file from another without reading it: a
// rewrite in place changes the size or the modification time, a replace (a
// new file renamed over it) the inode. A program can set the modification
// time back, though, and a rewrite of the same size then looks the same: the
// inode's change time, which no program can set, tells that something
// touched the file, and the hash of its bytes (where the reader or writer
// had them at hand) whether its content is still the same.
struct FileIdentity {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::int64_t ctimeNs = 0;
    // Set by whoever had the bytes (see ContentHash); IdentityOf leaves it out.
    std::optional<std::uint64_t> contentHash;
    // Why a path that names something could not be looked at (errno): a
    // loop of links, a chain of more than 40, a folder that may not be read.
    // 0 when the path was looked at or names nothing at all.
    int unreachable = 0;
    // The same file, size and modification time: what stat tells of a
    // version. The change time, the hash and `unreachable` are not compared.
    bool operator==(const FileIdentity& other) const {
        return exists == other.exists && size == other.size && mtimeNs == other.mtimeNs && inode == other.inode &&
               device == other.device;
    }
};

// The identity of the file a path names, through symbolic links. A path
// that names nothing (or a link that leads nowhere) gives exists = false;
// so does one that cannot be looked at, with `unreachable` set.
FileIdentity IdentityOf(const std::filesystem::path& file);

// The file a path finally names: a symbolic link is followed (a relative link
// from the link's own folder) until a path that is not a link. Throws
// FileError on a loop of links.
std::filesystem::path ResolveLinks(const std::filesystem::path& path);

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target. A target whose write permission is off
// (a read-only file) is refused, as Windows refuses to replace it. Throws
// FileError on any failure; the target is then untouched and no temporary
// file is left behind. When the target is a symbolic link, the file it links
// to is replaced (the temporary file in that file's folder), so the link
// stays a link. Answers the identity of the file written.
FileIdentity ReplaceAtomically(const std::filesystem::path& target, std::string_view bytes);

// Copies the file aside as "<name>.unreadable-<stamp>" in the same folder and
// returns the copy's path. The copy is written in full beside it first and
// only then given its name, so a copy of that name is always complete. An
// existing copy of that name is never replaced: a counter is appended
// instead. Throws FileError when the copy cannot be made.
std::filesystem::path CopyAside(const std::filesystem::path& file, const std::string& stamp);

// The same with another word: "<name>.<label>-<stamp>".
std::filesystem::path CopyAsideAs(const std::filesystem::path& file, const std::string& label,
                                  const std::string& stamp);

// Replaces a data file atomically. When keepUnreadable is set (the file on
// disk failed to load, or held more than the program reads), the file is
// first copied aside, so that the save never destroys what could not be read;
// the flag is then cleared. Something that is not a regular file is never
// replaced. Throws FileError; the file is then unchanged.
FileIdentity ReplaceDataFile(const std::filesystem::path& target, std::string_view bytes, bool& keepUnreadable);

// Copies a file byte for byte over the target with the same guarantees as
// ReplaceAtomically (the kernel copies; no buffer in between).
void CopyAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes the next piece of a file's content; throws FileError when it cannot.
using ChunkWriter = std::function<void(std::string_view bytes)>;

// ReplaceAtomically for content that is written as it is made (a long
// document that is never held in memory whole): `fill` hands the pieces in
// order to the writer it gets. Whatever `fill` throws (a cancel, a failed
// write) leaves the target untouched and removes the temporary file, and is
// thrown on.
FileIdentity ReplaceAtomicallyWith(const std::filesystem::path& target,
                                   const std::function<void(const ChunkWriter& write)>& fill);

// Creates the target with the bytes, never replacing a file: returns false,
// writing nothing, when a file of that name exists, even one made a moment
// ago by another process. The target appears complete or not at all. Throws
// FileError on any other failure; no temporary file is then left behind.
bool CreateExclusively(const std::filesystem::path& target, std::string_view bytes);
// The same with a byte-for-byte copy of the source.
bool CopyExclusively(const std::filesystem::path& source, const std::filesystem::path& target);
// Moves the file to the target, never replacing a file there: returns false,
// moving nothing, when a file of that name exists. Where the file system has
// no such rename, the file is linked there; onto another file system it is
// copied exclusively. The source is then removed. Throws FileError on any
// other failure.
bool MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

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

// The most that one load of a data or settings file reads. Far above any real
// diary (thirty years are about 9 MB); a larger file counts as unreadable.
inline constexpr std::uintmax_t kMaxLoadBytes = std::uintmax_t{256} << 20;

// Reads a whole file. Throws FileError when it cannot be read, when it holds
// more than maxBytes, or when it is not a regular file: a FIFO, a device or a
// folder is refused without a blocking open (it is looked at first and opened
// without waiting for a writer), so a read never hangs.
std::string ReadWholeFile(const std::filesystem::path& file,
                          std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());

// The error of a failed call on p (`what`: "cannot open", "cannot write"
// ...) while reading or saving, with errno's cause; the person is told about
// userFile, the file they know (p itself, unless p is a folder or a
// temporary file).
FileError Describe(FileError::Action action, const std::string& what, const std::filesystem::path& p, int err,
                   const std::filesystem::path& userFile = {});

// Opens a regular file for reading and answers the descriptor, which the
// caller closes. Never waits: the path is looked at first, so a device is
// never opened, the open does not wait for a writer (a FIFO put there
// meanwhile), and what was opened is checked again; `size`, when given, gets
// the size of what was opened. Throws FileError.
int OpenRegularForReading(const std::filesystem::path& file, std::uint64_t* size = nullptr);

// Whether something other than a regular file is in the way at that path (a
// FIFO, a device, a socket, a folder; a link counts as what it points to).
// False for a missing path and for a regular file.
bool IsNonRegular(const std::filesystem::path& file);

// Every file written here (ReplaceAtomically, CopyAtomically, CopyAside,
// CreateExclusively, CopyExclusively) is first written in full to a
// temporary file beside it, ".<name>.saving-XXXXXX", <name> being the file
// the write is for (for a copy aside, the file copied), and then renamed or
// linked into place. Whether the name is that of such a temporary file, or
// of one an earlier version made for an exclusive create
// (".<name>.creating-XXXXXX"). With `of` set, only those made for that file
// name.
bool IsSavingLeftover(const std::string& fileName, const std::string& of = {});

// Removes the temporary files that an interrupted write left in the folder
// (only regular files; see IsSavingLeftover). Only safe while no other program
// can be saving there. Answers what was removed; a folder that does not exist
// is no error, and a file that cannot be removed is left and skipped.
std::vector<std::filesystem::path> RemoveSavingLeftovers(const std::filesystem::path& folder,
                                                         const std::string& of = {});

}  // namespace harvelle::files
