/*
 * Supplies the grid's font and draws its photo mark in code, with a matching rectangle for where
 * the mark goes in a cell.
 */
#include "controls/WeekGridLook.h"

#include <QPainter>
#include <cmath>

namespace harvelle::ui {

QFont GridFont(int points) {
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setStyleHint(QFont::TypeWriter);
    // A pixel size makes TWeekGrid::LinePitch use it directly as the line distance. Rounding
    // matters: 11 points are 14.67 px and become 15, where a plain cast would give 14.
    f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    return f;
}

// Flush with the bottom and 3 px in from the left: in a cell 80 px high the mark's top is 48.
QRect PhotoMarkRect(const QSize& cell) { return {3, cell.height() - 32, 32, 32}; }

QPixmap CameraMark() {
    QPixmap pm(32, 32);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(110, 110, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);  // body
    p.drawRect(QRectF(11, 6, 10, 4));               // top with the shutter housing
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 18), 6.5, 6.5);  // lens ring
    p.setBrush(grey);
    p.drawEllipse(QPointF(16, 18), 4.2, 4.2);  // lens
    p.setBrush(Qt::white);
    p.drawRect(QRectF(24, 11, 3, 2));  // flash window
    return pm;
}

}  // namespace harvelle::ui
