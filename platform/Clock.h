#pragma once
// The current local date and time, the only clock the core reads.

#include <optional>
#include <string>

#include "platform/Date.h"

namespace harvelle::clock {

// Local time as 14 digits "yyyymmddhhnnss".
std::string NowStamp();

Date Today();

// Test hook: while set, Today() answers this date (a copy is kept). Tests
// set it through test::FixedToday, which clears it again.
void SetTodayForTest(std::optional<Date> date);

// The clock the diary's rules are given, so that time stamps and the import
// month can be fixed in a test.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::string NowStamp() const = 0;  // "yyyymmddhhnnss"
    virtual Date Today() const = 0;
};

// The system's local time (Today() honours the test hook above).
const Clock& SystemClock();

}  // namespace harvelle::clock
