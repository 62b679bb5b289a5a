/*
 * Builds the message shown after a merge and stores bytes in the folder for merged versions. The
 * two are independent, but the path that KeepInMerged answers fits the message's keptCopy.
 */
#include "store/SyncState.h"

#include <system_error>

#include "platform/FileSafety.h"
#include "store/DataFile.h"

namespace harvelle {

// Starts with the two counts, which are shown even when zero; the paragraphs on the kept file and
// the conflict copies appear only when there is something to name.
std::string MergedMessage(const std::filesystem::path& file, const std::string& recordWord, const merge::Stats& stats,
                          const std::filesystem::path& keptCopy,
                          const std::vector<std::filesystem::path>& conflictCopies) {
    std::string text = "「" + file.filename().string() + "」に、もう一方のパソコンでの変更を取り込みました。\n" +
                       "もう一方のパソコンから来た" + recordWord + "：" + std::to_string(stats.fromElsewhere) + "件\n" +
                       "両方のパソコンで書き換えられ、一つにまとめた" + recordWord + "：" +
                       std::to_string(stats.joined) + "件";
    // Each file name on a line of its own: a message box breaks a long name
    // anywhere.
    if (!keptCopy.empty()) {
        // The sentence already names the folder, so the file name alone is enough.
        text += std::string("\n\n取り込む前のファイルは、backup/mergedフォルダーに次の名前で残しました。\n") +
                keptCopy.filename().string();
    }
    if (!conflictCopies.empty()) {
        text += "\n\n取り込んだ同期ソフトのファイルは、backup/mergedフォルダーに移しました。";
        for (const auto& c : conflictCopies) {
            text += "\n" + c.filename().string();
        }
    }
    return text;
}

std::filesystem::path KeepInMerged(const ProgramFolder& folder, const std::string& name, const std::string& bytes) {
    const std::filesystem::path dir = SyncState::MergedFolder(folder);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Checked here so that the error names the folder, not the first file tried in it.
    if (ec) {
        throw files::Describe(files::FileError::Action::Save, "cannot make folder", dir, ec.value());
    }
    for (int n = 0; n < 1000; ++n) {
        std::filesystem::path target = dir / (n == 0 ? name : name + "." + std::to_string(n));
        // Creating the file is also the test for a free name: "nikki.xml" first, then
        // "nikki.xml.1" and on to ".999". An earlier kept version is thus left as it was.
        if (files::CreateExclusively(target, bytes)) {
            return target;
        }
    }
    throw files::FileError("no free name in " + dir.string() + " for " + name);
}

}  // namespace harvelle
