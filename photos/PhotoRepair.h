#pragma once
// Photo numbers that two computers gave out while apart. Each computer
// notes the photos it imported itself (store/OwnPhotos.h); at every load of
// the catalogue this repair finds the photos of its own that lost their
// number and moves them, with the entries here that show them, to a number
// of their own:
// - The sync program kept the other computer's reduced copy at the number
//   and ours as a conflict copy: our photo lost. It gets the next free
//   number (the import's rule), each of its three files is renamed to it
//   (where ours still sits at the old name and the other's in a conflict
//   copy, the two trade places by renames; nothing is ever overwritten), a
//   catalogue record is added, and our entries' photo numbers follow. The
//   computer whose reduced copy kept the number does nothing, so the two
//   never both renumber.
// - A catalogue merge moved our record to another number (two records with
//   the same number but different files): our entries follow it.
// - Our files have not arrived, or no conflict copy shows who lost: nothing
//   is done yet.
// The catalogue and the diary are saved through their stores.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "photos/PhotoStore.h"
#include "store/Nikki.h"

namespace harvelle {

struct PhotoRepairResult {
    // This computer's photos that now have another number: old, new.
    std::vector<std::pair<std::string, std::string>> renumbered;
    std::size_t entriesChanged = 0;
    // False when a store could not save; it has told the person.
    bool saved = true;
};

PhotoRepairResult RepairPhotoNumbers(TNikkiPhotoList& catalogue, TNikki& nikki);

// The photo folders where something is awaited: those of the month folders
// of records whose copies are not there yet and of this computer's own
// photos (where a conflict copy may appear).
std::vector<std::filesystem::path> PhotoFoldersToWatch(const TNikkiPhotoList& catalogue);
// A mark of the folders that changes when a file arrives, leaves or is
// renamed in one: a watcher that compares marks notices a late photo or a
// conflict copy at the cost of a look at each folder.
std::string FoldersMark(const std::vector<std::filesystem::path>& folders);

}  // namespace harvelle
