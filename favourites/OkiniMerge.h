#pragma once
// Merging versions of the favourites file, site by site: a favourite is
// known by its address (the rules are in store/Merge.h). One changed on both
// computers keeps the name of the version that sorts later and both memos.

#include "favourites/OkiniStore.h"
#include "store/RecordFormat.h"

namespace harvelle {

const RecordFormat<OwnedList<TOkini>>& OkiniFormat();

struct OkiniMerging {
    static void Enable(TOkiniList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
