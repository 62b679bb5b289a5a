/*
 * Checks the small text helpers against fixed inputs and expected results, among them the answers
 * to bad input: an empty string or the caller's default. The tests share no state.
 */
#include <gtest/gtest.h>

#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

// The expected week is (day - 1) / 7 + 1 in whole numbers: day 8 gives 7 / 7 + 1 = 2, day 31 gives
// 30 / 7 + 1 = 5.
TEST(ShuuOfDay, weekTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "1"},  {"7", "1"},  {"8", "2"}, {"14", "2"}, {"15", "3"}, {"21", "3"}, {"22", "4"}, {"28", "4"},
        {"29", "5"}, {"31", "5"}, {"0", ""},  {"32", ""},  {"abc", ""}, {"", ""},    {"-1", ""},
    };
    for (const auto& [day, week] : cases) {
        EXPECT_EQ(ShuuOfDay(day), week) << day;
    }
}

TEST(YoubiOf, knownDates) {
    EXPECT_EQ(YoubiOf("2013", "5", "3"), "金");
    EXPECT_EQ(YoubiOf("2012", "1", "1"), "日");
    EXPECT_EQ(YoubiOf("2012", "2", "29"), "水");
    // 2000 is a leap year although it ends a century; without its 29 February this date would fall
    // on 火.
    EXPECT_EQ(YoubiOf("2000", "3", "1"), "水");
    EXPECT_EQ(YoubiOf("2026", "12", "15"), "火");
    EXPECT_EQ(YoubiOf("2013", "2", "29"), "");  // does not exist
}

TEST(ToFullWidth, asciiSpaceAndHalfWidthKatakana) {
    const std::pair<const char*, const char*> cases[] = {
        {"12", "１２"},
        {"", ""},
        {"１２月", "１２月"},
        {"aZ !~", "ａＺ　！～"},
        {"ｶﾞｷﾞｯﾄﾊﾟﾝ", "ガギットパン"},
        {"ｳﾞｧ", "ヴァ"},
        {"ｱﾞ", "ア゛"},  // a mark that cannot join stays a mark
        {"ｰ｡", "ー。"},
        {"トマト", "トマト"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ToFullWidth(in), out) << in;
    }
}

TEST(CountOccurrences, nonOverlappingWholeCharacters) {
    EXPECT_EQ(CountOccurrences("トマトとトマト", "トマト"), 2);
    // Counting resumes after a match, so four characters hold two pairs, not three.
    EXPECT_EQ(CountOccurrences("ああああ", "ああ"), 2);
    EXPECT_EQ(CountOccurrences("なす", "トマト"), 0);
    EXPECT_EQ(CountOccurrences("", "a"), 0);
    EXPECT_EQ(CountOccurrences("abc", ""), 0);
    EXPECT_EQ(CountOccurrences("Tomato tomato", "tomato"), 1);  // case-sensitive
}

TEST(PhotoNumberList, joinAndSplit) {
    EXPECT_EQ(JoinImages({}), "");
    EXPECT_EQ(JoinImages({"12"}), "12");
    EXPECT_EQ(JoinImages({"12", "15"}), "12,15");

    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"12", {"12"}},
        {"12,15", {"12", "15"}},
        {"12,", {"12", ""}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"1,\"x,y\"", {"1", "x,y"}},
    };
    for (const auto& [text, items] : cases) {
        // Filled beforehand to show that SplitImages replaces the old items, even when the text is
        // empty and yields none.
        std::vector<std::string> got{"stale"};
        SplitImages(text, got);
        EXPECT_EQ(got, items) << text;
    }
}

TEST(ToIntDef, decimalOnly) {
    EXPECT_EQ(ToIntDef("2013", 0), 2013);
    EXPECT_EQ(ToIntDef("-5", 0), -5);
    EXPECT_EQ(ToIntDef("080", 0), 80);
    EXPECT_EQ(ToIntDef("12a", 7), 7);
    EXPECT_EQ(ToIntDef("", 7), 7);
    // Too large for a 32-bit int, so the default comes back; the 14-digit stamp below needs
    // ToInt64Def for the same reason.
    EXPECT_EQ(ToIntDef("99999999999", 7), 7);
    EXPECT_EQ(ToInt64Def("20130503120000", 0), 20130503120000LL);
}

}  // namespace
}  // namespace harvelle
