#pragma once
// The history of the photo catalogue, record by record: a photo is known by
// its month folder and file name (store/History.h). Two computers that
// imported different photos under the same number while apart both keep
// their photo: the record that sorts first by month folder and file name
// keeps the number, the other gets the next free one and still names its
// own files, which are never renamed over anything.

#include "photos/PhotoStore.h"
#include "store/Merge.h"
#include "store/RecordFormat.h"

namespace harvelle {

const RecordFormat<OwnedList<TNikkiPhoto>>& PhotoFormat();

// Photos that share a number: the first by month folder and file name keeps
// it, the others get the next free numbers, in that order.
void RenumberSharedPhotoNumbers(OwnedList<TNikkiPhoto>& list);

struct PhotoMerging {
    static void Enable(TNikkiPhotoList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
