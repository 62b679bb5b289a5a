/*
 * Checks how spans are worked out, named and filled with diary entries, with no window and no PDF
 * involved. QuickSpanOf turns a kind and a shown month into a pair of dates, SpanTitle and
 * ProposedFileName work from that pair alone, and CollectBook picks the entries between the two
 * dates and groups them by month. The tests build a small diary in a temporary folder and compare
 * the results with fixed dates and texts.
 */
#include <gtest/gtest.h>

#include "print/PrintRange.h"
#include "store/TilloraUtils.h"
#include "support/TestSupport.h"

namespace harvelle::print {
namespace {

class PrintBookTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    test::RecordingNotifier notifier;
    // Built from tmp and notifier, so it has to be declared after them: members are made in this
    // order and destroyed in reverse.
    TNikki nikki{tmp.Program(), notifier};

    // The diary owns the new entry. The pointer returned is for changing it afterwards and lasts
    // no longer than the entry does in nikki.
    TNikkiDay* Add(int y, int m, int d, const std::string& text, const std::string& sdate = "20200101000000",
                   std::vector<std::string> images = {}) {
        const std::string ys = std::to_string(y);
        if (!nikki.HasYear(ys)) {
            nikki.AddYear(ys);
        }
        auto e = std::make_unique<TNikkiDay>();
        e->Year = ys;
        e->Month = std::to_string(m);
        e->Day = std::to_string(d);
        // Reads the year, month and day, so these must be set first.
        SetWeekAndWeekday(*e);
        e->SDate = sdate;
        e->Text = text;
        e->Images = std::move(images);
        TNikkiDay* raw = e.get();
        // Copied because the order in which arguments are evaluated is not fixed: e could already
        // be moved from when e->Month is read in the same call.
        const std::string month = e->Month;
        nikki.AddDay(ys, month, std::move(e));
        return raw;
    }

    // Flattens the book in its own order, so one comparison checks the order of the months and
    // that of the entries within them.
    static std::vector<std::string> Texts(const PrintBook& book) {
        std::vector<std::string> out;
        for (const auto& m : book.months) {
            for (const TNikkiDay* e : m.days) {
                out.push_back(e->Text);
            }
        }
        return out;
    }
};

Span S(int y1, int m1, int d1, int y2, int m2, int d2) {
    return Span{Date::Of(y1, m1, d1).value(), Date::Of(y2, m2, d2).value()};
}

TEST_F(PrintBookTest, quickSpansAroundTheShownMonth) {
    struct Case {
        QuickSpan kind;
        int year, month;
        Span want;
        const char* title;
        const char* file;
    };
    const Case cases[] = {
        {QuickSpan::Month, 2026, 4, S(2026, 4, 1, 2026, 4, 30), "2026年4月", "harvelle-2026-04.pdf"},
        {QuickSpan::Month, 2024, 2, S(2024, 2, 1, 2024, 2, 29), "2024年2月", "harvelle-2024-02.pdf"},
        {QuickSpan::Month, 2023, 2, S(2023, 2, 1, 2023, 2, 28), "2023年2月", "harvelle-2023-02.pdf"},
        {QuickSpan::Season, 2026, 3, S(2026, 3, 1, 2026, 5, 31), "2026年 春", "harvelle-2026-春.pdf"},
        {QuickSpan::Season, 2026, 5, S(2026, 3, 1, 2026, 5, 31), "2026年 春", "harvelle-2026-春.pdf"},
        {QuickSpan::Season, 2026, 8, S(2026, 6, 1, 2026, 8, 31), "2026年 夏", "harvelle-2026-夏.pdf"},
        {QuickSpan::Season, 2026, 10, S(2026, 9, 1, 2026, 11, 30), "2026年 秋", "harvelle-2026-秋.pdf"},
        // A winter runs from December into the next year, whichever of its months is shown.
        {QuickSpan::Season, 2026, 12, S(2026, 12, 1, 2027, 2, 28), "2026年 冬", "harvelle-2026-冬.pdf"},
        {QuickSpan::Season, 2024, 1, S(2023, 12, 1, 2024, 2, 29), "2023年 冬", "harvelle-2023-冬.pdf"},
        {QuickSpan::Year, 2026, 7, S(2026, 1, 1, 2026, 12, 31), "2026年", "harvelle-2026.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.month));
        // The diary is empty here, and these kinds still give a span: they depend on the month
        // shown alone.
        const auto span = QuickSpanOf(c.kind, c.year, c.month, nikki);
        ASSERT_TRUE(span.has_value());
        EXPECT_EQ(*span, c.want);
        // Neither function is told the kind. 1 March to 31 May is recognised as spring from its
        // dates, and a winter is named after the year of its December, so January 2024 belongs to
        // 2023年 冬.
        EXPECT_EQ(SpanTitle(*span), c.title);
        EXPECT_EQ(ProposedFileName(*span), c.file);
    }
}

// Both ends are written even when they are the same day. Whole years in a row are the exception
// and shorten to the years alone, as in 2001 to 2030. File names pad month and day to two digits.
TEST_F(PrintBookTest, spansThatAreNoWholeMonthSeasonOrYearAreNamedByTheirDates) {
    struct Case {
        Span span;
        const char* title;
        const char* file;
    };
    const Case cases[] = {
        {S(2026, 4, 2, 2026, 6, 15), "2026年4月2日～2026年6月15日", "harvelle-20260402-20260615.pdf"},
        // Three whole months that are not a season.
        {S(2026, 4, 1, 2026, 6, 30), "2026年4月1日～2026年6月30日", "harvelle-20260401-20260630.pdf"},
        {S(2001, 1, 1, 2030, 12, 31), "2001年～2030年", "harvelle-2001-2030.pdf"},
        {S(2026, 5, 9, 2026, 5, 9), "2026年5月9日～2026年5月9日", "harvelle-20260509-20260509.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpanTitle(c.span), c.title);
        EXPECT_EQ(ProposedFileName(c.span), c.file);
    }
}

TEST_F(PrintBookTest, allRunsFromTheFirstEntryToTheLast) {
    // With no entry there is no first or last date, so the result is empty and must be tested
    // before use.
    EXPECT_FALSE(QuickSpanOf(QuickSpan::All, 2026, 4, nikki).has_value());
    nikki.AddYear("2019");  // a year without entries does not widen the span
    // Added out of order, and the years are created out of order too; the book must still come out
    // as 2021, 2024, 2026.
    Add(2024, 7, 3, "b");
    Add(2021, 11, 20, "a");
    Add(2026, 2, 1, "c");
    const auto all = QuickSpanOf(QuickSpan::All, 2026, 4, nikki);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(*all, S(2021, 11, 20, 2026, 2, 1));
    EXPECT_EQ(Texts(CollectBook(nikki, *all)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PrintBookTest, entriesComeInDateOrderGroupedByMonthWithTheSpansEndsIncluded) {
    // Entries of one day are ordered by SDate: 07:00 comes before 20:00 although it is added
    // later. Of the seven entries three fall outside, two of them by a single day, and the photos
    // add up to 2 + 1 = 3.
    Add(2026, 5, 31, "last day", "20260531080000", {"7", "8"});
    Add(2026, 3, 1, "first day");
    Add(2026, 4, 10, "later of the day", "20260410200000");
    Add(2026, 4, 10, "earlier of the day", "20260410070000", {"3"});
    Add(2026, 2, 28, "before");
    Add(2026, 6, 1, "after");
    Add(2025, 4, 10, "other year");
    const PrintBook book = CollectBook(nikki, S(2026, 3, 1, 2026, 5, 31));
    EXPECT_EQ(Texts(book),
              (std::vector<std::string>{"first day", "earlier of the day", "later of the day", "last day"}));
    ASSERT_EQ(book.months.size(), 3u);
    EXPECT_EQ(MonthHeading(book.months[0].year, book.months[0].month), "2026年3月");
    EXPECT_EQ(MonthHeading(book.months[2].year, book.months[2].month), "2026年5月");
    EXPECT_EQ(book.entries, 4u);
    EXPECT_EQ(book.photos, 3u);
    EXPECT_EQ(CountsText(book), "日記 4件　写真 3枚");
}

TEST_F(PrintBookTest, aSpanAcrossTheYearsEndKeepsTheMonthsInOrder) {
    Add(2027, 1, 5, "january");
    Add(2026, 12, 24, "december");
    Add(2027, 2, 28, "february");
    // February 2027 belongs to the winter from 1 December 2026 to 28 February 2027. Sorting by
    // month number alone would put December last.
    const PrintBook book = CollectBook(nikki, *QuickSpanOf(QuickSpan::Season, 2027, 2, nikki));
    EXPECT_EQ(Texts(book), (std::vector<std::string>{"december", "january", "february"}));
    EXPECT_EQ(book.months.size(), 3u);
}

TEST_F(PrintBookTest, anEmptySpanHoldsNothing) {
    // 10 April lies between the two dates of the reversed span below, so getting nothing there
    // shows that the ends are not swapped.
    Add(2026, 4, 10, "text");
    EXPECT_TRUE(CollectBook(nikki, S(2026, 5, 1, 2026, 5, 31)).Empty());
    // A span that ends before it begins.
    EXPECT_TRUE(CollectBook(nikki, S(2026, 4, 30, 2026, 4, 1)).Empty());
}

TEST_F(PrintBookTest, anEntryHeadingHasItsDateWeekdayAndWeather) {
    // Weather and weekday are changed through the returned pointer, after the entry has gone into
    // the diary.
    TNikkiDay* sunny = Add(2026, 4, 15, "x");
    sunny->Tenki = "晴れ";
    EXPECT_EQ(EntryHeading(*sunny), "4月15日（水）　晴れ");
    TNikkiDay* plain = Add(2026, 4, 16, "y");
    plain->Youbi.clear();  // worked out from the date when the file had none
    // Without weather the heading ends at the bracket; the wide space goes with the weather and is
    // not left hanging.
    EXPECT_EQ(EntryHeading(*plain), "4月16日（木）");
    EXPECT_EQ(SpanText(S(2026, 3, 1, 2026, 5, 31)), "2026年3月1日～2026年5月31日");
}

}  // namespace
}  // namespace harvelle::print
