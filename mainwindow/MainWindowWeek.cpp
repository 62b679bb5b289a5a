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

int TForm20::LinePitch() const { return TMyStringGrid::LinePitch(MyStringGrid1->font()); }

void TForm20::RememberSelectedRow() {
    const int row = MyStringGrid1->currentRow();
    if (const TWeekYear* year = RowObject(row)) {
        selectedYear_ = year->Year;
        selectedRow_ = row;
        selectedCol_ = std::max(0, MyStringGrid1->currentColumn());
    }
}

void TForm20::RestoreSelectedRow() {
    if (selectedRow_ < 0 || MyStringGrid1->currentRow() >= 0) {
        return;  // nothing selected yet, or the grid kept its selection
    }
    // The same year's row; when that year has gone, the row at the same place.
    int row = Week->RowOfYear(selectedYear_);
    if (row < 0) {
        row = std::min(selectedRow_, MyStringGrid1->rowCount() - 1);
    }
    if (row >= 0) {
        MyStringGrid1->setCurrentCell(row, selectedCol_);
    }
}

void TForm20::ApplyGridSettings() {
    // Emptying the grid drops its current cell: remember whose row it was.
    RememberSelectedRow();
    const TNikkiSetting& setting = diary_->Settings();
    MyStringGrid1->setFont(GridFont(setting.GridFontSize()));
    MyStringGrid1->SetDefaultRowHeight(ToIntDef(setting.GridRowHeight, 100));
    diary_->Entries().Years.SortYearDesc();
    MyStringGrid1->SetRowCount(std::max<int>(1, static_cast<int>(diary_->Entries().Years.Count())));
    MyStringGrid1->clearContents();
}

void TForm20::RebuildWeekView() {
    RememberSelectedRow();
    MyStringGrid1->clearContents();
    MyStringGrid1->SetRowCount(std::max<int>(1, static_cast<int>(diary_->Entries().Years.Count())));
    ShowWeek();
}

void TForm20::ShowWeek() {
    // The grid shows the rows of the new copies only; nothing keeps the old ones.
    RememberSelectedRow();
    const int keptRow = MyStringGrid1->currentRow();
    Week->Rebuild(diary_->Entries());
    // The month as the month list above writes it.
    const std::string m = ToFullWidth(Week->MonthText());
    for (std::size_t r = 0; r < Week->Count() && static_cast<int>(r) < MyStringGrid1->rowCount(); ++r) {
        const TWeekYear* year = Week->Row(static_cast<int>(r));
        const int row = static_cast<int>(r);
        MyStringGrid1->SetCell(0, row, ToQ(year->Year + "年\r\n" + m + "月"));
        MyStringGrid1->SetCell(1, row, ToQ(year->WeekText()));
    }
    // Years added or deleted move the rows: the selection follows its year.
    if (keptRow >= 0 && Week->RowOfYear(selectedYear_) != keptRow) {
        MyStringGrid1->setCurrentCell(-1, -1);
    }
    RestoreSelectedRow();
    MyStringGrid1->viewport()->update();
    // Every change of the diary or the rows ends in showing the week again.
    FollowInCropWindow();
}

TWeekYear* TForm20::RowObject(int row) const {
    if (row < 0 || row >= MyStringGrid1->rowCount()) {
        return nullptr;
    }
    return Week->Row(row);
}

void TForm20::ShowSelection() {
    ComboBox1->setCurrentIndex(Week->Month() - 1);
    ComboBox2->setCurrentIndex(Week->Week() - 1);
}

void TForm20::ShowDayStrip() {
    Frame261->ShowMonth(Week->MonthText());
    Frame261->MarkWeek(Week->WeekText());
}

bool TForm20::StepMonthForward() {
    const bool moved = Week->StepMonthForward();
    ShowSelection();
    return moved;
}

bool TForm20::StepMonthBack() {
    const bool moved = Week->StepMonthBack();
    ShowSelection();
    return moved;
}

bool TForm20::StepWeekForward() {
    const bool moved = Week->StepWeekForward();
    ShowSelection();
    return moved;
}

bool TForm20::StepWeekBack() {
    const bool moved = Week->StepWeekBack();
    ShowSelection();
    return moved;
}

void TForm20::SelectWeek(const std::string& month, const std::string& week) {
    Week->Select(ToIntDef(month, 1), ToIntDef(week, 1));
    ShowSelection();
    ShowDayStrip();
    ShowWeek();
}

void TForm20::Button6Click() {
    if (StepWeekForward()) {
        ShowWeek();
        ShowDayStrip();
    }
}

void TForm20::Button5Click() {
    if (StepWeekBack()) {
        ShowWeek();
        ShowDayStrip();
    }
}

void TForm20::Button3Click() {
    Week->Select(ToIntDef(TodayMonth, 1), ToIntDef(TodayShuu, 1));
    ShowSelection();
    ShowWeek();
    ShowDayStrip();
}

void TForm20::ComboBox1Change() {
    Week->Select(ComboBox1->currentIndex() + 1, Week->Week());
    ShowDayStrip();
    ShowWeek();
}

void TForm20::ComboBox2Change() {
    Week->Select(Week->Month(), ComboBox2->currentIndex() + 1);
    ShowDayStrip();
    ShowWeek();
}

void TForm20::MyStringGrid1DrawCell(int col, int row, const QRect& rect, QPainter& painter) {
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
    if (const TWeekYear* year = RowObject(row); year && year->HasPhotos()) {
        painter.drawPixmap(PhotoMarkRect(rect.size()).translated(rect.topLeft()).topLeft(), Image1->pixmap());
    }
    painter.restore();
}

void TForm20::MyStringGrid1DblClick() {
    TWeekYear* year = RowObject(MyStringGrid1->currentRow());
    if (year) {
        OpenViewer(*year);
    }
}

void TForm20::OpenViewer(TWeekYear& year) {
    if (ViewerShown) {
        ViewerShown(year);
        return;
    }
    TForm30 viewer(*diary_, this);
    viewer.RowYear = &year;
    viewer.SiteUrl = SiteUrl(QString());
    viewer.exec();
}

void TForm20::StringGrid1Enter() {
    const int row = std::max(0, MyStringGrid1->currentRow());
    MyStringGrid1->setCurrentCell(row, 1);
}

void TForm20::StringGrid1Exit() {
    const int row = std::max(0, MyStringGrid1->currentRow());
    MyStringGrid1->setCurrentCell(row, 0);
}

void TForm20::TabSheet2Show() {
    TNikkiSetting& setting = diary_->Settings();
    if (setting.FirstStarting) {
        ShowHelp();
        setting.FirstStarting = false;
        try {
            setting.SaveToFile();
        } catch (const std::exception& e) {
            ReportError(this, e);
        }
    }
    MyStringGrid1->setFocus();
}

void TForm20::SetNoDiary(bool value) {
    NoDiary = value;
    for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn6, BitBtn2}) {
        b->setEnabled(!value);
    }
}

}  // namespace harvelle::ui
