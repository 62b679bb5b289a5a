#pragma once
// What the three settings windows build their fields with.

#include <QFont>
#include <QPoint>
#include <QString>

class QLabel;
class QWidget;

namespace harvelle::ui {

class Anchors;
class Sujiin;

// A label sized to its text at a position of its container.
QLabel* MakeLabel(Anchors* a, QWidget* parent, const char* name, const QString& text, QPoint at, const QFont& font);

// The opening of a refusal that names the refused value, so that it can be
// read while the message box covers its field: "「13」は受け付けられません。"
// and a line break; nothing for an empty field.
QString RefusedValue(const QString& value);

// The year fields: right-aligned digits, at most `maxLength`, no colour change.
Sujiin* YearField(QWidget* parent, int maxLength, const QFont& font);

// The typed year is four characters, or the person is told so and the field
// gets the focus with its whole text selected, so that typing replaces it.
bool FourCharacters(QWidget* dialog, Sujiin* field);

}  // namespace harvelle::ui
