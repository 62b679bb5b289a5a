/*
 * Shows the favourites in a list and hands back the one the user checks. FormShow fills the rows
 * when the dialog first appears and stores each favourite's index in its row. OkClick turns the
 * index of the checked row back into a pointer in ChosenOkini and closes the dialog. Changing or
 * deleting the favourite is left to the caller.
 */
#include "favourites/FavouritesListDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/CheckListView.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {
namespace {

// Must differ from any role the list view itself uses on column 0, or one value would overwrite
// the other.
constexpr int kOkiniRole = Qt::UserRole + 3;

}  // namespace

TFavouritesListDialog::TFavouritesListDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    SetUpWindow(this, "FavouritesListDialog", QStringLiteral("お気に入り一覧"), QSize(500, 320), Sizing::Grows, 13);
    FavouriteList = new TCheckListView(this);
    FavouriteList->setObjectName(QStringLiteral("FavouriteList"));
    FavouriteList->setColumnCount(3);
    // The first column has no title because it is the narrow one for the check mark.
    FavouriteList->setHeaderLabels({QString(), QStringLiteral("名称"), QStringLiteral("URL")});
    FavouriteList->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    FavouriteList->setColumnWidth(0, 25);
    FavouriteList->setColumnWidth(1, 190);
    FavouriteList->setColumnWidth(2, 250);
    // The widths add up to 465, so the URL column takes the rest of the window and grows with it.
    FavouriteList->header()->setStretchLastSection(true);
    FavouriteList->setAlternatingRowColors(false);
    // The grid lines under each row. A style sheet that styles the items takes
    // over their selected look too, so the selected row names its colours:
    // otherwise its text is drawn in the selection colour on white.
    FavouriteList->setStyleSheet(
        QStringLiteral("QTreeView::item { border-bottom: 1px solid #d8d8d8; }"
                       "QTreeView::item:selected { background: palette(highlight);"
                       " color: palette(highlighted-text); }"));
    ButtonOk = MakeButton(this, "ButtonOk", QStringLiteral("OK"));
    ButtonCancel = MakeButton(this, "ButtonCancel", QStringLiteral("キャンセル"));
    auto* buttons = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge, and the factor 1 below gives extra height
    // to the list.
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FavouriteList, 1);
    layout->addLayout(buttons);
    On(ButtonOk, &QPushButton::clicked, this, &TFavouritesListDialog::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    new FirstShow(this, [this] { FormShow(); });
}

// A row keeps a position and not a pointer, so favourites must not be added or removed between
// this and OkClick, or the index would mean another entry.
void TFavouritesListDialog::FormShow() {
    FavouriteList->clear();
    for (std::size_t i = 0; i < diary_.Favourites().Count(); ++i) {
        TOkini* o = diary_.Favourites()[i];
        QTreeWidgetItem* item = FavouriteList->AddItem({QString(), ToQ(o->Name), ToQ(o->Url)});
        item->setData(0, kOkiniRole, static_cast<int>(i));
    }
}

void TFavouritesListDialog::OkClick() {
    QTreeWidgetItem* checked = FavouriteList->CheckedItem();
    // Selecting a row is not enough: without a check mark the dialog stays open.
    if (!checked) {
        ShowMessage(this, QStringLiteral("お気に入りを選択してください。"));
        return;
    }
    // Set on this path alone, so ChosenOkini is still null after Cancel. The diary's list keeps
    // ownership.
    ChosenOkini = diary_.Favourites()[static_cast<std::size_t>(checked->data(0, kOkiniRole).toInt())];
    accept();
}

}  // namespace harvelle::ui
