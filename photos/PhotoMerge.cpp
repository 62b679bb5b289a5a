#include "photos/PhotoMerge.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "store/MergeLists.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

auto Tied(const TNikkiPhoto& p) { return std::tie(p.FolderName, p.FileName, p.No); }

struct Traits {
    // A photo is its files: two computers that gave one number to two
    // different photos while apart hold two records.
    static std::string Key(const TNikkiPhoto& p) { return p.FolderName + "/" + p.FileName; }
    static std::vector<std::string> Fields(const TNikkiPhoto& p) { return {p.No, p.FolderName, p.FileName}; }
    static TNikkiPhoto FromFields(const std::vector<std::string>& f) {
        if (f.size() != 3) {
            throw std::runtime_error("a photo record's content is malformed");
        }
        return TNikkiPhoto{f[0], f[1], f[2]};
    }
    static bool Later(const TNikkiPhoto& a, const TNikkiPhoto& b) { return Tied(a) < Tied(b); }
    // One record never holds two photos: the one that sorts first stays.
    static TNikkiPhoto Join(const TNikkiPhoto& keeps, const TNikkiPhoto&) { return keeps; }
};

}  // namespace

void RenumberSharedPhotoNumbers(OwnedList<TNikkiPhoto>& list) {
    std::unordered_map<std::string, std::vector<TNikkiPhoto*>> byNo;
    std::int64_t next = -1;
    for (const auto& p : list) {
        byNo[p->No].push_back(p.get());
        next = std::max(next, ToInt64Def(p->No, -1));
    }
    std::vector<TNikkiPhoto*> moved;
    for (auto& [no, photos] : byNo) {
        if (photos.size() < 2) {
            continue;
        }
        std::sort(photos.begin(), photos.end(),
                  [](const TNikkiPhoto* a, const TNikkiPhoto* b) { return Traits::Later(*a, *b); });
        moved.insert(moved.end(), photos.begin() + 1, photos.end());
    }
    // In a fixed order, so that every computer gives the same numbers.
    std::sort(moved.begin(), moved.end(),
              [](const TNikkiPhoto* a, const TNikkiPhoto* b) { return Traits::Later(*a, *b); });
    for (TNikkiPhoto* p : moved) {
        p->No = std::to_string(++next);
    }
}

void PhotoMerging::Enable(TNikkiPhotoList& list, const ProgramFolder& folder) {
    list.file_.EnableMerge(merge::ListHistoryHooks<TNikkiPhoto, Traits>(list.items_, PhotoFormat(), "写真", false,
                                                                        RenumberSharedPhotoNumbers),
                           folder);
}

}  // namespace harvelle
