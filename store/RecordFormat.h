#pragma once
// How a store's file holds its records: the shape of what the store writes,
// how its records are read from a parsed file, and how they are written. The
// store's load and save go through it, and so does the merge of two
// computers' versions of the file (store/Merge.h).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace harvelle {

namespace xml {
class Document;
class Writer;
struct Shape;
}  // namespace xml

// The records of a store that keeps them as owned objects (the favourites,
// the photo catalogue, the templates).
template <class R>
using OwnedList = std::vector<std::unique_ptr<R>>;

template <class Records>
struct RecordFormat {
    // What the store writes, and all that a load keeps.
    const xml::Shape& shape;
    // Reads into a fresh container; throws at a record that lacks what it
    // needs (what was read before it stays).
    void (*read)(const xml::Document& doc, Records& fresh);
    void (*write)(xml::Writer& root, const Records& records);
};

namespace detail {
std::string WriteWhole(const xml::Shape& shape, const std::function<void(xml::Writer&)>& write);
}  // namespace detail

// The bytes the store writes for these records.
template <class Records>
std::string WriteWhole(const RecordFormat<Records>& format, const Records& records) {
    return detail::WriteWhole(format.shape, [&](xml::Writer& w) { format.write(w, records); });
}

}  // namespace harvelle
