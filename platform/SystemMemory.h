#pragma once
// How much memory the program may still take: what the machine has free (the
// kernel's estimate of memory available without swapping), bounded by the
// memory limits of the process and of its control group.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace harvelle::memory {

std::uint64_t Available();

// Test hook: while set, Available() answers this number of bytes.
void SetAvailableForTest(std::optional<std::uint64_t> bytes);

}  // namespace harvelle::memory

namespace harvelle::processors {

// The processors this process may run on: those its affinity allows (a
// container or `taskset` may allow fewer than the machine has), at least 1.
std::size_t Usable();

}  // namespace harvelle::processors
