/*
 * Keeps the day names in step with the chosen year and month: a change empties the levels below
 * it, and only SetMonth rebuilds the names, so the year has to be set before the month.
 */
#include "store/Nen.h"

#include "store/TilloraUtils.h"

namespace harvelle {

TNen::TNen() {
    for (int n = 1; n <= 12; ++n) {
        monthNames_.push_back(ToFullWidth(std::to_string(n)) + "月");
    }
}

void TNen::SetYear(const std::string& y) {
    if (y == Year) {
        return;
    }
    Year = y;
    SetMonth("");
}

void TNen::SetMonth(const std::string& m) {
    if (m == Month) {
        return;
    }
    Month = m;
    dayNames_.clear();
    SetDay("");
    if (m.empty()) {
        return;
    }
    // A year that is not a number gives no day names rather than a wrong calendar.
    const int year = ToIntDef(Year, 0);
    if (year < 1) {
        return;
    }
    const int days = DaysInMonth(year, ToIntDef(m, 0));
    for (int d = 1; d <= days; ++d) {
        const std::string day = std::to_string(d);
        // Full-width digits are for the label only; YoubiOf gets the plain number.
        dayNames_.push_back(ToFullWidth(day) + "日(" + YoubiOf(Year, m, day) + ")");
    }
}

void TNen::SetDay(const std::string& d) {
    if (d != Day) {
        Day = d;
    }
}

}  // namespace harvelle
