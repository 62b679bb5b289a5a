// The weekly diary view of the main window: one grid row per kept year for
// the selected month and week.
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "controls/WeekGrid.h"
#include "controls/WeekGridLook.h"
#include "entry/DiaryViewer.h"
#include "mainwindow/DayStrip.h"
#include "mainwindow/MainWindow.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/TextBridge.h"
#include "store/NikkiSetting.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {

int TMainWindow::LinePitch() const { return TWeekGrid::LinePitch(WeekGrid->font()); }

// The year, row and column are overwritten only while the current row has a year copy. With no
// current row the earlier values stay, so calling this again after the grid was emptied loses
// nothing. It looks the row up in the copies Week holds now, so it has to run before
// Week->Rebuild.
void TMainWindow::RememberSelectedRow() {
    const int row = WeekGrid->currentRow();
    if (const TWeekYear* year = RowObject(row)) {
        selectedYear_ = year->Year;
        selectedRow_ = row;
        selectedCol_ = std::max(0, WeekGrid->currentColumn());
    }
}

void TMainWindow::RestoreSelectedRow() {
    if (selectedRow_ < 0 || WeekGrid->currentRow() >= 0) {
        return;  // nothing selected yet, or the grid kept its selection
    }
    // The same year's row; when that year has gone, the row at the same place.
    int row = Week->RowOfYear(selectedYear_);
    if (row < 0) {
        // If the remembered row was 4 and the grid now has 4 rows, min(4, 3) selects row 3, the
        // last one.
        row = std::min(selectedRow_, WeekGrid->rowCount() - 1);
    }
    if (row >= 0) {
        WeekGrid->setCurrentCell(row, selectedCol_);
    }
}

// This leaves the cells empty; ShowWeek fills them and brings the selection back. The years are
// sorted newest first, and the grid keeps one row even when there are none.
void TMainWindow::ApplyGridSettings() {
    // Emptying the grid drops its current cell: remember whose row it was.
    RememberSelectedRow();
    const TNikkiSetting& setting = diary_->Settings();
    WeekGrid->setFont(GridFont(setting.GridFontSize()));
    WeekGrid->SetDefaultRowHeight(ToIntDef(setting.GridRowHeight, 100));
    diary_->Entries().Years.SortYearDesc();
    WeekGrid->SetRowCount(std::max<int>(1, static_cast<int>(diary_->Entries().Years.Count())));
    WeekGrid->clearContents();
}

void TMainWindow::RebuildWeekView() {
    RememberSelectedRow();
    WeekGrid->clearContents();
    WeekGrid->SetRowCount(std::max<int>(1, static_cast<int>(diary_->Entries().Years.Count())));
    ShowWeek();
}

void TMainWindow::ShowWeek() {
    // The grid shows the rows of the new copies only; nothing keeps the old ones.
    RememberSelectedRow();
    const int keptRow = WeekGrid->currentRow();
    Week->Rebuild(diary_->Entries());
    // The month as the month list above writes it.
    const std::string m = ToFullWidth(Week->MonthText());
    // Bounded by both counts, because the grid gets its number of rows in ApplyGridSettings and
    // RebuildWeekView, not here.
    for (std::size_t r = 0; r < Week->Count() && static_cast<int>(r) < WeekGrid->rowCount(); ++r) {
        const TWeekYear* year = Week->Row(static_cast<int>(r));
        const int row = static_cast<int>(r);
        WeekGrid->SetCell(0, row, ToQ(year->Year + "年\r\n" + m + "月"));
        WeekGrid->SetCell(1, row, ToQ(year->WeekText()));
    }
    // Years added or deleted move the rows: the selection follows its year.
    if (keptRow >= 0 && Week->RowOfYear(selectedYear_) != keptRow) {
        WeekGrid->setCurrentCell(-1, -1);
    }
    RestoreSelectedRow();
    WeekGrid->viewport()->update();
    // Every change of the diary or the rows ends in showing the week again.
    FollowInCropWindow();
}

// The pointer belongs to Week and is good only until the next ShowWeek, which makes the copies
// again.
TWeekYear* TMainWindow::RowObject(int row) const {
    if (row < 0 || row >= WeekGrid->rowCount()) {
        return nullptr;
    }
    return Week->Row(row);
}

// Months and weeks count from 1, the selectors from 0: month 7 is index 6.
void TMainWindow::ShowSelection() {
    ComboMonth->setCurrentIndex(Week->Month() - 1);
    ComboWeek->setCurrentIndex(Week->Week() - 1);
}

void TMainWindow::ShowDayStrip() {
    DayStrip->ShowMonth(Week->MonthText());
    DayStrip->MarkWeek(Week->WeekText());
}

// Like the other steps, this moves only the model and the selectors. The caller redraws the grid
// and the day strip when the answer is true.
bool TMainWindow::StepMonthForward() {
    const bool moved = Week->StepMonthForward();
    ShowSelection();
    return moved;
}

bool TMainWindow::StepMonthBack() {
    const bool moved = Week->StepMonthBack();
    ShowSelection();
    return moved;
}

bool TMainWindow::StepWeekForward() {
    const bool moved = Week->StepWeekForward();
    ShowSelection();
    return moved;
}

bool TMainWindow::StepWeekBack() {
    const bool moved = Week->StepWeekBack();
    ShowSelection();
    return moved;
}

// Text that is not a number counts as 1, for the month and the week alike.
void TMainWindow::SelectWeek(const std::string& month, const std::string& week) {
    Week->Select(ToIntDef(month, 1), ToIntDef(week, 1));
    ShowSelection();
    ShowDayStrip();
    ShowWeek();
}

void TMainWindow::WeekForwardClick() {
    if (StepWeekForward()) {
        ShowWeek();
        ShowDayStrip();
    }
}

void TMainWindow::WeekBackClick() {
    if (StepWeekBack()) {
        ShowWeek();
        ShowDayStrip();
    }
}

void TMainWindow::ThisWeekClick() {
    Week->Select(ToIntDef(TodayMonth, 1), ToIntDef(TodayShuu, 1));
    ShowSelection();
    ShowWeek();
    ShowDayStrip();
}

void TMainWindow::ComboMonthChange() {
    Week->Select(ComboMonth->currentIndex() + 1, Week->Week());
    ShowDayStrip();
    ShowWeek();
}

void TMainWindow::ComboWeekChange() {
    Week->Select(Week->Month(), ComboWeek->currentIndex() + 1);
    ShowDayStrip();
    ShowWeek();
}

void TMainWindow::WeekGridDrawCell(int col, int row, const QRect& rect, QPainter& painter) {
    if (col == 0) {
        return;
    }
    const int pitch = LinePitch();
    painter.save();
    painter.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
    // rect.bottom is the last pixel row inside the cell.
    int y = rect.top() + pitch - 1;
    do {
        painter.drawLine(rect.left() + 2, y, rect.right() + 1 - 2, y);
        y += pitch;
    } while (y <= rect.bottom() + 1);
    // Drawn after the lines so that the mark lies over them. PhotoMarkRect works from the cell's
    // size alone, hence the shift to the cell's corner.
    if (const TWeekYear* year = RowObject(row); year && year->HasPhotos()) {
        painter.drawPixmap(PhotoMarkRect(rect.size()).translated(rect.topLeft()).topLeft(), PhotoMarkImage->pixmap());
    }
    painter.restore();
}

void TMainWindow::WeekGridDblClick() {
    TWeekYear* year = RowObject(WeekGrid->currentRow());
    if (year) {
        OpenViewer(*year);
    }
}

void TMainWindow::OpenViewer(TWeekYear& year) {
    if (ViewerShown) {
        ViewerShown(year);
        return;
    }
    TDiaryViewer viewer(*diary_, this);
    viewer.RowYear = &year;
    viewer.SiteUrl = SiteUrl(QString());
    viewer.exec();
}

// Without a current row, -1 becomes 0 and the first row is taken. Column 1 holds the week's text;
// leaving the grid goes back to column 0 of the same row.
void TMainWindow::WeekGridEnter() {
    const int row = std::max(0, WeekGrid->currentRow());
    WeekGrid->setCurrentCell(row, 1);
}

void TMainWindow::WeekGridExit() {
    const int row = std::max(0, WeekGrid->currentRow());
    WeekGrid->setCurrentCell(row, 0);
}

void TMainWindow::DiaryTabShow() {
    TNikkiSetting& setting = diary_->Settings();
    if (setting.FirstStarting) {
        ShowHelp();
        // Cleared before saving, so a failed save is reported but the help does not open again at
        // the next showing of the tab.
        setting.FirstStarting = false;
        try {
            setting.SaveToFile();
        } catch (const std::exception& e) {
            ReportError(this, e);
        }
    }
    WeekGrid->setFocus();
}

void TMainWindow::SetNoDiary(bool value) {
    NoDiary = value;
    for (QPushButton* b : {ButtonWrite, ButtonChange, ButtonView, ButtonSearch}) {
        b->setEnabled(!value);
    }
}

}  // namespace harvelle::ui
