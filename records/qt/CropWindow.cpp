/*
 * Shows one crop over the kept years as two charts and a grid, and the crops together in a
 * sortable table that can be written as CSV. SetSummary stores the summary, the years and the
 * current year, remakes the year lines and then calls ChooseCrop, which computes answers_ and
 * hands them to the grid, the timeline and ShowUnit. years_, answers_ and lines_ run in parallel,
 * newest year first, while timeline rows count up from the oldest year at 0. FitTimeline decides
 * how many rows fit, ShowTimelineRows labels them, and ShowUnit draws the cumulative lines for
 * those years and the current one. The table is filled lazily, with tableFilled_ telling whether
 * it is up to date.
 */
#include "records/qt/CropWindow.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/FileSafety.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "records/CropCalendar.h"
#include "records/qt/CropTableModel.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {
namespace {

constexpr QSize kDesign(1000, 700);

// Where a date sits on the January–December axis: month m spans m-1 to m.
double MonthPosition(const Date& date) {
    // The half day puts a mark in the middle of its day, so that truncation in DateAtMonthPosition
    // finds the same day again. May 15 gives 4 + 14.5/31, about 4.468.
    return (date.Month() - 1) + (date.Day() - 0.5) / DaysInMonth(date.Year(), date.Month());
}

// The inverse of MonthPosition for a click at x: the whole part picks the month and the rest the
// day. 4.468 gives month 5, then 0.468 × 31 = 14.5, cut to 14, plus 1 = day 15.
std::optional<Date> DateAtMonthPosition(int year, double x) {
    // The clamps take in clicks at the edges: x = 12 would be month 13 and becomes December, whose
    // day 32 then becomes 31. An x just below 0 ends at January 1.
    const int m = std::clamp(static_cast<int>(x) + 1, 1, 12);
    const int days = DaysInMonth(year, m);
    const int d = std::clamp(static_cast<int>((x - (m - 1)) * days) + 1, 1, days);
    return Date::Of(year, m, d);
}

// Amounts of different units are listed side by side and not added up. No totals give an empty
// text, which leaves the grid's cell blank.
QString TotalsText(const std::vector<UnitTotal>& totals) {
    QStringList parts;
    for (const UnitTotal& t : totals) {
        parts << ToQ(MilliText(t.Milli) + t.Unit);
    }
    return parts.join(QStringLiteral("・"));
}

QFont ChartFont(int px) { return Tahoma(px); }

// The ticks the amounts' axis is rounded from (the axis' own default).
constexpr int kAmountTicks = 5;

}  // namespace

namespace {

// A wrapped label of rich text that works out each width's height once: the
// window's grid asks for many widths while it lays the window out, and each
// answer lays the whole text out anew.
class KeyLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // The cache is emptied on font and style changes but not by setText, so the text has to be set
    // before the first height is asked for, as the window's constructor does.
    int heightForWidth(int width) const override {
        if (const auto it = heights_.find(width); it != heights_.end()) {
            return it->second;
        }
        const int height = QLabel::heightForWidth(width);
        heights_.emplace(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            // Emptied before the base class handles the event, so that a layout it sets off does
            // not meet heights measured with the old font.
            heights_.clear();
        }
        QLabel::changeEvent(event);
    }

private:
    mutable std::map<int, int> heights_;
};

// Makes a chart and its view with the shared look; the chart comes back through the reference. The
// view takes ownership of the chart and the parent that of the view, so the caller deletes
// neither.
QChartView* MakeChart(QWidget* parent, const char* name, Qt::Alignment legend, QChart*& chart) {
    chart = new QChart;
    chart->legend()->setAlignment(legend);
    chart->legend()->setFont(ChartFont(12));
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setTitleFont(ChartFont(14));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QLatin1String(name));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

}  // namespace

TCropWindow::TCropWindow(QWidget* parent) : QDialog(parent) {
    SetUpWindow(this, "CropWindow", QStringLiteral("作物の記録"), kDesign, Sizing::Grows, 13);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // Centred on the main window, as every dialog is (the window manager would
    // place a window of its own elsewhere).
    new FirstShow(this, [this] { CentreOnOwner(this); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    layout->addWidget(Tabs);

    // ---- one crop
    auto* crop = new QWidget;
    crop->setObjectName(QStringLiteral("TabCrop"));
    auto* cropLayout = new QGridLayout(crop);
    auto* bar = new QHBoxLayout;
    auto* cropLabel = new QLabel(QStringLiteral("作物"), crop);
    ComboCrop = new QComboBox(crop);
    ComboCrop->setObjectName(QStringLiteral("ComboCrop"));
    ComboCrop->setMinimumWidth(180);
    ComboCrop->setMaxVisibleItems(20);
    ComboCrop->setFont(Tahoma(15));
    auto* unitLabel = new QLabel(QStringLiteral("収穫量の単位"), crop);
    ComboUnit = new QComboBox(crop);
    ComboUnit->setObjectName(QStringLiteral("ComboUnit"));
    ComboUnit->setMinimumWidth(70);
    LabelNone =
        new QLabel(QStringLiteral("作業の記録がまだありません。日記を書くときに「作業」の欄で記録できます。"), crop);
    LabelNone->setObjectName(QStringLiteral("LabelNone"));
    bar->addWidget(cropLabel);
    bar->addWidget(ComboCrop);
    bar->addSpacing(16);
    bar->addWidget(unitLabel);
    bar->addWidget(ComboUnit);
    bar->addSpacing(16);
    bar->addWidget(LabelNone);
    bar->addStretch(1);
    cropLayout->addLayout(bar, 0, 0, 1, 2);

    Charts.timelineView = MakeChart(crop, "TimelineView", Qt::AlignBottom, Charts.timeline);
    Charts.timeline->setTitle(QStringLiteral("種まき・植え付け・収穫の時期"));
    Charts.timeline->legend()->hide();
    Charts.cumulativeView = MakeChart(crop, "CumulativeView", Qt::AlignRight, Charts.cumulative);
    YearGrid = new QTableWidget(crop);
    YearGrid->setObjectName(QStringLiteral("YearGrid"));
    YearGrid->setColumnCount(7);
    YearGrid->setHorizontalHeaderLabels({QStringLiteral("年"), QStringLiteral("収穫量"), QStringLiteral("収穫日数"),
                                         QStringLiteral("最初の収穫"), QStringLiteral("最後の収穫"),
                                         QStringLiteral("種まき"), QStringLiteral("植え付け")});
    YearGrid->verticalHeader()->hide();
    YearGrid->verticalHeader()->setDefaultSectionSize(22);
    YearGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    YearGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    YearGrid->horizontalHeader()->setStretchLastSection(true);
    // The marks' key under the timeline: the chart's own legend would cut
    // its entries short in this width.
    LabelLegend = new KeyLabel(crop);
    LabelLegend->setObjectName(QStringLiteral("LabelLegend"));
    LabelLegend->setWordWrap(true);
    // These colours repeat by hand the ones MakeCharts gives the marks and the bands (#289628 is
    // its 40, 150, 40), so a change there has to be made here too.
    LabelLegend->setText(QStringLiteral(
        "<span style='color:#289628'>●</span> 種まき　<span style='color:#285ad2'>■</span> 植え付け　"
        "<span style='color:#e67800'>▲</span> 最初の収穫　<span style='color:#c81e1e'>▲</span> 最後の収穫<br>"
        "うしろの薄い色：菜園情報のおおよその時期（<span style='color:#3caa3c'>種まき</span>・"
        "<span style='color:#3c6edc'>植え付け</span>・<span style='color:#f08c1e'>収穫</span>）"));
    TimelineScroll = new QScrollBar(Qt::Vertical, crop);
    TimelineScroll->setObjectName(QStringLiteral("TimelineScroll"));
    auto* timelineRow = new QHBoxLayout;
    timelineRow->setSpacing(2);
    timelineRow->addWidget(Charts.timelineView, 1);
    timelineRow->addWidget(TimelineScroll);
    auto* left = new QVBoxLayout;
    left->addLayout(timelineRow, 1);
    left->addWidget(LabelLegend);
    cropLayout->addLayout(left, 1, 0, 2, 1);
    cropLayout->addWidget(YearGrid, 1, 1);
    cropLayout->addWidget(Charts.cumulativeView, 2, 1);
    cropLayout->setColumnStretch(0, 5);
    cropLayout->setColumnStretch(1, 6);
    cropLayout->setRowStretch(1, 1);
    cropLayout->setRowStretch(2, 1);
    Tabs->addTab(crop, QStringLiteral("作物ごと"));

    // ---- every crop and year
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("TabTable"));
    auto* tableLayout = new QVBoxLayout(table);
    auto* tableBar = new QHBoxLayout;
    ButtonCsv = MakeButton(table, "ButtonCsv", QStringLiteral("CSV で保存"));
    ComboFamily = new QComboBox(table);
    ComboFamily->setObjectName(QStringLiteral("ComboFamily"));
    ComboFamily->addItem(QStringLiteral("すべての科"));
    ComboFamily->setMinimumWidth(140);
    tableBar->addWidget(new QLabel(QStringLiteral("科："), table));
    tableBar->addWidget(ComboFamily);
    tableBar->addSpacing(12);
    tableBar->addWidget(new QLabel(QStringLiteral("見出しをクリックすると並べ替えます。"), table));
    tableBar->addStretch(1);
    tableBar->addWidget(ButtonCsv);
    tableLayout->addLayout(tableBar);
    TableGrid = new QTableView(table);
    TableGrid->setObjectName(QStringLiteral("TableGrid"));
    tableModel_ = new CropTableModel(TableGrid);
    TableGrid->setModel(tableModel_);
    TableGrid->verticalHeader()->hide();
    TableGrid->verticalHeader()->setDefaultSectionSize(22);
    TableGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableLayout->addWidget(TableGrid);
    Tabs->addTab(table, QStringLiteral("一覧表"));

    // The combo boxes are connected by activated, which is sent when a person chooses and not when
    // code sets the index. ChooseCrop and SetFamilies can therefore refill the boxes without
    // setting off these handlers.
    On(ComboCrop, &QComboBox::activated, this, [this] { ChooseCrop(FromQ(ComboCrop->currentText())); });
    On(ComboUnit, &QComboBox::activated, this, [this] { ShowUnit(); });
    // Scrolling changes the cumulative chart as well, because ShowUnit draws the lines of the
    // years in view.
    On(TimelineScroll, &QScrollBar::valueChanged, this, [this] {
        ShowTimelineRows();
        ShowUnit();
    });
    // The rows follow the charts' heights.
    On(Charts.timeline, &QChart::plotAreaChanged, this, [this] { FitTimeline(); });
    // The height of this chart's key also limits the number of rows, so its changes have to reach
    // FitTimeline too.
    On(Charts.cumulative, &QChart::plotAreaChanged, this, [this] { FitTimeline(); });
    On(ButtonCsv, &QPushButton::clicked, this, [this] { SaveCsv(); });
    On(ComboFamily, &QComboBox::activated, this, [this] {
        // FillTable returns at once while this flag is set, so it has to be cleared before the
        // call.
        tableFilled_ = false;
        FillTable();
    });
    On(Tabs, &QTabWidget::currentChanged, this, [this](int i) {
        // Index 1 is the table's tab, from the order of the addTab calls above. SetSummary and
        // SetFamilies test the same number, so a new tab placed before it means changing all
        // three.
        if (i == 1) {
            FillTable();
        }
    });
    // Comes last because it runs through MakeYearLines and FitTimeline to ShowUnit, which read the
    // scroll bar and the combo boxes made above. Signals that arrive before the axes exist are
    // caught by the null checks in ShowTimelineRows and ShowUnit.
    MakeCharts();
}

TCropWindow::~TCropWindow() = default;

void TCropWindow::SetRecords(const std::vector<TSagyou>& rows, const std::vector<int>& years, int current,
                             const std::string& crop) {
    SetSummary(std::make_shared<const CropSummary>(rows), years, current, crop);
}

// The summary must not be null, as it is used straight away. The order matters: MakeYearLines
// needs years_ and current_, and ChooseCrop needs the new lines_ to hand its points to. An open
// table tab is refilled at once, a hidden one when it is next shown.
void TCropWindow::SetSummary(std::shared_ptr<const CropSummary> summary, const std::vector<int>& years, int current,
                             const std::string& crop) {
    summary_ = std::move(summary);
    years_ = years;
    current_ = current;
    tableFilled_ = false;
    const std::vector<std::string>& crops = summary_->Crops();
    ComboCrop->clear();
    for (const std::string& c : crops) {
        ComboCrop->addItem(ToQ(c));
    }
    LabelNone->setVisible(crops.empty());
    MakeYearLines();
    // A crop that is not recorded gives way to the first recorded one. With no crops the empty
    // name is chosen.
    ChooseCrop(std::find(crops.begin(), crops.end(), crop) != crops.end() ? crop
               : crops.empty()                                            ? std::string()
                                                                          : crops.front());
    if (Tabs->currentIndex() == 1) {
        FillTable();
    }
}

std::string TCropWindow::Crop() const { return FromQ(ComboCrop->currentText()); }

// Computes the crop's answers and passes them to the year grid, the timeline's bands and marks,
// and the list of units. It ends in ShowUnit for the cumulative chart. Lines and series are
// reused, so MakeYearLines must have run for the present years_.
void TCropWindow::ChooseCrop(const std::string& crop) {
    ComboCrop->setCurrentIndex(ComboCrop->findText(ToQ(crop)));
    answers_ = summary_->YearsOf(crop, years_);

    // The harvest per year, newest first as the diary's grid has them.
    YearGrid->setRowCount(static_cast<int>(answers_.size()));
    for (int i = 0; i < static_cast<int>(answers_.size()); ++i) {
        const CropYear& a = answers_[static_cast<std::size_t>(i)];
        const QString cells[] = {QString::number(a.Year) + QStringLiteral("年"),
                                 TotalsText(a.Totals),
                                 a.HarvestDays ? QString::number(a.HarvestDays) + QStringLiteral("日") : QString(),
                                 MonthDay(a.FirstHarvest),
                                 MonthDay(a.LastHarvest),
                                 DatesText(a.Sowing),
                                 DatesText(a.Planting)};
        for (int c = 0; c < 7; ++c) {
            // Cells left from the crop shown before are reused, and new ones are made where the
            // grid has none yet. Text and font are both set again each time, since the row may now
            // stand for another year.
            auto* item = YearGrid->item(i, c);
            if (!item) {
                item = new QTableWidgetItem;
                YearGrid->setItem(i, c, item);
            }
            item->setText(cells[c]);
            item->setFont(a.Year == current_ ? Tahoma(13, true) : Tahoma(13));
        }
    }
    // Every column but the last fits its texts; the last fills the rest, also
    // when the window shows the rows again while it is open.
    for (int c = 0; c + 1 < YearGrid->columnCount(); ++c) {
        YearGrid->resizeColumnToContents(c);
    }

    // The timeline: the page's months behind, then each year's marks.
    const int n = static_cast<int>(years_.size());
    const CropMonths* usual = CalendarOf(crop);
    for (int b = 0; b < 3; ++b) {
        // A crop without a calendar entry gets no months for the three kinds, which hides the
        // bands below.
        const std::uint16_t months = !usual ? 0 : b == 0 ? usual->Sowing : b == 1 ? usual->Planting : usual->Harvest;
        QList<QPointF> upper;
        for (int m = 1; m <= 12; ++m) {
            // The band's upper edge is a staircase with two points per month. In a usual month it
            // lies above the top row, at 2.5 for three years; otherwise it falls onto the lower
            // edge at -0.5, where the area has no height.
            const double h = InMonth(months, m) ? n - 0.5 : -0.5;
            upper << QPointF(m - 1, h) << QPointF(m, h);
        }
        bandUpper_[b]->replace(upper);
        bands_[b]->setVisible(months != 0);
    }
    // The order is that of marks_ and of the kinds in MakeCharts: sowing, planting, first harvest,
    // last harvest.
    QList<QPointF> marks[4];
    for (const CropYear& a : answers_) {
        const double row = RowOf(a.Year);
        for (const Date& d : a.Sowing) {
            marks[0] << QPointF(MonthPosition(d), row);
        }
        for (const Date& d : a.Planting) {
            marks[1] << QPointF(MonthPosition(d), row);
        }
        if (a.FirstHarvest) {
            marks[2] << QPointF(MonthPosition(*a.FirstHarvest), row);
        }
        // A year with a single harvest day gets the first-harvest mark alone; a second mark at the
        // same spot would cover it.
        if (a.LastHarvest && a.LastHarvest != a.FirstHarvest) {
            marks[3] << QPointF(MonthPosition(*a.LastHarvest), row);
        }
    }
    for (int k = 0; k < 4; ++k) {
        marks_[k]->replace(marks[k]);
    }

    // The units of the cumulative chart: the crop's own, its main one first.
    ComboUnit->clear();
    const std::string main = summary_->MainUnitOf(crop);
    std::vector<std::string> units;
    for (const CropYear& a : answers_) {
        for (const UnitTotal& u : a.Totals) {
            // Units are collected in the order the answers bring them, without repeats, so the
            // list depends on the years held in answers_.
            if (std::find(units.begin(), units.end(), u.Unit) == units.end()) {
                units.push_back(u.Unit);
            }
        }
    }
    for (const std::string& u : units) {
        ComboUnit->addItem(ToQ(u));
    }
    // findText answers -1 when the main unit is not in the list, and the first entry is taken
    // instead. With no units the box stays without a choice, and ShowUnit then hides the lines.
    ComboUnit->setCurrentIndex(std::max(0, ComboUnit->findText(ToQ(main))));
    ComboUnit->setEnabled(units.size() > 1);
    // Setting the index above does not send activated, so the chart has to be redrawn here.
    ShowUnit();
}

// Runs once, from the constructor. Axes are added to their chart before a series is attached to
// them, and a series is added before attachAxis, because Qt Charts refuses to attach when either
// is not in the chart.
void TCropWindow::MakeCharts() {
    // The axes, the page's months and the marks are made once; the lines
    // once for the years; choosing a crop only hands them new points, which
    // is much quicker than making them again.
    QChart* t = Charts.timeline;
    auto* x = new QCategoryAxis;
    x->setStartValue(0);
    x->setRange(0, 12);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    for (int m = 1; m <= 12; ++m) {
        // A category is given by its end value and begins where the one before it ended, so month
        // m covers m-1 to m. That is the scale MonthPosition uses.
        x->append(QString::number(m), m);
    }
    x->setLabelsFont(ChartFont(11));
    x->setTitleText(QStringLiteral("月"));
    x->setTitleFont(ChartFont(11));
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    y->setLabelsFont(ChartFont(11));
    // The rows shown get their labels in ShowTimelineRows: the axis gives
    // each label the height of one of all its categories, so it holds only
    // those in view.
    yearAxis_ = y;
    t->addAxis(x, Qt::AlignBottom);
    t->addAxis(y, Qt::AlignLeft);
    const struct {
        QColor colour;
        const char* name;
    } bands[] = {{QColor(60, 170, 60, 40), "種まきの目安"},
                 {QColor(60, 110, 220, 40), "植え付けの目安"},
                 {QColor(240, 140, 30, 40), "収穫の目安"}};
    for (int b = 0; b < 3; ++b) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        lower->append(0, -0.5);
        lower->append(12, -0.5);
        auto* area = new QAreaSeries(upper, lower);
        // The area draws from both lines for as long as it lives, so it is made their parent and
        // they are deleted with it.
        upper->setParent(area);
        lower->setParent(area);
        area->setName(QString::fromUtf8(bands[b].name));
        area->setBrush(bands[b].colour);
        area->setPen(Qt::NoPen);
        t->addSeries(area);
        area->attachAxis(x);
        area->attachAxis(y);
        bands_[b] = area;
        bandUpper_[b] = upper;
    }
    const struct {
        const char* name;
        QScatterSeries::MarkerShape shape;
        QColor colour;
    } kinds[] = {{"種まき", QScatterSeries::MarkerShapeCircle, QColor(40, 150, 40)},
                 {"植え付け", QScatterSeries::MarkerShapeRectangle, QColor(40, 90, 210)},
                 {"最初の収穫", QScatterSeries::MarkerShapeTriangle, QColor(230, 120, 0)},
                 {"最後の収穫", QScatterSeries::MarkerShapeTriangle, QColor(200, 30, 30)}};
    for (int k = 0; k < 4; ++k) {
        auto* s = new QScatterSeries;
        s->setName(QString::fromUtf8(kinds[k].name));
        s->setMarkerShape(kinds[k].shape);
        s->setMarkerSize(9);
        s->setColor(kinds[k].colour);
        s->setBorderColor(kinds[k].colour.darker());
        t->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        // These series outlive a change of years, so the handler looks the year up in years_ at
        // the time of the click.
        connect(s, &QScatterSeries::clicked, this, Guarded(this, [this](const QPointF& p) {
                    const int n = static_cast<int>(years_.size());
                    if (n > 0) {
                        // Rows count up from the oldest year while years_ starts with the newest,
                        // hence n - 1 - i. With 2024, 2023 and 2022, a click at y = 1.9 rounds to
                        // row 2 and gives years_[0], 2024.
                        const int i = std::clamp(static_cast<int>(std::lround(p.y())), 0, n - 1);
                        Jump(DateAtMonthPosition(years_[static_cast<std::size_t>(n - 1 - i)], p.x()));
                    }
                }));
        marks_[k] = s;
    }

    // The cumulative chart: weeks along the bottom, labelled by the months
    // they fall in.
    QChart* c = Charts.cumulative;
    auto* weeks = new QCategoryAxis;
    weeks->setStartValue(0);
    weeks->setRange(0, kWeeks - 1);
    weeks->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    weeks->setLabelsFont(ChartFont(11));
    int days = 0;
    for (int m = 1; m <= 12; ++m) {
        // Month ends are counted in days of a common year and divided into weeks: January ends at
        // 31/7, about 4.43, and February at 59/7, about 8.43. One scale serves the lines of leap
        // years too.
        days += DaysInMonth(2001, m);
        weeks->append(QString::number(m), days / 7.0);
    }
    weeks->setTitleText(QStringLiteral("月"));
    weeks->setTitleFont(ChartFont(11));
    amountAxis_ = new QValueAxis;
    amountAxis_->setLabelFormat(QStringLiteral("%g"));
    amountAxis_->setLabelsFont(ChartFont(11));
    c->addAxis(weeks, Qt::AlignBottom);
    c->addAxis(amountAxis_, Qt::AlignLeft);
    weeksAxis_ = weeks;
    MakeYearLines();
}

// Remakes what depends on the list of years: the timeline's range and minimum height, and one
// cumulative line per year. The lines are still empty here; ShowUnit gives them their points.
void TCropWindow::MakeYearLines() {
    const int n = static_cast<int>(years_.size());
    yearAxis_->setStartValue(-0.5);
    yearAxis_->setRange(-0.5, std::max(n, 1) - 0.5);
    // Five years ask for 230 pixels; from ten on the height stays at 320, and the scroll bar pages
    // through the rows that do not fit.
    Charts.timelineView->setMinimumHeight(std::min(320, 120 + 22 * n));
    // A line for each year, the oldest first so that the current year is
    // drawn over the others.
    QChart* c = Charts.cumulative;
    // This deletes the old series as well, so the pointers in lines_ are replaced directly
    // afterwards, before anything can use them.
    c->removeAllSeries();
    lines_.assign(years_.size(), nullptr);
    for (int i = n - 1; i >= 0; --i) {
        const int year = years_[static_cast<std::size_t>(i)];
        auto* line = new QLineSeries;
        line->setName(QString::number(year));
        const bool strong = year == current_;
        // The hue comes from the year itself, so a year keeps its colour when the list changes.
        // Neighbours lie 47 degrees apart: 2024 gives 88 and 2025 gives 135.
        QPen pen(strong ? QColor(200, 40, 40) : QColor::fromHsv((year * 47) % 360, 90, 170, 150));
        pen.setWidthF(strong ? 3.5 : 1.2);
        line->setPen(pen);
        c->addSeries(line);
        line->attachAxis(weeksAxis_);
        line->attachAxis(amountAxis_);
        // The line stands for one year and is remade with the list, so the year can be captured by
        // value. The point's x is a week number, rounded to the nearest week.
        connect(line, &QLineSeries::clicked, this, Guarded(this, [this, year](const QPointF& p) {
                    Jump(DateOfWeek(year, static_cast<int>(std::lround(p.x()))));
                }));
        lines_[static_cast<std::size_t>(i)] = line;
    }
    // Zero rows mark a fresh list: FitTimeline finds at least one row, so it cannot return early,
    // and it brings the current year into view.
    shownRows_ = 0;
    FitTimeline();
}

// Works out how many year rows fit and sets the scroll bar to match. It runs on each change of a
// plot area, which its own redrawing can cause; the return on an unchanged count ends that circle,
// so shownRows_ is stored before anything is redrawn.
void TCropWindow::FitTimeline() {
    const int n = static_cast<int>(years_.size());
    // A row tall enough for its year label with the axis' padding around it
    // (a label in less is cut to "..."), and no more rows than the key of
    // the cumulative chart can name beside the current year.
    const double rowPixels = QFontMetricsF(ChartFont(11)).height() + 14;
    const double entryPixels = QFontMetricsF(Charts.cumulative->legend()->font()).height() + 10;
    const double height = Charts.timeline->plotArea().height();
    const double keyHeight = Charts.cumulative->legend()->geometry().height();
    // Before the first layout the plot has no height, and the full number of years stands in until
    // plotAreaChanged brings a real one.
    int rows = height > 0 ? static_cast<int>(height / rowPixels) : n;
    if (keyHeight > 0) {
        // One entry is kept for the current year, which may lie outside the rows in view. A key
        // 150 pixels high with entries of 24 holds 6 names, so 5 rows are allowed.
        rows = std::min(rows, static_cast<int>(keyHeight / entryPixels) - 1);
    }
    // The upper bound is at least 1 even without years, since std::clamp needs a lower bound that
    // is not above the upper one.
    rows = std::clamp(rows, 1, std::max(n, 1));
    if (rows == shownRows_) {
        return;
    }
    const bool first = shownRows_ == 0;
    shownRows_ = rows;
    // Changing the range or the value would otherwise send valueChanged and redraw in the middle
    // of the update. Both redraws are called once at the end instead.
    const QSignalBlocker quiet(TimelineScroll);
    TimelineScroll->setRange(0, std::max(0, n - rows));
    TimelineScroll->setPageStep(rows);
    TimelineScroll->setSingleStep(1);
    TimelineScroll->setVisible(n > rows);
    // At first the current year in view, at the top where it can be; a
    // resize keeps the years the person scrolled to.
    const auto at = std::find(years_.begin(), years_.end(), current_);
    if (first && at != years_.end()) {
        const int k = static_cast<int>(at - years_.begin());
        if (k < TimelineScroll->value() || k >= TimelineScroll->value() + rows) {
            // The bar limits the value to its range. With 10 years, 4 rows and the current year at
            // index 8, the value becomes 6 and indices 6 to 9 are shown.
            TimelineScroll->setValue(k);
        }
    }
    ShowTimelineRows();
    ShowUnit();
}

// Relabels the year axis for the rows in view and moves its range there; the marks keep their
// positions. With 10 years, 4 rows and a scroll value of 2, top is 7, rows 4 to 7 are labelled and
// the range is 3.5 to 7.5.
void TCropWindow::ShowTimelineRows() {
    if (!yearAxis_) {
        return;
    }
    const int n = static_cast<int>(years_.size());
    const int rows = std::max(1, std::min(shownRows_, n));
    // Scrolled to v: years_[v] (a row n - 1 - v) at the top.
    const int top = n - 1 - TimelineScroll->value();
    // categoriesLabels returns a list of its own, so removing categories does not disturb the
    // loop. The old ones have to go before setStartValue, which is checked against the first
    // category still present.
    for (const QString& label : yearAxis_->categoriesLabels()) {
        yearAxis_->remove(label);
    }
    yearAxis_->setStartValue(top - rows + 0.5);
    // Goes upward from the oldest row shown, because append refuses an end value that is not above
    // the last one. Without years top is -1 and no label is added.
    for (int row = top - rows + 1; row <= top && row >= 0; ++row) {
        yearAxis_->append(QString::number(years_[static_cast<std::size_t>(n - 1 - row)]), row + 0.5);
    }
    yearAxis_->setRange(top - rows + 0.5, top + 0.5);
}

// The same window as ShowTimelineRows, in the order of years_: a scroll value of 6 with 4 rows
// gives indices 6 to 9. The bounds keep the slice inside years_, and no years give an empty list.
std::vector<int> TCropWindow::ShownYears() const {
    const int n = static_cast<int>(years_.size());
    const int first = std::clamp(TimelineScroll->value(), 0, n);
    const int count = std::min(std::max(1, shownRows_), n - first);
    return {years_.begin() + first, years_.begin() + first + count};
}

double TCropWindow::RowOf(int year) const {
    const auto it = std::find(years_.begin(), years_.end(), year);
    // Of three years the newest gets row 2 and the oldest row 0. A year that is not in years_
    // comes out as -1, below the oldest row.
    return static_cast<double>(years_.size()) - 1 - static_cast<double>(it - years_.begin());
}

// Redraws the cumulative chart for the chosen crop and unit. A line is shown when its year is in
// view or current and the year has a total in that unit; the amounts' axis is then fitted to the
// lines shown.
void TCropWindow::ShowUnit() {
    if (!amountAxis_) {
        return;  // the charts are being made
    }
    const std::string crop = Crop();
    const std::string unit = FromQ(ComboUnit->currentText());
    QChart* c = Charts.cumulative;
    c->setTitle(unit.empty() ? QStringLiteral("収穫量の累計（週ごと）")
                             : QStringLiteral("収穫量の累計（週ごと、%1）").arg(ToQ(unit)));
    double most = 0;
    const std::vector<int> years = ShownYears();
    // Both sizes are checked because SetSummary remakes lines_ while answers_ still belongs to the
    // former years, and MakeYearLines reaches this loop in between. ChooseCrop then draws again
    // with matching answers.
    for (std::size_t i = 0; i < answers_.size() && i < lines_.size(); ++i) {
        const CropYear& a = answers_[i];
        QLineSeries* line = lines_[i];
        const bool inView = a.Year == current_ || std::find(years.begin(), years.end(), a.Year) != years.end();
        const bool shown =
            inView && !unit.empty() &&
            std::any_of(a.Totals.begin(), a.Totals.end(), [&](const UnitTotal& t) { return t.Unit == unit; });
        QList<QPointF> points;
        if (shown) {
            const auto sums = CumulativeByWeek(summary_->RowsOf(crop), crop, a.Year, unit);
            points.reserve(kWeeks);
            for (int w = 0; w < kWeeks; ++w) {
                // The sums are whole thousandths of the unit, so 1500 is drawn as 1.5.
                points.append(QPointF(w, static_cast<double>(sums[static_cast<std::size_t>(w)]) / 1000.0));
            }
            // The last week holds the year's complete sum, so it is the one compared for the top
            // of the axis.
            most = std::max(most, points.back().y());
        }
        // A hidden line gets an empty list, so that no points of the former crop or unit remain in
        // it.
        line->replace(points);
        line->setVisible(shown);
        for (QLegendMarker* marker : c->legend()->markers(line)) {
            marker->setVisible(shown);
        }
    }
    // The round range is found on an axis of no chart: on the chart's own,
    // each step lays all its labels out anew, and the range is mostly the
    // one it has already. It starts from the same number of ticks each time:
    // the rounding changes that number, and carried over, the same amounts
    // got another top after another crop (100 kg drawn up to 200).
    QValueAxis round;
    round.setTickCount(kAmountTicks);
    // Leaves 5 % of room above the highest line, so 100 asks for 105 before rounding. With nothing
    // to draw the range is 0 to 1, which keeps it from being empty.
    round.setRange(0, most > 0 ? most * 1.05 : 1);
    round.applyNiceNumbers();
    amountAxis_->setRange(round.min(), round.max());
    amountAxis_->setTickCount(round.tickCount());
}

// Does nothing when no handler is set in JumpTo or when the position gave no date.
void TCropWindow::Jump(const std::optional<Date>& date) {
    if (JumpTo && date) {
        JumpTo(date->Year(), date->Month(), date->Day());
    }
}

// Returns at once when the table is up to date, so whoever changes the rows, the families or the
// filter clears tableFilled_ first.
void TCropWindow::FillTable() {
    if (tableFilled_) {
        return;
    }
    tableFilled_ = true;
    // Sorting is off while the rows are exchanged. Switching it on again sorts at once by the
    // header's present column and direction, so the order a person chose carries over to the new
    // rows.
    TableGrid->setSortingEnabled(false);
    std::vector<CropTableRow> rows = summary_->Table();
    // Each choice but すべての科 holds its family; （科不明） the empty one.
    if (const QVariant chosen = ComboFamily->currentData(); chosen.isValid()) {
        const std::string family = FromQ(chosen.toString());
        std::erase_if(rows, [&](const CropTableRow& r) { return FamilyIn(families_, r.Crop) != family; });
    }
    tableModel_->Reset(std::move(rows), families_);
    TableGrid->setSortingEnabled(true);
    TableGrid->horizontalHeader()->setSortIndicatorShown(true);
    // The widths from the rows in view and a few more: measuring every row
    // of 30 years took longer than the rest of the table.
    TableGrid->horizontalHeader()->setResizeContentsPrecision(40);
    TableGrid->resizeColumnsToContents();
}

// Rebuilds the filter from the crops of the summary held now, so it has to be called after
// SetSummary for the list to match new records. Families without a recorded crop are left out.
void TCropWindow::SetFamilies(std::map<std::string, std::string> families) {
    families_ = std::move(families);
    // Read before the box is cleared, so that the choice can be found again by its text below. If
    // that family is gone, the first entry, which shows every family, is chosen.
    const QString chosen = ComboFamily->currentText();
    std::vector<std::string> names;
    bool unknown = false;
    for (const std::string& crop : summary_->Crops()) {
        const std::string family = FamilyIn(families_, crop);
        if (family.empty()) {
            unknown = true;
        } else if (std::find(names.begin(), names.end(), family) == names.end()) {
            names.push_back(family);
        }
    }
    std::sort(names.begin(), names.end());
    ComboFamily->clear();
    ComboFamily->addItem(QStringLiteral("すべての科"));
    for (const std::string& n : names) {
        ComboFamily->addItem(ToQ(n), ToQ(n));
    }
    if (unknown) {
        ComboFamily->addItem(QStringLiteral("（科不明）"), QString(""));
    }
    ComboFamily->setCurrentIndex(std::max(0, ComboFamily->findText(chosen)));
    tableFilled_ = false;
    if (Tabs->currentIndex() == 1) {
        FillTable();
    }
}

// Writes the summary's whole table, whatever family or sort order the view has. Cancelling the
// file dialog answers false without a message; a failure is logged, shown to the person and also
// answered with false.
bool TCropWindow::SaveCsv() {
    const QString name =
        AskSaveFileName(this, QStringLiteral("CSV で保存"), DocumentsFile(QStringLiteral("作物の記録.csv")),
                        QStringLiteral("CSV ファイル (*.csv)"), QStringLiteral("csv"));
    if (name.isEmpty()) {
        return false;
    }
    try {
        // Building the path, the text and the file all happen inside the try, so a standard
        // exception from any of them ends in the warning below and does not leave the click
        // handler.
        files::ReplaceAtomically(std::filesystem::path(name.toStdString()), CropTableCsv(summary_->Table()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harvelle: CSV not written to %s: %s\n", name.toStdString().c_str(), e.what());
        ShowMessage(this, QStringLiteral("CSV ファイルを保存できませんでした（%1）。").arg(name), Icon::Warning);
        return false;
    }
    return true;
}

}  // namespace harvelle::ui
