/*
 * Edits one template in place: the fields are filled from it when the dialog is first shown, and
 * OK writes them back. The caller sets Template after construction and before showing, since
 * FormShow dereferences it. Cancel goes straight to reject, so the template keeps its values.
 */
#include "templates/TemplateEditDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {
TTemplateEditDialog::TTemplateEditDialog(QWidget* parent) : QDialog(parent) {
    SetUpWindow(this, "TemplateEditDialog", QStringLiteral("定型文"), QSize(420, 300), Sizing::Grows, 13);

    LabelTitle = new QLabel(QStringLiteral("略称（ボタン名）"), this);
    LabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    EditTitle = new QLineEdit(this);
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    MemoPhrase = new QPlainTextEdit(this);
    MemoPhrase->setObjectName(QStringLiteral("MemoPhrase"));
    ButtonOk = MakeButton(this, "ButtonOk", QStringLiteral("ＯＫ"));
    ButtonCancel = MakeButton(this, "ButtonCancel", QStringLiteral("キャンセル"));

    auto* top = new QHBoxLayout;
    top->addWidget(LabelTitle);
    top->addWidget(EditTitle, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MemoPhrase, 1);
    layout->addLayout(buttons);

    On(ButtonOk, &QPushButton::clicked, this, &TTemplateEditDialog::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Filling waits for the show because Template is still null while the constructor runs.
    new FirstShow(this, [this] { FormShow(); });
}

void TTemplateEditDialog::FormShow() {
    EditTitle->setText(ToQ(Template->Title));
    MemoPhrase->setPlainText(ToQ(Template->Text));
}

void TTemplateEditDialog::OkClick() {
    // A title needs a phrase, but two empty fields are accepted, which empties the slot. A refusal
    // returns before anything is written and leaves the dialog open. Nothing is trimmed, so a
    // single space counts as a phrase.
    if (!EditTitle->text().isEmpty() && MemoPhrase->toPlainText().isEmpty()) {
        ShowMessage(this, QStringLiteral("内容を入力してください。"));
        MemoPhrase->setFocus();
        return;
    }
    // Order is left alone; the list dialog numbers the rows when it closes.
    Template->Title = FromQ(EditTitle->text());
    Template->Text = FromQ(MemoPhrase->toPlainText());
    accept();
}

}  // namespace harvelle::ui
