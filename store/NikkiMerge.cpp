#include "store/NikkiMerge.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "platform/XmlDocument.h"
#include "store/DataFile.h"
#include "store/SyncState.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char kSep = '\x1e';

std::string YearKey(const std::string& y) { return std::string("Y") + kSep + y; }
std::string MonthKey(const std::string& y, const std::string& m) { return std::string("M") + kSep + y + kSep + m; }
std::string EntryKey(const std::string& y, const std::string& m, const TNikkiDay& e) {
    return std::string("E") + kSep + y + kSep + m + kSep + e.Day + kSep + e.SDate;
}

std::string Packed(const std::vector<std::string>& images) { return history::Pack(images); }

// The year and month are where the entry stands in the diary, which is what
// the file says of it.
std::string EntryContent(const std::string& year, const std::string& month, const TNikkiDay& e) {
    return history::Pack(
        {year, month, e.Day, e.Shuu, e.Youbi, e.Tenki, e.SDate, e.UDate, e.Soft, e.Text, Packed(e.Images)});
}

TNikkiDay EntryOf(const std::string& content) {
    const std::vector<std::string> f = history::Unpack(content);
    if (f.size() != 11) {
        throw std::runtime_error("an entry's content is malformed");
    }
    return TNikkiDay{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], history::Unpack(f[10])};
}

auto Fields(const TNikkiDay& e) {
    return std::tie(e.Text, e.Tenki, e.Images, e.UDate, e.Soft, e.Shuu, e.Youbi, e.Year, e.Month, e.Day, e.SDate);
}

std::string EntryStamp(const TNikkiDay& e) { return e.UDate.empty() ? e.SDate : e.UDate; }

// The order of a join: the later change first (by its stamp, then by its
// content when the stamps are equal).
bool Later(const TNikkiDay& a, const TNikkiDay& b) {
    const int c = merge::CompareStamps(EntryStamp(a), EntryStamp(b));
    return c != 0 ? c > 0 : Fields(a) > Fields(b);
}

// Entries written without each other: the later text first, the line, the
// other text; the photos of both; the later weather (the other's when the
// later has none).
TNikkiDay JoinEntries(const TNikkiDay& later, const TNikkiDay& earlier) {
    TNikkiDay e = later;
    e.Text = merge::JoinTexts(later.Text, earlier.Text);
    for (const std::string& n : earlier.Images) {
        if (std::find(e.Images.begin(), e.Images.end(), n) == e.Images.end()) {
            e.Images.push_back(n);
        }
    }
    if (e.Tenki.empty()) {
        e.Tenki = earlier.Tenki;
    }
    return e;
}

std::string JoinContents(const std::vector<std::string>& contents) {
    std::vector<TNikkiDay> entries;
    for (const std::string& c : contents) {
        if (history::Unpack(c).size() != 11) {
            // A year or a month (only a hand-made history gives them two
            // contents): the first in a fixed order.
            return *std::min_element(contents.begin(), contents.end());
        }
        entries.push_back(EntryOf(c));
    }
    std::sort(entries.begin(), entries.end(), Later);
    TNikkiDay joined = entries.front();
    for (std::size_t i = 1; i < entries.size(); ++i) {
        joined = JoinEntries(joined, entries[i]);
    }
    return EntryContent(joined.Year, joined.Month, joined);
}

std::vector<history::Item> ItemsOf(const TNikkiYearList& years) {
    std::vector<history::Item> items;
    for (const auto& y : years) {
        items.push_back({YearKey(y->Year), history::Pack({y->Year})});
        for (const auto& m : y->Months) {
            items.push_back({MonthKey(y->Year, m->Month), history::Pack({y->Year, m->Month})});
            for (const TNikkiDay* e : m->Days) {
                items.push_back({EntryKey(y->Year, m->Month, *e), EntryContent(y->Year, m->Month, *e)});
            }
        }
    }
    history::MakeKeysUnique(items);
    return items;
}

// Lays the items out as years, months and entries, years newest first as the
// diary keeps them; `obtain` gives the object for each entry. An entry whose
// year or month is gone still gets them: nothing written is hidden.
template <class Obtain>
void Build(const std::vector<history::Item>& items, TNikkiYearList& into, Obtain&& obtain) {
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
        const std::string key = y + kSep + m;
        auto it = months.find(key);
        if (it == months.end()) {
            it = months.emplace(key, yearOf(y)->Months.Add(std::make_unique<TNikkiMonth>(m))).first;
        }
        return it->second;
    };
    for (const history::Item& item : items) {
        if (item.key.empty()) {
            continue;
        }
        const bool again = item.key.find('\x1f') != std::string::npos;
        if (item.key[0] == 'Y') {
            const std::vector<std::string> f = history::Unpack(item.content);
            if (f.size() == 1) {
                // A year the file names twice stays twice, as written.
                if (again) {
                    into.Add(std::make_unique<TNikkiYear>(f[0]));
                } else {
                    yearOf(f[0]);
                }
            }
        } else if (item.key[0] == 'M') {
            const std::vector<std::string> f = history::Unpack(item.content);
            if (f.size() == 2) {
                if (again) {
                    yearOf(f[0])->Months.Add(std::make_unique<TNikkiMonth>(f[1]));
                } else {
                    monthOf(f[0], f[1]);
                }
            }
        } else {
            TNikkiDay e = EntryOf(item.content);
            const std::string y = e.Year, m = e.Month;
            monthOf(y, m)->Days.Add(obtain(item.key, std::move(e)));
        }
    }
    into.SortYearDesc();
}

// An entry needs its month and year; a month its year.
std::vector<history::Item> Parents(const std::string& key) {
    std::vector<std::string> f;
    std::size_t from = 0;
    const std::string_view k(key.data(), std::min(key.size(), key.find('\x1f')));
    while (from <= k.size()) {
        const std::size_t at = std::min(k.find(kSep, from), k.size());
        f.emplace_back(k.substr(from, at - from));
        from = at + 1;
    }
    std::vector<history::Item> parents;
    if ((f[0] == "E" && f.size() == 5) || (f[0] == "M" && f.size() == 3)) {
        parents.push_back({YearKey(f[1]), history::Pack({f[1]})});
    }
    if (f[0] == "E" && f.size() == 5) {
        parents.push_back({MonthKey(f[1], f[2]), history::Pack({f[1], f[2]})});
    }
    return parents;
}

void ReadItems(const xml::Document& doc, std::vector<history::Item>& out) {
    TNikkiYearList fresh;
    try {
        NikkiFormat().read(doc, fresh);
    } catch (...) {
        out = ItemsOf(fresh);
        throw;
    }
    out = ItemsOf(fresh);
}

}  // namespace

std::string NikkiFileBytes(const TNikkiYearList& years) { return WriteWhole(NikkiFormat(), years); }

void NikkiMerging::Adopt(TNikki& nikki, const std::vector<history::Item>& items) {
    // Every entry held now, by its key, so that a kept one is reused.
    std::unordered_map<std::string, std::unique_ptr<TNikkiDay>> own;
    std::vector<std::string> keys;
    for (const history::Item& item : ItemsOf(nikki.Years)) {
        keys.push_back(item.key);
    }
    TNikkiYearList old;
    old.Swap(nikki.Years);
    std::size_t i = 0;
    for (const auto& y : old) {
        ++i;  // the year's key
        for (const auto& m : y->Months) {
            ++i;  // the month's key
            for (auto& e : m->Days.TakeAll()) {
                own.emplace(keys[i++], std::move(e));
            }
        }
    }
    Build(items, nikki.Years, [&](const std::string& key, TNikkiDay value) {
        const auto it = own.find(key);
        if (it != own.end() && it->second) {
            std::unique_ptr<TNikkiDay> e = std::move(it->second);
            own.erase(it);
            *e = std::move(value);
            return e;
        }
        return std::make_unique<TNikkiDay>(std::move(value));
    });
    // Entries the result drops live on until the next load: a window may
    // still hold one.
    for (auto& [key, e] : own) {
        if (e) {
            nikki.retired_.Add(std::move(e));
        }
    }
}

void NikkiMerging::Enable(TNikki& nikki, const ProgramFolder& folder) {
    HistoryHooks hooks;
    hooks.read = ReadItems;
    hooks.write = [](const std::vector<history::Item>& items) {
        TNikkiYearList years;
        Build(items, years, [](const std::string&, TNikkiDay e) { return std::make_unique<TNikkiDay>(std::move(e)); });
        return NikkiFileBytes(years);
    };
    hooks.memory = [&nikki] { return ItemsOf(nikki.Years); };
    hooks.writeMemory = [&nikki]() -> std::optional<std::string> {
        // The file keeps years newest first, as a write of the view would.
        const auto& y = nikki.Years;
        if (!std::is_sorted(y.begin(), y.end(),
                            [](const auto& a, const auto& b) { return CompareYearDesc(a->Year, b->Year); })) {
            return std::nullopt;
        }
        return NikkiFileBytes(nikki.Years);
    };
    hooks.adopt = [&nikki](const std::vector<history::Item>& items) { Adopt(nikki, items); };
    hooks.codec.join = JoinContents;
    hooks.codec.counts = [](const std::string& key) { return !key.empty() && key[0] == 'E'; };
    hooks.codec.parents = Parents;
    // Only entries ever have siblings with contents of their own.
    hooks.codec.readable = [](const std::string& content) {
        try {
            const std::size_t fields = history::Unpack(content).size();
            if (fields != 1 && fields != 2) {
                EntryOf(content);  // a year's or a month's content, or an entry's
            }
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    hooks.recordWord = "記入";
    nikki.file_.EnableMerge(std::move(hooks), folder);
}

}  // namespace harvelle
