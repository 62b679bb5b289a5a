#include <gtest/gtest.h>

#include "platform/Date.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

// Days that exist and days that do not, from every way a date comes in: the
// diary's texts, the work records' digits and the number of the sync state.
TEST(Date, onlyDaysOfTheCalendarAreMade) {
    struct Case {
        const char* year;
        const char* month;
        const char* day;
        std::int32_t number;  // 0: no day
    };
    const Case cases[] = {
        {"2024", "2", "29", 20240229},  {"2023", "2", "29", 0},         {"1900", "2", "29", 0},
        {"2000", "2", "29", 20000229},  {"2024", "13", "1", 0},         {"", "1", "1", 0},
        {"2024", "1", "0", 0},          {"2024", "4", "31", 0},         {"0", "1", "1", 0},
        {"10000", "1", "1", 0},         {"9999", "12", "31", 99991231}, {"2024", "05", "01", 20240501},
        {" 2024", "+5", "1", 20240501}, {"2024", "5", "1x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "/" + c.month + "/" + c.day);
        const auto date = DateOfTexts(c.year, c.month, c.day);
        ASSERT_EQ(date.has_value(), c.number != 0);
        if (date) {
            EXPECT_EQ(date->Number(), c.number);
            EXPECT_EQ(Date::FromNumber(c.number), date);
            EXPECT_EQ(Date::FromDigits(date->Digits()), date);
        }
    }
    EXPECT_FALSE(Date::FromNumber(20230229));
    EXPECT_FALSE(Date::FromDigits("2024051"));
    EXPECT_FALSE(Date::FromDigits("2024-5-1"));
    EXPECT_FALSE(Date::FromDigits("+2024051"));
    EXPECT_EQ(Date::FromDigits("00010101"), Date());
    EXPECT_EQ(Date().Digits(), "00010101");  // the file's eight digits, also for the first year
}

TEST(Date, calendarAnswersAndTexts) {
    const Date leap = Date::Of(2024, 12, 31).value();
    EXPECT_EQ(leap.DayOfYear(), 365);
    EXPECT_EQ(leap.Weekday(), 2);  // a Tuesday
    EXPECT_EQ(leap.AddDays(1), Date::Of(2025, 1, 1));
    EXPECT_EQ(leap.AddDays(-366), Date::Of(2023, 12, 31));
    EXPECT_EQ(Date::Of(1970, 1, 1)->DaysSince1970(), 0);
    EXPECT_EQ(Date::Of(1969, 12, 31)->DaysSince1970(), -1);
    EXPECT_EQ(Date().AddDays(-5), Date());  // kept within the calendar
    EXPECT_EQ(Date::Of(9999, 12, 30)->AddDays(5), Date::Of(9999, 12, 31));
    EXPECT_LT(*Date::Of(2024, 1, 31), *Date::Of(2024, 2, 1));
    EXPECT_EQ(Date::Of(2024, 5, 1)->SlashText(), "2024/05/01");
    EXPECT_EQ(Date::Of(2024, 5, 1)->KanjiText(), "2024年5月1日");
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 13), 0);
    EXPECT_EQ(YoubiOf("2026", "12", "18"), "金");
    EXPECT_EQ(YoubiOf("2026", "2", "30"), "");
}

}  // namespace
}  // namespace harvelle
