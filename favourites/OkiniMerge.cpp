#include "favourites/OkiniMerge.h"

#include <tuple>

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

}  // namespace

void OkiniMerging::Enable(TOkiniList& list, const ProgramFolder& folder) {
    list.file_.EnableMerge(merge::ListMergeHooks<TOkini, Traits>(list.items_, OkiniFormat(), "お気に入り"), folder);
}

}  // namespace harvelle
