/*
 * Exercises the diary tree of years, months and days, and the views and display texts drawn from
 * it. The tree owns its entries, while the week view and the flat list hold references to those
 * same entries, so many cases check which container may destroy what. A year has to be added
 * before days can go into it, and the fixture's helper relies on that order. The last part checks
 * the comparison rules for years and days directly.
 */
#include <gtest/gtest.h>

#include "store/Nikki.h"
#include "store/TilloraUtils.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

// A diary tree with a temporary program folder.
class NikkiTree : public ::testing::Test {
protected:
    test::TempFolder tmp;
    test::RecordingNotifier notifier;
    // Declared after the folder and the notifier it is given, so it is built after them and
    // destroyed before them.
    TNikki nikki{tmp.Program(), notifier};

    // The year must be in the tree already, or AddDay throws. Ownership moves into the tree, and
    // the returned pointer is good just as long as the entry stays there. Weekday and weather are
    // left unset; tests that need them fill them in afterwards.
    TNikkiDay* Add(const std::string& y, const std::string& m, const std::string& d,
                   const std::string& sdate = "20130503120000", const std::string& text = "") {
        auto e = std::make_unique<TNikkiDay>();
        e->Year = y;
        e->Month = m;
        e->Day = d;
        e->Shuu = ShuuOfDay(d);
        e->SDate = sdate;
        e->Text = text;
        TNikkiDay* raw = e.get();
        nikki.AddDay(y, m, std::move(e));
        return raw;
    }

    // A template because it has to take both the tree's own year list and the list of year copies
    // in a week view.
    template <typename Years>
    std::vector<std::string> YearOrder(const Years& years) {
        std::vector<std::string> out;
        for (const auto& y : years) {
            out.push_back(y->Year);
        }
        return out;
    }
};

TEST_F(NikkiTree, emptyTree_findsAndCollectsNothing) {
    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);
    TNikkiDayRefList all;
    nikki.CollectAllDays(all);
    EXPECT_EQ(week.Count(), 0u);
    EXPECT_EQ(all.Count(), 0u);
    EXPECT_EQ(nikki.FindDay("2013", "5", "3"), nullptr);
}

TEST_F(NikkiTree, addYear_keepsYearsNewestFirst) {
    nikki.AddYear("2012");
    nikki.AddYear("2014");
    nikki.AddYear("2013");
    nikki.AddYear("abcd");  // not a number: counts as 0, after every real year
    EXPECT_EQ(YearOrder(nikki.Years), (std::vector<std::string>{"2014", "2013", "2012", "abcd"}));
}

TEST_F(NikkiTree, addDay_createsMonthAtEndThenReusesIt) {
    nikki.AddYear("2013");
    Add("2013", "5", "3");
    Add("2013", "4", "1");
    Add("2013", "5", "9");
    TNikkiYear* y = nikki.Years.FindYear("2013");
    ASSERT_EQ(y->Months.Count(), 2u);
    EXPECT_EQ(y->Months[0]->Month, "5");
    // Month 4 was added after month 5 and stays behind it: months keep their order of creation,
    // unlike years. The third entry finds the existing node for month 5, so there are two months
    // and not three.
    EXPECT_EQ(y->Months[1]->Month, "4");
    EXPECT_EQ(y->Months[0]->Days.Count(), 2u);
}

TEST_F(NikkiTree, addDay_withoutTheYear_isRefused) {
    // AddDay makes a missing month but not a missing year; that is an error of the caller.
    EXPECT_THROW(nikki.AddDay("2013", "5", std::make_unique<TNikkiDay>()), std::logic_error);
}

TEST_F(NikkiTree, findDay_comparesTextsExactlyAndWalksEveryMatchingNode) {
    nikki.AddYear("2013");
    Add("2013", "5", "5");
    // 5 and 05 are the same number but different texts, and the lookup goes by text.
    EXPECT_EQ(nikki.FindDay("2013", "5", "05"), nullptr);
    EXPECT_EQ(nikki.FindDay("2013", "05", "5"), nullptr);
    ASSERT_NE(nikki.FindDay("2013", "5", "5"), nullptr);

    // A second node for the same year, as a file written by another hand may have.
    auto dup = std::make_unique<TNikkiYear>("2013");
    auto month = std::make_unique<TNikkiMonth>("6");
    auto e = std::make_unique<TNikkiDay>();
    e->Day = "1";
    TNikkiDay* inSecond = e.get();
    month->Days.Add(std::move(e));
    dup->Months.Add(std::move(month));
    nikki.Years.Add(std::move(dup));
    // The first node for 2013 has no month 6, so a search that stopped at the first matching year
    // would miss this entry.
    EXPECT_EQ(nikki.FindDay("2013", "6", "1"), inSecond);
}

TEST_F(NikkiTree, findOtherDay_skipsTheGivenEntryByIdentity) {
    nikki.AddYear("2013");
    TNikkiDay* first = Add("2013", "5", "3", "20130503100000");
    // The entry passed in is the only one on that date, so skipping it leaves nothing to find.
    EXPECT_EQ(nikki.FindOtherDay("2013", "5", "3", first), nullptr);
    TNikkiDay* second = Add("2013", "5", "3", "20130503110000");
    EXPECT_EQ(nikki.FindOtherDay("2013", "5", "3", first), second);
    EXPECT_EQ(nikki.FindOtherDay("2013", "5", "3", second), first);
    // With two entries on one date the plain lookup gives the one added first.
    EXPECT_EQ(nikki.FindDay("2013", "5", "3"), first);
}

TEST_F(NikkiTree, collectWeek_oneCopyPerYear_newestFirst_entriesByDayThenCreation) {
    nikki.AddYear("2012");
    nikki.AddYear("2013");
    nikki.Years.Add(std::make_unique<TNikkiYear>("2011"));  // out of order on purpose
    Add("2013", "5", "3", "20130503090000", "third");
    Add("2013", "5", "2", "20130502090000", "second");
    Add("2013", "5", "2", "20130502070000", "second, earlier");
    Add("2013", "5", "9");   // other week
    Add("2013", "6", "2");   // other month
    Add("2012", "5", "30");  // week 5

    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);
    EXPECT_EQ(YearOrder(week), (std::vector<std::string>{"2013", "2012", "2011"}));
    ASSERT_EQ(week[0]->Months.size(), 1u);
    const TNikkiDayRefList& days = week[0]->Months[0]->Days;
    ASSERT_EQ(days.Count(), 3u);
    // The entries went in as day 3, day 2 at 09:00 and day 2 at 07:00. The view puts them by day
    // and then by creation stamp, so the last one added comes first.
    EXPECT_EQ(days[0]->Text, "second, earlier");
    EXPECT_EQ(days[1]->Text, "second");
    EXPECT_EQ(days[2]->Text, "third");
    // The copies refer to the tree's very entries.
    EXPECT_EQ(days[2], nikki.FindDay("2013", "5", "3"));
    // A year with the month but nothing in the week still has its month copy;
    // a year without months gets an empty copy.
    ASSERT_EQ(week[1]->Months.size(), 1u);
    EXPECT_EQ(week[1]->Months[0]->Days.Count(), 0u);
    EXPECT_EQ(week[2]->Months.size(), 0u);
    EXPECT_EQ(week[2]->WeekText(), "");
    EXPECT_FALSE(week[2]->HasPhotos());
}

TEST_F(NikkiTree, weekText_joinsEntriesWithCrLf) {
    nikki.AddYear("2013");
    TNikkiDay* a = Add("2013", "5", "3", "20130503090000", "line1\r\nline2");
    a->Youbi = "金";
    a->Tenki = "晴れ";
    TNikkiDay* b = Add("2013", "5", "3", "20130503100000", "more");
    b->Youbi = "金";
    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);
    // The second entry has no weather, so its bracket pair is left out altogether. The CRLF inside
    // the first text looks just like the one between entries; only the 【 marks where an entry
    // begins.
    EXPECT_EQ(week[0]->WeekText(), "【3日(金)(晴れ)】line1\r\nline2\r\n【3日(金)】more");
}

TEST(DisplayTexts, withAndWithoutWeather) {
    TNikkiDay e;
    e.Day = "3";
    e.Youbi = "金";
    e.Text = "トマト";
    // The cell text has the closing 】 but not the opening one, which WeekText does show at the
    // head of each entry.
    EXPECT_EQ(CellText(e), "3日(金)】トマト");
    EXPECT_EQ(ViewText(e), "3日(金)\r\nトマト");
    EXPECT_EQ(ListText(e), "3日(金)]\r\nトマト");
    e.Tenki = "雨";
    EXPECT_EQ(CellText(e), "3日(金)(雨)】トマト");
    EXPECT_EQ(ViewText(e), "3日(金)(雨)\r\nトマト");
    EXPECT_EQ(ListText(e), "3日(金)(雨)]\r\nトマト");
}

TEST_F(NikkiTree, removeDay_fromWeekCopyForgets_fromTreeDestroys) {
    nikki.AddYear("2013");
    TNikkiDay* e = Add("2013", "5", "3");
    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);
    // The week copy holds only a reference, so this must drop the entry from the view and leave
    // the tree's entry alive.
    week[0]->RemoveDay(e);
    EXPECT_EQ(week[0]->Months[0]->Days.Count(), 0u);
    ASSERT_EQ(nikki.FindDay("2013", "5", "3"), e);
    EXPECT_EQ(e->Day, "3");  // still alive (ASan would catch a use after free)

    nikki.RemoveDay(e);
    EXPECT_EQ(nikki.FindDay("2013", "5", "3"), nullptr);
    // The empty month node stays.
    EXPECT_EQ(nikki.Years[0]->Months.Count(), 1u);
    // Removing what is not in the tree changes nothing.
    TNikkiDay stranger;
    // This entry lives on the stack, so deleting it without first finding it in the tree would be
    // an invalid free.
    nikki.RemoveDay(&stranger);
    EXPECT_EQ(nikki.Years[0]->Months.Count(), 1u);
}

TEST_F(NikkiTree, clearingTheWeekView_leavesEntriesAlive) {
    nikki.AddYear("2013");
    Add("2013", "5", "3", "20130503090000", "kept");
    {
        TWeekYearList week;
        nikki.CollectWeek("5", "1", week);
        nikki.CollectWeek("5", "1", week);  // the second fill destroys the first copies
    }
    TNikkiDayRefList all;
    nikki.CollectAllDays(all);
    ASSERT_EQ(all.Count(), 1u);
    // Reading the text shows that the entry outlived both the refill and the end of the view.
    EXPECT_EQ(all[0]->Text, "kept");
}

TEST_F(NikkiTree, collectAllDays_treeOrder) {
    nikki.AddYear("2013");
    nikki.AddYear("2012");
    Add("2013", "5", "9");
    Add("2013", "5", "1");
    Add("2012", "1", "1");
    TNikkiDayRefList all;
    nikki.CollectAllDays(all);
    ASSERT_EQ(all.Count(), 3u);
    // Day 9 was added before day 1 and stays first, since this list follows the tree and does not
    // sort by day.
    EXPECT_EQ(all[0]->Day, "9");
    EXPECT_EQ(all[2]->Year, "2012");
}

TEST_F(NikkiTree, removeYear_destroysTheYearOnly) {
    nikki.AddYear("2013");
    nikki.AddYear("2012");
    Add("2013", "5", "3");
    // The year still holds an entry, so a year need not be empty to be removed.
    nikki.RemoveYear(nikki.Years.FindYear("2013"));
    EXPECT_FALSE(nikki.HasYear("2013"));
    EXPECT_TRUE(nikki.HasYear("2012"));
}

TEST_F(NikkiTree, photoQueries) {
    nikki.AddYear("2013");
    TNikkiDay* a = Add("2013", "5", "3");
    TNikkiDay* b = Add("2013", "5", "4");
    TNikkiYear* y = nikki.Years[0];
    EXPECT_FALSE(y->HasPhotos());
    a->Images = {"12", "15"};
    b->Images = {"12"};
    EXPECT_TRUE(y->HasPhotos());
    EXPECT_TRUE(y->Months[0]->HasPhotos());

    std::vector<std::string> list{"old"};
    y->Months[0]->CollectImages(list);  // appends
    // Photo 12 belongs to both entries and is listed twice: numbers come in entry order and
    // duplicates are kept.
    EXPECT_EQ(list, (std::vector<std::string>{"old", "12", "15", "12"}));
    y->CollectImages(list);  // clears first
    EXPECT_EQ(list, (std::vector<std::string>{"12", "15", "12"}));
}

TEST(CompareRules, numbersNotTexts_andNonNumbersAsZero) {
    EXPECT_TRUE(CompareYearDesc("2014", "2013"));
    EXPECT_FALSE(CompareYearDesc("2013", "2014"));
    // As texts 10000 would sort below 9999, so this pair fails if the comparison is not numeric.
    EXPECT_TRUE(CompareYearDesc("10000", "9999"));
    EXPECT_TRUE(CompareYearDesc("1", ""));
    TNikkiDay a, b;
    a.Day = "9";
    b.Day = "10";
    EXPECT_TRUE(CompareDay(a, b));  // 9 before 10, unlike text order
    a.Day = b.Day = "3";
    a.SDate = "20130503100000";
    b.SDate = "20130503090000";
    // With equal days the creation stamp decides, so the entry of 09:00 goes before the one of
    // 10:00.
    EXPECT_TRUE(CompareDay(b, a));
    EXPECT_FALSE(CompareDay(a, b));
}

}  // namespace
}  // namespace harvelle
