#include "templates/TemplateMerge.h"

#include <tuple>

#include "store/MergeLists.h"

namespace harvelle {
namespace {

auto Fields(const TNikkiTemplate& t) { return std::tie(t.Title, t.Text, t.Order); }

struct Traits {
    // Every key the same: the merge tells them apart by their place, which is
    // the template's slot.
    static std::string Key(const TNikkiTemplate&) { return "slot"; }
    static bool Same(const TNikkiTemplate& a, const TNikkiTemplate& b) { return Fields(a) == Fields(b); }
    static std::string Stamp(const TNikkiTemplate&) { return {}; }
    static bool Later(const TNikkiTemplate& a, const TNikkiTemplate& b) { return Fields(a) > Fields(b); }
    // An empty slot (no title, no place yet) is held by any template.
    static bool Holds(const TNikkiTemplate& a, const TNikkiTemplate& b) {
        return (b.Title.empty() || a.Title == b.Title) && (b.Order == 0 || a.Order == b.Order) &&
               merge::TextHolds(a.Text, b.Text);
    }
    static TNikkiTemplate Join(const TNikkiTemplate& later, const TNikkiTemplate& earlier) {
        TNikkiTemplate t = later;
        t.Text = merge::JoinTexts(later.Text, earlier.Text);
        return t;
    }
};

}  // namespace

void TemplateMerging::Enable(TNikkiTemplateList& list, const ProgramFolder& folder) {
    list.file_.EnableMerge(merge::ListMergeHooks<TNikkiTemplate, Traits>(list.items_, TemplateFormat(), "定型文"),
                           folder);
}

}  // namespace harvelle
