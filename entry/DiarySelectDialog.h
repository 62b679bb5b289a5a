#pragma once
// The diary selection "日記選択": the entries of one grid row, to change or
// delete one of them.

#include <QDialog>
#include <string>

#include "diary/Diary.h"
#include "store/Nikki.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace harvelle::ui {

class TDiaryEditor;

class TDiarySelectDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TDiarySelectDialog(Diary& diary, QWidget* parent = nullptr);

    TWeekYear* RowYear = nullptr;  // the grid row's week copy
    std::string DateYear;
    std::string DateMonth;

    QLabel* Label1;         // the row's year and month
    QPushButton* Button3;   // 削除
    QPushButton* Button1;   // 変更
    QPushButton* Button2;   // 閉じる
    QListWidget* ListBox1;  // the row's entries

    void Button1Click();
    void Button3Click();
    // The entry of list item i.
    TNikkiDay* ItemEntry(int i) const;

private:
    Diary& diary_;
    void FormShow();
    void FillList();
};

}  // namespace harvelle::ui
