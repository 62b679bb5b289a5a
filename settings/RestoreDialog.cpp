/*
 * Lists the backup archives and puts the chosen one back after a confirmation. The constructor
 * reads the archives once, and RestoreClick finds the chosen one by its row in the list. The
 * outcome is left in Restored and Result, which the opener reads after exec() returns, because a
 * failed attempt can be followed by a cancel.
 */
#include "settings/RestoreDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/FileSafety.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Application.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/WidgetHelpers.h"
#include "settings/SettingsParts.h"

namespace harvelle::ui {

// Cuts the stamp by position: "20240615093000" gives "2024", "06", "15", then "09", "30", "00".
// The full-width space before 日記 also matters to RestoreClick, which splits the line there.
QString TRestoreDialog::ArchiveText(const ArchiveSummary& a) {
    const QString s = QString::fromStdString(a.stamp);
    return s.mid(0, 4) + QLatin1Char('/') + s.mid(4, 2) + QLatin1Char('/') + s.mid(6, 2) + QLatin1Char(' ') +
           s.mid(8, 2) + QLatin1Char(':') + s.mid(10, 2) + QLatin1Char(':') + s.mid(12, 2) + QStringLiteral("　日記 ") +
           QString::number(a.entries) + QStringLiteral("件（") + QString::number(a.files) +
           QStringLiteral("ファイル）");
}

TRestoreDialog::TRestoreDialog(TBackups& backups, QWidget* parent) : QDialog(parent), backups_(backups) {
    constexpr QSize kDesign(400, 300);
    auto* a =
        SetUpAnchoredWindow(this, "RestoreDialog", QStringLiteral("バックアップから戻す"), kDesign, Sizing::Fixed, 13);
    LabelExplanation = MakeLabel(a, this, "LabelExplanation", QStringLiteral("戻すバックアップを選んでください。"),
                                 QPoint(12, 12), Tahoma(13));
    ArchiveList = new QListWidget(this);
    ArchiveList->setObjectName(QStringLiteral("ArchiveList"));
    a->Place(ArchiveList, QRect(12, 36, 376, 214));
    ButtonRestore = MakeButton(this, "ButtonRestore", QStringLiteral("戻す"));
    a->Place(ButtonRestore, QRect(212, 262, 84, 28));
    ButtonCancel = MakeButton(this, "ButtonCancel", QStringLiteral("キャンセル"));
    a->Place(ButtonCancel, QRect(304, 262, 84, 28));
    On(ButtonRestore, &QPushButton::clicked, this, &TRestoreDialog::RestoreClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Rows are added in the order of archives_ and neither is changed afterwards, so row i of the
    // list is archives_[i].
    archives_ = backups_.List();
    for (const ArchiveSummary& s : archives_) {
        ArchiveList->addItem(ArchiveText(s));
    }
    ButtonRestore->setEnabled(!archives_.empty());
}

void TRestoreDialog::RestoreClick() {
    const int row = ArchiveList->currentRow();
    // currentRow() is -1 when there is no current item, so the range test has to come before
    // currentItem() is used. A current row can also be unselected, which counts as no choice.
    if (row < 0 || row >= static_cast<int>(archives_.size()) || !ArchiveList->currentItem()->isSelected()) {
        ShowMessage(this, QStringLiteral("戻すバックアップを選択してください。"));
        ArchiveList->setFocus();
        return;
    }
    const ArchiveSummary& chosen = archives_[static_cast<std::size_t>(row)];
    // Keeps what stands before the first full-width space, so the question names only the date and
    // time, such as "2024/06/15 09:30:00".
    const QString question = ArchiveText(chosen).section(QStringLiteral("　"), 0, 0) +
                             QStringLiteral(
                                 "のバックアップの内容に戻します。今の内容は新しいバックアップに残します。"
                                 "戻してもよろしいですか？");
    if (ShowMessage(this, question, Icon::Information, Buttons::YesNo) != Answer::Yes) {
        return;
    }
    try {
        BusyCursor busy;
        // Set before the call, since a restore that throws may already have replaced some files.
        // Result is assigned only when Restore returns. The busy cursor ends with the try block,
        // before an error message is shown.
        Restored = true;
        Result = backups_.Restore(chosen.file);
    } catch (const files::FileError& e) {
        QString text = QStringLiteral("バックアップ「") + QString::fromStdString(chosen.file.string()) +
                       QStringLiteral("」から戻すことができませんでした。");
        if (!e.File().empty()) {
            text += QStringLiteral("\n") + QString::fromStdString(e.UserText());
        }
        ReportError(this, text);
        return;
    }
    accept();
}

}  // namespace harvelle::ui
