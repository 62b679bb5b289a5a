#pragma once
// Another program run as a child under hard limits (address space, time),
// with its standard output read back. The picture import decodes in such a
// child, so that no decoder can take more memory or time than it is given,
// and nothing it does reaches the program's own memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace harvelle::process {

struct Limits {
    int seconds = 60;                   // then the child is killed
    std::size_t maxOutput = 64u << 20;  // more standard output than this kills it too
    // Called about every 50 ms while the child runs (a window keeps
    // painting); when it answers false the child is killed (End::Stopped).
    std::function<bool()> keepWaiting;
};

struct Outcome {
    enum class End {
        Exited,    // exit code in `code`
        Crashed,   // ended by a fault of its own (signal `code`: a bad access, an abort)
        Killed,    // ended by the system (signal `code`), for its memory or processor time
        TimedOut,  // killed for running past the time limit
        TooMuchOutput,
        Stopped,     // keepWaiting answered false
        NotStarted,  // `cause` says why
    };
    End end = End::NotStarted;
    int code = 0;
    std::string output;  // its standard output
    std::string cause;
};

// Runs `program` with `args` (not counting the program itself); its standard
// error is this program's, its standard input is empty. The child holds no
// other file of this program's open. Returns when it has ended.
Outcome Run(const std::filesystem::path& program, const std::vector<std::string>& args, const Limits& limits);

// Caps this process's address space at what it uses now plus `bytes`, so
// that an allocation past it fails instead of taking the machine's memory.
// A cap is only ever lowered. Returns false where the cap cannot work (a build with AddressSanitizer,
// which reserves far more address space than it uses).
bool CapAddressSpace(std::uint64_t bytes);

// Caps this process's processor time at `seconds`; past it the kernel ends it.
void CapProcessorTime(int seconds);

}  // namespace harvelle::process
