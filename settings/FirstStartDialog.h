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

    QLabel* Label2;
    QLabel* Label4;
    Sujiin* Sujiin1;
    QLabel* Label1;
    QLabel* Label3;
    QPushButton* Button1;  // ＯＫ
    QPushButton* Button2;  // キャンセル

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace harvelle::ui
