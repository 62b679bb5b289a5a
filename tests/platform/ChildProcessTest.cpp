// A child run under limits: its output comes back, and however it ends
// (an exit code, a signal, running past its time) the caller is told which.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/ChildProcess.h"

namespace harvelle::process {
namespace {

TEST(ChildProcess, eachWayOfEnding_isToldApart) {
    using End = Outcome::End;
    struct Case {
        const char* name;
        std::string script;
        int seconds;
        End end;
        int code;
        std::string output;
    };
    const Case cases[] = {
        {"output", "printf 'two\\nlines'", 10, End::Exited, 0, "two\nlines"},
        {"exit code", "echo partial; exit 3", 10, End::Exited, 3, "partial\n"},
        {"crash", "kill -SEGV $$", 10, End::Crashed, SIGSEGV, ""},
        {"killed by the system", "kill -KILL $$", 10, End::Killed, SIGKILL, ""},
        {"hang", "exec sleep 30", 1, End::TimedOut, 0, ""},
        // Output closed but still running: held to the same deadline.
        {"hang after closing its output", "exec >&-; exec sleep 30", 1, End::TimedOut, 0, ""},
        {"reads no input", "cat; echo done", 10, End::Exited, 0, "done\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Limits limits;
        limits.seconds = c.seconds;
        const Outcome o = process::Run("/bin/sh", {"-c", c.script}, limits);
        EXPECT_EQ(o.end, c.end) << o.cause;
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.output, c.output);
    }
}

TEST(ChildProcess, tooMuchOutput_endsIt_andAMissingProgramCannotStart) {
    Limits limits;
    limits.maxOutput = 100'000;
    EXPECT_EQ(process::Run("/bin/sh", {"-c", "yes"}, limits).end, Outcome::End::TooMuchOutput);
    const Outcome missing = process::Run("/nonexistent/harvelle-picture-reader", {}, limits);
    EXPECT_EQ(missing.end, Outcome::End::Exited);
    EXPECT_EQ(missing.code, 127);
}

// The waiting side is called back while the child runs, and ends it by
// answering false: also a child that closed its output.
TEST(ChildProcess, keepWaiting_isAskedAllAlong_andStopsTheChild) {
    for (const char* script : {"exec sleep 30", "exec >&-; exec sleep 30"}) {
        SCOPED_TRACE(script);
        int asked = 0;
        Limits limits;
        limits.seconds = 60;
        limits.keepWaiting = [&] { return ++asked < 4; };
        const Outcome o = process::Run("/bin/sh", {"-c", script}, limits);
        EXPECT_EQ(o.end, Outcome::End::Stopped);
        EXPECT_EQ(asked, 4);
    }
    int asked = 0;
    Limits limits;
    limits.keepWaiting = [&] { return ++asked > 0; };
    const Outcome done = process::Run("/bin/sh", {"-c", "sleep 0.2; echo done"}, limits);
    EXPECT_EQ(done.end, Outcome::End::Exited);
    EXPECT_EQ(done.output, "done\n");
    EXPECT_GE(asked, 2);
}

}  // namespace
}  // namespace harvelle::process
