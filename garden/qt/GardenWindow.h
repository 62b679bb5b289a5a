#pragma once
// The garden's map "畑の図": the beds drawn on a grid in metres, coloured by
// the family growing in each in the chosen year and labelled with its crops;
// the table of beds against years; next year's outlook and plan of each bed;
// and the families of crops. Beds are added, moved and sized by dragging,
// renamed and retired here; a year's rows without a bed are dragged onto one.
// The window follows every change of the diary while it is open.

#include <QDialog>
#include <QGraphicsView>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "garden/Rotation.h"

class QComboBox;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace harvelle {
class Diary;
struct DiaryChange;
}  // namespace harvelle

namespace harvelle::ui {

class TGardenWindow;

// The map's view: its grid in metres, and rows dropped onto a bed.
class TGardenMapView final : public QGraphicsView {
    Q_OBJECT
public:
    TGardenMapView(TGardenWindow* window, QGraphicsScene* scene);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TGardenWindow* window_;
};

class TGardenWindow final : public QDialog {
    Q_OBJECT
public:
    // Pixels of the map for one metre of the garden.
    static constexpr double kPixelsPerMetre = 60.0;

    TGardenWindow(Diary& diary, int currentYear, QWidget* parent = nullptr);
    ~TGardenWindow() override;
    TGardenWindow(const TGardenWindow&) = delete;
    TGardenWindow& operator=(const TGardenWindow&) = delete;

    // Shows the map, the table and the plan as the diary has them now.
    void ShowAll();
    void ShowYear(int year);
    int Year() const { return year_; }
    // The years the list offers, newest first: every year with a row that
    // names a bed, the diary's years, this year and the next (the plan).
    std::vector<int> YearsOffered() const;

    std::string SelectedBed() const;
    void SelectBed(const std::string& id);

    // What the person does (the buttons, the drags).
    void AddBedClick();
    void RenameClick();
    void RetireClick();
    // A bed dragged or sized on the map to this rectangle, in centimetres.
    void PlaceBed(const std::string& id, int x, int y, int w, int h);
    // The rows selected in the list of rows without a bed go into `bed`.
    void PutSelectedRowsInBed(const std::string& bed);
    // A click on a bed: the rows selected in that list go into it.
    void BedClicked(const std::string& id);
    void SetFamilyClick();
    void RemoveFamilyClick();

    QTabWidget* Tabs;
    QComboBox* ComboYear;
    QPushButton* ButtonYearBack;     // ＜ the year before
    QPushButton* ButtonYearForward;  // ＞ the year after
    QPushButton* ButtonAddBed;       // 区画を追加
    QPushButton* ButtonRename;       // 名前を変更
    QPushButton* ButtonRetire;       // 使わなくする / 使う
    QLabel* LabelYearNote;           // what the year shows (rows or the plan) and its warnings
    QGraphicsScene* MapScene;
    TGardenMapView* MapView;
    QListWidget* UnplacedList;  // the year's rows without a bed
    QTableWidget* BedYearTable;
    QTableWidget* PlanTable;
    QLabel* LabelPlan;
    QTableWidget* FamilyTable;
    QLineEdit* EditFamilyCrop;
    QComboBox* ComboFamily;
    QSpinBox* SpinRest;
    QPushButton* ButtonSetFamily;     // 登録
    QPushButton* ButtonRemoveFamily;  // 削除
    QLabel* LabelUnknownCrops;

private:
    void Follow(const DiaryChange& change);
    void ShowMap();
    void ShowUnplaced();
    void ShowBedYearTable();
    void ShowPlan();
    void ShowFamilies();
    void ShowButtons();
    // A bed's name asked for; nullopt when cancelled or empty (then said).
    std::optional<std::string> AskBedName(const QString& caption, const QString& proposed);
    // Saves the garden; the window follows through the diary's word.
    void Save();
    // The selected bed, or nullptr after asking the person to choose one.
    const TBed* BedToChange();
    // A bed changed by the person: stored, saved and selected again.
    void ChangeBed(const TBed& changed);
    // The bed's history for its tooltip.
    QString HistoryOf(const std::string& id) const;

    Diary& diary_;
    int listening_ = -1;
    int currentYear_;
    int year_;
    std::shared_ptr<const BedYears> grown_;
    // The rows the unplaced list shows, in its order.
    std::vector<TSagyou> unplaced_;
    bool filling_ = false;
    // The tabs other than the map are filled when they are first shown
    // after a change (the map opens at once).
    void ShowTab(int index);
    std::vector<bool> stale_;
};

}  // namespace harvelle::ui
