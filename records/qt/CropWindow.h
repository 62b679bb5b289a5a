#pragma once
// The crop window "作物の記録": for one chosen crop and every kept year, the
// sowing, planting and harvest dates on a January–December timeline (the
// information page's usual months drawn faintly behind), the harvest of each
// year, the cumulative harvest by week; and a sortable table of every crop
// and year, saved as CSV. Clicking a mark or a point jumps the main window to
// that week.

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/CropSummary.h"
#include "records/SagyouRules.h"

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace harvelle::ui {

class CropTableModel;

// The window's two charts (the window owns them as its widgets).
struct CropCharts {
    QChart* timeline = nullptr;
    QChartView* timelineView = nullptr;
    QChart* cumulative = nullptr;
    QChartView* cumulativeView = nullptr;
};

class TCropWindow final : public QDialog {
    Q_OBJECT
public:
    explicit TCropWindow(QWidget* parent = nullptr);
    ~TCropWindow() override;

    // The rows and the diary's years (newest first, as the grid has them);
    // `current` is the year drawn strongest. Chooses `crop` when it is
    // recorded, otherwise the first recorded crop.
    void SetRecords(const std::vector<TSagyou>& rows, const std::vector<int>& years, int current,
                    const std::string& crop = std::string());
    // The same from the summary the diary keeps of its rows.
    void SetSummary(std::shared_ptr<const CropSummary> summary, const std::vector<int>& years, int current,
                    const std::string& crop = std::string());
    // Shows one crop's answers.
    void ChooseCrop(const std::string& crop);
    std::string Crop() const;
    // Each crop's family (crop → family), for the table's column and its
    // filter; the table is filled again.
    void SetFamilies(std::map<std::string, std::string> families);
    // Fills the crop × year table (done the first time its tab is shown).
    void FillTable();
    // Asks for a file name and writes the table as CSV; answers whether it was written.
    bool SaveCsv();

    // Where a click on a mark or a point goes: the day of that week.
    std::function<void(int year, int month, int day)> JumpTo;

    QTabWidget* Tabs;
    QComboBox* ComboCrop;        // 作物
    QComboBox* ComboUnit;        // 単位 of the cumulative chart
    QComboBox* ComboFamily;      // the table's rows: every family or one
    QTableWidget* YearGrid;      // the harvest per year
    QTableView* TableGrid;       // every crop × year
    QPushButton* ButtonCsv;      // CSV で保存
    QLabel* LabelNone;           // shown when nothing is recorded yet
    QLabel* LabelLegend;         // the timeline's key
    QScrollBar* TimelineScroll;  // pages the timeline through the years
    CropCharts Charts;

    // The years the timeline shows now, newest first: as many as its height
    // gives readable rows. The cumulative chart draws these and the current
    // year, and its key names each of them.
    std::vector<int> ShownYears() const;

    // What the charts show, for tests: per year, the marks drawn.
    const std::vector<CropYear>& Answers() const { return answers_; }

private:
    // The axes and the timeline's series, once.
    void MakeCharts();
    // The cumulative chart's line of each year, and the timeline's rows.
    void MakeYearLines();
    // The timeline's row of a year: the newest at the top.
    double RowOf(int year) const;
    void ShowUnit();
    void Jump(const std::optional<Date>& date);
    // The rows the timeline's height holds, and the range of years shown.
    void FitTimeline();
    void ShowTimelineRows();
    int shownRows_ = 0;
    std::shared_ptr<const CropSummary> summary_ = std::make_shared<const CropSummary>(std::vector<TSagyou>());
    std::vector<int> years_;
    int current_ = 0;
    std::vector<CropYear> answers_;
    bool tableFilled_ = false;
    std::map<std::string, std::string> families_;
    CropTableModel* tableModel_ = nullptr;
    QAreaSeries* bands_[3] = {};       // the page's sowing, planting and harvest months
    QLineSeries* bandUpper_[3] = {};   // their upper edges
    QScatterSeries* marks_[4] = {};    // sowing, planting, first and last harvest
    std::vector<QLineSeries*> lines_;  // the cumulative harvest, by years_
    QValueAxis* amountAxis_ = nullptr;
    QCategoryAxis* yearAxis_ = nullptr;
    QCategoryAxis* weeksAxis_ = nullptr;
};

}  // namespace harvelle::ui
