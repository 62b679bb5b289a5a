#pragma once
// The week the main window shows: the selected month and week of month, and
// one year copy per diary year (newest first) that refers to the tree's
// entries of that week. The grid, the viewer and the selection dialog work on
// its rows by index.

#include <cstddef>
#include <string>

#include "store/Nikki.h"

namespace harvelle {

class TWeekView final {
public:
    int Month() const { return month_; }  // 1..12
    int Week() const { return week_; }    // 1..5
    std::string MonthText() const { return std::to_string(month_); }
    std::string WeekText() const { return std::to_string(week_); }

    // Selects a month and week; values out of range are brought into it.
    void Select(int month, int week);
    // One step; false (and nothing changes) at the ends of the year.
    bool StepWeekForward();
    bool StepWeekBack();
    bool StepMonthForward();
    bool StepMonthBack();

    // Makes new year copies for the selected week. Rows handed out before
    // are gone afterwards.
    void Rebuild(const TNikki& nikki);

    std::size_t Count() const { return years_.Count(); }
    // The row's year copy; nullptr outside the rows.
    TWeekYear* Row(int row) const;
    // The row showing that year, or -1.
    int RowOfYear(const std::string& year) const;

private:
    int month_ = 1;
    int week_ = 1;
    TWeekYearList years_;
};

}  // namespace harvelle
