#pragma once
// The merge (store/Merge.h) of a store that keeps its records as a list of
// owned objects: the favourites, the photo catalogue, the templates.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/Merge.h"
#include "store/SyncState.h"

namespace harvelle::merge {

template <class R>
using OwnedList = std::vector<std::unique_ptr<R>>;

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

// The hooks of a list store: `parse` reads a file's bytes completely into a
// list (throwing when it cannot), `write` makes the file's bytes.
// `merge` is MergeOwnedInto<R, T> or a store's own step around it.
template <class R>
using ListMerge =
    std::function<void(const OwnedList<R>* base, OwnedList<R>& live, const OwnedList<R>& theirs, Stats& stats)>;

template <class R, class T>
MergeHooks ListMergeHooks(OwnedList<R>& live, std::function<void(std::string_view, OwnedList<R>&)> parse,
                          std::function<std::string(const OwnedList<R>&)> write, std::string recordWord,
                          ListMerge<R> merge = {}) {
    if (!merge) {
        merge = [](const OwnedList<R>* b, OwnedList<R>& l, const OwnedList<R>& t, Stats& s) {
            MergeOwnedInto<R, T>(b, l, t, s);
        };
    }
    using W = UnreadableVersion::Which;
    MergeHooks hooks;
    hooks.bytes = [parse, write, merge](const std::optional<std::string>& base, const std::string& ours,
                                        const std::string& theirs, Stats& stats) {
        OwnedList<R> b, o, t;
        if (base) {
            ReadVersion(W::Base, [&] { parse(*base, b); });
        }
        ReadVersion(W::Ours, [&] { parse(ours, o); });
        ReadVersion(W::Theirs, [&] { parse(theirs, t); });
        merge(base ? &b : nullptr, o, t, stats);
        return write(o);
    };
    hooks.memory = [&live, parse, merge](const std::optional<std::string>& base, const std::string& theirs,
                                         Stats& stats) {
        OwnedList<R> b, t;
        if (base) {
            ReadVersion(W::Base, [&] { parse(*base, b); });
        }
        ReadVersion(W::Theirs, [&] { parse(theirs, t); });
        merge(base ? &b : nullptr, live, t, stats);
    };
    hooks.recordWord = std::move(recordWord);
    return hooks;
}

}  // namespace harvelle::merge
