#pragma once
// The current local date and time, the only clock the core reads.

#include <string>

namespace harvelle::clock {

struct LocalDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Local time as 14 digits "yyyymmddhhnnss".
std::string NowStamp();

LocalDate Today();

// Test hook: while set, Today() answers this date.
void SetTodayForTest(const LocalDate* date);

}  // namespace harvelle::clock
