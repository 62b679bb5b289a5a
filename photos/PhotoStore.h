#pragma once
// The photo catalogue data/NikkiPhoto.xml and the import of picked pictures
// (JPEG, HEIC/HEIF, PNG, WebP) into the photo folders
// data/NikkiPhoto/<yyyymm>/{,reduce/,thumbnail/}.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/DataFile.h"

namespace harvelle {

struct TNikkiPhoto {
    std::string No;          // photo number, decimal
    std::string FolderName;  // month folder "yyyymm"
    // The name of the reduced copy and the thumbnail: number + the picked
    // file's extension for a JPEG, which its kept original bears too;
    // number + ".jpg" for the other formats, whose original keeps its own
    // extension.
    std::string FileName;
};

class TNikkiPhotoList final {
public:
    // The largest catalogue read: a record is about 150 bytes, so room for
    // 200,000 photos.
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
    // Its name in the data folder.
    static constexpr const char* kFileName = "NikkiPhoto.xml";

    TNikkiPhotoList(ProgramFolder folder, Notifier& notifier);
    TNikkiPhotoList(const TNikkiPhotoList&) = delete;
    TNikkiPhotoList& operator=(const TNikkiPhotoList&) = delete;

    // Keeps every record, also one whose files have not arrived (yet).
    void LoadFromFile();
    // Returns whether the file now holds the catalogue; a failure has been reported.
    bool SaveToFile();
    std::string FilePath() const;
    // Whether the file changed on disk since it was last read or written.
    bool ChangedOnDisk() const { return file_.ChangedOnDisk(); }
    // The file as it is on disk becomes this computer's own version (see
    // DataFile::TakeAsOwn).
    void TakeFileAsOwn() { file_.TakeAsOwn(); }
    // data/NikkiPhoto/
    std::filesystem::path PhotoDir() const { return folder_.DataFile("NikkiPhoto"); }
    const ProgramFolder& Folder() const { return folder_; }

    TNikkiPhoto* FindPhoto(const std::string& no) const;
    // The highest photo number, "-1" for an empty catalogue; a number that is
    // not a decimal integer counts as -1.
    std::string MaxNo() const;
    TNikkiPhoto* AddPhoto(const std::string& no, const std::string& folderName, const std::string& fileName);
    // Takes back a record just added whose import could not be completed.
    void UndoAddPhoto(const TNikkiPhoto* record);

    std::size_t Count() const { return items_.size(); }
    TNikkiPhoto* operator[](std::size_t i) const { return items_[i].get(); }

private:
    friend struct PhotoMerging;
    std::vector<std::unique_ptr<TNikkiPhoto>> items_;
    ProgramFolder folder_;
    DataFile file_;
};

// Asked when the decoder found corrupt data in a picked picture (a cut file,
// damaged scans): true imports it as it decodes.
using DamagedQuestion = std::function<bool()>;

// Imports a picked picture: checks and shrinks it first (a file that is not a
// readable picture changes nothing), then copies it byte for byte into the
// month folder of `yyyymm` as the next photo number (with its own extension),
// writes the 600 x 600 reduced copy and the 130 x 130 thumbnail (both JPEG,
// named as TNikkiPhoto::FileName says), records it in the catalogue and saves
// the catalogue.
//
// The number is the catalogue's highest plus one, stepping past every number
// that is in the way: one that any record uses, or whose original (of any
// extension), reduced copy or thumbnail exists in any month folder. Each file
// is created exclusively, so an existing file is never replaced, not even by
// another import racing this one. When a file cannot be written or the
// catalogue cannot be saved, the import fails as a whole: the files it wrote
// are removed and the catalogue is as before.
//
// Returns the new record, or nullptr when the picture is damaged and
// `askDamaged` declined it (nothing is then written); without a question a
// damaged picture is refused. Throws PhotoError; causes go to standard error.
TNikkiPhoto* ImportPhoto(TNikkiPhotoList& catalogue, const std::filesystem::path& picked, const std::string& yyyymm,
                         const DamagedQuestion& askDamaged = {});

// The number the next import would take (the rule above), as things are now.
std::string FreePhotoNumber(const TNikkiPhotoList& catalogue);

// What became of one of several picked files.
struct ImportOutcome {
    std::filesystem::path picked;
    TNikkiPhoto* record = nullptr;  // the new photo; nullptr when it was not imported
    std::string error;              // why not, in the person's words; empty when declined as damaged
};
// Asked before each file with its place in the list; false stops the import
// there, and the files before it stay imported.
using BeforeEachImport = std::function<bool(std::size_t index)>;

// Imports several picked files in the order given, each as its own photo
// number. A file that fails changes nothing and the others still go in. The
// outcomes are those of the files reached, in order; a file whose reading
// the person stopped (PhotoError::Kind::Stopped) ends the import there,
// without an outcome.
std::vector<ImportOutcome> ImportPhotos(TNikkiPhotoList& catalogue, const std::vector<std::filesystem::path>& picked,
                                        const std::string& yyyymm, const DamagedQuestion& askDamaged = {},
                                        const BeforeEachImport& beforeEach = {});
// The message that names every file that failed, with its reason; empty when
// none did.
std::string FailedImportsText(const std::vector<ImportOutcome>& outcomes);

// Paths of a record's copies.
std::filesystem::path ThumbnailPath(const TNikkiPhotoList& c, const TNikkiPhoto& p);
std::filesystem::path ReducedPath(const TNikkiPhotoList& c, const TNikkiPhoto& p);

}  // namespace harvelle
