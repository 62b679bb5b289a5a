/*
 * Settles the folder a run works in and, when an earlier install is named in the choice, puts the
 * take-over question to the person first. SettleRunFolder builds the question with
 * EarlierDiaryQuestion, hands the answer to StartFresh or TakeOverEarlierData, and turns the
 * outcome into messages and a RunFolder. A result without a folder tells the caller to end with
 * the exit code beside it.
 */
#include "mainwindow/RunFolder.h"

#include "platform/FileSafety.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/TextBridge.h"

namespace harvelle::ui {
namespace {

QString Path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

// Dereferences choice.earlierInstall unchecked, so call it only when that is set; SettleRunFolder
// returns early otherwise.
QString EarlierDiaryQuestion(const FolderChoice& choice) {
    const ProgramFolder& f = choice.folder;
    return QStringLiteral("以前のHarvelleの日記が見つかりました。\n") + Path(*choice.earlierInstall / "data") +
           QStringLiteral(
               "\n\nこの日記をこれからも使いますか？\n\n"
               "「はい」: 日記（dataフォルダー）、自動バックアップ（backupフォルダー）と設定ファイル"
               "（harvelle.ini）を次の場所へ移します。移せないとき（別のディスクのときなど）は"
               "コピーし、元の日記はそのまま残します。\n") +
           Path(f.DataFolder()) + QStringLiteral("\n") + Path(f.BackupFolder()) + QStringLiteral("\n") +
           Path(f.SettingsFile()) +
           QStringLiteral(
               "\n\n「いいえ」: 新しい日記を始めます。以前の日記はそのまま残り、"
               "この質問はもうしません。");
}

RunFolder SettleRunFolder(const FolderChoice& choice, const MoveFunction& move) {
    if (!choice.earlierInstall) {
        return {choice.folder, 0};
    }
    // Only an explicit Yes starts the take-over; any other answer counts as No.
    if (ShowMessage(nullptr, EarlierDiaryQuestion(choice), Icon::Information, Buttons::YesNo) != Answer::Yes) {
        StartFresh(choice);
        return {choice.folder, 0};
    }
    const std::filesystem::path earlierData = *choice.earlierInstall / "data";
    const TakeOverResult taken = TakeOverEarlierData(choice, move);
    switch (taken.outcome) {
        case TakeOverResult::Outcome::EarlierRunning:
            ShowMessage(nullptr, QStringLiteral("Tilloraシリーズが起動中です。"), Icon::Warning, Buttons::Ok);
            // Exit code 0: an earlier program still running ends this run but is not reported as a
            // failure, unlike the 1 returned for Failed.
            return {std::nullopt, 0};
        case TakeOverResult::Outcome::Failed:
            ShowMessage(nullptr,
                        QStringLiteral("以前の日記を移すこともコピーすることもできなかったため、Harvelleを起動できま"
                                       "せん（") +
                            ToQ(files::FileCauseWords(taken.error.value(), files::FileError::Action::Save)) +
                            QStringLiteral("）。以前の日記はそのまま残っています。\n") + Path(earlierData) +
                            QStringLiteral("\n次のフォルダーに書き込めるか確かめてください。\n") +
                            Path(choice.folder.DataRoot()),
                        Icon::Error, Buttons::Ok);
            return {std::nullopt, 1};
        case TakeOverResult::Outcome::Copied:
            ShowMessage(nullptr,
                        QStringLiteral("日記をコピーしました。これからは次のフォルダーの日記を使います。\n") +
                            Path(choice.folder.DataFolder()) +
                            QStringLiteral("\n元の日記は次の場所にそのまま残っています（これからは使いません）。\n") +
                            Path(earlierData),
                        Icon::Information, Buttons::Ok);
            break;
        // A complete move needs no message; anything that stayed behind is reported below.
        case TakeOverResult::Outcome::Moved:
            break;
    }
    // Reached only after Copied or Moved, and does not stop the run. Two leftover paths give the
    // heading followed by two lines, one path each.
    if (!taken.leftBehind.empty()) {
        QString text = QStringLiteral("次のものは移せなかったため、元の場所に残っています。");
        for (const auto& p : taken.leftBehind) {
            text += QStringLiteral("\n") + Path(p);
        }
        ShowMessage(nullptr, text, Icon::Warning, Buttons::Ok);
    }
    return {choice.folder, 0};
}

}  // namespace harvelle::ui
