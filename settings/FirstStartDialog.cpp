/*
 * Asks for the first year and adds it to the diary. The constructor builds the fixed-size window
 * and hands FormShow to FirstShow, which fills in the current year; OkClick checks the field, adds
 * the year and closes the dialog.
 */
#include "settings/FirstStartDialog.h"

#include <QLabel>
#include <QPushButton>

#include "controls/NumberField.h"
#include "platform/Clock.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "settings/SettingsParts.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {
TFirstStartDialog::TFirstStartDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    constexpr QSize kDesign(400, 210);
    auto* a = SetUpAnchoredWindow(this, "FirstStartDialog", QStringLiteral("初期設定"), kDesign, Sizing::Fixed);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(235, 247, 173));
    setPalette(pal);
    const QFont bold = Tahoma(16, true);

    LabelInstruction =
        new QLabel(QStringLiteral("日記を作成する年を西暦で入力し、「ＯＫ」ボタンを押してください。"), this);
    LabelInstruction->setObjectName(QStringLiteral("LabelInstruction"));
    LabelInstruction->setFont(bold);
    LabelInstruction->setWordWrap(true);
    a->Place(LabelInstruction, QRect(16, 12, 368, 48));
    FieldYear = YearField(this, 4, bold);
    a->Place(FieldYear, QRect(16, 74, 80, 28));
    LabelYear = MakeLabel(a, this, "LabelYear", QStringLiteral("年"), QPoint(102, 78), bold);
    LabelExample = MakeLabel(a, this, "LabelExample", QStringLiteral("例）2013"), QPoint(140, 78), bold);
    LabelLater = MakeLabel(a, this, "LabelLater", QStringLiteral("年の削除や変更、追加は「設定」から行えます。"),
                           QPoint(16, 118), bold);
    ButtonOk = MakeButton(this, "ButtonOk", QStringLiteral("ＯＫ"));
    a->Place(ButtonOk, QRect(194, 166, 92, 30));
    ButtonCancel = MakeButton(this, "ButtonCancel", QStringLiteral("キャンセル"));
    a->Place(ButtonCancel, QRect(292, 166, 92, 30));
    // Enter in the year goes on to ＯＫ, and a second Enter presses it (the
    // field itself never hands Enter on).
    FieldYear->MoveRetrun = ButtonOk;
    On(ButtonOk, &QPushButton::clicked, this, &TFirstStartDialog::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    FieldYear->setFocus();
    new FirstShow(this, [this] { FormShow(); });
}

void TFirstStartDialog::FormShow() {
    // Today's year is offered, so ＯＫ without typing adds it: in 2024 the field opens with "2024".
    FieldYear->setText(QString::number(clock::Today().Year()));
    FieldYear->setFocus();
}

void TFirstStartDialog::OkClick() {
    // A refused year leaves the dialog open and the diary untouched.
    if (!FourCharacters(this, FieldYear)) {
        return;
    }
    // Added before accept(), so a caller that sees Accepted finds the year already there. If
    // AddYear throws, the dialog is not accepted; キャンセル goes through reject() and adds nothing.
    diary_.AddYear(FromQ(FieldYear->text()));
    accept();
}

}  // namespace harvelle::ui
