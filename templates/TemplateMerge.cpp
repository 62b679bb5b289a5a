/*
 * Supplies the rules by which two versions of a template are compared, turned into text fields and
 * joined, and hooks them into the list's data file. TemplateMerging is a friend of the list, which
 * lets it reach the private items and file.
 */
#include "templates/TemplateMerge.h"

#include <tuple>

#include "store/MergeLists.h"

namespace harvelle {
namespace {

// Compares title first, then phrase, then order, so order decides only between templates alike in
// both texts.
auto Tied(const TNikkiTemplate& t) { return std::tie(t.Title, t.Text, t.Order); }

struct Traits {
    // Unused: a template is known by its slot.
    static std::string Key(const TNikkiTemplate&) { return {}; }
    static std::vector<std::string> Fields(const TNikkiTemplate& t) {
        return {std::to_string(t.Order), t.Title, t.Text};
    }
    static TNikkiTemplate FromFields(const std::vector<std::string>& f) {
        // Expects the layout that Fields makes: order, title, phrase.
        if (f.size() != 3) {
            throw std::runtime_error("a template's content is malformed");
        }
        return TNikkiTemplate{static_cast<std::int32_t>(std::stol(f[0])), f[1], f[2]};
    }
    static bool Later(const TNikkiTemplate& a, const TNikkiTemplate& b) { return Tied(a) > Tied(b); }
    // An empty slot adds nothing to a join.
    static TNikkiTemplate Join(const TNikkiTemplate& later, const TNikkiTemplate& earlier) {
        const bool laterEmpty = later.Title.empty() && later.Order == 0 && later.Text.empty();
        TNikkiTemplate t = laterEmpty ? earlier : later;
        const TNikkiTemplate& other = laterEmpty ? later : earlier;
        // Gaps are filled from the other side: title B with order 0 joined with title A and order
        // 4 gives B with order 4.
        if (t.Title.empty()) {
            t.Title = other.Title;
        }
        if (t.Order == 0) {
            t.Order = other.Order;
        }
        if (!merge::TextHolds(t.Text, other.Text)) {
            t.Text = merge::JoinTexts(t.Text, other.Text);
        }
        return t;
    }
};

}  // namespace

void TemplateMerging::Enable(TNikkiTemplateList& list, const ProgramFolder& folder) {
    list.file_.EnableMerge(
        merge::ListHistoryHooks<TNikkiTemplate, Traits>(list.items_, TemplateFormat(), "定型文", true), folder);
}

}  // namespace harvelle
