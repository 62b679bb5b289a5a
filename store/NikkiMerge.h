#pragma once
// The history of the diary, entry by entry (store/History.h). An entry is
// known by its date and its creation stamp: a day may hold several entries.
// Years and months are records of their own, so that an empty year made on
// one computer arrives on the other too.
//
// Two versions of one entry written on two computers without seeing each
// other are shown joined: the later text first (by the last-change stamp,
// then by content when the stamps are equal), the line
// "――― もう一方のパソコンでの記入 ―――", the other text; the photos of both;
// the later weather (the other's when the later has none).

#include <string>
#include <vector>

#include "store/History.h"
#include "store/Merge.h"
#include "store/Nikki.h"
#include "store/RecordFormat.h"

namespace harvelle {

// The diary file's records, as the store reads and writes them.
const RecordFormat<TNikkiYearList>& NikkiFormat();

// The bytes the store writes for these years.
std::string NikkiFileBytes(const TNikkiYearList& years);

class NikkiMerging final {
public:
    // The diary in memory becomes these history items. Every entry of the
    // same key stays the same object, so a window that holds it still holds
    // the entry (now with the new content); entries the result drops live on
    // until the next load.
    static void Adopt(TNikki& nikki, const std::vector<history::Item>& items);
    // Sets the diary's file to merge a version found on disk instead of
    // copying it aside only.
    static void Enable(TNikki& nikki, const ProgramFolder& folder);
};

}  // namespace harvelle
