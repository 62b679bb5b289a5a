#pragma once
// The history of the garden's file (store/History.h): a bed is known by its
// id, a plan by its bed and year, a crop's own family by the crop. A bed
// changed on both computers while apart shows the version that sorts later;
// a plan keeps both notes.

#include "garden/GardenStore.h"
#include "store/RecordFormat.h"

namespace harvelle {

const RecordFormat<GardenRecords>& GardenFormat();

struct GardenMerging {
    static void Enable(TGarden& garden, const ProgramFolder& folder);
};

}  // namespace harvelle
