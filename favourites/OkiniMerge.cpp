/*
 * Supplies the rules by which the general list merge identifies, stores, orders and joins
 * favourites, and connects them to the list's file.
 */
#include "favourites/OkiniMerge.h"

#include <tuple>

#include "store/MergeLists.h"

namespace harvelle {
namespace {

// Compares names first, then memos, then addresses, so the order does not depend on which computer
// asks.
auto Tied(const TOkini& o) { return std::tie(o.Name, o.Memo, o.Url); }

struct Traits {
    static std::string Key(const TOkini& o) { return o.Url; }
    // The order must match FromFields, which refuses any count but three.
    static std::vector<std::string> Fields(const TOkini& o) { return {o.Name, o.Url, o.Memo}; }
    static TOkini FromFields(const std::vector<std::string>& f) {
        if (f.size() != 3) {
            throw std::runtime_error("a favourite's content is malformed");
        }
        return TOkini{f[0], f[1], f[2]};
    }
    static bool Later(const TOkini& a, const TOkini& b) { return Tied(a) > Tied(b); }
    static TOkini Join(const TOkini& later, const TOkini& earlier) {
        TOkini o = later;
        o.Memo = merge::JoinTexts(later.Memo, earlier.Memo);
        return o;
    }
};

}  // namespace

void OkiniMerging::Enable(TOkiniList& list, const ProgramFolder& folder) {
    list.file_.EnableMerge(merge::ListHistoryHooks<TOkini, Traits>(list.items_, OkiniFormat(), "お気に入り"), folder);
}

}  // namespace harvelle
