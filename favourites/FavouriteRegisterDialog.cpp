#include "favourites/FavouriteRegisterDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/Anchors.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {
namespace {

QLabel* MakeLabel(Anchors* a, QWidget* parent, const char* name, const QString& text, QRect geometry,
                  Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    a->Place(l, geometry);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QLineEdit* MakeEdit(Anchors* a, QWidget* parent, const char* name, QRect geometry, bool inputMethod) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    a->Place(e, geometry);
    e->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
    return e;
}

}  // namespace

TFavouriteDialog::TFavouriteDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    constexpr QSize kDesign(470, 214);
    auto* a = SetUpAnchoredWindow(this, "FavouriteDialog", QStringLiteral("URL登録"), kDesign, Sizing::Fixed, 13);
    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
    Label2 = MakeLabel(a, this, "Label2", QStringLiteral("名称"), QRect(14, 14, 50, 24), left);
    Edit1 = MakeEdit(a, this, "Edit1", QRect(70, 14, 386, 24), true);
    Label3 = MakeLabel(a, this, "Label3", QStringLiteral("サイト名やブログ名など"), QRect(70, 38, 386, 18), right);
    Label19 = MakeLabel(a, this, "Label19", QStringLiteral("URL"), QRect(14, 62, 50, 24), left);
    Edit3 = MakeEdit(a, this, "Edit3", QRect(70, 62, 386, 24), false);
    Edit3->setText(QStringLiteral("http://"));
    Label4 = MakeLabel(a, this, "Label4", QStringLiteral("例）http://www.example.jp/"), QRect(70, 86, 386, 18), right);
    Label1 = MakeLabel(a, this, "Label1", QStringLiteral("メモ"), QRect(14, 110, 50, 24), left);
    Edit2 = MakeEdit(a, this, "Edit2", QRect(70, 110, 386, 24), true);
    Label5 = MakeLabel(a, this, "Label5", QStringLiteral("例）トマトの育て方について詳しく書かれている"),
                       QRect(70, 134, 386, 18), right);
    Button1 = MakeButton(this, "Button1", QStringLiteral("OK"));
    // Enter in the fields presses OK, as in any small dialog of this kind.
    Button1->setDefault(true);
    a->Place(Button1, QRect(284, 172, 82, 28));
    Button2 = MakeButton(this, "Button2", QStringLiteral("キャンセル"));
    a->Place(Button2, QRect(374, 172, 82, 28));
    On(Button1, &QPushButton::clicked, this, &TFavouriteDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    new FirstShow(this, [this] { FormShow(); });
}

void TFavouriteDialog::FormShow() {
    if (Okini) {
        Edit1->setText(ToQ(Okini->Name));
        Edit3->setText(ToQ(Okini->Url));
        Edit2->setText(ToQ(Okini->Memo));
    }
}

void TFavouriteDialog::Button1Click() {
    if (Edit1->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("名称を入力してください。"));
        Edit1->setFocus();
        return;
    }
    if (Edit3->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("URLを入力してください。"));
        Edit3->setFocus();
        return;
    }
    if (!Okini) {
        Okini = diary_.Favourites().Add(std::make_unique<TOkini>());
    }
    Okini->Name = FromQ(Edit1->text());
    Okini->Url = FromQ(Edit3->text());
    Okini->Memo = FromQ(Edit2->text());
    accept();
}

}  // namespace harvelle::ui
