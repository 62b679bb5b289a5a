#include "photos/PhotoMerge.h"

#include <algorithm>
#include <tuple>

#include "store/MergeLists.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

auto Fields(const TNikkiPhoto& p) { return std::tie(p.FolderName, p.FileName, p.No); }

struct Traits {
    static std::string Key(const TNikkiPhoto& p) { return p.No; }
    static bool Same(const TNikkiPhoto& a, const TNikkiPhoto& b) { return Fields(a) == Fields(b); }
    static std::string Stamp(const TNikkiPhoto&) { return {}; }
    // The one that sorts first keeps the number: it is the "later" here.
    static bool Later(const TNikkiPhoto& a, const TNikkiPhoto& b) { return Fields(a) < Fields(b); }
    // One record never holds two photos.
    static bool Holds(const TNikkiPhoto&, const TNikkiPhoto&) { return false; }
    static TNikkiPhoto Join(const TNikkiPhoto& keeps, const TNikkiPhoto&) { return keeps; }
};

}  // namespace

void MergePhotoRecords(const OwnedList<TNikkiPhoto>* base, OwnedList<TNikkiPhoto>& live,
                       const OwnedList<TNikkiPhoto>& theirs, merge::Stats& stats) {
    std::vector<TNikkiPhoto> moved;
    merge::MergeOwnedInto<TNikkiPhoto, Traits>(base, live, theirs, stats, [&](const merge::Pick<TNikkiPhoto>& p) {
        moved.push_back(Traits::Later(*p.ours, *p.theirs) ? *p.theirs : *p.ours);
    });
    std::int64_t next = -1;
    for (const auto& p : live) {
        next = std::max(next, ToInt64Def(p->No, -1));
    }
    for (TNikkiPhoto& p : moved) {
        // Already moved by the other computer's merge: it is in the list.
        if (std::any_of(live.begin(), live.end(),
                        [&](const auto& q) { return q->FolderName == p.FolderName && q->FileName == p.FileName; })) {
            continue;
        }
        p.No = std::to_string(++next);
        live.push_back(std::make_unique<TNikkiPhoto>(std::move(p)));
    }
}

void PhotoMerging::Enable(TNikkiPhotoList& list, const ProgramFolder& folder) {
    list.file_.EnableMerge(
        merge::ListMergeHooks<TNikkiPhoto, Traits>(list.items_, PhotoFormat(), "写真", MergePhotoRecords), folder);
}

}  // namespace harvelle
