#include "store/NikkiSetting.h"

#include "platform/Clock.h"
#include "platform/ContentHash.h"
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
    FirstStarting = !first || ToIntDef(*first, 1) != 0;
    GridRowHeight = ini.Read("LAYOUT", "GRID_ROW_HEIGHT").value_or("100");
    GridFont = ini.Read("LAYOUT", "GRID_FONT").value_or("中");
}

void TNikkiSetting::SaveToFile() {
    if (beforeSave_) {
        beforeSave_->BeforeSave();
    }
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
    ini.Write("APP", "FIRST_STARTING", FirstStarting ? "1" : "0");
    ini.Write("LAYOUT", "GRID_ROW_HEIGHT", GridRowHeight);
    ini.Write("LAYOUT", "GRID_FONT", GridFont);
    const std::string bytes = ini.Bytes();
    known_ = KnownAfterWriting(file_, files::ReplaceAtomically(file_, bytes), bytes);
}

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
