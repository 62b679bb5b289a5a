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

    Label2 = new QLabel(QStringLiteral("日記を作成する年を西暦で入力し、「ＯＫ」ボタンを押してください。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(bold);
    Label2->setWordWrap(true);
    a->Place(Label2, QRect(16, 12, 368, 48));
    Sujiin1 = YearField(this, 4, bold);
    a->Place(Sujiin1, QRect(16, 74, 80, 28));
    Label1 = MakeLabel(a, this, "Label1", QStringLiteral("年"), QPoint(102, 78), bold);
    Label3 = MakeLabel(a, this, "Label3", QStringLiteral("例）2013"), QPoint(140, 78), bold);
    Label4 = MakeLabel(a, this, "Label4", QStringLiteral("年の削除や変更、追加は「設定」から行えます。"),
                       QPoint(16, 118), bold);
    Button1 = MakeButton(this, "Button1", QStringLiteral("ＯＫ"));
    a->Place(Button1, QRect(194, 166, 92, 30));
    Button2 = MakeButton(this, "Button2", QStringLiteral("キャンセル"));
    a->Place(Button2, QRect(292, 166, 92, 30));
    // Enter in the year goes on to ＯＫ, and a second Enter presses it (the
    // field itself never hands Enter on).
    Sujiin1->MoveRetrun = Button1;
    On(Button1, &QPushButton::clicked, this, &TFirstStartDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    Sujiin1->setFocus();
    new FirstShow(this, [this] { FormShow(); });
}

void TFirstStartDialog::FormShow() {
    Sujiin1->setText(QString::number(clock::Today().year));
    Sujiin1->setFocus();
}

void TFirstStartDialog::Button1Click() {
    if (!FourCharacters(this, Sujiin1)) {
        return;
    }
    diary_.AddYear(FromQ(Sujiin1->text()));
    accept();
}

}  // namespace harvelle::ui
