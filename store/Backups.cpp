#include "store/Backups.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <set>
#include <system_error>

#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char* const kPrefix = "harvelle-";
const char* const kSuffix = ".zip";

// The date of an archive, read from its name.
struct ArchiveDate {
    std::string stamp;  // "yyyymmddhhnnss", sorts as time does
    Date date;
};

bool AllDigits(const std::string& s, std::size_t from, std::size_t count) {
    return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from),
                       s.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// "harvelle-yyyymmdd-hhnnss.zip" with a real date and time, or nullopt.
std::optional<ArchiveDate> ParseArchiveName(const std::string& name) {
    const std::string prefix = kPrefix;
    const std::string suffix = kSuffix;
    if (name.size() != prefix.size() + 15 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::size_t at = prefix.size();
    if (!AllDigits(name, at, 8) || name[at + 8] != '-' || !AllDigits(name, at + 9, 6)) {
        return std::nullopt;
    }
    ArchiveDate d;
    d.stamp = name.substr(at, 8) + name.substr(at + 9, 6);
    const auto date = Date::FromDigits(d.stamp.substr(0, 8));
    const int hour = std::stoi(d.stamp.substr(8, 2));
    const int minute = std::stoi(d.stamp.substr(10, 2));
    const int second = std::stoi(d.stamp.substr(12, 2));
    if (!date || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    d.date = *date;
    return d;
}

// Weeks run Monday to Sunday; 1970-01-01 was a Thursday.
long WeekOf(const ArchiveDate& d) {
    const long shifted = d.date.DaysSince1970() + 3;
    return shifted >= 0 ? shifted / 7 : (shifted - 6) / 7;
}

// A zip archive built in memory, so that it reaches the disk through the same
// atomic replace as every other file.
class ZipInMemory final {
public:
    ZipInMemory() {
        zip_error_init(&error_);
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (!source_) {
            throw files::FileError(std::string("cannot start an archive: ") + zip_error_strerror(&error_));
        }
        zip_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
        if (!zip_) {
            zip_source_free(source_);
            throw files::FileError(std::string("cannot start an archive: ") + zip_error_strerror(&error_));
        }
        zip_source_keep(source_);  // outlives zip_close, which writes into it
    }
    ~ZipInMemory() {
        if (zip_) {
            zip_discard(zip_);
        }
        zip_source_free(source_);
        zip_error_fini(&error_);
    }
    ZipInMemory(const ZipInMemory&) = delete;
    ZipInMemory& operator=(const ZipInMemory&) = delete;

    // The bytes must stay until Finish.
    void Add(const std::string& name, const std::string& bytes, std::time_t mtime) {
        zip_source_t* s = zip_source_buffer(zip_, bytes.data(), bytes.size(), 0);
        if (!s) {
            Fail("cannot add " + name);
        }
        const zip_int64_t index = zip_file_add(zip_, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(s);
            Fail("cannot add " + name);
        }
        // The fastest deflate level: for a diary about a fifth of the time
        // of the default level, for an archive about 40 % larger.
        zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        zip_file_set_mtime(zip_, static_cast<zip_uint64_t>(index), mtime, 0);
        // A plain file readable by all and writable by its owner, whatever
        // unpacks it (libzip's default gives everyone write access).
        zip_file_set_external_attributes(zip_, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFREG | 0644) << 16);
    }

    std::string Finish() {
        if (zip_close(zip_) != 0) {
            Fail("cannot write the archive");
        }
        zip_ = nullptr;
        std::string out;
        if (zip_source_open(source_) != 0 || zip_source_seek(source_, 0, SEEK_END) != 0) {
            throw files::FileError("cannot read the archive back");
        }
        const zip_int64_t size = zip_source_tell(source_);
        zip_source_seek(source_, 0, SEEK_SET);
        out.resize(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)));
        const zip_int64_t got = zip_source_read(source_, out.data(), out.size());
        zip_source_close(source_);
        if (size < 0 || got != size) {
            throw files::FileError("cannot read the archive back");
        }
        return out;
    }

private:
    [[noreturn]] void Fail(const std::string& what) {
        throw files::FileError(what + ": " + zip_error_strerror(zip_get_error(zip_)));
    }

    zip_error_t error_;
    zip_source_t* source_ = nullptr;
    zip_t* zip_ = nullptr;
};

// An archive on disk, opened for reading after libzip's check of the whole.
class ZipOnDisk final {
public:
    explicit ZipOnDisk(const std::filesystem::path& file) {
        int err = 0;
        zip_ = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!zip_) {
            zip_error_t e;
            zip_error_init_with_code(&e, err);
            const std::string why = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw files::FileError("cannot read the archive '" + file.string() + "': " + why,
                                   files::FileError::Action::Read, file, EINVAL);
        }
    }
    ~ZipOnDisk() { zip_discard(zip_); }
    ZipOnDisk(const ZipOnDisk&) = delete;
    ZipOnDisk& operator=(const ZipOnDisk&) = delete;

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const zip_int64_t n = zip_get_num_entries(zip_, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            names.push_back(name ? name : "");
        }
        return names;
    }

    // A member's bytes, never more than a load of that file would read.
    std::string Read(const std::string& name, const std::filesystem::path& archive) const {
        auto fail = [&](const std::string& why) {
            return files::FileError("cannot read " + name + " in the archive '" + archive.string() + "': " + why,
                                    files::FileError::Action::Read, archive, EINVAL);
        };
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_, name.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
            throw fail(zip_strerror(zip_));
        }
        if (st.size > files::kMaxLoadBytes) {
            throw fail("larger than " + std::to_string(files::kMaxLoadBytes) + " bytes");
        }
        zip_file_t* f = zip_fopen(zip_, name.c_str(), 0);
        if (!f) {
            throw fail(zip_strerror(zip_));
        }
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        zip_int64_t got = 0;
        while (static_cast<zip_uint64_t>(got) < st.size) {
            const zip_int64_t n = zip_fread(f, bytes.data() + got, st.size - static_cast<zip_uint64_t>(got));
            if (n <= 0) {
                break;
            }
            got += n;
        }
        char more = 0;
        // The end is read too, so that the checksum is checked.
        const zip_int64_t extra = zip_fread(f, &more, 1);
        const std::string why = zip_file_strerror(f);
        zip_fclose(f);
        if (static_cast<zip_uint64_t>(got) != st.size || extra != 0) {
            throw fail(extra > 0 ? std::string("longer than it says") : why);
        }
        return bytes;
    }

private:
    zip_t* zip_ = nullptr;
};

// How many diary entries the bytes of a nikki.xml hold. A "<" in an entry's
// text is written as "&lt;", and no CP932 byte is "<", so a count of the
// element's start is exact.
long CountEntries(const std::string& diary) {
    static const std::string kStart = "<nikki_day";
    long count = 0;
    for (std::size_t at = 0; (at = diary.find(kStart, at)) != std::string::npos; at += kStart.size()) {
        const char next = at + kStart.size() < diary.size() ? diary[at + kStart.size()] : '\0';
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n') {
            ++count;
        }
    }
    return count;
}

}  // namespace

std::string BackupArchiveName(const std::string& stamp) {
    return kPrefix + stamp.substr(0, 8) + "-" + stamp.substr(8, 6) + kSuffix;
}

std::vector<std::string> ArchivesToRemove(const std::vector<std::string>& names) {
    std::vector<ArchiveDate> archives;
    for (const std::string& name : names) {
        if (auto d = ParseArchiveName(name)) {
            archives.push_back(std::move(*d));
        }
    }
    std::sort(archives.begin(), archives.end(),
              [](const ArchiveDate& a, const ArchiveDate& b) { return a.stamp > b.stamp; });

    std::set<std::string> kept;  // stamps
    auto dayOf = [](const ArchiveDate& a) { return a.date.DaysSince1970(); };
    // Every archive of the newest archive's day and the day before: a later
    // run of the day never takes the place of the state before its first run.
    // Past the limit, the first of each of the two days and the newest ones.
    if (!archives.empty()) {
        const long newestDay = dayOf(archives.front());
        std::vector<const ArchiveDate*> recent;
        for (const ArchiveDate& a : archives) {
            if (newestDay - dayOf(a) < TBackups::kRecentDays) {
                recent.push_back(&a);
            }
        }
        std::set<long> firstSeen;
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
            if (firstSeen.insert(dayOf(**it)).second) {
                kept.insert((*it)->stamp);
            }
        }
        for (const ArchiveDate* a : recent) {
            if (static_cast<int>(kept.size()) >= TBackups::kRecentMost) {
                break;
            }
            kept.insert(a->stamp);
        }
    }
    // Newest first: the first archive of each period is that period's newest.
    auto keepNewestOf = [&](int periods, auto periodOf) {
        std::set<long> seen;
        for (const ArchiveDate& a : archives) {
            const long period = periodOf(a);
            if (seen.count(period)) {
                continue;
            }
            if (static_cast<int>(seen.size()) == periods) {
                break;
            }
            seen.insert(period);
            kept.insert(a.stamp);
        }
    };
    keepNewestOf(TBackups::kDaily, dayOf);
    keepNewestOf(TBackups::kWeekly, [](const ArchiveDate& a) { return WeekOf(a); });
    keepNewestOf(TBackups::kMonthly,
                 [](const ArchiveDate& a) { return static_cast<long>(a.date.Year()) * 12 + a.date.Month(); });

    std::vector<std::string> remove;
    for (const std::string& name : names) {
        const auto d = ParseArchiveName(name);
        if (d && !kept.count(d->stamp)) {
            remove.push_back(name);
        }
    }
    return remove;
}

std::string BackupFailedMessage(const std::filesystem::path& backupFolder) {
    return "自動バックアップを作成できませんでした（" + backupFolder.string() +
           "）。日記の読み書きはこのまま続けられます。";
}

TBackups::TBackups(const ProgramFolder& folder, Notifier& notifier, const clock::Clock& clock)
    : backupFolder_(folder.BackupFolder()), notifier_(notifier), clock_(clock) {
    for (const char* name :
         {"nikki.xml", "nikki_template.xml", "OkiniList.xml", "NikkiPhoto.xml", "NikkiSagyou.xml", "NikkiHatake.xml"}) {
        members_.push_back({folder.DataFile(name), std::string("data/") + name});
    }
    members_.push_back({folder.SettingsFile(), folder.SettingsFile().filename().string()});
}

void TBackups::AtStartUp() {
    const std::string todays = std::string(kPrefix) + clock_.Today().Digits() + "-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(backupFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(todays, 0) == 0 && ParseArchiveName(name)) {
            return;  // one a day is enough at start-up
        }
    }
    TryArchive();
}

void TBackups::BeforeSave() {
    if (!madeThisRun_) {
        TryArchive();
    }
}

void TBackups::TryArchive() {
    try {
        if (MakeArchive()) {
            madeThisRun_ = true;
        }
    } catch (const std::exception& e) {
        LogFileProblem("cannot back up into", backupFolder_, e.what());
        if (!failureTold_) {
            failureTold_ = true;
            notifier_.Notify(BackupFailedMessage(backupFolder_));
        }
    }
}

std::optional<std::filesystem::path> TBackups::MakeArchive() {
    struct Read {
        const Member* member;
        std::string bytes;
        std::time_t mtime;
    };
    std::vector<Read> read;
    for (const Member& m : members_) {
        const files::FileIdentity id = files::IdentityOf(m.file);
        if (!id.exists) {
            continue;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(m.file, ec)) {
            // A device or a pipe in the place of a data file is not read.
            LogFileProblem("not backed up", m.file, "not a regular file");
            continue;
        }
        if (id.size > files::kMaxLoadBytes) {
            // Larger than any load reads: not a diary, and not worth the memory.
            LogFileProblem("not backed up", m.file, "larger than " + std::to_string(files::kMaxLoadBytes) + " bytes");
            continue;
        }
        read.push_back({&m, files::ReadWholeFile(m.file, files::kMaxLoadBytes),
                        static_cast<std::time_t>(id.mtimeNs / 1000000000)});
    }
    if (read.empty()) {
        return std::nullopt;
    }

    std::error_code made;
    std::filesystem::create_directory(backupFolder_, made);
    std::error_code ec;
    if (!std::filesystem::is_directory(backupFolder_, ec)) {
        throw files::FileError("cannot make the folder '" + backupFolder_.string() +
                               "': " + (made ? made.message() : std::string("something else is in its place")));
    }
    const std::filesystem::path archive = backupFolder_ / BackupArchiveName(clock_.NowStamp());
    if (!std::filesystem::exists(archive, ec)) {
        ZipInMemory zip;
        for (const Read& r : read) {
            zip.Add(r.member->name, r.bytes, r.mtime);
        }
        files::ReplaceAtomically(archive, zip.Finish());
    }

    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(backupFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    for (const std::string& name : ArchivesToRemove(names)) {
        if (name == archive.filename().string()) {
            continue;  // with a clock set back, older-looking than some; kept all the same
        }
        if (!IsArchive(backupFolder_ / name)) {
            continue;  // named like one, but something else: not ours to remove
        }
        std::error_code removeError;
        if (!std::filesystem::remove(backupFolder_ / name, removeError) && removeError) {
            LogFileProblem("cannot remove the old backup", backupFolder_ / name, removeError.message());
        }
    }
    return archive;
}

bool TBackups::IsArchive(const std::filesystem::path& file) const {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ParseArchiveName(file.filename().string())) {
        return false;
    }
    try {
        const ZipOnDisk zip(file);
        const std::vector<std::string> names = zip.Names();
        return !names.empty() && std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.name == name; });
        });
    } catch (const files::FileError&) {
        return false;
    }
}

std::vector<ArchiveSummary> TBackups::List() const {
    std::vector<ArchiveSummary> list;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(backupFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path file = it->path();
        const auto date = ParseArchiveName(file.filename().string());
        if (!date || !IsArchive(file)) {
            continue;
        }
        ArchiveSummary a;
        a.file = file;
        a.stamp = date->stamp;
        try {
            const ZipOnDisk zip(file);
            const std::vector<std::string> names = zip.Names();
            a.files = static_cast<int>(names.size());
            if (std::find(names.begin(), names.end(), "data/nikki.xml") != names.end()) {
                a.entries = CountEntries(zip.Read("data/nikki.xml", file));
            }
        } catch (const files::FileError& e) {
            LogFileProblem("cannot read", file, e.what());
            continue;
        }
        list.push_back(std::move(a));
    }
    std::sort(list.begin(), list.end(),
              [](const ArchiveSummary& a, const ArchiveSummary& b) { return a.stamp > b.stamp; });
    return list;
}

RestoreResult TBackups::Restore(const std::filesystem::path& archive) {
    if (!IsArchive(archive)) {
        throw files::FileError("cannot restore from '" + archive.string() + "': not an archive of these files",
                               files::FileError::Action::Read, archive, EINVAL);
    }
    // Everything is read before anything is written: an archive that cannot
    // be read whole changes nothing.
    std::map<std::string, std::string> bytes;
    {
        const ZipOnDisk zip(archive);
        for (const std::string& name : zip.Names()) {
            bytes[name] = zip.Read(name, archive);
        }
    }
    RestoreResult result;
    // The state before the restore, so that the restore itself can be undone.
    result.before = MakeArchive();
    // Through the stores' own replace: a link stays a link (the file it
    // links to is replaced), a file keeps its mode, and each file is either
    // the old one or the archived one.
    std::optional<files::FileError> firstError;
    for (const Member& m : members_) {
        const auto found = bytes.find(m.name);
        if (found == bytes.end()) {
            // Not in that archive: left as it is, and told.
            std::error_code ec;
            if (m.name.rfind("data/", 0) == 0 && std::filesystem::exists(m.file, ec)) {
                result.absent.push_back(m.file);
            }
            continue;
        }
        try {
            bool keepUnreadable = false;
            files::ReplaceDataFile(m.file, found->second, keepUnreadable);
            result.written.push_back(m.file);
        } catch (const files::FileError& e) {
            LogFileProblem("cannot restore", m.file, e.what());
            if (!firstError) {
                firstError = e;
            }
        }
    }
    if (firstError) {
        throw *firstError;
    }
    return result;
}

}  // namespace harvelle
