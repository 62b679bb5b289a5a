#include "store/NikkiMerge.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "store/DataFile.h"
#include "store/MergeLists.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

// One element of the diary in file order: a year, a month or an entry.
struct Item {
    char kind;  // 'Y', 'M' or 'E'
    const std::string* year;
    const std::string* month;  // 'M' and 'E'
    const TNikkiDay* e;        // 'E'
    std::shared_ptr<const TNikkiDay> joined;
};

std::vector<Item> Flatten(const TNikkiYearList& years) {
    std::vector<Item> items;
    for (const auto& y : years) {
        items.push_back({'Y', &y->Year, nullptr, nullptr, nullptr});
        for (const auto& m : y->Months) {
            items.push_back({'M', &y->Year, &m->Month, nullptr, nullptr});
            for (const TNikkiDay* e : m->Days) {
                items.push_back({'E', &y->Year, &m->Month, e, nullptr});
            }
        }
    }
    return items;
}

std::vector<const Item*> Pointers(const std::vector<Item>& items) {
    std::vector<const Item*> p;
    p.reserve(items.size());
    for (const Item& i : items) {
        p.push_back(&i);
    }
    return p;
}

auto Fields(const TNikkiDay& e) {
    return std::tie(e.Text, e.Tenki, e.Images, e.UDate, e.Soft, e.Shuu, e.Youbi, e.Year, e.Month, e.Day, e.SDate);
}

std::string EntryStamp(const TNikkiDay& e) { return e.UDate.empty() ? e.SDate : e.UDate; }

bool HasAll(const std::vector<std::string>& whole, const std::vector<std::string>& part) {
    return std::all_of(part.begin(), part.end(),
                       [&](const std::string& p) { return std::find(whole.begin(), whole.end(), p) != whole.end(); });
}

struct ItemTraits {
    // The person is told about entries, not the years and months around them.
    static bool Counts(const Item& i) { return i.kind == 'E'; }
    static std::string Key(const Item& i) {
        std::string k(1, i.kind);
        k += '\x1e' + *i.year;
        if (i.kind != 'Y') {
            k += '\x1e' + *i.month;
        }
        if (i.kind == 'E') {
            k += '\x1e' + i.e->Day + '\x1e' + i.e->SDate;
        }
        return k;
    }
    static bool Same(const Item& a, const Item& b) { return a.kind != 'E' || Fields(*a.e) == Fields(*b.e); }
    static std::string Stamp(const Item& i) { return i.kind == 'E' ? EntryStamp(*i.e) : std::string(); }
    static bool Later(const Item& a, const Item& b) {
        if (a.kind != 'E') {
            return false;
        }
        const int c = merge::CompareStamps(EntryStamp(*a.e), EntryStamp(*b.e));
        return c != 0 ? c > 0 : Fields(*a.e) > Fields(*b.e);
    }
    static bool Holds(const Item& a, const Item& b) {
        return a.kind != 'E' || (merge::TextHolds(a.e->Text, b.e->Text) && HasAll(a.e->Images, b.e->Images));
    }
    static Item Join(const Item& later, const Item& earlier) {
        auto e = std::make_shared<TNikkiDay>(*later.e);
        e->Text = merge::JoinTexts(later.e->Text, earlier.e->Text);
        for (const std::string& n : earlier.e->Images) {
            if (std::find(e->Images.begin(), e->Images.end(), n) == e->Images.end()) {
                e->Images.push_back(n);
            }
        }
        if (e->Tenki.empty()) {
            e->Tenki = earlier.e->Tenki;
        }
        Item joined = later;
        joined.e = e.get();
        joined.joined = std::move(e);
        return joined;
    }
};

using Picks = std::vector<merge::Pick<Item>>;

// The flattened versions stay alive with the picks, which point into them.
struct Decided {
    std::vector<Item> base, ours, theirs;
    Picks picks;
};

void Decide(const TNikkiYearList* base, const TNikkiYearList& ours, const TNikkiYearList& theirs, Decided& d,
            merge::Stats& stats) {
    if (base) {
        d.base = Flatten(*base);
    }
    d.ours = Flatten(ours);
    d.theirs = Flatten(theirs);
    const std::vector<const Item*> b = Pointers(d.base);
    d.picks = merge::MergeRecords<Item, ItemTraits>(base ? &b : nullptr, Pointers(d.ours), Pointers(d.theirs), stats);
}

// Lays the picked items out as years, months and entries; `obtain` gives the
// object for each entry.
template <class Obtain>
void Build(const Picks& picks, TNikkiYearList& into, Obtain&& obtain) {
    std::unordered_map<std::string, TNikkiYear*> years;
    std::unordered_map<std::string, TNikkiMonth*> months;
    const auto yearOf = [&](const std::string& name) {
        auto it = years.find(name);
        if (it == years.end()) {
            it = years.emplace(name, into.Add(std::make_unique<TNikkiYear>(name))).first;
        }
        return it->second;
    };
    const auto monthOf = [&](const std::string& y, const std::string& m) {
        const std::string key = y + '\x1e' + m;
        auto it = months.find(key);
        if (it == months.end()) {
            it = months.emplace(key, yearOf(y)->Months.Add(std::make_unique<TNikkiMonth>(m))).first;
        }
        return it->second;
    };
    for (const auto& p : picks) {
        const Item& i = p.Record();
        if (i.kind == 'Y') {
            yearOf(*i.year);
        } else if (i.kind == 'M') {
            monthOf(*i.year, *i.month);
        } else {
            monthOf(*i.year, *i.month)->Days.Add(obtain(p));
        }
    }
}

}  // namespace

namespace {

void MergeInPlace(const TNikkiYearList* base, TNikkiYearList& ours, const TNikkiYearList& theirs, merge::Stats& stats) {
    TNikkiYearList result;
    MergeNikki(base, ours, theirs, result, stats);
    ours.Swap(result);
}

}  // namespace

std::string NikkiFileBytes(const TNikkiYearList& years) { return WriteWhole(NikkiFormat(), years); }

void MergeNikki(const TNikkiYearList* base, const TNikkiYearList& ours, const TNikkiYearList& theirs,
                TNikkiYearList& into, merge::Stats& stats) {
    Decided d;
    Decide(base, ours, theirs, d, stats);
    Build(d.picks, into, [](const merge::Pick<Item>& p) { return std::make_unique<TNikkiDay>(*p.Record().e); });
}

std::string MergeNikkiBytes(const std::optional<std::string>& base, const std::string& ours, const std::string& theirs,
                            merge::Stats& stats) {
    return merge::MergeFileBytes<TNikkiYearList>(NikkiFormat(), MergeInPlace, base, ours, theirs, stats);
}

void NikkiMerging::IntoMemory(TNikki& nikki, const TNikkiYearList* base, const TNikkiYearList& theirs,
                              merge::Stats& stats) {
    Decided d;
    Decide(base, nikki.Years, theirs, d, stats);
    // Every entry of this side, by its object, so that a kept one is reused.
    std::unordered_map<const TNikkiDay*, std::unique_ptr<TNikkiDay>> own;
    TNikkiYearList old;
    old.Swap(nikki.Years);
    for (const auto& y : old) {
        for (const auto& m : y->Months) {
            for (auto& e : m->Days.TakeAll()) {
                const TNikkiDay* key = e.get();
                own.emplace(key, std::move(e));
            }
        }
    }
    Build(d.picks, nikki.Years, [&](const merge::Pick<Item>& p) {
        const TNikkiDay& value = *p.Record().e;
        if (p.ours) {
            const auto it = own.find(p.ours->e);
            if (it != own.end()) {
                std::unique_ptr<TNikkiDay> e = std::move(it->second);
                own.erase(it);
                if (e.get() != &value) {
                    *e = value;
                }
                return e;
            }
        }
        return std::make_unique<TNikkiDay>(value);
    });
    for (auto& [key, e] : own) {
        nikki.retired_.Add(std::move(e));
    }
}

void NikkiMerging::Enable(TNikki& nikki, const ProgramFolder& folder) {
    nikki.file_.EnableMerge(merge::RecordMergeHooks<TNikkiYearList>(
                                NikkiFormat(), MergeInPlace,
                                [&nikki](const TNikkiYearList* base, const TNikkiYearList& theirs,
                                         merge::Stats& stats) { IntoMemory(nikki, base, theirs, stats); },
                                "記入"),
                            folder);
}

}  // namespace harvelle
