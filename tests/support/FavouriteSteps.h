#pragma once
// The favourites tab's three buttons as the person uses them: each opens its
// dialog, fills it and confirms; the tab's own test and the day's journey
// share them.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>

#include "controls/CheckListView.h"
#include "favourites/FavouriteRegisterDialog.h"
#include "favourites/FavouritesListDialog.h"
#include "mainwindow/MainWindow.h"
#include "platform/qt/Dialogs.h"
#include "support/GuiTestSupport.h"

namespace harvelle::test {

// 追加: a favourite with its name and address.
inline void AddFavourite(ui::TMainWindow& w, const QString& name, const QString& url) {
    WhenModal([name, url](QWidget* m) {
        auto* d = static_cast<ui::TFavouriteDialog*>(m);
        d->EditName->setText(name);
        d->EditUrl->setText(url);
        d->ButtonOk->click();
    });
    w.ButtonAddFavourite->click();
}

// 変更: the favourite of the row checked in the list, edited in the
// registration dialog that then opens, and confirmed.
inline void ChangeFavourite(ui::TMainWindow& w, int row, std::function<void(ui::TFavouriteDialog&)> edit) {
    WhenModal([row, edit](QWidget* m) {
        auto* d = static_cast<ui::TFavouritesListDialog*>(m);
        d->FavouriteList->CheckItem(row);
        WhenModal([edit](QWidget* m2) {
            auto* e = static_cast<ui::TFavouriteDialog*>(m2);
            edit(*e);
            e->ButtonOk->click();
        });
        d->ButtonOk->click();
    });
    w.ButtonChangeFavourite->click();
}

// 削除: the favourite of the row checked in the list, its question answered Yes.
inline void DeleteFavourite(ui::TMainWindow& w, int row) {
    WhenModal([row](QWidget* m) {
        auto* d = static_cast<ui::TFavouritesListDialog*>(m);
        d->FavouriteList->CheckItem(row);
        ui::testing::PushAnswer(ui::Answer::Yes);
        d->ButtonOk->click();
    });
    w.ButtonDeleteFavourite->click();
}

}  // namespace harvelle::test
