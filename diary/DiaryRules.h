#pragma once
// Rules that span the diary's stores, kept apart from the windows: what a
// restore does to a store the archive did not hold, and what a cancelled
// edit does to the photos it imported.

#include <filesystem>
#include <string>
#include <vector>

#include "store/Backups.h"

namespace harvelle {

class TNikki;
class TNikkiPhotoList;
class TGarden;
class TOkiniList;
class TSagyouList;

// After a restore, once every store has read its file again: a store whose
// file the archive did not hold had nothing at that moment (the archive was
// made before its first record), and is emptied, its records removed as this
// computer's change so that a synced computer removes them too. The work
// records, the favourites and the garden's map; the diary and the phrases
// are in every archive, and the photo catalogue describes photo files that
// no archive holds, so it stays. Answers whether a store was emptied.
bool EmptyStoresTheArchiveDidNotHold(const RestoreResult& restored, TSagyouList& records, TOkiniList& favourites,
                                     TGarden& garden);

// An edit that is cancelled takes back the photos it imported: each of the
// numbers that no entry of the diary refers to loses its record and its
// files (the original copy, the reduced copy, the thumbnail). The catalogue
// is saved first; when it cannot be, nothing is removed. Answers how many
// photos went.
std::size_t DiscardUnusedImports(TNikkiPhotoList& catalogue, const TNikki& diary,
                                 const std::vector<std::string>& numbers);

}  // namespace harvelle
