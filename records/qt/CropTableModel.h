#pragma once
// The crop × year table for a view: texts made when a cell is drawn, and a
// sort by each column's value (dates by month and day, amounts as numbers).

#include <QAbstractTableModel>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/SagyouRules.h"

namespace harvelle::ui {

// "5/1", empty for none; a list of them joined by "・".
QString MonthDay(const std::optional<Date>& date);
QString DatesText(const std::vector<Date>& dates);
// A crop's family in crop → family, empty for one it lacks.
std::string FamilyIn(const std::map<std::string, std::string>& families, const std::string& crop);

class CropTableModel final : public QAbstractTableModel {
public:
    explicit CropTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The rows, and each crop's family (crop → family; a crop it lacks has none).
    void Reset(std::vector<CropTableRow> rows, std::map<std::string, std::string> families = {});

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QString Text(const CropTableRow& row, int column) const;
    // The value a numeric column sorts by; -1 for an empty amount.
    double Key(const CropTableRow& row, int column) const;
    const UnitTotal* TotalOf(const CropTableRow& row, int column) const;

    std::vector<CropTableRow> rows_;
    std::vector<std::string> units_;
    std::map<std::string, std::string> families_;
};

}  // namespace harvelle::ui
