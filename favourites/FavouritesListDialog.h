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

    TCheckListView* FavouriteList;  // the favourites, one checked
    QPushButton* ButtonOk;          // OK
    QPushButton* ButtonCancel;      // キャンセル

    void OkClick();

private:
    Diary& diary_;
    void FormShow();
};

}  // namespace harvelle::ui
