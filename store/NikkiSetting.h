#pragma once
// The three user settings, in the INI file beside the program.

#include <filesystem>
#include <string>

namespace harvelle {

class TNikkiSetting final {
public:
    explicit TNikkiSetting(std::filesystem::path iniFile) : file_(std::move(iniFile)) {}

    std::string GridRowHeight;   // pixels as typed; kept exactly as read
    std::string GridFont;        // "大", "中" or "小"; anything else counts as "小"
    bool FirstStarting = false;  // true until the diary tab was shown with the help window

    // Missing file or keys give the defaults. Values are not validated.
    void LoadFromFile();
    // Writes all three keys, keeping every other line of the file. Throws
    // files::FileError when the file cannot be written: the caller's error report
    // shows it.
    void SaveToFile();
    int GridFontSize() const;

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace harvelle
