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

constexpr int kOkiniRole = Qt::UserRole + 3;

}  // namespace

TFavouritesListDialog::TFavouritesListDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    SetUpWindow(this, "FavouritesListDialog", QStringLiteral("お気に入り一覧"), QSize(500, 320), Sizing::Grows, 13);
    ListView31 = new TCheckListView(this);
    ListView31->setObjectName(QStringLiteral("ListView31"));
    ListView31->setColumnCount(3);
    ListView31->setHeaderLabels({QString(), QStringLiteral("名称"), QStringLiteral("URL")});
    ListView31->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    ListView31->setColumnWidth(0, 25);
    ListView31->setColumnWidth(1, 190);
    ListView31->setColumnWidth(2, 250);
    ListView31->header()->setStretchLastSection(true);
    ListView31->setAlternatingRowColors(false);
    // The grid lines under each row. A style sheet that styles the items takes
    // over their selected look too, so the selected row names its colours:
    // otherwise its text is drawn in the selection colour on white.
    ListView31->setStyleSheet(
        QStringLiteral("QTreeView::item { border-bottom: 1px solid #d8d8d8; }"
                       "QTreeView::item:selected { background: palette(highlight);"
                       " color: palette(highlighted-text); }"));
    Button2 = MakeButton(this, "Button2", QStringLiteral("OK"));
    Button3 = MakeButton(this, "Button3", QStringLiteral("キャンセル"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView31, 1);
    layout->addLayout(buttons);
    On(Button2, &QPushButton::clicked, this, &TFavouritesListDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    new FirstShow(this, [this] { FormShow(); });
}

void TFavouritesListDialog::FormShow() {
    ListView31->clear();
    for (std::size_t i = 0; i < diary_.Favourites().Count(); ++i) {
        TOkini* o = diary_.Favourites()[i];
        QTreeWidgetItem* item = ListView31->AddItem({QString(), ToQ(o->Name), ToQ(o->Url)});
        item->setData(0, kOkiniRole, static_cast<int>(i));
    }
}

void TFavouritesListDialog::Button2Click() {
    QTreeWidgetItem* checked = ListView31->CheckedItem();
    if (!checked) {
        ShowMessage(this, QStringLiteral("お気に入りを選択してください。"));
        return;
    }
    ChosenOkini = diary_.Favourites()[static_cast<std::size_t>(checked->data(0, kOkiniRole).toInt())];
    accept();
}

}  // namespace harvelle::ui
