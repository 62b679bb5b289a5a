#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/InstanceLock.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

// Runs `take` in a child process that holds what it took until it is killed;
// answers the child once it has reported whether it took it.
template <typename Take>
pid_t HoldInChild(Take take) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const bool ok = take();
        const char c = ok ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        pause();  // held until killed
        _exit(0);
    }
    char ok = 0;
    if (read(ready[0], &ok, 1) != 1 || ok != '1') {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

void Kill(pid_t child) {
    kill(child, SIGKILL);  // dies without releasing anything
    waitpid(child, nullptr, 0);
}

TEST(InstanceLock, heldByOneProcess_freedWhenThatProcessDies) {
    test::TempFolder tmp;
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", tmp.path());
    EXPECT_EQ(InstanceLock::PathFor("Tillora"), (tmp.path() / "Tillora.lock").string());

    const pid_t child = HoldInChild([] {
        static InstanceLock::Attempt held = InstanceLock::TryNamed("Tillora");
        return held.lock != nullptr;
    });
    ASSERT_GT(child, 0);
    const auto second = InstanceLock::TryNamed("Tillora");
    EXPECT_EQ(second.lock, nullptr);
    EXPECT_TRUE(second.heldElsewhere);

    Kill(child);
    auto mine = InstanceLock::TryNamed("Tillora");
    EXPECT_NE(mine.lock, nullptr);
    EXPECT_TRUE(InstanceLock::TryNamed("Tillora").heldElsewhere);  // and it is mine now
    EXPECT_NE(InstanceLock::TryNamed("Other").lock, nullptr);
}

TEST(InstanceLock, runtimeFolderUnusable_saysSo_andUsesTheFallback) {
    test::TempFolder runtimeDir, tmpDir;
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeDir.path());
    test::ScopedEnv tmp("TMPDIR", tmpDir.path());
    // A folder where the lock file should be: no file can be made there.
    std::filesystem::create_directory(runtimeDir.path() / "Tillora.lock");

    testing::internal::CaptureStderr();
    const auto a = InstanceLock::TryNamed("Tillora");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(a.lock, nullptr);
    EXPECT_EQ(a.file, InstanceLock::FallbackPathFor("Tillora"));
    EXPECT_EQ(a.file.parent_path(), tmpDir.path());
    EXPECT_NE(log.find("cannot make the lock file " + (runtimeDir.path() / "Tillora.lock").string()), std::string::npos)
        << log;
}

// Two starts on one program folder, each with a runtime folder of its own (a
// desktop launcher and a shell): the series locks do not meet, the folder's
// lock does.
TEST(RunLocks, twoStartsOnOneFolder_underDifferentRuntimeFolders_theSecondIsBusy) {
    test::TempFolder program, runtimeA, runtimeB;
    const auto lockFile = program.path() / "harvelle.lock";

    const pid_t first = HoldInChild([&] {
        ::setenv("XDG_RUNTIME_DIR", runtimeA.path().c_str(), 1);
        static std::optional<RunLocks> held;
        held.emplace(RunLocks::Acquire("Tillora", lockFile));
        return held->outcome() == RunLocks::Outcome::Held && held->HoldsSeries() && held->HoldsFolder();
    });
    ASSERT_GT(first, 0);
    {
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeB.path());
        EXPECT_EQ(RunLocks::Acquire("Tillora", lockFile).outcome(), RunLocks::Outcome::Busy);
        // Another program folder under the other runtime folder runs.
        test::TempFolder other;
        EXPECT_EQ(RunLocks::Acquire("Tillora", other.path() / "harvelle.lock").outcome(), RunLocks::Outcome::Held);
    }
    Kill(first);
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeB.path());
    EXPECT_EQ(RunLocks::Acquire("Tillora", lockFile).outcome(), RunLocks::Outcome::Held);
}

// Two program folders whose data links to one folder, started with runtime
// and temporary folders of their own: the data folder itself is locked, so
// the second does not run.
TEST(RunLocks, twoProgramFoldersLinkedToOneDataFolder_theSecondIsBusy) {
    test::TempFolder programA, programB, data, runtimeA, runtimeB, tmpA, tmpB;
    std::filesystem::create_directory_symlink(data.path(), programA.path() / "data");
    std::filesystem::create_directory_symlink(data.path(), programB.path() / "data");
    const pid_t first = HoldInChild([&] {
        ::setenv("XDG_RUNTIME_DIR", runtimeA.path().c_str(), 1);
        ::setenv("TMPDIR", tmpA.path().c_str(), 1);
        static std::optional<RunLocks> held;
        held.emplace(RunLocks::Acquire("Tillora", programA.path() / "harvelle.lock", programA.path() / "data"));
        return held->outcome() == RunLocks::Outcome::Held && held->HoldsDataFolderItself();
    });
    ASSERT_GT(first, 0);
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeB.path());
    test::ScopedEnv tmp("TMPDIR", tmpB.path());
    EXPECT_EQ(RunLocks::Acquire("Tillora", programB.path() / "harvelle.lock", programB.path() / "data").outcome(),
              RunLocks::Outcome::Busy);
    Kill(first);
    EXPECT_EQ(RunLocks::Acquire("Tillora", programB.path() / "harvelle.lock", programB.path() / "data").outcome(),
              RunLocks::Outcome::Held);
}

TEST(RunLocks, sameRuntimeFolder_otherProgramFolder_theSeriesRuleHolds) {
    test::TempFolder runtimeDir, a, b;
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeDir.path());
    const RunLocks first = RunLocks::Acquire("Tillora", a.path() / "harvelle.lock");
    ASSERT_EQ(first.outcome(), RunLocks::Outcome::Held);
    EXPECT_EQ(RunLocks::Acquire("Tillora", b.path() / "harvelle.lock").outcome(), RunLocks::Outcome::Busy);
}

// Which locks can be made decides whether a run may start; each one that
// cannot is said on standard error, and the run never starts without a lock.
TEST(RunLocks, lockFilesThatCannotBeMade) {
    struct Case {
        const char* what;
        bool runtimeWorks, fallbackWorks, folderWorks, dataFolderLocksWork;
        RunLocks::Outcome outcome;
        bool series, folder;
        int failedFolders;
    };
    const Case cases[] = {
        {"all work", true, true, true, true, RunLocks::Outcome::Held, true, true, 0},
        {"runtime folder fails: the fallback", false, true, true, true, RunLocks::Outcome::Held, true, true, 1},
        {"series lock nowhere: the folder lock", false, false, true, true, RunLocks::Outcome::Held, false, true, 2},
        {"folder lock fails: the data folder's locks", true, true, false, true, RunLocks::Outcome::Held, true, false,
         1},
        {"only the data folder's locks", false, false, false, true, RunLocks::Outcome::Held, false, false, 3},
        {"only the series lock: no run", true, true, false, false, RunLocks::Outcome::Unavailable, true, false, 3},
        {"nothing works", false, false, false, false, RunLocks::Outcome::Unavailable, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder runtimeDir, tmpDir, program;
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeDir.path());
        test::ScopedEnv tmp("TMPDIR", tmpDir.path());
        const auto folderLock = program.path() / "harvelle.lock";
        // A folder in the place of a lock file: it cannot be opened as one.
        if (!c.runtimeWorks) {
            std::filesystem::create_directory(InstanceLock::PathFor("Tillora"));
        }
        if (!c.fallbackWorks) {
            std::filesystem::create_directory(InstanceLock::FallbackPathFor("Tillora"));
        }
        if (!c.folderWorks) {
            std::filesystem::create_directory(folderLock);
        }
        const auto dataLocks = RunLocks::DataFolderLockFiles(program.path(), program.path());
        ASSERT_EQ(dataLocks.size(), 2u);
        EXPECT_EQ(dataLocks[0].parent_path(), runtimeDir.path());
        EXPECT_EQ(dataLocks[1].parent_path(), tmpDir.path());
        if (!c.dataFolderLocksWork) {
            for (const auto& file : dataLocks) {
                std::filesystem::create_directory(file);
            }
        }
        // Before the data folder is made: only the lock files count.
        testing::internal::CaptureStderr();
        const RunLocks locks = RunLocks::Acquire("Tillora", folderLock, program.path() / "data");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(locks.outcome(), c.outcome);
        EXPECT_EQ(locks.HoldsSeries(), c.series);
        EXPECT_EQ(locks.HoldsFolder(), c.folder);
        EXPECT_EQ(locks.HeldDataFolderLocks(), c.dataFolderLocksWork ? 2u : 0u);
        EXPECT_EQ(static_cast<int>(locks.FailedFolders().size()), c.failedFolders);
        // The data folder's lock files are said only when the folder's failed too.
        const int failures = (c.runtimeWorks ? 0 : 1) + (c.runtimeWorks || c.fallbackWorks ? 0 : 1) +
                             (c.folderWorks ? 0 : 1) + (c.folderWorks || c.dataFolderLocksWork ? 0 : 2);
        int lines = 0;
        for (std::size_t at = 0; (at = log.find("cannot make the lock file", at)) != std::string::npos; ++at) {
            ++lines;
        }
        EXPECT_EQ(lines, failures) << log;
        if (!c.folderWorks) {
            EXPECT_NE(log.find(folderLock.string()), std::string::npos) << log;
        }
        if (c.outcome == RunLocks::Outcome::Unavailable) {
            for (const auto& folder : {runtimeDir.path(), tmpDir.path(), program.path()}) {
                EXPECT_NE(std::find(locks.FailedFolders().begin(), locks.FailedFolders().end(), folder),
                          locks.FailedFolders().end())
                    << folder;
            }
        }
    }
}

// How a program folder is made read-only for a start in a child process.
enum class ReadOnly {
    No,
    ByPermissions,  // as root, the start runs as "nobody", for whom the bits count
    ByMount,        // a read-only bind mount in a mount namespace of the child's own
};

// A start on the program folder in a child process, with its own runtime
// folder (so that the series lock does not decide) and the shared temporary
// folder. The child reports its outcome and the folders it names; with
// `hold`, a child that holds its locks keeps them until it is killed.
struct ChildStart {
    pid_t child = -1;
    char outcome = '?';  // H held, B busy, U unavailable, W the folder stayed writable, S set-up impossible
    std::string failedFolders;
};

// What a child does to see these folders read-only; false when it cannot.
bool MakeReadOnly(ReadOnly how, const std::vector<std::filesystem::path>& folders) {
    if (how == ReadOnly::ByPermissions) {
        for (const auto& f : folders) {
            if (::chmod(f.c_str(), 0555) != 0) {
                return false;
            }
        }
        // Root ignores the bits: the start runs as another user.
        return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
    }
    if (how == ReadOnly::ByMount) {
        if (::geteuid() != 0) {
            // An unprivileged user may mount in a user namespace of their own.
            const uid_t uid = ::getuid();
            const gid_t gid = ::getgid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                return false;
            }
            auto put = [](const char* file, const std::string& text) {
                FILE* f = std::fopen(file, "w");
                return f && std::fputs(text.c_str(), f) >= 0 && std::fclose(f) == 0;
            };
            if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
                return false;
            }
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return false;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return false;
        }
        for (const auto& f : folders) {
            if (::mount(f.c_str(), f.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, f.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                return false;
            }
        }
    }
    return true;
}

ChildStart StartInChild(ReadOnly how, const std::vector<std::filesystem::path>& readOnly,
                        const std::filesystem::path& program, const std::filesystem::path& runtime, bool hold) {
    ChildStart start;
    int report[2];
    if (pipe(report) != 0) {
        return start;
    }
    start.child = fork();
    if (start.child == 0) {
        ::close(report[0]);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::string said;
        std::optional<RunLocks> locks;
        if (!MakeReadOnly(how, readOnly)) {
            said = "S";
        } else if (const auto probe = program / "probe"; how != ReadOnly::No && ::creat(probe.c_str(), 0644) >= 0) {
            said = "W";  // by trying the write: the set-up did not take
        } else {
            ::fflush(stderr);
            locks.emplace(RunLocks::Acquire("Tillora", program / "harvelle.lock", program / "data"));
            const auto outcome = locks->outcome();
            said = outcome == RunLocks::Outcome::Held ? "H" : outcome == RunLocks::Outcome::Busy ? "B" : "U";
            for (const auto& f : locks->FailedFolders()) {
                said += f.string() + "\n";
            }
        }
        (void)!write(report[1], said.data(), said.size());
        ::close(report[1]);
        if (hold && said[0] == 'H') {
            pause();  // held until killed
        }
        _exit(0);
    }
    ::close(report[1]);
    std::string got;
    char buf[256];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) {
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    if (!got.empty()) {
        start.outcome = got[0];
        start.failedFolders = got.substr(1);
    }
    if (!hold || start.outcome != 'H') {
        waitpid(start.child, nullptr, 0);
        start.child = -1;
    }
    return start;
}

// Two starts on one data folder, each with a runtime folder of its own: the
// second never runs while the first does, whatever the program folder allows;
// and no start runs without a lock of the data folder.
TEST(RunLocks, oneStartPerDataFolder_whateverTheProgramFolderAllows) {
    struct Case {
        const char* what;
        ReadOnly how;
        bool lockFileThere;  // left by an earlier run while the folder was writable
        bool sharedFoldersWork;
        char first, second;
        bool dataThere = true;
    };
    const Case cases[] = {
        {"writable", ReadOnly::No, false, true, 'H', 'B'},
        {"read-only folder", ReadOnly::ByPermissions, false, true, 'H', 'B'},
        {"read-only folder with a lock file", ReadOnly::ByPermissions, true, true, 'H', 'B'},
        {"read-only mount", ReadOnly::ByMount, false, true, 'H', 'B'},
        {"read-only mount with a lock file", ReadOnly::ByMount, true, true, 'H', 'B'},
        // The data folder itself is locked where no lock file can be made.
        {"read-only folder, no other place", ReadOnly::ByPermissions, false, false, 'H', 'B'},
        {"read-only mount, no other place", ReadOnly::ByMount, false, false, 'H', 'B'},
        {"read-only folder, no other place, no data folder yet", ReadOnly::ByPermissions, false, false, 'U', 'U',
         false},
        {"read-only mount, no other place, no data folder yet", ReadOnly::ByMount, false, false, 'U', 'U', false},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder program, runtimeA, runtimeB, shared;
        test::ScopedEnv tmp("TMPDIR", shared.path());
        if (c.dataThere) {
            std::filesystem::create_directory(program.path() / "data");
        }
        if (c.lockFileThere) {
            test::WriteBytes(program.path() / "harvelle.lock", "");
        }
        // Open to the other user the permission case runs as.
        for (const auto* f : {&program, &runtimeA, &runtimeB, &shared}) {
            std::filesystem::permissions(f->path(), std::filesystem::perms::all);
        }
        std::vector<std::filesystem::path> readOnly = {program.path()};
        if (!c.sharedFoldersWork) {
            readOnly.insert(readOnly.end(), {runtimeA.path(), runtimeB.path(), shared.path()});
        }
        const ChildStart first = StartInChild(c.how, readOnly, program.path(), runtimeA.path(), true);
        if (first.outcome == 'S') {
            skipped += std::string(" ") + c.what + ";";
            continue;
        }
        ASSERT_EQ(first.outcome, c.first) << first.failedFolders;
        const ChildStart second = StartInChild(c.how, readOnly, program.path(), runtimeB.path(), false);
        EXPECT_EQ(second.outcome, c.second) << second.failedFolders;
        if (c.first == 'U') {
            // The message names every folder a lock was looked for in.
            for (const auto& f : {program.path(), runtimeA.path(), shared.path()}) {
                EXPECT_NE(first.failedFolders.find(f.string() + "\n"), std::string::npos) << first.failedFolders;
            }
        }
        if (first.child > 0) {
            Kill(first.child);
            // The lock goes with the program that held it.
            EXPECT_EQ(StartInChild(c.how, readOnly, program.path(), runtimeB.path(), false).outcome, 'H');
        }
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "this system cannot make these folders read-only for a test:" << skipped;
    }
}

}  // namespace
}  // namespace harvelle
