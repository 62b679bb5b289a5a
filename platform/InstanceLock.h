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
    // An exclusive lock on that very file, made when missing.
    static Attempt TryFile(const std::filesystem::path& file);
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
    int fd_;
};

// The locks a run holds for its whole length: the series lock, and the lock
// of the program folder it works on, so that two starts on one data folder
// never both run, even when they see different runtime folders (a desktop
// launcher and a shell, or two users of one program folder).
class RunLocks final {
public:
    enum class Outcome {
        Held,        // at least one of the two is held; go on
        Busy,        // another program holds one of them
        Unavailable  // neither lock file could be made anywhere
    };
    // Each lock file that cannot be made is said on standard error.
    static RunLocks Acquire(const std::string& seriesName, const std::filesystem::path& folderLockFile);

    Outcome outcome() const { return outcome_; }
    bool HoldsSeries() const { return series_ != nullptr; }
    bool HoldsFolder() const { return folder_ != nullptr; }
    // The folders in which a lock file could not be made.
    const std::vector<std::filesystem::path>& FailedFolders() const { return failedFolders_; }

private:
    RunLocks() = default;
    Outcome outcome_ = Outcome::Unavailable;
    std::unique_ptr<InstanceLock> series_;
    std::unique_ptr<InstanceLock> folder_;
    std::vector<std::filesystem::path> failedFolders_;
};

}  // namespace harvelle
