/*
 * Checks the strip of 31 day boxes: where the boxes sit, which colour each day gets, whether the
 * numbers can be read, and what a repeated or changed month does. A test sets today's month and
 * day as strings, then calls ShowMonth and MarkWeek. The colour cases turn the resulting strip
 * into 31 short strings with Strip and compare them with a list built by Expect.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "mainwindow/DayStrip.h"
#include "support/GuiTestSupport.h"

namespace harvelle::ui {
namespace {

using C = QColor;

// The colour of every day box 1..31, "" for a box without a number.
std::vector<QString> Strip(const TDayStrip& f) {
    std::vector<QString> out;
    for (int n = 1; n <= 31; ++n) {
        const QColor c = f.DayColour(n);
        // The empty text is tested first, so a box without a number gives "" whatever its colour.
        // A colour other than the three named reads as "w".
        out.push_back(f.DayBox(n)->text().isEmpty() ? QString()
                      : c == TDayStrip::Lime        ? QStringLiteral("L")
                      : c == TDayStrip::Yellow      ? QStringLiteral("Y")
                      : c == TDayStrip::Aqua        ? QStringLiteral("A")
                                                    : QStringLiteral("w"));
    }
    return out;
}

// Days are 1-based and land at index n - 1. Entries past the month's length stay empty, so 29 days
// leave the last two as "", and a mark replaces the "w" set before it.
std::vector<QString> Expect(int days, std::initializer_list<std::pair<int, const char*>> marks) {
    std::vector<QString> out(31);
    for (int n = 1; n <= days; ++n) {
        out[n - 1] = QStringLiteral("w");
    }
    for (const auto& [n, c] : marks) {
        out[n - 1] = QString::fromLatin1(c);
    }
    return out;
}

TEST(DayStrip, layoutByTag) {
    TDayStrip f;
    EXPECT_EQ(f.size(), QSize(596, 24));
    EXPECT_EQ(f.DayBox(1)->geometry(), QRect(3, 3, 18, 18));
    EXPECT_EQ(f.DayBox(29)->geometry(), QRect(3 + 19 * 28, 3, 18, 18));
    // The last two boxes are 19 wide, not 18. Box 30 covers 554 to 572, so box 31 starts at 574,
    // one pixel off the 19-pixel step, and ends 3 pixels before the strip's 596.
    EXPECT_EQ(f.DayBox(30)->geometry(), QRect(3 + 19 * 29, 3, 19, 18));
    EXPECT_EQ(f.DayBox(31)->geometry(), QRect(574, 3, 19, 18));
    EXPECT_TRUE(f.DayBox(1)->text().isEmpty());  // nothing numbered before the first month
}

TEST(DayStrip, colouringCases) {
    struct Case {
        const char* month;
        const char* week;
        std::vector<QString> expected;
    };
    // Today is 15 June in each case: the 15th is aqua in June even inside the chosen week, but
    // plain lime in July. February's 29th stays yellow although week 5 begins there.
    const Case cases[] = {
        {"2", "1", Expect(29, {{1, "L"}, {2, "L"}, {3, "L"}, {4, "L"}, {5, "L"}, {6, "L"}, {7, "L"}, {29, "Y"}})},
        {"2", "5", Expect(29, {{29, "Y"}})},
        {"4", "5", Expect(30, {{29, "L"}, {30, "L"}})},
        {"1", "5", Expect(31, {{29, "L"}, {30, "L"}, {31, "L"}})},
        {"6", "3", Expect(30, {{15, "A"}, {16, "L"}, {17, "L"}, {18, "L"}, {19, "L"}, {20, "L"}, {21, "L"}})},
        {"7", "3", Expect(31, {{15, "L"}, {16, "L"}, {17, "L"}, {18, "L"}, {19, "L"}, {20, "L"}, {21, "L"}})},
    };
    for (const Case& c : cases) {
        TDayStrip f;
        f.TodayMonth = "6";
        f.TodayDay = "15";
        f.ShowMonth(c.month);
        f.MarkWeek(c.week);
        EXPECT_EQ(Strip(f), c.expected) << c.month << "/" << c.week;
    }
}

// Every day number reads on its box: 4.5:1 or more for each colour, the
// chosen week's, today's and February's 29th included.
TEST(DayStrip, everyDayNumberReadsOnItsBox) {
    TDayStrip f;
    f.TodayMonth = "2";
    f.TodayDay = "10";
    f.ShowMonth("2");
    // Lime 1 to 7, aqua 10, yellow 29 and white elsewhere put all four colours on one strip.
    f.MarkWeek("1");
    for (int n = 1; n <= 29; ++n) {
        const QPalette p = f.DayBox(n)->palette();
        EXPECT_GE(test::Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 4.5) << n;
    }
    for (const QColor& c : {TDayStrip::White, TDayStrip::Lime, TDayStrip::Yellow, TDayStrip::Aqua}) {
        EXPECT_GE(test::Contrast(c, TDayStrip::Ground), 4.5) << c.name().toStdString();
    }
}

TEST(DayStrip, sameValueAgain_changesNothing_andShorterMonthsEmptyTheirTail) {
    TDayStrip f;
    f.ShowMonth("1");
    f.MarkWeek("1");
    f.DayBox(5)->setText(QStringLiteral("x"));  // would be renumbered by a real change
    f.ShowMonth("1");
    f.MarkWeek("1");
    EXPECT_EQ(f.DayBox(5)->text(), QStringLiteral("x"));
    f.ShowMonth("4");
    EXPECT_EQ(f.DayBox(5)->text(), QStringLiteral("5"));
    EXPECT_TRUE(f.DayBox(31)->text().isEmpty());
    EXPECT_EQ(f.DayCount, 30);
}

}  // namespace
}  // namespace harvelle::ui
