#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
        bool runtimeWorks, fallbackWorks, folderWorks;
        RunLocks::Outcome outcome;
        bool series, folder;
        int failedFolders;
    };
    const Case cases[] = {
        {"all work", true, true, true, RunLocks::Outcome::Held, true, true, 0},
        {"runtime folder fails: the fallback", false, true, true, RunLocks::Outcome::Held, true, true, 1},
        {"series lock nowhere: the folder lock", false, false, true, RunLocks::Outcome::Held, false, true, 2},
        {"folder lock fails: the series lock", true, true, false, RunLocks::Outcome::Held, true, false, 1},
        {"nothing works", false, false, false, RunLocks::Outcome::Unavailable, false, false, 3},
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
        testing::internal::CaptureStderr();
        const RunLocks locks = RunLocks::Acquire("Tillora", folderLock);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(locks.outcome(), c.outcome);
        EXPECT_EQ(locks.HoldsSeries(), c.series);
        EXPECT_EQ(locks.HoldsFolder(), c.folder);
        EXPECT_EQ(static_cast<int>(locks.FailedFolders().size()), c.failedFolders);
        const int failures =
            (c.runtimeWorks ? 0 : 1) + (c.runtimeWorks || c.fallbackWorks ? 0 : 1) + (c.folderWorks ? 0 : 1);
        int lines = 0;
        for (std::size_t at = 0; (at = log.find("cannot make the lock file", at)) != std::string::npos; ++at) {
            ++lines;
        }
        EXPECT_EQ(lines, failures) << log;
        if (!c.folderWorks) {
            EXPECT_NE(log.find(folderLock.string()), std::string::npos) << log;
        }
        if (c.outcome == RunLocks::Outcome::Unavailable) {
            const std::vector<std::filesystem::path> expected = {runtimeDir.path(), tmpDir.path(), program.path()};
            EXPECT_EQ(locks.FailedFolders(), expected);
        }
    }
}

}  // namespace
}  // namespace harvelle
