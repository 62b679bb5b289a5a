#include "store/SyncState.h"

#include <system_error>

#include "platform/FileSafety.h"
#include "store/DataFile.h"

namespace harvelle {

SyncState::SyncState(const ProgramFolder& folder, const std::string& fileName)
    : base_(Folder(folder) / (fileName + ".base")), mine_(Folder(folder) / (fileName + ".mine")) {}

std::optional<std::string> SyncState::Read(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) {
        return std::nullopt;
    }
    try {
        return files::ReadWholeFile(p, files::kMaxLoadBytes);
    } catch (const std::exception& e) {
        LogFileProblem("cannot read", p, e.what());
        return std::nullopt;
    }
}

void SyncState::Remember(const std::filesystem::path& dataFile, bool asBase, bool asMine) const {
    try {
        Keep(files::ReadWholeFile(dataFile, files::kMaxLoadBytes), asBase, asMine);
    } catch (const std::exception& e) {
        LogFileProblem("cannot keep the merge state of", dataFile, e.what());
    }
}

void SyncState::Keep(const std::string& bytes, bool asBase, bool asMine) const {
    try {
        std::error_code ec;
        std::filesystem::create_directories(base_.parent_path(), ec);
        for (const auto& [wanted, p] : {std::pair{asBase, base_}, std::pair{asMine, mine_}}) {
            if (!wanted) {
                continue;
            }
            // Skipped when it holds these bytes already: a long diary is read
            // at every start, and seldom changed by then.
            const std::optional<std::string> had = Read(p);
            if (!had || *had != bytes) {
                files::ReplaceAtomically(p, bytes);
            }
        }
    } catch (const std::exception& e) {
        LogFileProblem("cannot keep the merge state in", base_.parent_path(), e.what());
    }
}

std::string MergedMessage(const std::filesystem::path& file, const std::string& recordWord, const merge::Stats& stats,
                          const std::filesystem::path& keptCopy, bool keptInMerged,
                          const std::vector<std::filesystem::path>& conflictCopies) {
    std::string text = "「" + file.filename().string() + "」に、もう一方のパソコンでの変更を取り込みました。\n" +
                       "もう一方のパソコンから来た" + recordWord + "：" + std::to_string(stats.fromElsewhere) + "件\n" +
                       "両方のパソコンで書き換えられ、一つにまとめた" + recordWord + "：" +
                       std::to_string(stats.joined) + "件";
    // Each file name on a line of its own: a message box breaks a long name
    // anywhere.
    if (!keptCopy.empty()) {
        text += std::string("\n\n取り込む前のファイルは、") +
                (keptInMerged ? "backup/mergedフォルダーに" : "同じフォルダーに") + "次の名前で残しました。\n" +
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
    if (ec) {
        throw files::Describe(files::FileError::Action::Save, "cannot make folder", dir, ec.value());
    }
    for (int n = 0; n < 1000; ++n) {
        const std::filesystem::path target = dir / (n == 0 ? name : name + "." + std::to_string(n));
        if (files::CreateExclusively(target, bytes)) {
            return target;
        }
    }
    throw files::FileError("no free name in " + dir.string() + " for " + name);
}

}  // namespace harvelle
