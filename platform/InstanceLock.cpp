#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harvelle {
namespace {

void SayCannotLock(const InstanceLock::Attempt& a) {
    std::fprintf(stderr, "harvelle: cannot make the lock file %s: %s\n", a.file.c_str(), a.error.c_str());
}

}  // namespace

std::string InstanceLock::PathFor(const std::string& name) {
    // Linux: flock on a file in the user's runtime folder. A Windows branch
    // would use CreateMutexW with the same name.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (runtime && *runtime && std::filesystem::is_directory(runtime, ec)) {
        return std::string(runtime) + "/" + name + ".lock";
    }
    return FallbackPathFor(name);
}

std::string InstanceLock::FallbackPathFor(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    return dir + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

InstanceLock::Attempt InstanceLock::LockOpened(int fd, const std::filesystem::path& file) {
    const int openError = fd < 0 ? errno : 0;
    Attempt a;
    a.file = file;
    if (fd < 0) {
        a.error = std::strerror(openError);
        return a;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            a.heldElsewhere = true;
        } else {
            a.error = std::strerror(err);  // a file system without locks
        }
        return a;
    }
    a.lock.reset(new InstanceLock(fd));
    return a;
}

InstanceLock::Attempt InstanceLock::TryFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A flock needs no write access: a lock file that is there already
        // still serves on a read-only mount or when another user made it.
        const int err = errno;
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            errno = err;
        }
    }
    return LockOpened(fd, file);
}

InstanceLock::Attempt InstanceLock::TryFolder(const std::filesystem::path& folder) {
    return LockOpened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), folder);
}

InstanceLock::Attempt InstanceLock::TryNamed(const std::string& name) {
    const std::string first = PathFor(name);
    Attempt a = TryFile(first);
    const std::string fallback = FallbackPathFor(name);
    if (a.lock || a.heldElsewhere || first == fallback) {
        return a;
    }
    SayCannotLock(a);
    return TryFile(fallback);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the flock
    }
}

std::vector<std::filesystem::path> RunLocks::DataFolderLockFiles(const std::filesystem::path& dataFolder,
                                                                 const std::filesystem::path& programFolder) {
    struct stat st {};
    if (::stat(dataFolder.c_str(), &st) != 0 && ::stat(programFolder.c_str(), &st) != 0) {
        return {};
    }
    // Without the user's number: two users of one data folder meet in the
    // shared temporary folder.
    const std::string name = "harvelle-data-" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                             std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".lock";
    std::vector<std::filesystem::path> files;
    const std::filesystem::path runtime = std::filesystem::path(InstanceLock::PathFor(name)).parent_path();
    const std::filesystem::path shared = std::filesystem::path(InstanceLock::FallbackPathFor(name)).parent_path();
    files.push_back(runtime / name);
    if (shared != runtime) {
        files.push_back(shared / name);
    }
    return files;
}

void RunLocks::Failed(const InstanceLock::Attempt& a) {
    SayCannotLock(a);
    const std::filesystem::path folder = a.file.parent_path();
    if (std::find(failedFolders_.begin(), failedFolders_.end(), folder) == failedFolders_.end()) {
        failedFolders_.push_back(folder);
    }
}

RunLocks RunLocks::Acquire(const std::string& seriesName, const std::filesystem::path& folderLockFile) {
    return Acquire(seriesName, folderLockFile, folderLockFile.parent_path());
}

RunLocks RunLocks::Acquire(const std::string& seriesName, const std::filesystem::path& folderLockFile,
                           const std::filesystem::path& dataFolder) {
    RunLocks run;
    InstanceLock::Attempt series = InstanceLock::TryNamed(seriesName);
    if (series.heldElsewhere) {
        run.outcome_ = Outcome::Busy;
        return run;
    }
    const std::filesystem::path first = InstanceLock::PathFor(seriesName);
    if (series.file != first) {
        // The runtime folder failed (and was said); the fallback was tried.
        run.failedFolders_.push_back(first.parent_path());
    }
    if (!series.lock) {
        run.Failed(series);
    }
    // The data folder itself, wherever it is reached from. A data folder not
    // made yet is locked by the files below only.
    InstanceLock::Attempt itself = InstanceLock::TryFolder(dataFolder);
    if (itself.heldElsewhere) {
        run.outcome_ = Outcome::Busy;
        return run;
    }
    InstanceLock::Attempt folder = InstanceLock::TryFile(folderLockFile);
    if (folder.heldElsewhere) {
        run.outcome_ = Outcome::Busy;
        return run;
    }
    if (!folder.lock) {
        run.Failed(folder);
    }
    // Taken even when the program folder's lock is held: a start that cannot
    // take that one looks only here.
    std::vector<InstanceLock::Attempt> failed;
    for (const auto& file : DataFolderLockFiles(dataFolder, folderLockFile.parent_path())) {
        InstanceLock::Attempt a = InstanceLock::TryFile(file);
        if (a.heldElsewhere) {
            run.outcome_ = Outcome::Busy;
            return run;
        }
        if (a.lock) {
            run.dataFolder_.push_back(std::move(a.lock));
        } else {
            failed.push_back(std::move(a));
        }
    }
    if (!folder.lock) {
        for (const auto& a : failed) {
            run.Failed(a);
        }
    }
    run.series_ = std::move(series.lock);
    run.folder_ = std::move(folder.lock);
    run.dataFolderItself_ = std::move(itself.lock);
    run.outcome_ =
        run.folder_ || run.dataFolderItself_ || !run.dataFolder_.empty() ? Outcome::Held : Outcome::Unavailable;
    return run;
}

}  // namespace harvelle
