/*
 * Builds a small fixed-size window that takes one year and adds it to the diary. OK runs the
 * checks in OkClick and closes the dialog as accepted only once the year has been handed over. The
 * caller reads nothing but exec()'s result, and refills its list when that is Accepted.
 */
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
    FieldYear = YearField(this, 4, Tahoma(13));
    a->Place(FieldYear, QRect(20, 18, 80, 24));
    LabelYear = MakeLabel(a, this, "LabelYear", QStringLiteral("年"), QPoint(106, 22), Tahoma(13));
    ButtonOk = MakeButton(this, "ButtonOk", QStringLiteral("OK"));
    a->Place(ButtonOk, QRect(60, 60, 80, 26));
    ButtonCancel = MakeButton(this, "ButtonCancel", QStringLiteral("キャンセル"));
    a->Place(ButtonCancel, QRect(148, 60, 80, 26));
    // Enter in the year goes on to OK, and a second Enter presses it (the
    // field itself never hands Enter on).
    FieldYear->MoveRetrun = ButtonOk;
    On(ButtonOk, &QPushButton::clicked, this, &TAddYearDialog::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Centred on the settings window like every dialog of the program.
    new FirstShow(this, [] {});
}

// Both refusals return before accept(), so the window stays open with the typed year selected for
// retyping. HasYear runs before AddYear, so a year already kept, say "2024", gets the message and
// never a second entry.
void TAddYearDialog::OkClick() {
    if (!FourCharacters(this, FieldYear)) {
        return;
    }
    const std::string year = FromQ(FieldYear->text());
    if (diary_.Entries().HasYear(year)) {
        ShowMessage(this, RefusedValue(FieldYear->text()) + QStringLiteral("すでに存在する年が指定されています。"));
        FocusAndSelectAll(FieldYear);
        return;
    }
    diary_.AddYear(year);
    accept();
}

}  // namespace harvelle::ui
