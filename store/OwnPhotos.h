#pragma once
// The photos this computer imported itself, kept in the sync folder beside
// data/ (never carried to the other computer): for each, the number it was
// given, its files with the hash of each, and the entries here it was
// attached to. Only this computer knows which of its entries meant which
// picture; when two computers imported under the same number while apart,
// this is what tells the one that lost the number which photo and which
// entries are its own (see photos/PhotoRepair.h).
//
// The log is a help, never a condition: a missing or unreadable log is
// empty, and a failure to write it goes to standard error only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ProgramFolder.h"

namespace harvelle {

struct TNikkiDay;

// An entry as it is known across computers and edits.
struct EntryIdentity {
    std::string Year, Month, Day, SDate;
    bool operator==(const EntryIdentity&) const = default;
};
EntryIdentity IdentityOf(const TNikkiDay& e);

struct OwnPhoto {
    std::string No;
    std::string FolderName;  // "yyyymm"
    std::string Original;    // the kept original's name in the month folder
    std::string FileName;    // the reduced copy's and the thumbnail's name
    std::uint64_t originalHash = 0;
    std::uint64_t reducedHash = 0;
    std::uint64_t thumbnailHash = 0;
    std::vector<EntryIdentity> entries;
    bool operator==(const OwnPhoto&) const = default;
};

class OwnPhotoLog final {
public:
    explicit OwnPhotoLog(const ProgramFolder& folder);
    const std::filesystem::path& Path() const { return path_; }
    std::vector<OwnPhoto> Load() const;
    // Returns whether the log now holds the list.
    bool Save(const std::vector<OwnPhoto>& photos) const;

private:
    std::filesystem::path path_;
};

// The content hash of a file, 0 when it cannot be read.
std::uint64_t FileHash(const std::filesystem::path& file);

// An import here: the photo and the hashes of the three files it wrote.
void NoteOwnPhoto(const ProgramFolder& folder, OwnPhoto photo);
// An entry saved here: it is noted for each of its photos that this computer
// imported (an earlier identity with the same creation stamp is replaced, as
// the entry may have moved to another day).
void NotePhotoEntry(const ProgramFolder& folder, const TNikkiDay& entry);

}  // namespace harvelle
