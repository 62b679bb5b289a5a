/*
 * Drives TNen's year, month and day setters in order and checks the lists of labels they leave
 * behind. Day names depend on year and month both, so the year goes in first.
 */
#include <gtest/gtest.h>

#include "store/Nen.h"

namespace harvelle {
namespace {

TEST(Nen, monthNames) {
    TNen nen;
    ASSERT_EQ(nen.MonthNames().size(), 12u);
    EXPECT_EQ(nen.MonthNames().front(), "１月");
    EXPECT_EQ(nen.MonthNames().back(), "１２月");
    EXPECT_TRUE(nen.DayNames().empty());
}

TEST(Nen, februaryFollowsTheLeapYearWhenTheYearChanges) {
    TNen nen;
    nen.SetYear("2012");
    nen.SetMonth("2");
    ASSERT_EQ(nen.DayNames().size(), 29u);
    EXPECT_EQ(nen.DayNames().front(), "１日(水)");
    EXPECT_EQ(nen.DayNames().back(), "２９日(水)");

    // A new year clears the month too, so February has to be chosen again before its 28 names
    // appear.
    nen.SetYear("2013");
    EXPECT_TRUE(nen.DayNames().empty());
    EXPECT_EQ(nen.Month, "");
    nen.SetMonth("2");
    EXPECT_EQ(nen.DayNames().size(), 28u);
}

TEST(Nen, sameMonthAgainChangesNothing_otherMonthClearsTheDay) {
    TNen nen;
    nen.SetYear("2013");
    nen.SetMonth("5");
    nen.SetDay("3");
    const auto before = nen.DayNames();
    nen.SetMonth("5");
    EXPECT_EQ(nen.DayNames(), before);
    EXPECT_EQ(nen.Day, "3");
    // Index 2 is the third day, since the list starts at the first.
    EXPECT_EQ(before[2], "３日(金)");
    nen.SetMonth("4");
    EXPECT_EQ(nen.Day, "");
    EXPECT_EQ(nen.DayNames().size(), 30u);
}

TEST(Nen, yearNotANumber_givesNoDayNames) {
    TNen nen;
    nen.SetYear("abcd");
    nen.SetMonth("1");
    EXPECT_TRUE(nen.DayNames().empty());
}

}  // namespace
}  // namespace harvelle
