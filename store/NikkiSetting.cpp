#include "store/NikkiSetting.h"

#include "platform/Clock.h"
#include "platform/FileSafety.h"
#include "store/DataFile.h"
#include "store/IniFile.h"
#include "store/TilloraUtils.h"

namespace harvelle {

void TNikkiSetting::LoadFromFile() {
    known_ = files::IdentityOf(file_);
    IniFile ini;
    try {
        ini = IniFile::Load(file_);
    } catch (const files::FileError&) {
        // An unreadable settings file reads as the defaults, like a missing one.
    }
    const auto first = ini.Read("APP", "FIRST_STARTING");
    FirstStarting = !first || ToIntDef(*first, 1) != 0;
    GridRowHeight = ini.Read("LAYOUT", "GRID_ROW_HEIGHT").value_or("100");
    GridFont = ini.Read("LAYOUT", "GRID_FONT").value_or("中");
}

void TNikkiSetting::SaveToFile() {
    try {
        if (beforeSave_) {
            beforeSave_->BeforeSave();
        }
        if (const auto kept = KeepChangedElsewhere(file_, known_, clock::NowStamp())) {
            LogFileProblem("changed elsewhere", file_, "kept as " + kept->string());
            if (notifier_) {
                notifier_->Notify(ChangedElsewhereMessage(file_, *kept));
            }
        }
        // Read the file again as it is now, so that nothing in it is lost; a
        // file that exists but cannot be read (a FIFO in its place, for one)
        // is not overwritten.
        IniFile ini = IniFile::Load(file_);
        ini.Write("APP", "FIRST_STARTING", FirstStarting ? "1" : "0");
        ini.Write("LAYOUT", "GRID_ROW_HEIGHT", GridRowHeight);
        ini.Write("LAYOUT", "GRID_FONT", GridFont);
        known_ = files::ReplaceAtomically(file_, ini.Bytes());
    } catch (const files::FileError& e) {
        // The cause goes to standard error; the person reads the store's words.
        LogFileProblem("cannot save", file_, e.what());
        throw files::FileError("データの保存に失敗しました（" + file_.filename().string() + "）。");
    }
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
