#pragma once
// Merging versions of the photo catalogue, record by record: a photo is
// known by its number (the rules are in store/Merge.h). Two computers that
// imported different photos under the same number while apart both keep
// their photo: the record that sorts first by month folder and file name
// keeps the number, the other gets the next free one and still names its
// own files, which are never renamed over anything.

#include <memory>
#include <vector>

#include "photos/PhotoStore.h"
#include "store/Merge.h"

namespace harvelle {

namespace xml {
class Document;
class Writer;
struct Shape;
}  // namespace xml

void ReadPhotoRecords(const xml::Document& doc, std::vector<std::unique_ptr<TNikkiPhoto>>& fresh);
const xml::Shape& PhotoFileShape();
void WritePhotoRecords(xml::Writer& w, const std::vector<std::unique_ptr<TNikkiPhoto>>& items);

// The merge itself, on lists (for the tests and the stores).
void MergePhotoRecords(const std::vector<std::unique_ptr<TNikkiPhoto>>* base,
                       std::vector<std::unique_ptr<TNikkiPhoto>>& live,
                       const std::vector<std::unique_ptr<TNikkiPhoto>>& theirs, merge::Stats& stats);

struct PhotoMerging {
    static void Enable(TNikkiPhotoList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
