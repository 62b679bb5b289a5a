#pragma once
// The settings "設定": the kept years (add, delete) and the grid layout.

#include <QDialog>
#include <functional>

#include "diary/Diary.h"
#include "platform/ProgramFolder.h"
#include "store/Backups.h"
#include "store/Nikki.h"

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace harvelle::ui {

class Sujiin;

class TSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    // The years, the grid's layout and "バックアップから戻す" of this diary.
    // A restore goes to the diary, which tells every window to read again;
    // the dialog then closes without storing its fields, which showed the
    // files as they were before.
    explicit TSettingsDialog(Diary& diary, QWidget* parent = nullptr);

    QTabWidget* Tabs;             // the two tabs
    QWidget* TabYears;            // the years
    QListWidget* YearList;        // the kept years
    QPushButton* ButtonAdd;       // 追加
    QPushButton* ButtonDelete;    // 削除
    QWidget* TabLayout;           // the grid layout
    QLabel* LabelRowHeight;       // 日記一覧の行の高さ
    Sujiin* FieldRowHeight;       // row height
    QLabel* LabelRowHeightRange;  // （50～300）
    QLabel* LabelFont;            // 日記一覧のフォント
    QRadioButton* RadioLarge;     // 大
    QRadioButton* RadioMedium;    // 中
    QRadioButton* RadioSmall;     // 小
    QPushButton* ButtonClose;     // 閉じる
    QPushButton* ButtonRestore;   // バックアップから戻す

    void ShowYears();
    void AddClick();
    void DeleteClick();
    void RestoreClick();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Diary& diary_;
    void FormShow();
    bool FormClose();  // false: the close is refused
};

}  // namespace harvelle::ui
