#pragma once
// A string grid whose cells show multi-line text laid out from the top-left
// corner, broken at the cell's width when WordWrap is on, with an owner-draw
// hook and a multi-line in-place editor (Enter inserts a line break).
//
// Sizes follow the classic string grid: column widths and the row height are
// the cells' own, without the grid lines between them.

#include <QTableWidget>
#include <functional>
#include <vector>

namespace harvelle::ui {

class TWeekGrid final : public QTableWidget {
    Q_OBJECT
public:
    explicit TWeekGrid(QWidget* parent = nullptr);

    // Owner-draw hook: called for every painted cell after its text, with the
    // cell rectangle moved in by 2 px at the left and top (the cell's own
    // rectangle when default drawing is off).
    using DrawCellHandler = std::function<void(int col, int row, const QRect& rect, QPainter& painter)>;
    DrawCellHandler OnDrawCell;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void()> OnDblClick;

    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    bool DefaultDrawing = true;
    int GridLineWidth() const { return lineWidth_; }
    void SetGridLineWidth(int px);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    void* Object(int col, int row) const;
    void SetObject(int col, int row, void* object);

    int ColWidth(int col) const { return columnWidth(col) - lineWidth_; }
    void SetColWidth(int col, int width) { setColumnWidth(col, width + lineWidth_); }
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int height);
    void SetRowCount(int rows);

    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    void SetCurrentCell(int col, int row) { setCurrentCell(row, col); }

    // The cell's own rectangle in viewport coordinates, grid lines excluded.
    QRect CellRect(int col, int row) const;
    // How many times the whole grid was repainted because a property changed.
    int FullRepaints() const { return fullRepaints_; }

    // The distance between text lines in a cell.
    static int LinePitch(const QFont& font);
    // The lines of a cell's text as they are drawn in a box of that size.
    static QStringList CellLines(const QSize& box, const QString& text, const QFont& font, bool wrap);
    // Draws the text the way every cell does: lines from the top-left of the
    // rectangle, a line shown only when it fits whole.
    static void DrawCellText(QPainter& p, const QRect& rect, const QString& text, const QFont& font, bool wrap);

    // A cell's text as it is drawn: each line with its indent from the left
    // of the box, and whether some of the text did not fit.
    struct CellText {
        QStringList lines;
        std::vector<int> indents;
        bool cut = false;
    };
    // Lays the text out in a box, keeping every line clear of the given
    // areas (box coordinates): a line beside an area near the left edge
    // starts after it, one beside an area near the right edge ends before it.
    static CellText LayOutCell(const QSize& box, const QString& text, const QFont& font, bool wrap,
                               const std::vector<QRect>& keepClear = {});

    // The area of a cell that its text keeps clear of (a mark the owner draws
    // over the cell), in the coordinates of the rectangle the draw hook gets;
    // an empty rectangle for none.
    std::function<QRect(int col, int row, const QSize& box)> KeepClear;
    // A cell whose text does not fit whole shows CutMark at its bottom right,
    // and its text keeps clear of the mark.
    bool MarkCutText = false;
    static QString CutMark() { return QStringLiteral("▼"); }
    // The text of a cell laid out as it is painted, and where its cut mark
    // goes (empty when the text fits), in the hook's rectangle's coordinates.
    CellText CellLayout(int col, int row) const;
    QRect CutMarkRect(const QSize& box) const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class GridDelegate;
    CellText LayOutAt(int col, int row, const QSize& box) const;
    bool wordWrap_ = false;
    int lineWidth_ = 1;
    int rowHeight_ = 24;
    int fullRepaints_ = 0;
};

}  // namespace harvelle::ui
