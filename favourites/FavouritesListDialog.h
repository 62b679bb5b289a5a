#pragma once
// Picking one favourite "お気に入り一覧", to change or delete it.

#include <QDialog>

#include "diary/Diary.h"
#include "favourites/OkiniStore.h"

class QPushButton;

namespace harvelle::ui {

class TCheckListView;

class TFavouritesListDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFavouritesListDialog(Diary& diary, QWidget* parent = nullptr);

    TOkini* ChosenOkini = nullptr;

    TCheckListView* ListView31;  // the favourites, one checked
    QPushButton* Button2;        // OK
    QPushButton* Button3;        // キャンセル

    void Button2Click();

private:
    Diary& diary_;
    void FormShow();
};

}  // namespace harvelle::ui
