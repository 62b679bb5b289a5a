/*
 * Checks how the week grid breaks, measures and paints cell text, and when it repaints. Most text
 * tests call the grid's static helpers with a size and a font and need no window. The owner-draw
 * test shows a real grid, because the rectangles it compares come from a callback that runs during
 * painting.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "controls/WeekGrid.h"
#include "controls/WeekGridLook.h"
#include "support/GuiTestSupport.h"

namespace harvelle::ui {
namespace {

TEST(GridText, wrapsJapaneseBetweenCharacters_andKeepsTextLines) {
    const QFont font = GridFont(11);
    const QString forty(40, QChar(0x3042));  // 40 times あ
    const QStringList wrapped = TWeekGrid::CellLines(QSize(200, 1000), forty, font, true);
    ASSERT_GT(wrapped.size(), 1);
    // Joined without a separator, the pieces give the input back: wrapping drops and adds no
    // character.
    EXPECT_EQ(wrapped.join(QString()), forty);
    for (const QString& line : wrapped) {
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), 200);
    }
    // Without wrapping only line breaks start lines.
    EXPECT_EQ(TWeekGrid::CellLines(QSize(200, 1000), forty, font, false).size(), 1);
    // Two line breaks in a row leave an empty item between "a" and "c", so a blank line keeps its
    // place, and no \r stays in the text.
    EXPECT_EQ(TWeekGrid::CellLines(QSize(200, 1000), QStringLiteral("a\r\n\r\nc"), font, false),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}));
    // Latin text breaks at the space.
    EXPECT_EQ(TWeekGrid::CellLines(QSize(QFontMetrics(font).horizontalAdvance(QStringLiteral("tomato pota")), 100),
                                   QStringLiteral("tomato potato"), font, true)
                  .first()
                  .trimmed(),
              QStringLiteral("tomato"));
}

// An emoji typed into an entry is drawn from the colour emoji font, not as an
// empty box: the tomato shows red in the grid's Gothic and in the dialogs' font.
// The colours the cells are painted in: text on a plain cell and on a
// selected one reads at 4.5:1 or more.
TEST(GridText, cellColoursRead) {
    TWeekGrid grid;
    const QPalette p = grid.palette();
    EXPECT_GE(test::Contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5);
    // The colour group is named because a palette holds separate colours for active and inactive
    // windows.
    EXPECT_GE(test::Contrast(p.color(QPalette::Active, QPalette::HighlightedText),
                             p.color(QPalette::Active, QPalette::Highlight)),
              4.5);
}

TEST(GridText, emojiShowsInColour) {
    for (const QFont& font : {GridFont(9), GridFont(12), QFont(QStringLiteral("Tahoma"))}) {
        QImage cell(80, 40, QImage::Format_RGB32);
        cell.fill(Qt::white);
        QPainter p(&cell);
        p.setPen(Qt::black);
        TWeekGrid::DrawCellText(p, cell.rect(), QStringLiteral("🍅"), font, true);
        p.end();
        int red = 0;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                const QColor c = cell.pixelColor(x, y);
                // Neither the white ground nor black text counts as red: white fails on green and
                // blue, black on red.
                red += c.red() > 160 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
            }
        }
        EXPECT_GT(red, 10) << font.family().toStdString();
    }
}

TEST(GridText, aLastLineThatWouldShowOnlyPartly_isLeftOut) {
    const QFont font = GridFont(11);
    const int pitch = TWeekGrid::LinePitch(font);
    const QString ten = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    // Five and a half pitches hold five lines, exactly five still hold five, and one pixel less
    // than a single pitch holds none, so the list can be empty.
    EXPECT_EQ(TWeekGrid::CellLines(QSize(300, pitch * 5 + pitch / 2), ten, font, true).size(), 5);
    EXPECT_EQ(TWeekGrid::CellLines(QSize(300, pitch * 5), ten, font, true).size(), 5);
    EXPECT_EQ(TWeekGrid::CellLines(QSize(300, pitch - 1), ten, font, true).size(), 0);
}

TEST(GridText, gothicLineHeightsAreTheRuledPitches) {
    // The week grid's ruled lines assume these text line heights.
    EXPECT_EQ(TWeekGrid::LinePitch(GridFont(13)), 17);
    EXPECT_EQ(TWeekGrid::LinePitch(GridFont(11)), 15);
    EXPECT_EQ(TWeekGrid::LinePitch(GridFont(9)), 12);
    // QFontInfo tells which font is really in use, so a substitute for a font that is not
    // installed fails here.
    EXPECT_EQ(QFontInfo(GridFont(11)).family(), QStringLiteral("IPAGothic"));
}

TEST(Grid, wordWrapRepaintsOnlyOnAChange) {
    TWeekGrid grid;
    grid.SetWordWrap(true);
    grid.SetWordWrap(true);
    // Two equal calls count as one repaint: the first changed the setting, the second found it
    // set.
    EXPECT_EQ(grid.FullRepaints(), 1);
    grid.SetWordWrap(false);
    EXPECT_EQ(grid.FullRepaints(), 2);
}

TEST(Grid, ownerDrawRectStartsWhereTheTextStarts) {
    TWeekGrid grid;
    grid.setColumnCount(1);
    grid.SetGridLineWidth(2);
    grid.SetRowCount(1);
    grid.SetDefaultRowHeight(50);
    grid.SetColWidth(0, 100);
    grid.SetCell(0, 0, QStringLiteral("abc"));
    std::vector<QRect> rects;
    grid.OnDrawCell = [&](int, int, const QRect& r, QPainter&) { rects.push_back(r); };
    grid.resize(200, 100);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // repaint() paints before it returns, so rects is filled by the next line; update() would only
    // queue it.
    grid.viewport()->repaint();
    ASSERT_FALSE(rects.empty());
    const QRect cell = grid.CellRect(0, 0);
    EXPECT_EQ(cell.size(), QSize(100, 50));
    // The 2 pixel grid line is left out at the left and top: of the 100 by 50 cell the callback
    // gets 98 by 48. With DefaultDrawing off it gets the whole cell.
    EXPECT_EQ(rects.back(), cell.adjusted(2, 2, 0, 0));
    grid.DefaultDrawing = false;
    grid.viewport()->repaint();
    EXPECT_EQ(rects.back(), cell);
}

}  // namespace
}  // namespace harvelle::ui
