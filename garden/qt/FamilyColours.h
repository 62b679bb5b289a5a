#pragma once
// The colour a family of vegetables is drawn with: on the garden's map, in
// its table of beds against years and on the printed table.

#include <QColor>
#include <string>

namespace harvelle::ui {

// Light enough for black text; the main families have colours of their own,
// any other family one made from its name, the same every time; grey for none.
QColor FamilyColour(const std::string& family);

}  // namespace harvelle::ui
