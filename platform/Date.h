#pragma once
// A day of the Gregorian calendar, the one date the program works with: the
// clock's today, the work records' days, the diary's entries, the spans of a
// printed book. Files keep their own texts (the diary's year, month and day
// fields, the work records' "20240501"); a date is made from them where a file
// is read and written back in the file's form.

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harvelle {

class Date final {
public:
    // 1 January of the year 1; every Date is a day that exists, from the
    // year 1 to 9999.
    constexpr Date() = default;

    // nullopt for a day the calendar does not have, or outside 1 to 9999.
    static std::optional<Date> Of(int year, int month, int day);
    // yyyymmdd as a number, 20240501.
    static std::optional<Date> FromNumber(std::int32_t yyyymmdd);
    // "20240501": eight digits exactly, as the work records store a day.
    static std::optional<Date> FromDigits(std::string_view text);

    int Year() const { return static_cast<int>(ymd_.year()); }
    int Month() const { return static_cast<int>(static_cast<unsigned>(ymd_.month())); }
    int Day() const { return static_cast<int>(static_cast<unsigned>(ymd_.day())); }
    // 0 Sunday to 6 Saturday.
    int Weekday() const;
    // 0 for 1 January.
    int DayOfYear() const;
    // Days since 1 January 1970 (a Thursday); negative before it.
    long DaysSince1970() const;
    // A date n days later (earlier for a negative n), kept within 1 to 9999.
    Date AddDays(int n) const;

    std::int32_t Number() const { return Year() * 10000 + Month() * 100 + Day(); }  // 20240501
    std::string Digits() const;                                                     // "20240501"
    std::string SlashText() const;                                                  // "2024/05/01"
    std::string KanjiText() const;                                                  // "2024年5月1日"

    auto operator<=>(const Date& other) const { return Number() <=> other.Number(); }
    bool operator==(const Date& other) const = default;

private:
    explicit Date(std::chrono::year_month_day ymd) : ymd_(ymd) {}
    std::chrono::year_month_day ymd_{std::chrono::year{1}, std::chrono::January, std::chrono::day{1}};
};

// Days in a month of the Gregorian calendar; 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

}  // namespace harvelle
