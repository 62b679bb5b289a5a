#pragma once
// The memory the start-up reads the diary into. Every first touch of a fresh
// 4 KB page is a page fault, and on a virtual machine a costly one: for a
// 30-year diary they were half of its load. The heap is grown once, by one
// large step, and the kernel is asked for transparent huge pages there, so
// that the start-up's allocations come in 2 MB at a time. Memory freed later
// stays with the program for its next allocations.

#include <cstddef>

namespace harvelle::memory {

// Call once, early, on the main thread, before much is allocated. Does
// nothing where the C library or the kernel offers no such thing (or under
// a sanitizer's allocator). Answers whether huge pages were asked for.
bool ReserveStartUpHeap(std::size_t bytes = std::size_t{128} << 20);

// Once the start's work is done (the parsed diary given back): the heap
// returns what it no longer uses to the system, and from now on gives back
// freed memory as the C library would by itself.
void GiveBackStartUpHeap();

}  // namespace harvelle::memory
