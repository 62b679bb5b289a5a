#pragma once
// The editor's compact list "作業": the day's work records, one line each,
// with one line of fields above it to add, change and remove them.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/SagyouStore.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace harvelle::ui {

class TWorkList final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 104;

    explicit TWorkList(QWidget* parent = nullptr);

    // The crop list's choices, in their order.
    void SetCrops(const std::vector<std::string>& crops);
    // A bed of the garden's map that a row may name: its id and name.
    struct BedChoice {
        std::string id;
        std::string name;
    };
    // The name a row shows for the bed it names (also one retired or gone).
    using BedName = std::function<std::string(const std::string& id)>;
    // The beds offered for sowing and planting (those in use), and how the
    // rows' beds are named.
    void SetBeds(const std::vector<BedChoice>& offered, BedName nameOf);
    // The rows the editor opened with; the fields are emptied.
    void SetRows(const std::vector<TSagyou>& rows);
    const std::vector<TSagyou>& Rows() const { return rows_; }
    // Whether the fields hold a row that was typed but not yet added.
    bool HasPending() const;
    // At OK: a row typed but not added is added now. Answers false when it is
    // refused (the person has been told and the field has the focus).
    bool TakePending();

    QLabel* LabelWork;          // 作業
    QComboBox* ComboWork;       // 種まき 植え付け 収穫 その他
    QComboBox* ComboCrop;       // editable: the crops offered
    QLineEdit* EditAmount;      // 収穫: the amount
    QComboBox* ComboUnit;       // 収穫: the unit
    QComboBox* ComboBed;        // 種まき, 植え付け: the bed of the garden's map
    QLineEdit* EditNote;        // その他: what was done
    QPushButton* ButtonAdd;     // 追加
    QPushButton* ButtonChange;  // 変更
    QPushButton* ButtonRemove;  // 削除
    QListWidget* RowList;

    void ButtonAddClick();
    void ButtonChangeClick();
    void ButtonRemoveClick();

protected:
    // Enter in a field of the row adds it, as 追加 does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row the fields hold, or nullopt after telling what is wrong.
    std::optional<TSagyou> FieldsRow();
    void ShowFields(const TSagyou& row);
    void ClearFields();
    void ShowKind();
    void Refill(int select);
    // The line of a row in the list, with its bed's name.
    QString LineOf(const TSagyou& row) const;
    std::vector<TSagyou> rows_;
    BedName bedName_;
    // The bed of the row shown in the fields, kept for a harvest row.
    std::string shownBed_;
};

}  // namespace harvelle::ui
