/*
 * Gives the work records a history whose item is one date's rows packed into a text, and tells the
 * list's file how to read, write, join and take over such items. Rows go out through Days and
 * DayContent and come back through DayOf and RowsOf, so the two directions must agree on the order
 * of the packed fields. Enable ties this together with hooks that work directly on the list's own
 * rows and change counter.
 */
#include "records/SagyouMerge.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "store/History.h"
#include "store/SyncState.h"

namespace harvelle {
namespace {

// One date's rows.
struct Day {
    Date date;
    std::vector<TSagyou> rows;
};

// The date is left out, as rows are compared within one day. The views point into the row, so the
// tuple must not outlive it.
auto Fields(const TSagyou& r) {
    return std::make_tuple(WorkWord(r), std::string_view(r.Crop), std::string_view(r.Amount), UnitWord(r),
                           std::string_view(r.Note), std::string_view(r.Bed));
}

bool RowBefore(const TSagyou& a, const TSagyou& b) { return Fields(a) < Fields(b); }

struct Traits {
    static std::string Key(const Day& d) {
        // Fixed width, so that the order of keys is the order of dates.
        return d.date.Digits();
    }
    // Goes by content, not by a clock: the day with the greater row at the first difference ranks
    // first, and when one day is the beginning of the other, the shorter one does.
    static bool Later(const Day& a, const Day& b) {
        return std::lexicographical_compare(a.rows.begin(), a.rows.end(), b.rows.begin(), b.rows.end(),
                                            [](const TSagyou& x, const TSagyou& y) { return RowBefore(y, x); });
    }
    // Repeats count, since a matched row is taken out of have: a row twice in the later day and
    // three times in the earlier one ends up three times, not five.
    static Day Join(const Day& later, const Day& earlier) {
        Day d = later;
        std::vector<TSagyou> have = later.rows;
        std::sort(have.begin(), have.end(), RowBefore);
        for (const TSagyou& r : earlier.rows) {
            // A row the later version has as often is not added again.
            const auto at = std::lower_bound(have.begin(), have.end(), r, RowBefore);
            if (at != have.end() && !RowBefore(r, *at)) {
                have.erase(at);
            } else {
                d.rows.push_back(r);
            }
        }
        return d;
    }
};

// Starts a new day whenever the date changes, so the rows must already be in date order; otherwise
// one date would be split over several items.
std::vector<Day> Days(const std::vector<TSagyou>& rows) {
    std::vector<Day> days;
    for (const TSagyou& r : rows) {
        if (days.empty() || days.back().date != r.Date) {
            days.push_back({r.Date, {}});
        }
        days.back().rows.push_back(r);
    }
    return days;
}

std::string DayContent(const Day& d) {
    std::vector<std::string> fields{std::to_string(d.date.Number())};
    for (const TSagyou& r : d.rows) {
        // A sixth field only for a row with a bed: the content of the rows
        // without one stays what their history names.
        std::vector<std::string> row{std::string(WorkWord(r)), r.Note, r.Crop, r.Amount, std::string(UnitWord(r))};
        if (!r.Bed.empty()) {
            row.push_back(r.Bed);
        }
        fields.push_back(history::Pack(row));
    }
    return history::Pack(fields);
}

// Undoes DayContent and throws on a malformed text; stol throws too when the first field does not
// start with a number. A date with no rows after it is accepted as an empty day.
Day DayOf(const std::string& content) {
    const std::vector<std::string> fields = history::Unpack(content);
    if (fields.empty()) {
        throw std::runtime_error("a day's work rows are malformed");
    }
    Day d;
    const auto date = Date::FromNumber(static_cast<std::int32_t>(std::stol(fields[0])));
    if (!date) {
        throw std::runtime_error("a day's work rows have no date");
    }
    d.date = *date;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::vector<std::string> f = history::Unpack(fields[i]);
        if (f.size() != 5 && f.size() != 6) {
            throw std::runtime_error("a work row is malformed");
        }
        d.rows.push_back(SagyouRow(d.date, f[0], f[1], f[2], f[3], f[4]));
        if (f.size() == 6) {
            d.rows.back().Bed = f[5];
        }
    }
    return d;
}

std::vector<history::Item> ItemsOf(const std::vector<TSagyou>& rows) {
    std::vector<history::Item> items;
    for (const Day& d : Days(rows)) {
        items.push_back({Traits::Key(d), DayContent(d)});
    }
    history::MakeKeysUnique(items);
    return items;
}

std::vector<TSagyou> RowsOf(const std::vector<history::Item>& items) {
    std::vector<TSagyou> rows;
    for (const history::Item& item : items) {
        const Day d = DayOf(item.content);
        rows.insert(rows.end(), d.rows.begin(), d.rows.end());
    }
    // Every lookup expects the rows by date (a date's rows in their order).
    std::stable_sort(rows.begin(), rows.end(), [](const TSagyou& x, const TSagyou& y) { return x.Date < y.Date; });
    return rows;
}

// Needs at least one content, because the first day is the base of the join. Sorting beforehand
// keeps the result from depending on the order in which the contents are given.
std::string JoinDays(const std::vector<std::string>& contents) {
    std::vector<Day> days;
    days.reserve(contents.size());
    for (const std::string& c : contents) {
        days.push_back(DayOf(c));
    }
    std::sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return Traits::Later(a, b); });
    Day joined = days.front();
    for (std::size_t i = 1; i < days.size(); ++i) {
        joined = Traits::Join(joined, days[i]);
    }
    return DayContent(joined);
}

}  // namespace

void SagyouMerging::Enable(TSagyouList& list, const ProgramFolder& folder) {
    HistoryHooks hooks;
    hooks.read = [](const xml::Document& doc, std::vector<history::Item>& out) {
        std::vector<TSagyou> fresh;
        try {
            SagyouFormat().read(doc, fresh);
        } catch (...) {
            // Reading stopped partway: the rows read so far are still handed over, sorted here
            // because Days needs it, and the error then goes on to the caller.
            std::stable_sort(fresh.begin(), fresh.end(),
                             [](const TSagyou& x, const TSagyou& y) { return x.Date < y.Date; });
            out = ItemsOf(fresh);
            throw;
        }
        out = ItemsOf(fresh);
    };
    hooks.write = [](const std::vector<history::Item>& items) { return WriteWhole(SagyouFormat(), RowsOf(items)); };
    // The hooks keep the list's address, so the list must stay where it is for as long as its file
    // can call them.
    std::vector<TSagyou>* rows = &list.rows_;
    hooks.memory = [rows] { return ItemsOf(*rows); };
    hooks.writeMemory = [rows]() -> std::optional<std::string> { return WriteWhole(SagyouFormat(), *rows); };
    // A join shows new rows: counted as a change, so that views follow.
    hooks.adopt = [&list](const std::vector<history::Item>& items) {
        list.rows_ = RowsOf(items);
        ++list.changes_;
    };
    hooks.codec.join = JoinDays;
    // Tries DayOf itself, so what counts as readable is what JoinDays can unpack.
    hooks.codec.readable = [](const std::string& content) {
        try {
            DayOf(content);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    hooks.recordWord = "作業の記録";
    list.file_.EnableMerge(std::move(hooks), folder);
}

}  // namespace harvelle
