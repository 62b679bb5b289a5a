/*
 * Prints timed marks only if the variable was set at the first call; later changes to it go
 * unnoticed.
 */
#include "platform/StartMarks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace harvelle {

void StartMark(const char* name) {
    static const bool wanted = std::getenv("HARVELLE_START_MARKS") != nullptr;
    if (!wanted) {
        return;
    }
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    std::printf("mark %s %lld\n", name, static_cast<long long>(ns.count()));
    // Piped output is buffered, so an unflushed mark would arrive late.
    std::fflush(stdout);
}

}  // namespace harvelle
