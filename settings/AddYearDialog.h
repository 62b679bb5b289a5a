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

    Sujiin* FieldYear;          // the year
    QLabel* LabelYear;          // 年
    QPushButton* ButtonOk;      // OK
    QPushButton* ButtonCancel;  // キャンセル

    void OkClick();

private:
    Diary& diary_;
};

}  // namespace harvelle::ui
