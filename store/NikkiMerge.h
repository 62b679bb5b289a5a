#pragma once
// Merging versions of the diary, entry by entry (the rules are in
// store/Merge.h). An entry is known by its date and its creation stamp: a day
// may hold several entries. Years and months are records of their own, so
// that an empty year made on one computer arrives on the other too.
//
// Two versions of one entry changed on both computers are joined: the later
// text first (by the last-change stamp, then by content when the stamps are
// equal), the line "――― もう一方のパソコンでの記入 ―――", the other text; the
// photos of both; the later weather (the other's when the later has none).

#include <optional>
#include <string>

#include "store/Merge.h"
#include "store/Nikki.h"
#include "store/RecordFormat.h"

namespace harvelle {

// The diary file's records, as the store reads and writes them.
const RecordFormat<TNikkiYearList>& NikkiFormat();

// The bytes the store writes for these years.
std::string NikkiFileBytes(const TNikkiYearList& years);

// The merge as a new diary of copies. `base` nullptr: none.
void MergeNikki(const TNikkiYearList* base, const TNikkiYearList& ours, const TNikkiYearList& theirs,
                TNikkiYearList& into, merge::Stats& stats);

// The merge of three files' bytes (base nullopt: none) into the bytes of the
// result. Throws merge::UnreadableVersion naming a version that cannot be read.
std::string MergeNikkiBytes(const std::optional<std::string>& base, const std::string& ours, const std::string& theirs,
                            merge::Stats& stats);

class NikkiMerging final {
public:
    // `theirs` merged into the diary in memory, which plays "ours". Every
    // entry the result keeps from this side stays the same object, so a window
    // that holds it still holds the entry (now with the merged content);
    // entries the result drops live on until the next load.
    static void IntoMemory(TNikki& nikki, const TNikkiYearList* base, const TNikkiYearList& theirs,
                           merge::Stats& stats);
    // Sets the diary's file to merge a version found on disk instead of
    // copying it aside only.
    static void Enable(TNikki& nikki, const ProgramFolder& folder);
};

}  // namespace harvelle
