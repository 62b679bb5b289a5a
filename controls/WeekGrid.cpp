/*
 * Shows multi-line text in a table whose cells are painted by its own delegate. At paint time
 * GridDelegate passes the cell's box to LayOutAt, which fetches the text and the area to avoid and
 * has LayOutCell break it into lines; the delegate draws those, then the cut mark, the owner's
 * hook and the focus frame. CellLayout runs the same layout outside painting. Header section sizes
 * include the grid line, so its width is added on setting and taken off on reading. The cell
 * methods take column before row, the reverse of QTableWidget.
 */
#include "controls/WeekGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>

namespace harvelle::ui {

namespace {
constexpr int kObjectRole = Qt::UserRole + 1;
}

// Paints the cells.
class GridDelegate final : public QStyledItemDelegate {
public:
    // The grid is also the QObject parent and so deletes the delegate; setItemDelegate takes no
    // ownership.
    explicit GridDelegate(TWeekGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int lw = grid_->lineWidth_;
        const QRect cell = option.rect.adjusted(0, 0, -lw, -lw);
        // Grid lines: the right and bottom edge of each cell.
        p->fillRect(QRect(cell.right() + 1, option.rect.top(), lw, option.rect.height()),
                    grid_->palette().color(QPalette::Mid));
        p->fillRect(QRect(option.rect.left(), cell.bottom() + 1, option.rect.width(), lw),
                    grid_->palette().color(QPalette::Mid));

        const bool selected = option.state & QStyle::State_Selected;
        // The focused current cell is drawn plain; a selected cell of an
        // unfocused grid in the selection colours.
        const bool focusedCurrent = grid_->hasFocus() && index == grid_->currentIndex();
        const bool highlight = selected && !focusedCurrent;
        p->fillRect(cell, highlight ? grid_->palette().color(QPalette::Active, QPalette::Highlight)
                                    : grid_->palette().color(QPalette::Base));
        // An unwrapped line can be wider than the cell, so the text is clipped to it. The matching
        // restore() also drops the pen, font or clip the hook left behind before the focus frame
        // is drawn.
        p->save();
        p->setClipRect(cell);
        p->setPen(highlight ? grid_->palette().color(QPalette::Active, QPalette::HighlightedText)
                            : grid_->palette().color(QPalette::Text));
        QRect hookRect = cell;
        if (grid_->DefaultDrawing) {
            hookRect = cell.adjusted(2, 2, 0, 0);
            const TWeekGrid::CellText laid = grid_->LayOutAt(index.column(), index.row(), hookRect.size());
            const QFontMetrics fm(grid_->font());
            const int pitch = TWeekGrid::LinePitch(grid_->font());
            p->setFont(grid_->font());
            for (int i = 0; i < laid.lines.size(); ++i) {
                // drawText takes the baseline, hence the ascent. At a pitch of 17 the third line
                // (i = 2) starts 34 px below the top; an empty line draws nothing but still takes
                // its slot.
                p->drawText(QPoint(hookRect.left() + laid.indents[static_cast<std::size_t>(i)],
                                   hookRect.top() + i * pitch + fm.ascent()),
                            laid.lines[i]);
            }
            if (laid.cut && grid_->MarkCutText) {
                const QRect mark = grid_->CutMarkRect(hookRect.size()).translated(hookRect.topLeft());
                p->drawText(QPoint(mark.left() + 1, mark.top() + fm.ascent()), TWeekGrid::CutMark());
            }
        }
        if (grid_->OnDrawCell) {
            grid_->OnDrawCell(index.column(), index.row(), hookRect, *p);
        }
        p->restore();
        if (focusedCurrent) {
            QPen pen(grid_->palette().color(QPalette::Text), 1, Qt::DotLine);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            // A 1 px pen outlines a rectangle one pixel beyond its width and height, so it is
            // shrunk by one to stay off the grid lines.
            p->drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }

private:
    TWeekGrid* grid_;
};

// ---- grid -------------------------------------------------------------------

TWeekGrid::TWeekGrid(QWidget* parent) : QTableWidget(parent) {
    setItemDelegate(new GridDelegate(this));
    // A selection colour that its white text reads on (the style's own
    // blue gives only 3.7:1).
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(0, 90, 180));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(pal);
    setShowGrid(false);  // drawn by the delegate, at the grid line width
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Without this the style's minimum section size would widen narrow columns and low rows.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setTabKeyNavigation(false);
}

void TWeekGrid::SetWordWrap(bool on) {
    // Setting the value it already has neither repaints nor counts in FullRepaints.
    if (on == wordWrap_) {
        return;
    }
    wordWrap_ = on;
    ++fullRepaints_;
    viewport()->update();
}

// Keeps each column's own width while the line changes: a section of 101 px with a 1 px line
// becomes 103 px with a 3 px line, so ColWidth stays 100. The new width must be stored before
// SetDefaultRowHeight, which adds it to every row.
void TWeekGrid::SetGridLineWidth(int px) {
    const int old = lineWidth_;
    lineWidth_ = px;
    for (int c = 0; c < columnCount(); ++c) {
        setColumnWidth(c, columnWidth(c) - old + px);
    }
    SetDefaultRowHeight(rowHeight_);
}

QString TWeekGrid::Cell(int col, int row) const {
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void TWeekGrid::SetCell(int col, int row, const QString& text) {
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    it->setText(text);
}

// The pointer is kept as an integer in the same item as the text, and the grid never deletes what
// it points to. A cell without an item, or with text only, gives nullptr.
void* TWeekGrid::Object(int col, int row) const {
    const QTableWidgetItem* it = item(row, col);
    return it ? reinterpret_cast<void*>(it->data(kObjectRole).value<quintptr>()) : nullptr;
}

void TWeekGrid::SetObject(int col, int row, void* object) {
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    it->setData(kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

void TWeekGrid::SetDefaultRowHeight(int height) {
    rowHeight_ = height;
    verticalHeader()->setDefaultSectionSize(height + lineWidth_);
    // The default above serves rows added later; this loop sets those already there, overriding
    // any height of their own.
    for (int r = 0; r < rowCount(); ++r) {
        setRowHeight(r, height + lineWidth_);
    }
}

void TWeekGrid::SetRowCount(int rows) {
    setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        setRowHeight(r, rowHeight_ + lineWidth_);
    }
}

QRect TWeekGrid::CellRect(int col, int row) const {
    const QRect r = visualRect(model()->index(row, col));
    return r.adjusted(0, 0, -lineWidth_, -lineWidth_);
}

// The base class goes first, so the hook runs after Qt's own focus handling. An unset hook is
// skipped because calling an empty std::function throws.
void TWeekGrid::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    if (OnEnter) {
        OnEnter();
    }
}

void TWeekGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    if (OnExit) {
        OnExit();
    }
}

void TWeekGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    if (OnDblClick) {
        OnDblClick();
    }
}

// QFont::pixelSize() is -1 for a font sized in points, which then takes the height from its
// metrics.
int TWeekGrid::LinePitch(const QFont& font) {
    // A font sized in pixels is laid out at its character height, as the
    // classic grid does; the Japanese Gothic faces fill their em square, and
    // rounding ascent and descent apart would add a pixel to every line.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
}

QStringList TWeekGrid::CellLines(const QSize& box, const QString& text, const QFont& font, bool wrap) {
    return LayOutCell(box, text, font, wrap).lines;
}

TWeekGrid::CellText TWeekGrid::LayOutCell(const QSize& box, const QString& text, const QFont& font, bool wrap,
                                          const std::vector<QRect>& keepClear) {
    CellText out;
    if (text.isEmpty() || box.width() <= 0) {
        return out;
    }
    // Lines follow one another at the font's height from the top of the box;
    // a line that would show only partly is left out.
    const int pitch = LinePitch(font);
    // Only whole lines count: a box 100 px high at a pitch of 17 has 5 slots, and the last 15 px
    // stay blank.
    const int fit = pitch > 0 ? box.height() / pitch : 0;
    // The part of line slot i that no area covers.
    const auto span = [&](int i) {
        int left = 0;
        int right = box.width();
        for (const QRect& r : keepClear) {
            // Areas that do not touch this slot's pixels, i * pitch up to but not including (i +
            // 1) * pitch, leave it at full width.
            if (r.isEmpty() || r.bottom() < i * pitch || r.top() >= (i + 1) * pitch) {
                continue;
            }
            // The area's centre decides which side the text gives up; one centred exactly in the
            // box counts as right. Text stays 2 px away: an area at x = 3, 32 px wide, has right()
            // = 34, so the line starts at 37.
            if (r.center().x() < box.width() / 2) {
                left = std::max(left, r.right() + 1 + 2);
            } else {
                right = std::min(right, r.left() - 2);
            }
        }
        return std::pair{left, right};
    };
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList paras = plain.split(QLatin1Char('\n'));
    QString rest;  // what did not fit
    for (int p = 0; p < paras.size() && rest.isEmpty(); ++p) {
        const QString& para = paras[p];
        int pos = 0;
        // A blank paragraph has no characters for the loop below to consume, so its slot is added
        // here to keep the blank line visible.
        if (para.isEmpty()) {
            if (out.lines.size() < fit) {
                out.lines << QString();
                out.indents.push_back(0);
            }
        } else {
            QTextLayout layout(para, font);
            layout.setTextOption(option);
            layout.beginLayout();
            while (pos < para.size() && out.lines.size() < fit) {
                const auto [left, right] = span(static_cast<int>(out.lines.size()));
                // Less than one pitch of width is too narrow for text. `pos` stays put, so the
                // same text is tried in the next slot, and the growing line count still ends the
                // loop.
                if (right - left < pitch) {
                    // No room beside the areas: the slot stays empty.
                    out.lines << QString();
                    out.indents.push_back(0);
                    continue;
                }
                QTextLine line = layout.createLine();
                if (!line.isValid()) {
                    break;
                }
                // The width has to be set before textStart() and textLength() are read, since
                // setting it is what breaks the line.
                line.setLineWidth(right - left);
                out.lines << para.mid(line.textStart(), line.textLength());
                out.indents.push_back(left);
                pos = line.textStart() + line.textLength();
            }
            layout.endLayout();
        }
        // All slots are used, so whatever remains decides `cut`. With 3 slots, "a\nb\nc\nd" leaves
        // "d" and is cut, while "a\nb\nc\n" leaves nothing and is not. A non-empty rest also ends
        // the paragraph loop.
        if (out.lines.size() >= fit) {
            rest = para.mid(pos) + QStringList(paras.mid(p + 1)).join(QLatin1Char('\n'));
            if (rest.trimmed().isEmpty()) {
                rest.clear();
                break;  // only blank lines left
            }
        }
    }
    out.cut = !rest.isEmpty();
    return out;
}

TWeekGrid::CellText TWeekGrid::LayOutAt(int col, int row, const QSize& box) const {
    std::vector<QRect> keep;
    if (KeepClear) {
        keep.push_back(KeepClear(col, row, box));
    }
    const QString text = Cell(col, row);
    CellText laid = LayOutCell(box, text, font(), wordWrap_, keep);
    // The mark's room is taken only once the text is known to overflow, so a text that just fits
    // can use the full last line. The second pass only has less room, and the flag is set again so
    // that the mark is drawn.
    if (laid.cut && MarkCutText) {
        // Once more, with the mark's place kept clear too.
        keep.push_back(CutMarkRect(box));
        laid = LayOutCell(box, text, font(), wordWrap_, keep);
        laid.cut = true;
    }
    return laid;
}

TWeekGrid::CellText TWeekGrid::CellLayout(int col, int row) const {
    QSize box = CellRect(col, row).size();
    // The same 2 px inset at left and top as in GridDelegate::paint; if the two differ, lines here
    // break elsewhere than on screen.
    if (DefaultDrawing) {
        box -= QSize(2, 2);
    }
    return LayOutAt(col, row, box);
}

// Places the mark at the right end of the last whole slot: with a height of 60 and a pitch of 17,
// 3 slots fit and the mark's top is 34. It does not look at the text, so callers check `cut`
// first. The 2 extra px leave one on each side of the glyph.
QRect TWeekGrid::CutMarkRect(const QSize& box) const {
    const int pitch = LinePitch(font());
    const int fit = pitch > 0 ? box.height() / pitch : 0;
    const int w = QFontMetrics(font()).horizontalAdvance(CutMark()) + 2;
    return {box.width() - w, std::max(0, fit - 1) * pitch, w, pitch};
}

// Lays out without areas to avoid, so every line starts at the left edge. It sets no clip: with
// wrapping off a long line runs past the rectangle unless the caller clips. The painter keeps the
// font set here.
void TWeekGrid::DrawCellText(QPainter& p, const QRect& rect, const QString& text, const QFont& font, bool wrap) {
    const QFontMetrics fm(font);
    const int pitch = LinePitch(font);
    p.setFont(font);
    int top = rect.top();
    for (const QString& line : CellLines(rect.size(), text, font, wrap)) {
        p.drawText(QPoint(rect.left(), top + fm.ascent()), line);
        top += pitch;
    }
}

}  // namespace harvelle::ui
