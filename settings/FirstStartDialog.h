#pragma once
// The first-start setup "初期設定": the first year the diary keeps.

#include <QDialog>

#include "store/Nikki.h"

class QLabel;
class QPushButton;

namespace harvelle::ui {

class Sujiin;

class TForm29 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm29(QWidget* parent = nullptr);

    TNikki* Nikki = nullptr;

    QLabel* Label2;        // what to do, over two lines
    QLabel* Label4;        // where years are changed later
    Sujiin* Sujiin1;       // the year
    QLabel* Label1;        // 年
    QLabel* Label3;        // an example year
    QPushButton* Button1;  // ＯＫ
    QPushButton* Button2;  // キャンセル

    void Button1Click();

private:
    void FormShow();
};

}  // namespace harvelle::ui
