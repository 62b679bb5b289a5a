/*
 * Presents the crop and year table to Qt views: a fixed set of columns, then one harvest column
 * for each unit the rows use. Reset takes the rows and the crop families and derives the unit
 * columns from the rows. Text gives what a cell shows and Key gives the number it sorts by, both
 * switching on the same column numbers. sort rearranges rows_ itself, so a view's row number is
 * directly an index into rows_, and then moves the persistent indexes along.
 */
#include "records/qt/CropTableModel.h"

#include <QStringList>
#include <algorithm>

#include "platform/qt/TextBridge.h"

namespace harvelle::ui {
namespace {

// Column c from here on shows units_[c - 8], so column 9 is the second unit. The cases in Text and
// Key and the titles in headerData follow this same order and have to change together with it.
constexpr int kFixedColumns = 8;  // 作物, 科, 年, 種まき, 植え付け, 最初の収穫, 最後の収穫, 収穫日数

// A date's place within its year.
double MonthDayKey(const std::optional<Date>& date) { return date ? date->Month() * 100 + date->Day() : 0; }

}  // namespace

QString MonthDay(const std::optional<Date>& date) {
    return date ? QStringLiteral("%1/%2").arg(date->Month()).arg(date->Day()) : QString();
}

QString DatesText(const std::vector<Date>& dates) {
    QStringList parts;
    for (const Date& d : dates) {
        parts << MonthDay(d);
    }
    return parts.join(QStringLiteral("・"));
}

// Uses find because operator[] would insert an entry for an unknown crop. Such a crop gets an
// empty family, which sorts ahead of the named ones in ascending order.
std::string FamilyIn(const std::map<std::string, std::string>& families, const std::string& crop) {
    const auto it = families.find(crop);
    return it == families.end() ? std::string() : it->second;
}

// The unit columns depend on the new rows, so rows_ is set before TableUnits reads it. All of it
// happens between the begin and end calls because the column count may change along with the rows.
void CropTableModel::Reset(std::vector<CropTableRow> rows, std::map<std::string, std::string> families) {
    beginResetModel();
    rows_ = std::move(rows);
    families_ = std::move(families);
    units_ = TableUnits(rows_);
    endResetModel();
}

int CropTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CropTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFixedColumns + static_cast<int>(units_.size());
}

// Takes unit columns only, as a smaller column would give an index below zero. The pointer leads
// into the row's own Totals and is null when the crop has no total in that unit that year.
const UnitTotal* CropTableModel::TotalOf(const CropTableRow& row, int column) const {
    const std::string& unit = units_[static_cast<std::size_t>(column - kFixedColumns)];
    const auto& totals = row.Answer.Totals;
    const auto it = std::find_if(totals.begin(), totals.end(), [&](const UnitTotal& t) { return t.Unit == unit; });
    return it == totals.end() ? nullptr : &*it;
}

QString CropTableModel::Text(const CropTableRow& row, int column) const {
    const CropYear& a = row.Answer;
    switch (column) {
        case 0:
            return ToQ(row.Crop);
        case 1:
            return ToQ(FamilyIn(families_, row.Crop));
        case 2:
            return QString::number(a.Year);
        case 3:
            return DatesText(a.Sowing);
        case 4:
            return DatesText(a.Planting);
        case 5:
            return MonthDay(a.FirstHarvest);
        case 6:
            return MonthDay(a.LastHarvest);
        case 7:
            return QString::number(a.HarvestDays);
        default: {
            const UnitTotal* t = TotalOf(row, column);
            // A unit without a total leaves the cell blank, which keeps it distinct from a total
            // of 0.
            return t ? ToQ(MilliText(t->Milli)) : QString();
        }
    }
}

// Dates compare by season, without their year: 1 May gives 501 and 12 October 1012, and a missing
// date gives 0, ahead of 1 January's 101. Columns 0 and 1 hold text and must not come here, where
// they would fall through to the unit lookup; sort compares them itself.
double CropTableModel::Key(const CropTableRow& row, int column) const {
    const CropYear& a = row.Answer;
    switch (column) {
        case 2:
            return a.Year;
        case 3:
            // The dates are ascending, so the front one is the earliest of the year.
            return a.Sowing.empty() ? 0 : MonthDayKey(a.Sowing.front());
        case 4:
            return a.Planting.empty() ? 0 : MonthDayKey(a.Planting.front());
        case 5:
            return MonthDayKey(a.FirstHarvest);
        case 6:
            return MonthDayKey(a.LastHarvest);
        case 7:
            return a.HarvestDays;
        default: {
            const UnitTotal* t = TotalOf(row, column);
            // Amounts have no sign, so -1 places a missing total below a total of 0.
            return t ? static_cast<double>(t->Milli) : -1;
        }
    }
}

QVariant CropTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || index.column() >= columnCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return Text(rows_[static_cast<std::size_t>(index.row())], index.column());
    }
    // Crop and family keep the view's default alignment; the dates and numbers go to the right.
    if (role == Qt::TextAlignmentRole && index.column() > 1) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant CropTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) {
        // Row headers come from the base class, which numbers them by position, so the numbers do
        // not travel with the rows in a sort.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const kFixed[kFixedColumns] = {"作物",     "科",         "年",         "種まき",
                                                      "植え付け", "最初の収穫", "最後の収穫", "収穫日数"};
    if (section < kFixedColumns) {
        return QString::fromUtf8(kFixed[section]);
    }
    return QStringLiteral("収穫量（%1）").arg(ToQ(units_[static_cast<std::size_t>(section - kFixedColumns)]));
}

void CropTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) {
        return;
    }
    // Has to come before rows_ changes, so that views can note their positions while the old order
    // still holds.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const auto before = [&](std::size_t x, std::size_t y) {
        if (column == 0) {
            return rows_[x].Crop < rows_[y].Crop;
        }
        if (column == 1) {
            return FamilyIn(families_, rows_[x].Crop) < FamilyIn(families_, rows_[y].Crop);
        }
        return Key(rows_[x], column) < Key(rows_[y], column);
    };
    // Positions are sorted in place of the rows, because the old position of each row is needed
    // below to move the indexes.
    std::vector<std::size_t> byKey(rows_.size());
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        byKey[i] = i;
    }
    if (order == Qt::AscendingOrder) {
        std::stable_sort(byKey.begin(), byKey.end(), before);
    } else {
        // Swapping the arguments, rather than reversing the result, leaves equal rows in their
        // present order here too. Sorting by crop and then by year therefore keeps the crops in
        // order within each year.
        std::stable_sort(byKey.begin(), byKey.end(), [&](std::size_t x, std::size_t y) { return before(y, x); });
    }
    // A selected row stays selected where it goes.
    std::vector<int> newRow(rows_.size());
    std::vector<CropTableRow> sorted;
    sorted.reserve(rows_.size());
    for (std::size_t i = 0; i < byKey.size(); ++i) {
        // The inverse of byKey: keys 30, 10, 20 give byKey {1, 2, 0} and newRow {2, 0, 1}, so old
        // row 0 is now row 2.
        newRow[byKey[i]] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[byKey[i]]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& i : from) {
        // Each entry of `to` has to stand at the same place as its old index in `from`; only the
        // row differs, as columns do not move.
        to << index(newRow[static_cast<std::size_t>(i.row())], i.column());
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace harvelle::ui
