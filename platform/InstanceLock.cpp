#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

InstanceLock::Attempt InstanceLock::TryFile(const std::filesystem::path& file) {
    Attempt a;
    a.file = file;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        a.error = std::strerror(errno);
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

RunLocks RunLocks::Acquire(const std::string& seriesName, const std::filesystem::path& folderLockFile) {
    RunLocks run;
    auto note = [&](const InstanceLock::Attempt& a) {
        if (!a.lock && !a.heldElsewhere) {
            SayCannotLock(a);
            run.failedFolders_.push_back(a.file.parent_path());
        }
    };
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
    note(series);
    InstanceLock::Attempt folder = InstanceLock::TryFile(folderLockFile);
    if (folder.heldElsewhere) {
        run.outcome_ = Outcome::Busy;
        return run;
    }
    note(folder);
    run.series_ = std::move(series.lock);
    run.folder_ = std::move(folder.lock);
    run.outcome_ = run.series_ || run.folder_ ? Outcome::Held : Outcome::Unavailable;
    return run;
}

}  // namespace harvelle
