#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARVELLE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HARVELLE_ASAN 1
#endif

namespace harvelle::process {
namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

Outcome Run(const std::filesystem::path& program, const std::vector<std::string>& args, const Limits& limits) {
    Outcome out;
    // Everything the child needs is made before the fork: a forked copy of a
    // program with threads may only make async-signal-safe calls until exec.
    const std::string path = program.string();
    std::vector<std::string> strings;
    strings.push_back(path);
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    int pipe[2] = {-1, -1};
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        out.cause = Errno("pipe");
        return out;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        out.cause = Errno("fork");
        ::close(pipe[0]);
        ::close(pipe[1]);
        return out;
    }
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(pipe[1], 1) < 0) {
            ::_exit(127);
        }
        // Only standard input, output and error go with it.
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        // No signal stays blocked or SIGPIPE ignored from this program, so
        // that the limits' signals end the child.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
    bool timedOut = false, tooMuch = false, stopped = false;
    const auto keepWaiting = [&] {
        if (limits.keepWaiting && !limits.keepWaiting()) {
            stopped = true;
        }
        return !stopped;
    };
    const long long tick = limits.keepWaiting ? 50 : 60'000;
    char buffer[64 * 1024];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipe[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, tick)));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (!keepWaiting()) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // the child closed its output: it ends, or has ended
        }
        out.output.append(buffer, static_cast<std::size_t>(n));
        if (out.output.size() > limits.maxOutput) {
            tooMuch = true;
            break;
        }
    }
    ::close(pipe[0]);
    if (timedOut || tooMuch || stopped) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    // A child that closed its output but keeps running is held to the same deadline.
    for (int waited = 0;; ++waited) {
        const pid_t r = ::waitpid(pid, &status, timedOut || tooMuch || stopped ? 0 : WNOHANG);
        if (r == pid) {
            break;
        }
        if (r < 0 && errno != EINTR) {
            out.cause = Errno("waitpid");
            return out;
        }
        if (r == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                timedOut = true;
            } else if (waited % 25 == 24 && !keepWaiting()) {
                ::kill(pid, SIGKILL);
            } else {
                ::usleep(2000);
            }
        }
    }
    if (stopped) {
        out.end = Outcome::End::Stopped;
    } else if (timedOut) {
        out.end = Outcome::End::TimedOut;
    } else if (tooMuch) {
        out.end = Outcome::End::TooMuchOutput;
    } else if (WIFSIGNALED(status)) {
        out.code = WTERMSIG(status);
        out.end = out.code == SIGKILL || out.code == SIGXCPU ? Outcome::End::Killed : Outcome::End::Crashed;
    } else {
        out.end = Outcome::End::Exited;
        out.code = WEXITSTATUS(status);
    }
    return out;
}

bool CapAddressSpace(std::uint64_t bytes) {
#ifdef HARVELLE_ASAN
    (void)bytes;
    return false;
#else
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(in >> pages)) {
        return false;
    }
    // Threads share the main heap: glibc would reserve 64 MB of address
    // space for each thread's own, which the cap would have to cover.
    ::mallopt(M_ARENA_MAX, 1);
    const std::uint64_t cap = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + bytes;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= cap) {
        return true;  // never raised: a cap once set holds
    }
    limit.rlim_cur = limit.rlim_max = cap;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

void CapProcessorTime(int seconds) {
    rlimit limit{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds) + 1};
    ::setrlimit(RLIMIT_CPU, &limit);
}

}  // namespace harvelle::process
