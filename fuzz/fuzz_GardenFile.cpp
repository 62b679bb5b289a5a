/*
 * Hands each fuzzer input unchanged to GardenFile and returns 0.
 */
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
    harvelle::fuzz::GardenFile(data, size);
    return 0;
}
