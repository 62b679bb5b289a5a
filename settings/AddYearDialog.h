#pragma once
// Adding a year "年を追加", opened from the settings.

#include <QDialog>

#include "diary/Diary.h"

class QLabel;
class QPushButton;

namespace harvelle::ui {

class Sujiin;

class TAddYearDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TAddYearDialog(Diary& diary, QWidget* parent = nullptr);

    Sujiin* Sujiin1;       // the year
    QLabel* Label1;        // 年
    QPushButton* Button1;  // OK
    QPushButton* Button2;  // キャンセル

    void Button1Click();

private:
    Diary& diary_;
};

}  // namespace harvelle::ui
