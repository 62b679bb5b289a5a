/*
 * Clears stores that a restored archive did not hold, and removes imported photos that no entry
 * uses. Both functions work on stores that are already loaded and save what they change
 * themselves. They tell no listener; their return values let the caller do that. For photos the
 * catalogue is written before a file is touched, so an interruption leaves stray files rather than
 * records without pictures.
 */
#include "diary/DiaryRules.h"

#include <algorithm>

#include "favourites/OkiniStore.h"
#include "garden/GardenStore.h"
#include "photos/PhotoStore.h"
#include "records/SagyouStore.h"
#include "store/DataFile.h"
#include "store/Nikki.h"

namespace harvelle {
namespace {

// Compares file names only, so the same file matches even when the two paths name different
// folders.
bool Absent(const RestoreResult& restored, const std::string& file) {
    const std::filesystem::path path(file);
    return std::any_of(restored.absent.begin(), restored.absent.end(),
                       [&](const std::filesystem::path& p) { return p.filename() == path.filename(); });
}

}  // namespace

bool EmptyStoresTheArchiveDidNotHold(const RestoreResult& restored, TSagyouList& records, TOkiniList& favourites,
                                     TGarden& garden) {
    bool emptied = false;
    // A store that is already empty is left alone, so its file is not written without need.
    if (Absent(restored, records.FilePath()) && records.Count() > 0) {
        records.Clear();
        records.SaveToFile();
        emptied = true;
    }
    if (Absent(restored, favourites.FilePath()) && favourites.Count() > 0) {
        // Takes the first one each time until none is left, so no index has to survive a removal.
        while (favourites.Count() > 0) {
            favourites.Remove(favourites[0]);
        }
        favourites.SaveToFile();
        emptied = true;
    }
    // The garden has no single count; one bed, plan or own family is enough to make it worth
    // clearing.
    const bool gardenHeld = !garden.Beds().empty() || !garden.Plans().empty() || !garden.OwnFamilies().empty();
    if (Absent(restored, garden.FilePath()) && gardenHeld) {
        garden.Clear();
        garden.SaveToFile();
        emptied = true;
    }
    return emptied;
}

std::size_t DiscardUnusedImports(TNikkiPhotoList& catalogue, const TNikki& diary,
                                 const std::vector<std::string>& numbers) {
    std::vector<std::string> used;
    for (const auto& year : diary.Years) {
        std::vector<std::string> ofYear;
        year->CollectImages(ofYear);
        used.insert(used.end(), ofYear.begin(), ofYear.end());
    }
    std::vector<TNikkiPhoto> going;
    for (const std::string& no : numbers) {
        const TNikkiPhoto* record = catalogue.FindPhoto(no);
        if (record && std::find(used.begin(), used.end(), no) == used.end()) {
            // Copied before the undo takes the record away, because the file removal and the way
            // back below still need its number, folder and name.
            going.push_back(*record);
            catalogue.UndoAddPhoto(record);
        }
    }
    if (going.empty()) {
        return 0;
    }
    if (!catalogue.SaveToFile()) {
        // The catalogue keeps them, and so do the files.
        for (const TNikkiPhoto& p : going) {
            catalogue.AddPhoto(p.No, p.FolderName, p.FileName);
        }
        return 0;
    }
    for (const TNikkiPhoto& p : going) {
        std::error_code ec;
        // Errors are ignored here: a missing thumbnail or reduced copy is no obstacle.
        std::filesystem::remove(ThumbnailPath(catalogue, p), ec);
        std::filesystem::remove(ReducedPath(catalogue, p), ec);
        // The original keeps the picked file's extension: the regular file
        // of the month folder named after the number.
        const std::filesystem::path month = catalogue.PhotoDir() / p.FolderName;
        // A month folder that cannot be opened sets ec, and the loop does not start. Number 12
        // matches 12.jpg and 12.heic but not 123.jpg, as the whole stem is compared.
        for (std::filesystem::directory_iterator it(month, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().stem() == p.No) {
                // Has its own error code, so that one file that cannot be removed is logged
                // without ending the scan through ec.
                std::error_code removed;
                std::filesystem::remove(it->path(), removed);
                if (removed) {
                    LogFileProblem("cannot remove", it->path(), removed.message());
                }
            }
        }
    }
    // Counts the records taken out, including those with a file that could not be removed.
    return going.size();
}

}  // namespace harvelle
