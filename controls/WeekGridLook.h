#pragma once
// The look of the week grid: its Japanese Gothic font and the photo mark.

#include <QFont>
#include <QPixmap>
#include <QRect>

namespace harvelle::ui {

// "ＭＳ ゴシック" (IPAGothic through the program's font settings) at a point
// size, as pixels at 96 dpi: 13, 11 and 9 points are 17, 15 and 12 px high.
QFont GridFont(int points);

// The photo mark: a grey camera on a white ground, 32 x 32.
QPixmap CameraMark();

// Where the photo mark sits in a cell of that size (the cell's bottom left),
// relative to the cell's top left; the text keeps clear of it.
QRect PhotoMarkRect(const QSize& cell);

}  // namespace harvelle::ui
