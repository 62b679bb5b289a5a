#include "settings/AddYearDialog.h"

#include <QLabel>
#include <QPushButton>

#include "controls/NumberField.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "settings/SettingsParts.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {
TAddYearDialog::TAddYearDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    constexpr QSize kDesign(240, 100);
    auto* a = SetUpAnchoredWindow(this, "AddYearDialog", QStringLiteral("年を追加"), kDesign, Sizing::Fixed, 13);
    Sujiin1 = YearField(this, 4, Tahoma(13));
    a->Place(Sujiin1, QRect(20, 18, 80, 24));
    Label1 = MakeLabel(a, this, "Label1", QStringLiteral("年"), QPoint(106, 22), Tahoma(13));
    Button1 = MakeButton(this, "Button1", QStringLiteral("OK"));
    a->Place(Button1, QRect(60, 60, 80, 26));
    Button2 = MakeButton(this, "Button2", QStringLiteral("キャンセル"));
    a->Place(Button2, QRect(148, 60, 80, 26));
    // Enter in the year goes on to OK, and a second Enter presses it (the
    // field itself never hands Enter on).
    Sujiin1->MoveRetrun = Button1;
    On(Button1, &QPushButton::clicked, this, &TAddYearDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Centred on the settings window like every dialog of the program.
    new FirstShow(this, [] {});
}

void TAddYearDialog::Button1Click() {
    if (!FourCharacters(this, Sujiin1)) {
        return;
    }
    const std::string year = FromQ(Sujiin1->text());
    if (diary_.Entries().HasYear(year)) {
        ShowMessage(this, RefusedValue(Sujiin1->text()) + QStringLiteral("すでに存在する年が指定されています。"));
        FocusAndSelectAll(Sujiin1);
        return;
    }
    diary_.AddYear(year);
    accept();
}

}  // namespace harvelle::ui
