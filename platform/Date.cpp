/*
 * Builds calendar days from numbers or digit text, moves them by days and formats them. Both
 * parsers hand their parts to Of, which refuses a day that does not exist; day arithmetic goes
 * through sys_days, a plain count of days.
 */
#include "platform/Date.h"

#include <algorithm>
#include <cstdio>

namespace harvelle {

namespace chr = std::chrono;

std::optional<Date> Date::Of(int year, int month, int day) {
    // Checked before the conversion: chrono's month and day need only hold values up to 255, so a
    // larger number could turn into a valid one. ok() then refuses days such as 30 February.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    const chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                  chr::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return Date(ymd);
}

std::optional<Date> Date::FromNumber(std::int32_t yyyymmdd) {
    if (yyyymmdd <= 0) {
        return std::nullopt;
    }
    // 20240501 splits into 2024, 5 and 1; a short number such as 501 gives year 0, which Of
    // refuses.
    return Of(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

std::optional<Date> Date::FromDigits(std::string_view text) {
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t n) {
        int value = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    return Of(number(0, 4), number(4, 2), number(6, 2));
}

int Date::Weekday() const { return static_cast<int>(chr::weekday{chr::sys_days{ymd_}}.c_encoding()); }

int Date::DayOfYear() const {
    // 1 March 2024 gives 31 + 29 = 60, and 59 in a common year.
    return static_cast<int>((chr::sys_days{ymd_} - chr::sys_days{ymd_.year() / chr::January / 1}).count());
}

long Date::DaysSince1970() const { return static_cast<long>(chr::sys_days{ymd_}.time_since_epoch().count()); }

Date Date::AddDays(int n) const {
    const chr::year_month_day moved{chr::sys_days{ymd_} + chr::days{n}};
    // One day added to 31 December 9999 gives that same day, so the year keeps to four digits.
    if (moved.year() < chr::year{1}) {
        return Date();
    }
    if (moved.year() > chr::year{9999}) {
        return Date(chr::year{9999} / chr::December / 31);
    }
    return Date(moved);
}

std::string Date::Digits() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", Year(), Month(), Day());
    return text;
}

std::string Date::SlashText() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", Year(), Month(), Day());
    return text;
}

std::string Date::KanjiText() const {
    return std::to_string(Year()) + "年" + std::to_string(Month()) + "月" + std::to_string(Day()) + "日";
}

int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) {
        return 0;
    }
    return static_cast<int>(
        static_cast<unsigned>((chr::year{year} / chr::month{static_cast<unsigned>(month)} / chr::last).day()));
}

}  // namespace harvelle
