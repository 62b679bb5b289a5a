#include "favourites/OkiniMerge.h"

#include <tuple>

#include "platform/XmlDocument.h"
#include "store/MergeLists.h"

namespace harvelle {
namespace {

auto Fields(const TOkini& o) { return std::tie(o.Name, o.Memo, o.Url); }

struct Traits {
    static std::string Key(const TOkini& o) { return o.Url; }
    static bool Same(const TOkini& a, const TOkini& b) { return Fields(a) == Fields(b); }
    static std::string Stamp(const TOkini&) { return {}; }
    static bool Later(const TOkini& a, const TOkini& b) { return Fields(a) > Fields(b); }
    static bool Holds(const TOkini& a, const TOkini& b) { return a.Name == b.Name && merge::TextHolds(a.Memo, b.Memo); }
    static TOkini Join(const TOkini& later, const TOkini& earlier) {
        TOkini o = later;
        o.Memo = merge::JoinTexts(later.Memo, earlier.Memo);
        return o;
    }
};

void Parse(std::string_view bytes, merge::OwnedList<TOkini>& into) {
    const xml::Document doc = xml::Document::Parse(bytes);
    if (const std::string d = doc.DifferenceFromWritten(OkiniFileShape()); !d.empty()) {
        throw xml::XmlError(d);
    }
    ReadOkini(doc, into);
}

std::string Write(const merge::OwnedList<TOkini>& items) {
    xml::Writer w(OkiniFileShape());
    WriteOkini(w, items);
    return w.Finish();
}

}  // namespace

void OkiniMerging::Enable(TOkiniList& list, const ProgramFolder& folder) {
    list.file_.EnableMerge(merge::ListMergeHooks<TOkini, Traits>(list.items_, Parse, Write, "お気に入り"), folder);
}

}  // namespace harvelle
