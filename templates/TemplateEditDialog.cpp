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

    Label1 = new QLabel(QStringLiteral("略称（ボタン名）"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Button1 = MakeButton(this, "Button1", QStringLiteral("ＯＫ"));
    Button2 = MakeButton(this, "Button2", QStringLiteral("キャンセル"));

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    On(Button1, &QPushButton::clicked, this, &TTemplateEditDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    new FirstShow(this, [this] { FormShow(); });
}

void TTemplateEditDialog::FormShow() {
    Edit1->setText(ToQ(Template->Title));
    Memo1->setPlainText(ToQ(Template->Text));
}

void TTemplateEditDialog::Button1Click() {
    if (!Edit1->text().isEmpty() && Memo1->toPlainText().isEmpty()) {
        ShowMessage(this, QStringLiteral("内容を入力してください。"));
        Memo1->setFocus();
        return;
    }
    Template->Title = FromQ(Edit1->text());
    Template->Text = FromQ(Memo1->toPlainText());
    accept();
}

}  // namespace harvelle::ui
