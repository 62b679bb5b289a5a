#pragma once
// The merge (store/Merge.h) of a store's file, read and written through the
// store's record format (store/RecordFormat.h); and of a store that keeps its
// records as a list of owned objects: the favourites, the photo catalogue,
// the templates.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/Merge.h"
#include "store/RecordFormat.h"
#include "store/SyncState.h"

namespace harvelle::merge {

using harvelle::OwnedList;

template <class R>
std::vector<const R*> View(const OwnedList<R>& list) {
    std::vector<const R*> v;
    v.reserve(list.size());
    for (const auto& r : list) {
        v.push_back(r.get());
    }
    return v;
}

// `theirs` merged into `live` in place: a record kept from this side stays
// the same object (with the merged content), so that a window holding it
// still holds the list's record.
// `onJoined` (when set) sees every record that was changed on both sides.
template <class R, class T>
void MergeOwnedInto(const OwnedList<R>* base, OwnedList<R>& live, const OwnedList<R>& theirs, Stats& stats,
                    const std::function<void(const Pick<R>&)>& onJoined = {}) {
    std::vector<const R*> b;
    if (base) {
        b = View(*base);
    }
    std::vector<Pick<R>> picks = MergeRecords<R, T>(base ? &b : nullptr, View(live), View(theirs), stats);
    std::unordered_map<const R*, std::unique_ptr<R>> own;
    for (auto& r : live) {
        const R* key = r.get();
        own.emplace(key, std::move(r));
    }
    OwnedList<R> result;
    result.reserve(picks.size());
    for (const Pick<R>& p : picks) {
        if (onJoined && p.source == Source::Joined) {
            onJoined(p);
        }
        const R& value = p.Record();
        std::unique_ptr<R> obj;
        if (p.ours) {
            if (auto it = own.find(p.ours); it != own.end()) {
                obj = std::move(it->second);
                own.erase(it);
            }
        }
        if (!obj) {
            obj = std::make_unique<R>(value);
        } else if (obj.get() != &value) {
            *obj = value;
        }
        result.push_back(std::move(obj));
    }
    live.swap(result);
}

// Merges `theirs` into `ours` in place (`base` nullptr: none).
template <class Records>
using MergeInPlace = std::function<void(const Records* base, Records& ours, const Records& theirs, Stats& stats)>;
// Merges `theirs` into what a store holds in memory.
template <class Records>
using MergeIntoMemory = std::function<void(const Records* base, const Records& theirs, Stats& stats)>;

// Three versions of a store's file (base nullopt: none) merged through its
// record format into the bytes of the result. Throws UnreadableVersion
// naming a version that cannot be read whole.
template <class Records>
std::string MergeFileBytes(const RecordFormat<Records>& format, const MergeInPlace<Records>& merge,
                           const std::optional<std::string>& base, const std::string& ours, const std::string& theirs,
                           Stats& stats) {
    using W = UnreadableVersion::Which;
    Records b, o, t;
    if (base) {
        ReadVersion(W::Base, [&] { ParseWhole(*base, format, b); });
    }
    ReadVersion(W::Ours, [&] { ParseWhole(ours, format, o); });
    ReadVersion(W::Theirs, [&] { ParseWhole(theirs, format, t); });
    merge(base ? &b : nullptr, o, t, stats);
    return WriteWhole(format, o);
}

// The hooks a store gives its DataFile: `merge` for versions on disk,
// `intoMemory` for a version merged into what the store holds. `format`
// lives as long as the program (each store's is a function's static).
template <class Records>
MergeHooks RecordMergeHooks(const RecordFormat<Records>& format, MergeInPlace<Records> merge,
                            MergeIntoMemory<Records> intoMemory, std::string recordWord) {
    const RecordFormat<Records>* f = &format;
    MergeHooks hooks;
    hooks.bytes = [f, merge](const std::optional<std::string>& base, const std::string& ours, const std::string& theirs,
                             Stats& stats) { return MergeFileBytes(*f, merge, base, ours, theirs, stats); };
    hooks.memory = [f, intoMemory](const std::optional<std::string>& base, const std::string& theirs, Stats& stats) {
        using W = UnreadableVersion::Which;
        Records b, t;
        if (base) {
            ReadVersion(W::Base, [&] { ParseWhole(*base, *f, b); });
        }
        ReadVersion(W::Theirs, [&] { ParseWhole(theirs, *f, t); });
        intoMemory(base ? &b : nullptr, t, stats);
    };
    hooks.recordWord = std::move(recordWord);
    return hooks;
}

// The same for a store that holds `live` and merges into it as into a
// version on disk.
template <class Records>
MergeHooks RecordMergeHooks(Records& live, const RecordFormat<Records>& format, MergeInPlace<Records> merge,
                            std::string recordWord) {
    return RecordMergeHooks<Records>(
        format, merge, [&live, merge](const Records* b, const Records& t, Stats& s) { merge(b, live, t, s); },
        std::move(recordWord));
}

// A list store's hooks; `merge` is MergeOwnedInto<R, T> or a store's own step
// around it.
template <class R, class T>
MergeHooks ListMergeHooks(OwnedList<R>& live, const RecordFormat<OwnedList<R>>& format, std::string recordWord,
                          MergeInPlace<OwnedList<R>> merge = {}) {
    if (!merge) {
        merge = [](const OwnedList<R>* b, OwnedList<R>& l, const OwnedList<R>& t, Stats& s) {
            MergeOwnedInto<R, T>(b, l, t, s);
        };
    }
    return RecordMergeHooks<OwnedList<R>>(live, format, std::move(merge), std::move(recordWord));
}

}  // namespace harvelle::merge
