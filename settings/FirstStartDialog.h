#pragma once
// The first-start setup "初期設定": the first year the diary keeps.

#include <QDialog>

#include "diary/Diary.h"

class QLabel;
class QPushButton;

namespace harvelle::ui {

class Sujiin;

class TFirstStartDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFirstStartDialog(Diary& diary, QWidget* parent = nullptr);

    QLabel* LabelInstruction;   // the instruction
    QLabel* LabelLater;         // where years are changed later
    Sujiin* FieldYear;          // the first year
    QLabel* LabelYear;          // 年
    QLabel* LabelExample;       // 例）2013
    QPushButton* ButtonOk;      // ＯＫ
    QPushButton* ButtonCancel;  // キャンセル

    void OkClick();

private:
    Diary& diary_;
    void FormShow();
};

}  // namespace harvelle::ui
