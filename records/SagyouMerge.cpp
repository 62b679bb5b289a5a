#include "records/SagyouMerge.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "store/MergeLists.h"

namespace harvelle {
namespace {

// One date's rows.
struct Day {
    std::int32_t date = 0;
    std::vector<TSagyou> rows;
};

auto Fields(const TSagyou& r) { return std::tie(r.Work, r.Crop, r.Amount, r.Unit, r.Note); }

bool RowBefore(const TSagyou& a, const TSagyou& b) { return Fields(a) < Fields(b); }

// Whether every row of `part` is in `whole`, as often as it is there.
bool HoldsRows(std::vector<TSagyou> whole, std::vector<TSagyou> part) {
    std::sort(whole.begin(), whole.end(), RowBefore);
    std::sort(part.begin(), part.end(), RowBefore);
    return std::includes(whole.begin(), whole.end(), part.begin(), part.end(), RowBefore);
}

struct Traits {
    static std::string Key(const Day& d) {
        // Fixed width, so that the order of keys is the order of dates.
        char k[16];
        std::snprintf(k, sizeof k, "%08d", static_cast<int>(d.date));
        return k;
    }
    static bool Same(const Day& a, const Day& b) { return a.rows == b.rows; }
    // The rows carry no time of their own.
    static std::string Stamp(const Day&) { return {}; }
    static bool Later(const Day& a, const Day& b) {
        return std::lexicographical_compare(a.rows.begin(), a.rows.end(), b.rows.begin(), b.rows.end(),
                                            [](const TSagyou& x, const TSagyou& y) { return RowBefore(y, x); });
    }
    static bool Holds(const Day& a, const Day& b) { return HoldsRows(a.rows, b.rows); }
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

std::vector<const Day*> View(const std::vector<Day>& days) {
    std::vector<const Day*> v;
    v.reserve(days.size());
    for (const Day& d : days) {
        v.push_back(&d);
    }
    return v;
}

}  // namespace

std::vector<TSagyou> MergeSagyouRows(const std::vector<TSagyou>* base, const std::vector<TSagyou>& ours,
                                     const std::vector<TSagyou>& theirs, merge::Stats& stats) {
    const std::vector<Day> b = base ? Days(*base) : std::vector<Day>{};
    const std::vector<Day> o = Days(ours);
    const std::vector<Day> t = Days(theirs);
    const std::vector<const Day*> bv = View(b);
    const auto picks = merge::MergeRecords<Day, Traits>(base ? &bv : nullptr, View(o), View(t), stats);
    std::vector<TSagyou> result;
    for (const auto& p : picks) {
        const Day& d = p.Record();
        result.insert(result.end(), d.rows.begin(), d.rows.end());
    }
    // Both sides are sorted by date, so the picks are too; a file edited by
    // hand may not be.
    std::stable_sort(result.begin(), result.end(), [](const TSagyou& x, const TSagyou& y) { return x.Date < y.Date; });
    return result;
}

void SagyouMerging::Enable(TSagyouList& list, const ProgramFolder& folder) {
    const merge::MergeInPlace<std::vector<TSagyou>> rows =
        [](const std::vector<TSagyou>* base, std::vector<TSagyou>& ours, const std::vector<TSagyou>& theirs,
           merge::Stats& stats) { ours = MergeSagyouRows(base, ours, theirs, stats); };
    list.file_.EnableMerge(merge::RecordMergeHooks(list.rows_, SagyouFormat(), rows, "作業の記録"), folder);
}

}  // namespace harvelle
