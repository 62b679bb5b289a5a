/*
 * Moves a selected month and week through one year and serves the matching rows of the diary.
 * Stepping or selecting changes only the two numbers; the rows stay those of the last Rebuild
 * until it is called again.
 */
#include "store/WeekView.h"

#include <algorithm>

namespace harvelle {

void TWeekView::Select(int month, int week) {
    month_ = std::clamp(month, 1, 12);
    week_ = std::clamp(week, 1, 5);
}

bool TWeekView::StepMonthForward() {
    if (month_ == 12) {
        return false;
    }
    ++month_;
    return true;
}

bool TWeekView::StepMonthBack() {
    if (month_ == 1) {
        return false;
    }
    --month_;
    return true;
}

bool TWeekView::StepWeekForward() {
    if (week_ < 5) {
        ++week_;
        return true;
    }
    if (!StepMonthForward()) {
        return false;
    }
    // The week wraps only after the month step succeeded: 3/5 goes to 4/1, while 12/5 returns
    // false with week 5 kept.
    week_ = 1;
    return true;
}

bool TWeekView::StepWeekBack() {
    if (week_ > 1) {
        --week_;
        return true;
    }
    if (!StepMonthBack()) {
        return false;
    }
    // The mirror case: 4/1 goes back to 3/5.
    week_ = 5;
    return true;
}

void TWeekView::Rebuild(const TNikki& nikki) { nikki.CollectWeek(MonthText(), WeekText(), years_); }

TWeekYear* TWeekView::Row(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= years_.Count()) {
        return nullptr;
    }
    return years_[static_cast<std::size_t>(row)];
}

int TWeekView::RowOfYear(const std::string& year) const {
    for (std::size_t i = 0; i < years_.Count(); ++i) {
        if (years_[i]->Year == year) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace harvelle
