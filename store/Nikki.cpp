/*
 * Keeps the diary as a tree of years, months and entries, and builds the week view and the entry
 * texts from it. Years and months are looked up by exact text, while sorting reads years and days
 * as numbers. CollectWeek and CollectAllDays fill lists of plain pointers into the tree, so those
 * lists hold good only while the tree keeps the entries. Adding a day needs its year node first;
 * the month node is made on demand.
 */
#include "store/Nikki.h"

#include <algorithm>
#include <stdexcept>

#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

std::string Weather(const TNikkiDay& e) { return e.Tenki.empty() ? std::string() : "(" + e.Tenki + ")"; }

// Day "5", Youbi "月" and Tenki "晴" give "5日(月)(晴)"; without weather the second pair of parentheses
// is left out, giving "5日(月)".
std::string Heading(const TNikkiDay& e) { return e.Day + "日(" + e.Youbi + ")" + Weather(e); }

}  // namespace

std::optional<Date> EntryDate(const TNikkiDay& e) { return DateOfTexts(e.Year, e.Month, e.Day); }

// CollectWeek picks entries by the stored Shuu, so an entry whose Day changes needs this call
// before it shows up under its new week.
void SetWeekAndWeekday(TNikkiDay& e) {
    e.Shuu = ShuuOfDay(e.Day);
    e.Youbi = YoubiOf(e.Year, e.Month, e.Day);
}

// Closes a bracket it does not open: WeekTextOf puts the "【" in front.
std::string CellText(const TNikkiDay& e) { return Heading(e) + "】" + e.Text; }

std::string ViewText(const TNikkiDay& e) { return Heading(e) + "\r\n" + e.Text; }

std::string ListText(const TNikkiDay& e) { return Heading(e) + "]\r\n" + e.Text; }

// Strictly greater, so equal years compare false both ways, as the sorts require. A year that is
// not a number counts as 0 and goes after the real ones.
bool CompareYearDesc(const std::string& a, const std::string& b) { return ToIntDef(a, 0) > ToIntDef(b, 0); }

bool CompareDay(const TNikkiDay& a, const TNikkiDay& b) {
    // Compared as numbers because as text "10" would go before "9".
    const auto da = ToIntDef(a.Day, 0);
    const auto db = ToIntDef(b.Day, 0);
    if (da != db) {
        return da < db;
    }
    // Same day: the entry created first goes first. A 14-digit stamp such as 20240105093000 does
    // not fit in 32 bits, hence the 64-bit conversion.
    return ToInt64Def(a.SDate, 0) < ToInt64Def(b.SDate, 0);
}

// ---- day lists -------------------------------------------------------------

template <bool Owning>
void BasicDayList<Owning>::SortByDay() {
    // Stable, so entries with equal day and creation stamp keep the order they had in the list.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TNikkiDay* a, const TNikkiDay* b) { return CompareDay(*a, *b); });
}

template <bool Owning>
bool BasicDayList<Owning>::HasPhotos() const {
    return std::any_of(items_.begin(), items_.end(), [](const TNikkiDay* e) { return !e->Images.empty(); });
}

template <bool Owning>
void BasicDayList<Owning>::CollectImages(std::vector<std::string>& list) const {
    for (const TNikkiDay* e : items_) {
        list.insert(list.end(), e->Images.begin(), e->Images.end());
    }
}

std::vector<std::unique_ptr<TNikkiDay>> TNikkiDayList::TakeAll() {
    std::vector<std::unique_ptr<TNikkiDay>> all;
    // With the room reserved, the loop never reallocates, so it cannot fail halfway with some
    // entries owned by both lists.
    all.reserve(items_.size());
    for (TNikkiDay* e : items_) {
        all.emplace_back(e);
    }
    // Clears the pointers only. Clear() would also delete the entries, which now belong to the
    // caller.
    items_.clear();
    return all;
}

// The members defined in this file are compiled here for both kinds of list; the header's extern
// declarations make other files link to these.
template class BasicDayList<true>;
template class BasicDayList<false>;

namespace {

// A template because a tree year and a week copy hold their months in different containers; it
// needs only months that can be iterated and have Days.
template <typename Months>
std::string WeekTextOf(const Months& months) {
    std::string text;
    for (const auto& m : months) {
        for (const TNikkiDay* e : m->Days) {
            // The break goes before each entry but the first, so the text does not end in an empty
            // line.
            if (!text.empty()) {
                text += "\r\n";
            }
            text += "【" + CellText(*e);
        }
    }
    return text;
}

}  // namespace

// ---- months and years -----------------------------------------------------

TNikkiMonth* TNikkiMonthList::FindMonth(const std::string& month) const {
    for (const auto& m : items_) {
        if (m->Month == month) {
            return m.get();
        }
    }
    return nullptr;
}

TNikkiMonth* TNikkiMonthList::Add(std::unique_ptr<TNikkiMonth> m) {
    items_.push_back(std::move(m));
    // The list holds pointers to nodes, so the returned address stays valid when later additions
    // move the list's storage.
    return items_.back().get();
}

void TNikkiYear::RemoveDay(const TNikkiDay* e) {
    // Compares references only: in the tree e is destroyed at its first removal.
    for (const auto& m : Months) {
        m->RemoveDay(e);
    }
}

bool TNikkiYear::HasPhotos() const {
    return std::any_of(Months.begin(), Months.end(), [](const auto& m) { return m->HasPhotos(); });
}

void TNikkiYear::CollectImages(std::vector<std::string>& list) const {
    // The months append, so the list is emptied once here, not per month.
    list.clear();
    for (const auto& m : Months) {
        m->CollectImages(list);
    }
}

std::string TNikkiYear::WeekText() const { return WeekTextOf(Months); }

// ---- week copies ------------------------------------------------------------

void TWeekYear::RemoveDay(const TNikkiDay* e) {
    for (const auto& m : Months) {
        m->Days.Remove(e);
    }
}

// Counts i down month by month. With months of 2 and 3 entries, index 3 passes the first month,
// becomes 1, and picks the second entry of the second month.
TNikkiDay* TWeekYear::Entry(std::size_t i) const {
    for (const auto& m : Months) {
        if (i < m->Days.Count()) {
            return m->Days[i];
        }
        i -= m->Days.Count();
    }
    return nullptr;
}

bool TWeekYear::HasPhotos() const {
    return std::any_of(Months.begin(), Months.end(), [](const auto& m) { return m->Days.HasPhotos(); });
}

void TWeekYear::CollectImages(std::vector<std::string>& list) const {
    list.clear();
    for (const auto& m : Months) {
        m->Days.CollectImages(list);
    }
}

std::string TWeekYear::WeekText() const { return WeekTextOf(Months); }

TWeekYear* TWeekYearList::FindYear(const std::string& year) const {
    for (const auto& y : items_) {
        if (y->Year == year) {
            return y.get();
        }
    }
    return nullptr;
}

TWeekYear* TWeekYearList::Add(std::unique_ptr<TWeekYear> y) {
    items_.push_back(std::move(y));
    return items_.back().get();
}

void TWeekYearList::SortYearDesc() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return CompareYearDesc(a->Year, b->Year); });
}

TNikkiYear* TNikkiYearList::FindYear(const std::string& year) const {
    for (const auto& y : items_) {
        if (y->Year == year) {
            return y.get();
        }
    }
    return nullptr;
}

TNikkiYear* TNikkiYearList::Add(std::unique_ptr<TNikkiYear> y) {
    items_.push_back(std::move(y));
    return items_.back().get();
}

bool TNikkiYearList::Remove(const TNikkiYear* y) {
    auto it = std::find_if(items_.begin(), items_.end(), [y](const auto& p) { return p.get() == y; });
    if (it == items_.end()) {
        return false;
    }
    // Destroys the year with all its months and entries, so pointers to them held elsewhere end
    // here.
    items_.erase(it);
    return true;
}

void TNikkiYearList::SortYearDesc() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return CompareYearDesc(a->Year, b->Year); });
}

// ---- TNikki ---------------------------------------------------------------

TNikkiDay* TNikki::FindDay(const std::string& y, const std::string& m, const std::string& d) const {
    return FindOtherDay(y, m, d, nullptr);
}

TNikkiDay* TNikki::FindOtherDay(const std::string& y, const std::string& m, const std::string& d,
                                const TNikkiDay* skip) const {
    // Every matching year and month node, not only the first: a file written
    // by another hand may repeat them.
    for (const auto& year : Years) {
        if (year->Year != y) {
            continue;
        }
        for (const auto& month : year->Months) {
            if (month->Month != m) {
                continue;
            }
            for (TNikkiDay* e : month->Days) {
                // Skip is matched by address, so a caller can ask whether a different entry
                // already has the date of the one it holds.
                if (e != skip && e->Day == d) {
                    return e;
                }
            }
        }
    }
    return nullptr;
}

void TNikki::CollectWeek(const std::string& month, const std::string& week, TWeekYearList& dest) const {
    dest.Clear();
    for (const auto& year : Years) {
        auto copy = std::make_unique<TWeekYear>(year->Year);
        for (const auto& m : year->Months) {
            // Goes on after a match too, so a month node that the year repeats is also collected.
            if (m->Month != month) {
                continue;
            }
            auto mcopy = std::make_unique<TWeekMonth>(m->Month);
            for (TNikkiDay* e : m->Days) {
                if (e->Shuu == week) {
                    mcopy->Days.AddRef(e);
                }
            }
            // Sorts the references only; the order in the tree stays as it is.
            mcopy->Days.SortByDay();
            copy->Months.push_back(std::move(mcopy));
        }
        // Added even when the year has no such month or no entry in that week, so dest gets one
        // copy for each year node.
        dest.Add(std::move(copy));
    }
    dest.SortYearDesc();
}

void TNikki::CollectAllDays(TNikkiDayRefList& dest) const {
    dest.Clear();
    for (const auto& year : Years) {
        for (const auto& m : year->Months) {
            for (TNikkiDay* e : m->Days) {
                dest.AddRef(e);
            }
        }
    }
}

bool TNikki::HasYear(const std::string& y) const { return Years.FindYear(y) != nullptr; }

// Does not look for a year already there; HasYear answers that beforehand. The sort puts the new
// node in its place, newest first.
void TNikki::AddYear(const std::string& y) {
    Years.Add(std::make_unique<TNikkiYear>(y));
    Years.SortYearDesc();
}

void TNikki::AddDay(const std::string& y, const std::string& m, std::unique_ptr<TNikkiDay> e) {
    TNikkiYear* year = Years.FindYear(y);
    if (!year) {
        // Thrown before the tree changes; the entry is destroyed with the parameter that owns it.
        throw std::logic_error("AddDay: the diary has no year " + y);
    }
    TNikkiMonth* month = year->Months.FindMonth(m);
    if (!month) {
        month = year->Months.Add(std::make_unique<TNikkiMonth>(m));
    }
    // Appended unsorted, and the entry's own Year and Month are not compared with y and m: the
    // caller keeps them in step.
    month->Days.Add(std::move(e));
}

// Destroys the entry. TWeekYear::RemoveDay compares only the address, so a week copy can drop its
// reference before or after this call.
void TNikki::RemoveDay(const TNikkiDay* e) {
    for (const auto& year : Years) {
        year->RemoveDay(e);
    }
}

// A year that is not in the tree is ignored.
void TNikki::RemoveYear(const TNikkiYear* y) { Years.Remove(y); }

}  // namespace harvelle
