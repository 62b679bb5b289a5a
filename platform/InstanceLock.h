#pragma once
// The single-instance rule of the product series: one named lock shared by
// every program of the series. The system releases it when the process ends,
// so a program that died does not block the next start.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace harvelle {

class InstanceLock final {
public:
    // One try at a lock, without waiting.
    struct Attempt {
        std::unique_ptr<InstanceLock> lock;  // set when this process holds it now
        bool heldElsewhere = false;          // another process holds it
        std::string error;                   // why the lock file could not be made
        std::filesystem::path file;          // the lock file last tried
    };

    // The named lock: in the user's runtime folder, or where that lock file
    // cannot be made (said on standard error) in the fallback folder.
    static Attempt TryNamed(const std::string& name);
    // An exclusive lock on that very file, made when missing (readable by
    // every user, so that another user's program meets the lock too). A lock
    // file that is there but cannot be opened for writing (a read-only
    // folder, another user's file) is locked through a read-only open.
    static Attempt TryFile(const std::filesystem::path& file);
    // An exclusive lock on a folder itself (a flock on the folder, which any
    // user who can see it may take, also on a read-only mount). Reached
    // through a link it is the same lock: the folder, not its name, is locked.
    static Attempt TryFolder(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Where the lock of that name lives: the user's runtime folder, or the
    // fallback when there is none.
    static std::string PathFor(const std::string& name);
    // Where it lives when the runtime folder cannot hold it: the temporary
    // folder (TMPDIR, or /tmp), the user's number in the name.
    static std::string FallbackPathFor(const std::string& name);

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    // Takes the lock on what `fd` opened (its errno told when it is below 0).
    static Attempt LockOpened(int fd, const std::filesystem::path& file);
    int fd_;
};

// The locks a run holds for its whole length: the series lock, and the locks
// of the data folder it works on, so that two starts on one data folder never
// both run, whatever their environments (a desktop launcher and a shell, two
// users of one program folder, two program folders whose data links to one
// folder), and even when the program folder is read-only. The data folder's
// locks are the data folder itself, the lock file in the program folder and,
// in the user's runtime folder and in the temporary folder that all users
// share, a lock file named after the data folder's device and inode: before
// the data folder exists, a program folder that cannot hold its lock file is
// then still locked where every other start looks.
class RunLocks final {
public:
    enum class Outcome {
        Held,        // a lock of the data folder is held; go on
        Busy,        // another program holds one of the locks
        Unavailable  // no lock of the data folder could be made anywhere
    };
    // Each lock file that cannot be made is said on standard error (those
    // named after the data folder only when the program folder's failed too).
    // The data folder's identity is that of the program folder when there is
    // no data folder yet.
    static RunLocks Acquire(const std::string& seriesName, const std::filesystem::path& folderLockFile,
                            const std::filesystem::path& dataFolder);
    // The same with the lock file's folder as the data folder.
    static RunLocks Acquire(const std::string& seriesName, const std::filesystem::path& folderLockFile);

    // The lock files named after the data folder (empty when neither it nor
    // the program folder can be looked at).
    static std::vector<std::filesystem::path> DataFolderLockFiles(const std::filesystem::path& dataFolder,
                                                                  const std::filesystem::path& programFolder);

    Outcome outcome() const { return outcome_; }
    bool HoldsSeries() const { return series_ != nullptr; }
    // The lock file in the program folder.
    bool HoldsFolder() const { return folder_ != nullptr; }
    // The lock on the data folder itself.
    bool HoldsDataFolderItself() const { return dataFolderItself_ != nullptr; }
    // How many of the lock files named after the data folder are held.
    std::size_t HeldDataFolderLocks() const { return dataFolder_.size(); }
    // The folders in which a lock file could not be made, each once.
    const std::vector<std::filesystem::path>& FailedFolders() const { return failedFolders_; }

private:
    RunLocks() = default;
    void Failed(const InstanceLock::Attempt& a);
    Outcome outcome_ = Outcome::Unavailable;
    std::unique_ptr<InstanceLock> series_;
    std::unique_ptr<InstanceLock> folder_;
    std::unique_ptr<InstanceLock> dataFolderItself_;
    std::vector<std::unique_ptr<InstanceLock>> dataFolder_;
    std::vector<std::filesystem::path> failedFolders_;
};

}  // namespace harvelle
