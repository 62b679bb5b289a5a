#pragma once
// The history of the garden's file (store/History.h): a bed is known by its
// id, a plan by its bed and year, a crop's own family by the crop. A bed
// changed on both computers while apart shows the version that sorts later;
// a plan keeps both notes.

#include <string>

#include "garden/GardenStore.h"
#include "store/RecordFormat.h"

namespace harvelle {

const RecordFormat<GardenRecords>& GardenFormat();
// A whole number of a garden record, ASCII digits with an optional minus,
// within [lo, hi]; throws std::runtime_error otherwise. The file's reader
// and the history's contents take their numbers through it alike.
int GardenNumber(const std::string& text, int lo, int hi);

struct GardenMerging {
    static void Enable(TGarden& garden, const ProgramFolder& folder);
};

}  // namespace harvelle
