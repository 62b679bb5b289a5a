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

    QLabel* LabelName;          // 名称
    QLineEdit* EditName;        // name
    QLabel* LabelNameHint;      // hint for the name
    QLabel* LabelUrl;           // URL
    QLineEdit* EditUrl;         // address
    QLabel* LabelUrlHint;       // hint for the address
    QLabel* LabelMemo;          // メモ
    QLineEdit* EditMemo;        // memo
    QLabel* LabelMemoHint;      // hint for the memo
    QPushButton* ButtonOk;      // OK
    QPushButton* ButtonCancel;  // キャンセル

    void OkClick();

private:
    Diary& diary_;
    void FormShow();
};

}  // namespace harvelle::ui
