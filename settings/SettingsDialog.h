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

    QTabWidget* PageControl1;    // the two tabs
    QWidget* TabSheet1;          // the years
    QListWidget* ListBox1;       // the kept years
    QPushButton* Button1;        // 追加
    QPushButton* Button2;        // 削除
    QWidget* TabSheet2;          // the grid layout
    QLabel* Label1;              // 日記一覧の行の高さ
    Sujiin* Sujiin1;             // row height
    QLabel* Label2;              // （50～300）
    QLabel* Label3;              // 日記一覧のフォント
    QRadioButton* RadioButton1;  // 大
    QRadioButton* RadioButton2;  // 中
    QRadioButton* RadioButton3;  // 小
    QPushButton* Button3;        // 閉じる
    QPushButton* Button4;        // バックアップから戻す

    void ShowYears();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Diary& diary_;
    void FormShow();
    bool FormClose();  // false: the close is refused
};

}  // namespace harvelle::ui
