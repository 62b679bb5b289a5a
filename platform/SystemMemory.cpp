/*
 * Works out the memory still obtainable as the smallest of three independent readings: the
 * machine, the control group and the process's address-space limit. A reading that fails or finds
 * no limit comes back as kUnknown, the largest 64-bit value, so it drops out of the minimum
 * without a special case. A test value, when set, replaces all three. The processor count is
 * separate and shares no state with this.
 */
#include "platform/SystemMemory.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

namespace harvelle::memory {
namespace {

std::optional<std::uint64_t> g_availableForTest;
constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

// "MemAvailable:   23584784 kB" from /proc/meminfo.
std::uint64_t MachineAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kb = 0;
    std::string unit;
    while (in >> key >> kb) {
        // Takes the rest of the line, a unit or nothing, so that the next key is read from a fresh
        // line.
        std::getline(in, unit);
        if (key == "MemAvailable:") {
            return kb * 1024;
        }
    }
    return kUnknown;
}

std::uint64_t ReadNumber(const std::string& file) {
    std::ifstream in(file);
    std::string text;
    // cgroup v2 writes the word "max" where no limit is set.
    if (!(in >> text) || text == "max") {
        return kUnknown;
    }
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return kUnknown;
    }
}

std::uint64_t Room(const std::string& limitFile, const std::string& usageFile) {
    const std::uint64_t max = ReadNumber(limitFile);
    const std::uint64_t current = ReadNumber(usageFile);
    if (max == kUnknown || current == kUnknown) {
        return kUnknown;
    }
    // Usage can stand above a limit that was lowered later: 100 - 120 would wrap to a huge
    // unsigned number, so it counts as 0.
    return max > current ? max - current : 0;
}

// The room left under the control group's limit, when it has one (cgroup v2,
// or the memory controller of v1).
std::uint64_t GroupAvailable() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // "0::/app" leaves "/app". When no limit is found there the loop goes on, as a v1 memory
        // line may still give one.
        if (line.rfind("0::", 0) == 0) {
            const std::string dir = "/sys/fs/cgroup" + line.substr(3);
            const std::uint64_t room = Room(dir + "/memory.max", dir + "/memory.current");
            if (room != kUnknown) {
                return room;
            }
        }
        // For "5:memory:/app", at is 1, and skipping the 8 characters of ":memory:" leaves "/app".
        const auto at = line.find(":memory:");
        if (at != std::string::npos) {
            // Inside a container the group's own path may not be visible: its
            // folder is then the controller's root.
            for (const std::string& dir :
                 {"/sys/fs/cgroup/memory" + line.substr(at + 8), std::string("/sys/fs/cgroup/memory")}) {
                const std::uint64_t room = Room(dir + "/memory.limit_in_bytes", dir + "/memory.usage_in_bytes");
                if (room != kUnknown) {
                    return room;
                }
            }
        }
    }
    return kUnknown;
}

// The room left under the process's address-space limit, when it has one.
std::uint64_t ProcessAvailable() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kUnknown;
    }
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(in >> pages)) {
        return kUnknown;
    }
    const std::uint64_t used = pages * 4096;
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

void SetAvailableForTest(std::optional<std::uint64_t> bytes) { g_availableForTest = bytes; }

std::uint64_t Available() {
    if (g_availableForTest) {
        return *g_availableForTest;
    }
    // When none of the three is known this is the largest 64-bit value, not 0.
    return std::min({MachineAvailable(), GroupAvailable(), ProcessAvailable()});
}

}  // namespace harvelle::memory

namespace harvelle::processors {

std::size_t Usable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    // hardware_concurrency may answer 0 when it cannot tell.
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace harvelle::processors
