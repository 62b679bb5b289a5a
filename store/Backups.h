#pragma once
// Automatic backups of the data files: zip archives in "backup/" beside the
// data folder, named "harvelle-<yyyymmdd-hhnnss>.zip", each holding
// data/nikki.xml, data/nikki_template.xml, data/OkiniList.xml,
// data/NikkiPhoto.xml, data/NikkiSagyou.xml, data/NikkiHatake.xml and the
// settings file under
// those relative paths, so that unzipping one over the program folder
// restores it. Photos are not
// archived: an import never changes a photo file once it is there.
//
// One archive at start-up (unless the folder already holds one of that day)
// and one before the first save of a run that changes a file. A backup that
// fails never stops anything: it is reported once per run, the cause goes to
// standard error, and the save goes on.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"

namespace harvelle {

// "harvelle-20240501-093000.zip" for the stamp "20240501093000".
std::string BackupArchiveName(const std::string& stamp);

// The archives that the keep rule lets go, of the names given: every archive
// of the newest archive's day and of the day before stays (at most 20: then
// the first of each of those days and the newest ones); and for each of the
// 7 newest days, the 5 newest weeks (Monday to Sunday) and the 12 newest
// months that have an archive, the newest archive of that day, week or month
// stays; every other archive goes. Names that are not archive names are never
// among the answer. The answer keeps the order of `names`.
std::vector<std::string> ArchivesToRemove(const std::vector<std::string>& names);

// An archive as the restore lists it.
struct ArchiveSummary {
    std::filesystem::path file;
    std::string stamp;  // "yyyymmddhhnnss", from the name
    int files = 0;      // the files it holds
    long entries = 0;   // the diary entries in its nikki.xml
};

// What a restore did.
struct RestoreResult {
    // The archive of the files as they were just before; nullopt when there
    // was no file to keep.
    std::optional<std::filesystem::path> before;
    std::vector<std::filesystem::path> written;  // the files replaced, in the stores' order
    // The data files that are there now but that the archive does not hold
    // (left as they are here; see EmptyStoresTheArchiveDidNotHold).
    std::vector<std::filesystem::path> absent;
};

class TBackups final : public SaveHook {
public:
    static constexpr int kRecentDays = 2;
    static constexpr int kRecentMost = 20;
    static constexpr int kDaily = 7;
    static constexpr int kWeekly = 5;
    static constexpr int kMonthly = 12;

    // The notifier and the clock must outlive the object.
    TBackups(const ProgramFolder& folder, Notifier& notifier, const clock::Clock& clock);
    TBackups(const TBackups&) = delete;
    TBackups& operator=(const TBackups&) = delete;

    const std::filesystem::path& Folder() const { return backupFolder_; }

    // At start-up: an archive, unless the backup folder already holds one of
    // today. Never throws.
    void AtStartUp();
    // Before a store replaces its file: an archive, unless this run has made
    // one already. Never throws.
    void BeforeSave() override;

    // Writes an archive of the files as they are now and removes the archives
    // that the keep rule lets go. Answers the archive, or nullopt when there
    // is no file to keep yet. An archive of the same second that exists
    // already is kept as it is. Throws files::FileError when no archive could
    // be written (a failed removal of an old one only goes to standard error).
    std::optional<std::filesystem::path> MakeArchive();

    // Whether the file is one of these archives by name and by content: a
    // regular file (not a link) with a real archive name, which libzip reads
    // as a whole and which holds only the files archived here.
    bool IsArchive(const std::filesystem::path& file) const;

    // The archives in the backup folder (by name and content), newest first.
    std::vector<ArchiveSummary> List() const;

    // Puts the files back as the archive holds them. First an archive of the
    // files as they are now (when none can be made, nothing is restored);
    // then each archived file is replaced as a store replaces it, so a file
    // that is a link stays one and a file keeps its mode. A file the archive
    // does not hold is left as it is. Throws files::FileError: when the
    // archive cannot be read whole nothing is written; when a file cannot be
    // written the others still are, and the first error is thrown.
    RestoreResult Restore(const std::filesystem::path& archive);

private:
    // MakeArchive, with a failure told once.
    void TryArchive();

    struct Member {
        std::filesystem::path file;
        std::string name;  // its path inside the archive
    };
    std::vector<Member> members_;
    std::filesystem::path backupFolder_;
    Notifier& notifier_;
    const clock::Clock& clock_;
    bool madeThisRun_ = false;
    bool failureTold_ = false;
};

// What the person is told when a backup fails.
std::string BackupFailedMessage(const std::filesystem::path& backupFolder);

}  // namespace harvelle
