#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/InstanceLock.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

TEST(InstanceLock, heldByOneProcess_freedWhenThatProcessDies) {
    test::TempFolder tmp;
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    EXPECT_EQ(InstanceLock::PathFor("Tillora"), (tmp.path() / "Tillora.lock").string());

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = InstanceLock::TryAcquire("Tillora");
        const char ok = lock ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();  // held until killed
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    EXPECT_EQ(InstanceLock::TryAcquire("Tillora"), nullptr);

    kill(child, SIGKILL);  // dies without releasing anything
    waitpid(child, nullptr, 0);
    auto mine = InstanceLock::TryAcquire("Tillora");
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(InstanceLock::TryAcquire("Tillora"), nullptr);  // and it is mine now
    EXPECT_NE(InstanceLock::TryAcquire("Other"), nullptr);
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace harvelle
