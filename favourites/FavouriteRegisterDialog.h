#pragma once
// Registering a favourite "URL登録": a name and a URL.

#include <QDialog>

#include "diary/Diary.h"
#include "favourites/OkiniStore.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace harvelle::ui {

class TFavouriteDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFavouriteDialog(Diary& diary, QWidget* parent = nullptr);

    TOkini* Okini = nullptr;  // the one to change, or none for a new one

    QLabel* Label2;        // 名称
    QLineEdit* Edit1;      // name
    QLabel* Label3;        // hint for the name
    QLabel* Label19;       // URL
    QLineEdit* Edit3;      // address
    QLabel* Label4;        // hint for the address
    QLabel* Label1;        // メモ
    QLineEdit* Edit2;      // memo
    QLabel* Label5;        // hint for the memo
    QPushButton* Button1;  // OK
    QPushButton* Button2;  // キャンセル

    void Button1Click();

private:
    Diary& diary_;
    void FormShow();
};

}  // namespace harvelle::ui
