#pragma once
// The history hooks (store/SyncState.h) of a store that keeps its records as
// a list of owned objects: the favourites, the photo catalogue, the
// templates. Each store gives traits T for its record type R:
//   static std::string Key(const R&);                        its identity
//   static std::vector<std::string> Fields(const R&);       every field the file holds
//   static R FromFields(const std::vector<std::string>&);   throws when malformed
//   static bool Later(const R& a, const R& b);   a strict order of different
//                                                versions: a goes first in a join
//   static R Join(const R& later, const R& earlier);

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/History.h"
#include "store/RecordFormat.h"
#include "store/SyncState.h"

namespace harvelle::merge {

using harvelle::OwnedList;

// The list as history items: keyed by T::Key, or by the place in the list
// (`byPlace`: the templates' slots).
template <class R, class T>
std::vector<history::Item> ListItems(const OwnedList<R>& list, bool byPlace) {
    std::vector<history::Item> items;
    items.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        items.push_back({byPlace ? std::to_string(i) : T::Key(*list[i]), history::Pack(T::Fields(*list[i]))});
    }
    history::MakeKeysUnique(items);
    return items;
}

// Items keyed by place go by that place, whatever order the history gives.
inline std::vector<history::Item> InListOrder(std::vector<history::Item> items, bool byPlace) {
    if (byPlace) {
        const auto place = [](const history::Item& i) { return std::strtoull(i.key.c_str(), nullptr, 10); };
        std::stable_sort(items.begin(), items.end(),
                         [&](const history::Item& a, const history::Item& b) { return place(a) < place(b); });
    }
    return items;
}

template <class R, class T>
R ListRecord(const history::Item& item) {
    return T::FromFields(history::Unpack(item.content));
}

// The shown content of several siblings: joined in the order T::Later gives,
// whatever order they came in.
template <class R, class T>
std::string JoinContents(const std::vector<std::string>& contents) {
    std::vector<R> records;
    records.reserve(contents.size());
    for (const std::string& c : contents) {
        records.push_back(T::FromFields(history::Unpack(c)));
    }
    std::sort(records.begin(), records.end(), [](const R& a, const R& b) { return T::Later(a, b); });
    R joined = records.front();
    for (std::size_t i = 1; i < records.size(); ++i) {
        joined = T::Join(joined, records[i]);
    }
    return history::Pack(T::Fields(joined));
}

// `normalize` (when set) tidies what the store holds after the history gave
// it records; the file is written as the history has it.
template <class R, class T>
HistoryHooks ListHistoryHooks(OwnedList<R>& live, const RecordFormat<OwnedList<R>>& format, std::string recordWord,
                              bool byPlace = false, std::function<void(OwnedList<R>&)> normalize = {}) {
    const RecordFormat<OwnedList<R>>* f = &format;
    HistoryHooks hooks;
    hooks.read = [f, byPlace](const xml::Document& doc, std::vector<history::Item>& out) {
        OwnedList<R> fresh;
        try {
            f->read(doc, fresh);
        } catch (...) {
            out = ListItems<R, T>(fresh, byPlace);
            throw;
        }
        out = ListItems<R, T>(fresh, byPlace);
    };
    hooks.write = [f, byPlace](const std::vector<history::Item>& shown) {
        const std::vector<history::Item> items = InListOrder(shown, byPlace);
        OwnedList<R> list;
        list.reserve(items.size());
        for (const history::Item& item : items) {
            list.push_back(std::make_unique<R>(ListRecord<R, T>(item)));
        }
        return WriteWhole(*f, list);
    };
    hooks.memory = [&live, byPlace] { return ListItems<R, T>(live, byPlace); };
    hooks.writeMemory = [f, &live]() -> std::optional<std::string> { return WriteWhole(*f, live); };
    hooks.adopt = [&live, byPlace, normalize](const std::vector<history::Item>& shown) {
        const std::vector<history::Item> items = InListOrder(shown, byPlace);
        const std::vector<history::Item> had = ListItems<R, T>(live, byPlace);
        std::unordered_map<std::string, std::unique_ptr<R>> own;
        for (std::size_t i = 0; i < had.size(); ++i) {
            own.emplace(had[i].key, std::move(live[i]));
        }
        OwnedList<R> result;
        result.reserve(items.size());
        for (const history::Item& item : items) {
            R value = ListRecord<R, T>(item);
            std::unique_ptr<R> obj;
            if (const auto it = own.find(item.key); it != own.end() && it->second) {
                obj = std::move(it->second);
                *obj = std::move(value);
            } else {
                obj = std::make_unique<R>(std::move(value));
            }
            result.push_back(std::move(obj));
        }
        if (normalize) {
            normalize(result);
        }
        live.swap(result);
    };
    hooks.codec.join = JoinContents<R, T>;
    hooks.codec.readable = [](const std::string& content) {
        try {
            T::FromFields(history::Unpack(content));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    hooks.recordWord = std::move(recordWord);
    return hooks;
}

}  // namespace harvelle::merge
