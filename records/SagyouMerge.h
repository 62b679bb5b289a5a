#pragma once
// Merging versions of the work records (the rules are in store/Merge.h). A
// record is one date's rows, as the editor writes them together: rows
// changed on both computers are joined, the later version's rows first, then
// the other's rows that it lacks.

#include <vector>

#include "records/SagyouStore.h"
#include "store/Merge.h"
#include "store/RecordFormat.h"

namespace harvelle {

// Reads the file's rows sorted by date (a date's rows in file order).
const RecordFormat<std::vector<TSagyou>>& SagyouFormat();

// The merge itself, on rows sorted by date (for the tests and the store).
std::vector<TSagyou> MergeSagyouRows(const std::vector<TSagyou>* base, const std::vector<TSagyou>& ours,
                                     const std::vector<TSagyou>& theirs, merge::Stats& stats);

struct SagyouMerging {
    static void Enable(TSagyouList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
