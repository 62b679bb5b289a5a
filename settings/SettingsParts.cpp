#include "settings/SettingsParts.h"

#include <QLabel>

#include "controls/NumberField.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WidgetHelpers.h"

namespace harvelle::ui {

QLabel* MakeLabel(Anchors* a, QWidget* parent, const char* name, const QString& text, QPoint at, const QFont& font) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    a->Place(l, QRect(at, l->sizeHint()));
    return l;
}

QString RefusedValue(const QString& value) {
    return value.isEmpty() ? QString() : QStringLiteral("「%1」は受け付けられません。\n").arg(value);
}

// The year fields: right-aligned digits, at most four, no colour change.
Sujiin* YearField(QWidget* parent, int maxLength, const QFont& font) {
    auto* s = new Sujiin(parent);
    s->setObjectName(QStringLiteral("FieldYear"));
    s->setFont(font);
    s->MaxLength2 = maxLength;
    s->EnterColor = s->palette().color(QPalette::Base);
    return s;
}

// The typed year is four characters, or the person is told so.
bool FourCharacters(QWidget* dialog, Sujiin* field) {
    if (field->text().size() != 4) {
        ShowMessage(dialog, RefusedValue(field->text()) + QStringLiteral("年は4桁の西暦で入力してください。"));
        FocusAndSelectAll(field);
        return false;
    }
    return true;
}

}  // namespace harvelle::ui
