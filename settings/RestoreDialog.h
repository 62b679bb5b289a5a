#pragma once
// Putting the data files back as an automatic backup holds them
// "バックアップから戻す", opened from the settings.

#include <QDialog>
#include <vector>

#include "store/Backups.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace harvelle::ui {

class TRestoreDialog final : public QDialog {
    Q_OBJECT
public:
    // The backups must outlive the dialog.
    explicit TRestoreDialog(TBackups& backups, QWidget* parent = nullptr);

    // Set once a restore has written anything or tried to: what the windows
    // show must then be read again.
    bool Restored = false;
    // What the restore did, when it went through.
    RestoreResult Result;

    QLabel* LabelExplanation;    // the explanation
    QListWidget* ArchiveList;    // the archives, newest first
    QPushButton* ButtonRestore;  // 戻す
    QPushButton* ButtonCancel;   // キャンセル

    const std::vector<ArchiveSummary>& Archives() const { return archives_; }
    // A line of the list: "2024/06/15 09:30:00　日記 123件（5ファイル）".
    static QString ArchiveText(const ArchiveSummary& a);

    void RestoreClick();

private:
    TBackups& backups_;
    std::vector<ArchiveSummary> archives_;
};

}  // namespace harvelle::ui
