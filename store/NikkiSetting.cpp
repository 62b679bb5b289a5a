/*
 * Holds the program's settings in memory and keeps them in an INI file. Loading fills the fields,
 * with a default for each missing key. The saving methods all go through Save, which rereads the
 * file, changes only the caller's keys and replaces the whole file. Loading and saving share
 * known_, the file's state as last seen here, by which a save notices a change made elsewhere.
 */
#include "store/NikkiSetting.h"

#include "platform/Clock.h"
#include "platform/ContentHash.h"
#include "platform/Cp932.h"
#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/IniFile.h"
#include "store/TilloraUtils.h"

namespace harvelle {

void TNikkiSetting::LoadFromFile() {
    known_ = files::IdentityOf(file_);
    IniFile ini;
    try {
        if (known_->exists) {
            const std::string bytes = files::ReadWholeFile(file_, files::kMaxLoadBytes);
            known_->contentHash = files::ContentHash::Of(bytes);
            ini = IniFile::FromBytes(bytes);
        }
    } catch (const files::FileError&) {
        // An unreadable settings file reads as the defaults, like a missing one.
    }
    const auto first = ini.Read("APP", "FIRST_STARTING");
    // A missing key or text that is not a number counts as a first start; "0" gives false.
    FirstStarting = !first || ToIntDef(*first, 1) != 0;
    GridRowHeight = ini.Read("LAYOUT", "GRID_ROW_HEIGHT").value_or("100");
    GridFont = ini.Read("LAYOUT", "GRID_FONT").value_or("中");
    PhotoFolder = ini.Read("PHOTO", "FOLDER").value_or("");
    NewYearAsked = ini.Read("APP", "NEW_YEAR_ASKED").value_or("");
}

template <class Change>
void TNikkiSetting::Save(const Change& change) {
    if (beforeSave_) {
        beforeSave_->BeforeSave();
    }
    // Must come before the replacement below, while the other version is still on disk and known_
    // still describes the earlier one.
    if (const auto kept = KeepChangedElsewhere(file_, known_, clock::NowStamp())) {
        LogFileProblem("changed elsewhere", file_, "kept as " + kept->string());
        if (notifier_) {
            notifier_->Notify(ChangedElsewhereMessage(file_, *kept));
        }
    }
    // Read the file again as it is now, so that nothing in it is lost; a file
    // that exists but cannot be read (a FIFO in its place, for one) is not
    // overwritten.
    IniFile ini = IniFile::Load(file_);
    change(ini);
    const std::string bytes = ini.Bytes();
    // Without this update the next Save would compare against the state before this write.
    known_ = KnownAfterWriting(file_, files::ReplaceAtomically(file_, bytes), bytes);
}

// PhotoFolder and NewYearAsked are not written here; changes to them reach the file only through
// their own methods.
void TNikkiSetting::SaveToFile() {
    Save([this](IniFile& ini) {
        ini.Write("APP", "FIRST_STARTING", FirstStarting ? "1" : "0");
        ini.Write("LAYOUT", "GRID_ROW_HEIGHT", GridRowHeight);
        ini.Write("LAYOUT", "GRID_FONT", GridFont);
    });
}

// Returns false before touching the file when the folder has a line break, a blank at either end
// or a character CP932 lacks; PhotoFolder keeps the refused text. An empty folder skips the blank
// test, since front and back need a character.
bool TNikkiSetting::SavePhotoFolder() {
    const std::string& f = PhotoFolder;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (f.find_first_of("\r\n") != std::string::npos || (!f.empty() && (blank(f.front()) || blank(f.back()))) ||
        !cp932::FromUtf8(f)) {
        return false;
    }
    Save([this](IniFile& ini) { ini.Write("PHOTO", "FOLDER", PhotoFolder); });
    return true;
}

void TNikkiSetting::SaveNewYearAsked() {
    Save([this](IniFile& ini) { ini.Write("APP", "NEW_YEAR_ASKED", NewYearAsked); });
}

// Any text other than the two tested gives 9; the load default gives 11.
int TNikkiSetting::GridFontSize() const {
    if (GridFont == "大") {
        return 13;
    }
    if (GridFont == "中") {
        return 11;
    }
    return 9;
}

}  // namespace harvelle
