#pragma once
// A deterministic 30-year diary for the benchmarks: 10,950 entries of about
// 300 Japanese characters each. Only characters that glibc's SHIFT_JIS also
// maps, so that xmllint can read the same file.

#include "store/Nikki.h"

namespace harvelle::bench {

void FillThirtyYears(TNikki& nikki);

}  // namespace harvelle::bench
