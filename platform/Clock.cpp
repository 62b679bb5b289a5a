/*
 * Turns the system's local time into a 14-digit stamp or a Date, for direct callers and through
 * the Clock interface alike. A date set by the test hook overrides Today() but leaves NowStamp()
 * on the real time.
 */
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>

namespace harvelle::clock {
namespace {

std::tm LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

std::string NowStamp() {
    const std::tm tm = LocalNow();
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, so May 2024 arrives as 124 and 4.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buf;
}

namespace {
std::optional<Date> g_todayForTest;
}

void SetTodayForTest(std::optional<Date> date) { g_todayForTest = date; }

Date Today() {
    if (g_todayForTest) {
        return *g_todayForTest;
    }
    const std::tm tm = LocalNow();
    return Date::Of(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(Date());
}

namespace {

class LocalClock final : public Clock {
public:
    std::string NowStamp() const override { return clock::NowStamp(); }
    Date Today() const override { return clock::Today(); }
};

}  // namespace

const Clock& SystemClock() {
    static const LocalClock c;
    return c;
}

}  // namespace harvelle::clock
