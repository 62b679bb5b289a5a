// The week being shown: the steps between weeks and months, and its rows.
#include <gtest/gtest.h>

#include "store/Nikki.h"
#include "store/WeekView.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

TEST(WeekModel, stepsStopAtTheEndsOfTheYear_andRowsFollowTheYears) {
    struct Step {
        int month, week;
        bool (TWeekView::*step)();
        bool moved;
        int monthAfter, weekAfter;
    };
    // Every month counts five weeks here, so a step forward from month 1, week 5 lands on month 2,
    // week 1, and a step back returns. A month step keeps the week. At either end of the year a
    // step answers false and leaves the selection alone.
    const std::vector<Step> steps = {
        {1, 1, &TWeekView::StepWeekBack, false, 1, 1},       {1, 5, &TWeekView::StepWeekForward, true, 2, 1},
        {2, 1, &TWeekView::StepWeekBack, true, 1, 5},        {12, 5, &TWeekView::StepWeekForward, false, 12, 5},
        {12, 3, &TWeekView::StepMonthForward, false, 12, 3}, {6, 3, &TWeekView::StepMonthBack, true, 5, 3},
    };
    for (const Step& s : steps) {
        TWeekView v;
        v.Select(s.month, s.week);
        EXPECT_EQ((v.*s.step)(), s.moved);
        EXPECT_EQ(std::make_pair(v.Month(), v.Week()), std::make_pair(s.monthAfter, s.weekAfter));
    }
    TWeekView v;
    v.Select(0, 9);  // brought into range
    EXPECT_EQ(std::make_pair(v.Month(), v.Week()), std::make_pair(1, 5));

    test::TempFolder tmp;
    test::RecordingNotifier n;
    TNikki nikki(tmp.Program(), n);
    // Added in rising order, yet the rows after Rebuild run from the newest year down.
    nikki.AddYear("2023");
    nikki.AddYear("2025");
    v.Rebuild(nikki);
    EXPECT_EQ(v.Count(), 2u);
    EXPECT_EQ(v.RowOfYear("2025"), 0);
    EXPECT_EQ(v.RowOfYear("2023"), 1);
    EXPECT_EQ(v.RowOfYear("1999"), -1);
    // Two rows leave 0 and 1 as valid indexes. The -1 that RowOfYear gives for an absent year
    // yields null here too.
    EXPECT_EQ(v.Row(2), nullptr);
    EXPECT_EQ(v.Row(-1), nullptr);
}

}  // namespace
}  // namespace harvelle
