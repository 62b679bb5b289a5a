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

    QLabel* LabelRow;           // the row's year and month
    QPushButton* ButtonDelete;  // 削除
    QPushButton* ButtonChange;  // 変更
    QPushButton* ButtonClose;   // 閉じる
    QListWidget* EntryList;     // the row's entries

    void ChangeClick();
    void DeleteClick();
    // The entry of list item i.
    TNikkiDay* ItemEntry(int i) const;

private:
    Diary& diary_;
    void FormShow();
    void FillList();
};

}  // namespace harvelle::ui
