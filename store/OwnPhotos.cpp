/*
 * Keeps a text log of imported photos, each photo line followed by lines for the entries attached
 * to it. Load turns the lines into a list and Save writes the whole list back, so NoteOwnPhoto and
 * NotePhotoEntry both read everything, change the list in memory and replace the file. Problems
 * with reading or writing are logged and not thrown, and the two Note functions carry on without
 * telling their caller. Photos are matched by No, entries by SDate.
 */
#include "store/OwnPhotos.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/ContentHash.h"
#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/Nikki.h"
#include "store/SyncState.h"

namespace harvelle {
namespace {

// One line a record, fields apart by tabs:
//   photo <No> <FolderName> <Original> <FileName> <hash> <hash> <hash>
//   entry <Year> <Month> <Day> <SDate>      (of the photo line above it)
constexpr const char* kHeader = "harvelle own photos 1";

// Splits at each tab and keeps empty fields: "a\t\tb" gives "a", "" and "b". Even an empty line
// gives one empty field, so a caller may read f[0] without a check.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) {
            return f;
        }
        from = tab + 1;
    }
}

std::string Hex(std::uint64_t v) {
    // Sixteen digits and the closing null; 0x1f becomes "000000000000001f", the fixed width that
    // ParseHex demands.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Accepts just the form that Hex writes: 16 lower-case digits. With the length and digits checked
// first, stoull can neither throw nor overflow, and v stays as it was when the answer is false.
bool ParseHex(const std::string& s, std::uint64_t& v) {
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    v = std::stoull(s, nullptr, 16);
    return true;
}

// A field never holds a tab or a line break: such a name is not one the
// program makes, and is not logged.
bool Plain(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos; }

}  // namespace

// Takes the four fields that the log keeps of an entry; NotePhotoEntry compares them to see
// whether the entry has changed.
EntryIdentity IdentityOf(const TNikkiDay& e) { return {e.Year, e.Month, e.Day, e.SDate}; }

OwnPhotoLog::OwnPhotoLog(const ProgramFolder& folder) : path_(SyncState::Folder(folder) / "NikkiPhoto.own") {}

std::vector<OwnPhoto> OwnPhotoLog::Load() const {
    std::vector<OwnPhoto> photos;
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        return photos;
    }
    std::string bytes;
    try {
        bytes = files::ReadWholeFile(path_, files::kMaxLoadBytes);
    } catch (const std::exception& e) {
        LogFileProblem("cannot read", path_, e.what());
        return photos;
    }
    std::istringstream in(bytes);
    std::string line;
    // The first line must equal the header exactly, so a file of some other kind gives an empty
    // list instead of many skipped lines.
    if (!std::getline(in, line) || line != kHeader) {
        LogFileProblem("cannot read", path_, "not a photo log");
        return photos;
    }
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        // Eight fields are the word "photo", four names and three hashes. A photo line with a bad
        // hash falls through to the report at the end of the loop, as an unknown line does, and
        // reading goes on with the next line.
        if (f[0] == "photo" && f.size() == 8) {
            OwnPhoto p{f[1], f[2], f[3], f[4], 0, 0, 0, {}};
            if (ParseHex(f[5], p.originalHash) && ParseHex(f[6], p.reducedHash) && ParseHex(f[7], p.thumbnailHash)) {
                photos.push_back(std::move(p));
                continue;
            }
        } else if (f[0] == "entry" && f.size() == 5 && !photos.empty()) {
            // An entry line names no photo itself: it belongs to the last photo read, so the order
            // of the lines carries meaning and Save must keep it.
            photos.back().entries.push_back({f[1], f[2], f[3], f[4]});
            continue;
        }
        LogFileProblem("skipped a line of", path_, "unknown line");
    }
    return photos;
}

bool OwnPhotoLog::Save(const std::vector<OwnPhoto>& photos) const {
    std::string out = std::string(kHeader) + "\n";
    for (const OwnPhoto& p : photos) {
        if (!Plain(p.No) || !Plain(p.FolderName) || !Plain(p.Original) || !Plain(p.FileName)) {
            // Leaves out the photo's entries as well; written without their photo line they would
            // be read as belonging to the photo before.
            continue;
        }
        out += "photo\t" + p.No + "\t" + p.FolderName + "\t" + p.Original + "\t" + p.FileName + "\t" +
               Hex(p.originalHash) + "\t" + Hex(p.reducedHash) + "\t" + Hex(p.thumbnailHash) + "\n";
        for (const EntryIdentity& e : p.entries) {
            if (Plain(e.Year) && Plain(e.Month) && Plain(e.Day) && Plain(e.SDate)) {
                out += "entry\t" + e.Year + "\t" + e.Month + "\t" + e.Day + "\t" + e.SDate + "\n";
            }
        }
    }
    try {
        std::error_code ec;
        // The error code is not looked at here: if the folder is still missing, the write below
        // fails and is reported there.
        std::filesystem::create_directories(path_.parent_path(), ec);
        files::ReplaceAtomically(path_, out);
        return true;
    } catch (const std::exception& e) {
        LogFileProblem("cannot save", path_, e.what());
        return false;
    }
}

std::uint64_t FileHash(const std::filesystem::path& file) {
    try {
        return files::ContentHash::Of(files::ReadWholeFile(file));
    } catch (const std::exception&) {
        // Zero stands for "unreadable", so a caller must not take two zero hashes as proof of
        // equal files.
        return 0;
    }
}

void NoteOwnPhoto(const ProgramFolder& folder, OwnPhoto photo) {
    const OwnPhotoLog log(folder);
    // The whole list is needed, since Save replaces the file and would drop whatever is not in it.
    std::vector<OwnPhoto> photos = log.Load();
    // A number given again (a log kept from a diary since replaced) is this photo now.
    std::erase_if(photos, [&](const OwnPhoto& p) { return p.No == photo.No; });
    photos.push_back(std::move(photo));
    log.Save(photos);
}

void NotePhotoEntry(const ProgramFolder& folder, const TNikkiDay& entry) {
    // An entry without photos cannot match anything, so the log is not even read.
    if (entry.Images.empty()) {
        return;
    }
    const OwnPhotoLog log(folder);
    std::vector<OwnPhoto> photos = log.Load();
    const EntryIdentity id = IdentityOf(entry);
    bool changed = false;
    for (OwnPhoto& p : photos) {
        // The entry names its photos by number; numbers that this computer did not log are simply
        // never met in this loop.
        if (std::find(entry.Images.begin(), entry.Images.end(), p.No) == entry.Images.end()) {
            continue;
        }
        // Compares the stamp alone: an entry moved from day 3 to day 4 is still found, and its old
        // identity is then overwritten instead of a second one being added.
        const auto same = [&](const EntryIdentity& e) { return e.SDate == id.SDate; };
        const auto it = std::find_if(p.entries.begin(), p.entries.end(), same);
        if (it == p.entries.end()) {
            p.entries.push_back(id);
            changed = true;
        } else if (!(*it == id)) {
            *it = id;
            changed = true;
        }
    }
    // Saving an entry again unchanged leaves the log file alone.
    if (changed) {
        log.Save(photos);
    }
}

}  // namespace harvelle
