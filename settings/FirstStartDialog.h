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

    QLabel* Label2;        // the instruction
    QLabel* Label4;        // where years are changed later
    Sujiin* Sujiin1;       // the first year
    QLabel* Label1;        // 年
    QLabel* Label3;        // 例）2013
    QPushButton* Button1;  // ＯＫ
    QPushButton* Button2;  // キャンセル

    void Button1Click();

private:
    Diary& diary_;
    void FormShow();
};

}  // namespace harvelle::ui
