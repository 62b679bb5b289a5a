/*
 * Checks, one case per row, when the program asks whether to start a diary year, and the wording
 * of the question.
 */
#include <gtest/gtest.h>

#include "store/NewYear.h"

namespace harvelle {
namespace {

TEST(NewYear, askedOnceAtTheFirstStartOfAYearTheDiaryDoesNotHold) {
    struct Case {
        const char* name;
        std::vector<std::string> kept;
        bool fileExists;
        int year;
        const char* asked;
        bool ask;
    };
    // Kept 2013 and year 2014 ask, unless "2014" was already asked. Kept 2015 is later than 2014,
    // so the answer is no. With no file nothing is asked, while an existing file without years
    // does ask.
    const Case cases[] = {
        {"a new year after the kept ones", {"2012", "2013"}, true, 2014, "", true},
        {"asked for an earlier year before", {"2013"}, true, 2014, "2013", true},
        {"the year is kept", {"2013", "2014"}, true, 2014, "", false},
        {"already asked this year", {"2013"}, true, 2014, "2014", false},
        {"a diary with no year yet", {}, true, 2014, "", true},
        {"first start: its own dialog", {}, false, 2014, "", false},
        {"a clock set back before a kept year", {"2015"}, true, 2014, "", false},
        {"a year the diary cannot hold", {"2013"}, true, 10000, "", false},
        {"an unreadable asked year counts as none", {"2013"}, true, 2014, "x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AskToStartYear(c.kept, c.fileExists, c.year, c.asked), c.ask) << c.name;
    }
    EXPECT_EQ(StartYearQuestion(2014), "2014年の日記を始めますか？");
}

}  // namespace
}  // namespace harvelle
