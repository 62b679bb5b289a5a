/*
 * Passes each fuzzer input to NikkiFile, which traps on a year-count mismatch.
 */
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
    harvelle::fuzz::NikkiFile(data, size);
    return 0;
}
