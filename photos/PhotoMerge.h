#pragma once
// Merging versions of the photo catalogue, record by record: a photo is
// known by its number (the rules are in store/Merge.h). Two computers that
// imported different photos under the same number while apart both keep
// their photo: the record that sorts first by month folder and file name
// keeps the number, the other gets the next free one and still names its
// own files, which are never renamed over anything.

#include "photos/PhotoStore.h"
#include "store/Merge.h"
#include "store/RecordFormat.h"

namespace harvelle {

const RecordFormat<OwnedList<TNikkiPhoto>>& PhotoFormat();

// The merge itself, on lists (for the tests and the stores).
void MergePhotoRecords(const OwnedList<TNikkiPhoto>* base, OwnedList<TNikkiPhoto>& live,
                       const OwnedList<TNikkiPhoto>& theirs, merge::Stats& stats);

struct PhotoMerging {
    static void Enable(TNikkiPhotoList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
