#pragma once
// The history of the work records (store/History.h). A record is one date's
// rows, as the editor writes them together: rows changed on both computers
// while apart are shown joined, the later version's rows first, then the
// other's rows that it lacks.

#include <vector>

#include "records/SagyouStore.h"
#include "store/Merge.h"
#include "store/RecordFormat.h"

namespace harvelle {

// Reads the file's rows sorted by date (a date's rows in file order).
const RecordFormat<std::vector<TSagyou>>& SagyouFormat();

struct SagyouMerging {
    static void Enable(TSagyouList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
