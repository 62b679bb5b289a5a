/*
 * Lets the user enter a new favourite or change an existing one. The caller sets Okini after
 * construction and before showing the dialog, and FormShow copies that favourite into the fields.
 * OkClick checks the fields, adds a record if there was none, and writes the texts into it. The
 * dialog changes the favourites in memory and does not save them to file.
 */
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

// The caller chooses the horizontal side only; centring vertically lines a caption up with the
// field of the same height beside it.
QLabel* MakeLabel(Anchors* a, QWidget* parent, const char* name, const QString& text, QRect geometry,
                  Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    a->Place(l, geometry);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// With inputMethod off, text cannot be composed through an input method, as Japanese text is; the
// URL field uses this.
QLineEdit* MakeEdit(Anchors* a, QWidget* parent, const char* name, QRect geometry, bool inputMethod) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    a->Place(e, geometry);
    e->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
    return e;
}

}  // namespace

TFavouriteDialog::TFavouriteDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    // The three fields start 48 apart, at 14, 62 and 110. Fields and buttons end at 456 (70 + 386
    // and 374 + 82), which leaves the margin of 14 on the right.
    constexpr QSize kDesign(470, 214);
    auto* a = SetUpAnchoredWindow(this, "FavouriteDialog", QStringLiteral("URL登録"), kDesign, Sizing::Fixed, 13);
    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
    LabelName = MakeLabel(a, this, "LabelName", QStringLiteral("名称"), QRect(14, 14, 50, 24), left);
    EditName = MakeEdit(a, this, "EditName", QRect(70, 14, 386, 24), true);
    LabelNameHint =
        MakeLabel(a, this, "LabelNameHint", QStringLiteral("サイト名やブログ名など"), QRect(70, 38, 386, 18), right);
    LabelUrl = MakeLabel(a, this, "LabelUrl", QStringLiteral("URL"), QRect(14, 62, 50, 24), left);
    EditUrl = MakeEdit(a, this, "EditUrl", QRect(70, 62, 386, 24), false);
    EditUrl->setText(QStringLiteral("http://"));
    LabelUrlHint =
        MakeLabel(a, this, "LabelUrlHint", QStringLiteral("例）http://www.example.jp/"), QRect(70, 86, 386, 18), right);
    LabelMemo = MakeLabel(a, this, "LabelMemo", QStringLiteral("メモ"), QRect(14, 110, 50, 24), left);
    EditMemo = MakeEdit(a, this, "EditMemo", QRect(70, 110, 386, 24), true);
    LabelMemoHint = MakeLabel(a, this, "LabelMemoHint", QStringLiteral("例）トマトの育て方について詳しく書かれている"),
                              QRect(70, 134, 386, 18), right);
    ButtonOk = MakeButton(this, "ButtonOk", QStringLiteral("OK"));
    // Enter in the fields presses OK, as in any small dialog of this kind.
    ButtonOk->setDefault(true);
    a->Place(ButtonOk, QRect(284, 172, 82, 28));
    ButtonCancel = MakeButton(this, "ButtonCancel", QStringLiteral("キャンセル"));
    a->Place(ButtonCancel, QRect(374, 172, 82, 28));
    On(ButtonOk, &QPushButton::clicked, this, &TFavouriteDialog::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Filling the fields waits for the first showing because Okini is still null while the
    // constructor runs.
    new FirstShow(this, [this] { FormShow(); });
}

void TFavouriteDialog::FormShow() {
    // Without a favourite the fields keep what the constructor gave them, including the start of
    // the address.
    if (Okini) {
        EditName->setText(ToQ(Okini->Name));
        EditUrl->setText(ToQ(Okini->Url));
        EditMemo->setText(ToQ(Okini->Memo));
    }
}

void TFavouriteDialog::OkClick() {
    // The first empty field gets the message and the focus. Nothing is stored until both checks
    // pass, so a refused OK leaves the favourite as it was.
    if (EditName->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("名称を入力してください。"));
        EditName->setFocus();
        return;
    }
    if (EditUrl->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("URLを入力してください。"));
        EditUrl->setFocus();
        return;
    }
    // The record is created this late so that Cancel leaves no empty entry behind. The list owns
    // it, and Okini lets the caller reach it after the dialog closes.
    if (!Okini) {
        Okini = diary_.Favourites().Add(std::make_unique<TOkini>());
    }
    Okini->Name = FromQ(EditName->text());
    // Merging knows a favourite by its Url, so a changed address makes it a different favourite
    // there.
    Okini->Url = FromQ(EditUrl->text());
    Okini->Memo = FromQ(EditMemo->text());
    accept();
}

}  // namespace harvelle::ui
