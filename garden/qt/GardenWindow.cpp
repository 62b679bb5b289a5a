/*
 * Shows the garden as a map of beds for one year, with tabs for crops by bed and year, next year's
 * plan and crop families. Edits go into the diary's garden and are saved; the diary's change
 * notice arrives in Follow, which reads the grown crops again and redraws. The map is filled at
 * once, the other tabs when they are shown, by the flags in stale_. While code fills the year box
 * or the plan table, filling_ must be set, or their handlers would take it for the person's input.
 */
#include "garden/qt/GardenWindow.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "diary/Diary.h"
#include "garden/CropFamilies.h"
#include "garden/qt/FamilyColours.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "records/SagyouRules.h"

namespace harvelle::ui {
namespace {

constexpr double kPx = TGardenWindow::kPixelsPerMetre / 100.0;  // pixels per centimetre
constexpr int kSnap = 10;                                       // centimetres
constexpr double kHandle = 10.0;                                // the sizing corner, in pixels

// Rounds to the nearest step, halves away from zero: 143 gives 14.3, then 14, then 140; 145 gives
// 14.5, then 15, then 150.
int Snapped(double centimetres) { return static_cast<int>(std::lround(centimetres / kSnap)) * kSnap; }

QString YearText(int year, int currentYear) {
    QString text = QString::number(year) + QStringLiteral("年");
    if (year > currentYear) {
        text += QStringLiteral("（作付け案）");
    }
    return text;
}

QString Joined(const std::vector<std::string>& words, const char* between) {
    QStringList list;
    for (const std::string& w : words) {
        list << ToQ(w);
    }
    return list.join(QString::fromUtf8(between));
}

// A bed on the map: moved by dragging it, sized by dragging its lower right
// corner; the window stores the new place when the mouse is let go.
class BedItem final : public QGraphicsRectItem {
public:
    // The place is kept in pos() and the size in a rect that starts at 0,0. Moving and sizing
    // change one of the two each, and the release handler reads both back in centimetres.
    BedItem(TGardenWindow* window, const TBed& bed) : window_(window), id_(bed.Id) {
        setRect(0, 0, bed.W * kPx, bed.H * kPx);
        setPos(bed.X * kPx, bed.Y * kPx);
        setFlags(ItemIsMovable | ItemIsSelectable);
        // Only for the bounds: the outline drawn is up to 3 px wide.
        setPen(QPen(Qt::black, 4));
        setAcceptHoverEvents(true);
        setData(0, ToQ(bed.Id));
        // A bed inside a bed stays in view: the smaller is drawn above.
        setZValue(-static_cast<double>(bed.W) * bed.H);
    }
    const std::string& Id() const { return id_; }

    // ShowMap fills these public fields after construction and before the item joins the scene.
    // They affect the drawing alone; the place and size come from the bed itself.
    QColor fill{250, 250, 245};
    QString name;
    QString crops;
    bool tooSoon = false;
    bool planned = false;  // the year's layer is a plan
    bool retired = false;

    // Draws outline, mark, name, crops and sizing corner in that order. The outline is drawn here
    // and not by the base class, so the pen set in the constructor never shows.
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF r = rect();
        p->setBrush(planned ? QBrush(fill, Qt::Dense4Pattern) : QBrush(fill));
        QPen pen(isSelected() ? QColor(0, 90, 180) : QColor(80, 80, 80), isSelected() ? 3 : 1.5);
        if (retired) {
            pen.setStyle(Qt::DashLine);
        }
        if (tooSoon) {
            // Replaces the whole pen, so the red warning wins over both the selected look and the
            // retired dashes.
            pen = QPen(QColor(200, 0, 0), 3, Qt::DashLine);
        }
        p->setPen(pen);
        p->drawRect(r);
        p->setPen(QColor(20, 20, 20));
        QFont f = Tahoma(13, true);
        QRectF inner = r.adjusted(4, 2, -4, -2);
        if (tooSoon) {
            // The mark in red before the name, in the plain weight (the
            // Japanese fonts have no bold of their own).
            QFont mark = Tahoma(13);
            p->setFont(mark);
            p->setPen(QColor(200, 0, 0));
            QRectF used;
            p->drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("！"), &used);
            // drawText reports the space the mark took, and the name starts one pixel to its
            // right. The left edge is set back below, so that the crops line up with the bed's
            // edge again.
            inner.setLeft(used.right() + 1);
            p->setPen(QColor(20, 20, 20));
        }
        p->setFont(f);
        p->drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
        inner.setLeft(r.left() + 4);
        f.setBold(false);
        f.setPixelSize(12);
        p->setFont(f);
        // The crops start 18 pixels lower, under the first line of the name. Wrapping anywhere
        // lets a long list without spaces break inside a narrow bed.
        p->drawText(inner.adjusted(0, 18, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, crops);
        // The sizing corner.
        p->setPen(QColor(80, 80, 80));
        p->drawLine(r.bottomRight() - QPointF(kHandle, 2), r.bottomRight() - QPointF(2, kHandle));
        p->drawLine(r.bottomRight() - QPointF(kHandle / 2, 2), r.bottomRight() - QPointF(2, kHandle / 2));
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        const QPointF corner = rect().bottomRight();
        // Sizing starts when the left button goes down within kHandle pixels of the lower right
        // corner, measured on both axes. With a 10 pixel handle on a bed 100 by 50, a press at
        // 92,45 sizes, while one at 85,45 moves the bed.
        sizing_ = e->button() == Qt::LeftButton && std::abs(e->pos().x() - corner.x()) <= kHandle &&
                  std::abs(e->pos().y() - corner.y()) <= kHandle;
        // Taken before anything can change, so that the release can tell a click from a drag by
        // comparing place and size.
        pressedAt_ = QRectF(pos(), rect().size());
        QGraphicsRectItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
        if (sizing_) {
            const double minimum = kSnap * kPx;
            // The upper left corner stays put and the lower right one follows the mouse. The lower
            // bound of one snapping step keeps the bed from vanishing or turning inside out when
            // the mouse passes that corner. Returning here leaves out the base class, which would
            // move the item as well.
            setRect(0, 0, std::max(minimum, e->pos().x()), std::max(minimum, e->pos().y()));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
        // Not past the map's corner.
        setPos(std::max(0.0, pos().x()), std::max(0.0, pos().y()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        // The base class finishes its own selection and move handling first; the values for the
        // window are taken after it.
        QGraphicsRectItem::mouseReleaseEvent(e);
        sizing_ = false;
        // The item moves freely under the mouse, and snapping to 10 cm happens here, on letting
        // go. A width of 4 cm would snap to 0, so width and height are raised to at least one
        // step.
        const int x = Snapped(pos().x() / kPx);
        const int y = Snapped(pos().y() / kPx);
        const int w = std::max(kSnap, Snapped(rect().width() / kPx));
        const int h = std::max(kSnap, Snapped(rect().height() / kPx));
        const bool clicked = QRectF(pos(), rect().size()) == pressedAt_;
        // After this event: the window shows the map again, and this item
        // goes with the rest.
        TGardenWindow* window = window_;
        // The id is copied and captured by value, because the item may be deleted before or during
        // the call. With the window as context object, Qt drops the call if the window has gone by
        // then.
        const std::string id = id_;
        QTimer::singleShot(0, window, Guarded(window, [window, id, x, y, w, h, clicked] {
                               if (clicked) {
                                   window->BedClicked(id);
                               } else {
                                   window->PlaceBed(id, x, y, w, h);
                               }
                           }));
    }

private:
    TGardenWindow* window_;
    std::string id_;
    bool sizing_ = false;
    QRectF pressedAt_;
};

// Makes a table cell that is read-only unless asked otherwise. The table it is put into with
// setItem becomes its owner.
QTableWidgetItem* Cell(const QString& text, bool editable = false) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    return item;
}

}  // namespace

// ---- the view -------------------------------------------------------------

TGardenMapView::TGardenMapView(TGardenWindow* window, QGraphicsScene* scene) : QGraphicsView(scene), window_(window) {
    setObjectName(QStringLiteral("MapView"));
    // Rows dragged from the list of unplaced work land here. The view answers for them itself in
    // the three drag handlers below, since the bed items do not accept drops.
    setAcceptDrops(true);
    setRenderHint(QPainter::Antialiasing);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setDragMode(QGraphicsView::NoDrag);
}

void TGardenMapView::drawBackground(QPainter* painter, const QRectF& rect) {
    painter->fillRect(rect, QColor(236, 228, 205));
    const double step = TGardenWindow::kPixelsPerMetre;
    painter->setPen(QPen(QColor(205, 195, 170), 1));
    // Starts at the grid line at or before the exposed area, so that partial repaints meet without
    // gaps. With 50 pixels a metre and an area from x = 130, floor(2.6) * 50 gives 100 as the
    // first line.
    for (double x = std::floor(rect.left() / step) * step; x < rect.right(); x += step) {
        painter->drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    }
    for (double y = std::floor(rect.top() / step) * step; y < rect.bottom(); y += step) {
        painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
    // Metres along the top and the left edge.
    painter->setPen(QColor(120, 110, 90));
    painter->setFont(Tahoma(10));
    for (int m = 1; m * step < rect.right(); ++m) {
        // A number is drawn when the exposed area touches the top strip. The 40 pixels allow for
        // the width of the text, so a number whose start lies just left of the area is still
        // completed.
        if (m * step + 40 > rect.left() && rect.top() < 14) {
            painter->drawText(QPointF(m * step + 2, 11), QString::number(m) + "m");
        }
    }
}

void TGardenMapView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == window_->UnplacedList) {
        event->acceptProposedAction();
    } else {
        QGraphicsView::dragEnterEvent(event);
    }
}

void TGardenMapView::dragMoveEvent(QDragMoveEvent* event) {
    // Accepting on entry is not enough: Qt asks again at each move, and a move left to the base
    // class would refuse the rows, as no item takes drops.
    if (event->source() == window_->UnplacedList) {
        event->acceptProposedAction();
    } else {
        QGraphicsView::dragMoveEvent(event);
    }
}

void TGardenMapView::dropEvent(QDropEvent* event) {
    if (event->source() != window_->UnplacedList) {
        QGraphicsView::dropEvent(event);
        return;
    }
    // Qt lists the items under the point from the top down, so a small bed lying inside a larger
    // one gets the rows. A drop on bare ground finds no bed and changes nothing.
    for (QGraphicsItem* item : items(event->position().toPoint())) {
        if (auto* bed = dynamic_cast<BedItem*>(item)) {
            event->acceptProposedAction();
            // After this event: the map is drawn again with the rows.
            TGardenWindow* window = window_;
            QTimer::singleShot(0, window,
                               Guarded(window, [window, id = bed->Id()] { window->PutSelectedRowsInBed(id); }));
            return;
        }
    }
}

// ---- the window -----------------------------------------------------------

TGardenWindow::TGardenWindow(Diary& diary, int currentYear, QWidget* parent)
    : QDialog(parent), diary_(diary), currentYear_(currentYear), year_(currentYear) {
    SetUpWindow(this, "GardenWindow", QStringLiteral("畑の図"), QSize(960, 640), Sizing::Grows, 13);
    setMinimumSize(720, 480);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* top = new QHBoxLayout;
    auto* yearLabel = new QLabel(QStringLiteral("年："), this);
    ComboYear = new QComboBox(this);
    ComboYear->setObjectName(QStringLiteral("ComboYear"));
    ComboYear->setMinimumWidth(170);
    ButtonYearBack = MakeButton(this, "ButtonYearBack", QStringLiteral("＜"));
    ButtonYearForward = MakeButton(this, "ButtonYearForward", QStringLiteral("＞"));
    ButtonYearBack->setToolTip(QStringLiteral("前の年"));
    ButtonYearForward->setToolTip(QStringLiteral("次の年"));
    for (QPushButton* b : {ButtonYearBack, ButtonYearForward}) {
        b->setFixedWidth(36);
    }
    ButtonAddBed = MakeButton(this, "ButtonAddBed", QStringLiteral("区画を追加"));
    ButtonRename = MakeButton(this, "ButtonRename", QStringLiteral("名前を変更"));
    ButtonRetire = MakeButton(this, "ButtonRetire", QStringLiteral("使わなくする"));
    top->addWidget(yearLabel);
    top->addWidget(ComboYear);
    top->addWidget(ButtonYearBack);
    top->addWidget(ButtonYearForward);
    top->addSpacing(16);
    top->addWidget(ButtonAddBed);
    top->addWidget(ButtonRename);
    top->addWidget(ButtonRetire);
    top->addStretch(1);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));

    // The map, with the year's rows that name no bed beside it.
    auto* mapPage = new QWidget;
    auto* mapLayout = new QVBoxLayout(mapPage);
    LabelYearNote = new QLabel(mapPage);
    LabelYearNote->setObjectName(QStringLiteral("LabelYearNote"));
    LabelYearNote->setWordWrap(true);
    MapScene = new QGraphicsScene(this);
    MapView = new TGardenMapView(this, MapScene);
    auto* side = new QWidget;
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* unplacedLabel =
        new QLabel(QStringLiteral("区画のない作業：区画へドラッグするか、選んでから区画をクリックします"), side);
    unplacedLabel->setWordWrap(true);
    UnplacedList = new QListWidget(side);
    UnplacedList->setObjectName(QStringLiteral("UnplacedList"));
    UnplacedList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    UnplacedList->setDragEnabled(true);
    UnplacedList->setDragDropMode(QAbstractItemView::DragOnly);
    sideLayout->addWidget(unplacedLabel);
    sideLayout->addWidget(UnplacedList);
    auto* split = new QSplitter(Qt::Horizontal, mapPage);
    split->addWidget(MapView);
    split->addWidget(side);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    split->setSizes({700, 220});
    mapLayout->addWidget(LabelYearNote);
    mapLayout->addWidget(split, 1);
    Tabs->addTab(mapPage, QStringLiteral("図"));

    BedYearTable = new QTableWidget(this);
    BedYearTable->setObjectName(QStringLiteral("BedYearTable"));
    BedYearTable->setWordWrap(true);
    BedYearTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabs->addTab(BedYearTable, QStringLiteral("区画と年の表"));

    auto* planPage = new QWidget;
    auto* planLayout = new QVBoxLayout(planPage);
    LabelPlan = new QLabel(planPage);
    LabelPlan->setWordWrap(true);
    PlanTable = new QTableWidget(planPage);
    PlanTable->setObjectName(QStringLiteral("PlanTable"));
    PlanTable->setColumnCount(5);
    PlanTable->setHorizontalHeaderLabels({QStringLiteral("区画"), QStringLiteral("まだ待つ科（何年から）"),
                                          QStringLiteral("植えられる主な科"), QStringLiteral("作付け案（科）"),
                                          QStringLiteral("メモ")});
    PlanTable->setWordWrap(true);
    PlanTable->horizontalHeader()->setStretchLastSection(true);
    PlanTable->verticalHeader()->hide();
    planLayout->addWidget(LabelPlan);
    planLayout->addWidget(PlanTable, 1);
    Tabs->addTab(planPage, QStringLiteral("来年の作付け案"));

    auto* familyPage = new QWidget;
    auto* familyLayout = new QVBoxLayout(familyPage);
    LabelUnknownCrops = new QLabel(familyPage);
    LabelUnknownCrops->setObjectName(QStringLiteral("LabelUnknownCrops"));
    LabelUnknownCrops->setWordWrap(true);
    auto* fields = new QHBoxLayout;
    EditFamilyCrop = new QLineEdit(familyPage);
    EditFamilyCrop->setObjectName(QStringLiteral("EditFamilyCrop"));
    EditFamilyCrop->setPlaceholderText(QStringLiteral("作物"));
    ComboFamily = new QComboBox(familyPage);
    ComboFamily->setObjectName(QStringLiteral("ComboFamily"));
    ComboFamily->setEditable(true);
    // A family typed by hand is taken as text by SetFamilyClick and is not added to the list of
    // choices.
    ComboFamily->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& f : KnownFamilies()) {
        ComboFamily->addItem(ToQ(f));
    }
    ComboFamily->setMinimumWidth(140);
    SpinRest = new QSpinBox(familyPage);
    SpinRest->setObjectName(QStringLiteral("SpinRest"));
    SpinRest->setRange(0, 20);
    SpinRest->setValue(2);
    SpinRest->setSuffix(QStringLiteral(" 年あける"));
    ButtonSetFamily = MakeButton(familyPage, "ButtonSetFamily", QStringLiteral("登録"));
    ButtonRemoveFamily = MakeButton(familyPage, "ButtonRemoveFamily", QStringLiteral("削除"));
    fields->addWidget(new QLabel(QStringLiteral("作物："), familyPage));
    fields->addWidget(EditFamilyCrop, 1);
    fields->addWidget(new QLabel(QStringLiteral("科："), familyPage));
    fields->addWidget(ComboFamily);
    fields->addWidget(SpinRest);
    fields->addWidget(ButtonSetFamily);
    fields->addWidget(ButtonRemoveFamily);
    FamilyTable = new QTableWidget(familyPage);
    FamilyTable->setObjectName(QStringLiteral("FamilyTable"));
    FamilyTable->setColumnCount(4);
    FamilyTable->setHorizontalHeaderLabels(
        {QStringLiteral("作物"), QStringLiteral("科"), QStringLiteral("あける年数"), QStringLiteral("出どころ")});
    FamilyTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FamilyTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FamilyTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    familyLayout->addWidget(LabelUnknownCrops);
    familyLayout->addLayout(fields);
    familyLayout->addWidget(FamilyTable, 1);
    Tabs->addTab(familyPage, QStringLiteral("作物の科"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Tabs, 1);

    // One flag a tab, so this must come after the last addTab. The order in which the tabs were
    // added is also the numbering that ShowTab relies on: 0 map, 1 table, 2 plan, 3 families.
    stale_.assign(static_cast<std::size_t>(Tabs->count()), true);
    // Connected after the tabs were added, because Qt already emits currentChanged when the first
    // tab goes in, when stale_ would still be empty.
    On(Tabs, &QTabWidget::currentChanged, this, [this](int i) { ShowTab(i); });
    // Clearing the box gives index -1, and refilling it changes the index without any choice by
    // the person; both are kept out here.
    On(ComboYear, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_ && i >= 0) {
            ShowYear(ComboYear->itemData(i).toInt());
        }
    });
    On(ButtonYearBack, &QPushButton::clicked, this, [this] {
        const int i = ComboYear->currentIndex();
        if (i + 1 < ComboYear->count()) {
            ComboYear->setCurrentIndex(i + 1);  // newest first: the year before is below
        }
    });
    On(ButtonYearForward, &QPushButton::clicked, this, [this] {
        const int i = ComboYear->currentIndex();
        if (i > 0) {
            ComboYear->setCurrentIndex(i - 1);
        }
    });
    On(ButtonAddBed, &QPushButton::clicked, this, &TGardenWindow::AddBedClick);
    On(ButtonRename, &QPushButton::clicked, this, &TGardenWindow::RenameClick);
    On(ButtonRetire, &QPushButton::clicked, this, &TGardenWindow::RetireClick);
    On(ButtonSetFamily, &QPushButton::clicked, this, &TGardenWindow::SetFamilyClick);
    On(ButtonRemoveFamily, &QPushButton::clicked, this, &TGardenWindow::RemoveFamilyClick);
    On(MapScene, &QGraphicsScene::selectionChanged, this, [this] { ShowButtons(); });
    // Copies the chosen row into the fields above for changing or removing it. Emptying the table
    // reports row -1, and a new row has no cells yet, hence both checks. The rest years come from
    // the cell's data, since its text may be a span such as 3〜4年.
    On(FamilyTable, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row >= 0 && FamilyTable->item(row, 0)) {
            EditFamilyCrop->setText(FamilyTable->item(row, 0)->text());
            ComboFamily->setEditText(FamilyTable->item(row, 1)->text());
            SpinRest->setValue(FamilyTable->item(row, 2)->data(Qt::UserRole).toInt());
        }
    });
    // Saves a note typed into the plan table, which is column 4. The bed's id is read from the
    // data of the row's first cell, because names may repeat.
    On(PlanTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 4) {
            return;
        }
        const std::string bed = FromQ(PlanTable->item(item->row(), 0)->data(Qt::UserRole).toString());
        const int year = currentYear_ + 1;
        TBedPlan plan{bed, year, {}, FromQ(item->text())};
        // SetPlan is given the whole plan, so the family already chosen is carried over; without
        // this, typing a note would clear it. The family box in ShowPlan does the same for the
        // note.
        if (const TBedPlan* had = diary_.Garden().PlanOf(bed, year)) {
            plan.Family = had->Family;
        }
        diary_.Garden().SetPlan(plan);
        Save();
    });

    // Last but for the first filling, since a notice leads to ShowAll. The handle is kept for the
    // destructor, which must end the listening before the window's members go.
    listening_ = diary_.Listen([this](const DiaryChange& change) { Follow(change); });
    ShowAll();
}

TGardenWindow::~TGardenWindow() {
    diary_.StopListening(listening_);
    // The scene goes after the buttons (it was made later): its items must
    // not tell of a selection while it is taken down.
    disconnect(MapScene, nullptr, this, nullptr);
    MapScene->clearSelection();
}

// Refreshes the window after changes to the garden, the work rows or the diary, whether made here
// or elsewhere. Save itself draws nothing and leaves that to this path.
void TGardenWindow::Follow(const DiaryChange& change) {
    if (change.garden || change.records || change.entries || change.replaced) {
        // Told from inside the diary's own work: nothing may escape from here.
        try {
            ShowAll();
        } catch (const std::exception& e) {
            ReportError(this, e);
        }
    }
}

std::vector<int> TGardenWindow::YearsOffered() const {
    // The set drops duplicates and sorts. This year and the next are there even in an empty diary,
    // so the year box is never empty and next year's plan can be shown on the map.
    std::set<int> years = {currentYear_, currentYear_ + 1};
    for (int y : diary_.Years()) {
        if (y > 0) {
            years.insert(y);
        }
    }
    for (int y : YearsWithBeds(*grown_)) {
        years.insert(y);
    }
    // Reversed, newest first. The back and forward buttons depend on this order: one index further
    // down is an earlier year.
    return {years.rbegin(), years.rend()};
}

// Reads the grown crops once and rebuilds from them. grown_ must be set first, as YearsOffered,
// the map and the tables all read it.
void TGardenWindow::ShowAll() {
    grown_ = diary_.GrownInBeds();
    filling_ = true;
    ComboYear->clear();
    for (int y : YearsOffered()) {
        ComboYear->addItem(YearText(y, currentYear_), y);
    }
    // findData gives -1 when the year shown before is no longer offered; the maximum turns that
    // into 0, the newest year. year_ is then read back from the box, so the two agree.
    ComboYear->setCurrentIndex(std::max(0, ComboYear->findData(year_)));
    year_ = ComboYear->currentData().toInt();
    filling_ = false;
    ShowMap();
    ShowUnplaced();
    // The hidden tabs are only marked here and get filled when opened, which keeps a change cheap.
    // The tab in front is filled right away by the next call.
    std::fill(stale_.begin(), stale_.end(), true);
    ShowTab(Tabs->currentIndex());
}

void TGardenWindow::ShowTab(int index) {
    // Index 0 is the map, which ShowAll and ShowYear draw themselves, and Qt gives -1 for no tab.
    // A tab that is not stale keeps what it has.
    if (index <= 0 || static_cast<std::size_t>(index) >= stale_.size() || !stale_[static_cast<std::size_t>(index)]) {
        return;
    }
    stale_[static_cast<std::size_t>(index)] = false;
    if (index == 1) {
        ShowBedYearTable();
    } else if (index == 2) {
        ShowPlan();
    } else if (index == 3) {
        ShowFamilies();
    }
}

// Changes the year of the map and of the unplaced rows. The other tabs do not depend on year_, so
// their flags stay as they are.
void TGardenWindow::ShowYear(int year) {
    year_ = year;
    const int i = ComboYear->findData(year);
    // When the call comes from the year box the index already fits. Otherwise the box is brought
    // into line, with filling_ set so that it does not call back in here.
    if (i >= 0 && i != ComboYear->currentIndex()) {
        filling_ = true;
        ComboYear->setCurrentIndex(i);
        filling_ = false;
    }
    ShowMap();
    ShowUnplaced();
}

void TGardenWindow::ShowMap() {
    // The selection is read before clear(), which deletes the items that hold it, and is put back
    // by id on the new ones.
    const std::string selected = SelectedBed();
    MapScene->clear();
    const TGarden& garden = diary_.Garden();
    int tooSoon = 0;
    // At least 10 by 6 metres are shown, so an empty garden still has ground to look at; beds
    // further out widen the area.
    QRectF bounds(0, 0, 10 * TGardenWindow::kPixelsPerMetre, 6 * TGardenWindow::kPixelsPerMetre);
    for (const TBed& bed : garden.Beds()) {
        const auto byYear = grown_->find(bed.Id);
        const std::vector<GrownCrop>* crops = nullptr;
        if (byYear != grown_->end()) {
            if (const auto it = byYear->second.find(year_); it != byYear->second.end()) {
                crops = &it->second;
            }
        }
        // A retired bed is drawn up to the year before it was retired, and in
        // any later year that still has rows of it.
        if (bed.Retired != 0 && year_ >= bed.Retired && !crops) {
            continue;
        }
        auto* item = new BedItem(this, bed);
        item->name = ToQ(bed.Name);
        item->retired = bed.Retired != 0;
        // Real rows win over a plan for the same year. With several crops the colour is that of
        // the first one's family, while the names are all listed.
        if (crops && !crops->empty()) {
            std::vector<std::string> names;
            for (const GrownCrop& c : *crops) {
                names.push_back(c.crop);
            }
            item->crops = Joined(names, "、");
            item->fill = FamilyColour(crops->front().family);
            item->tooSoon = BedTooSoon(garden, *grown_, bed.Id, year_);
        } else if (const TBedPlan* plan = garden.PlanOf(bed.Id, year_)) {
            item->planned = true;
            item->fill = FamilyColour(plan->Family);
            // A plan that holds just a note shows the note, and its empty family gives the grey
            // fill.
            item->crops = QStringLiteral("案：") + ToQ(plan->Family.empty() ? plan->Note : plan->Family);
            item->tooSoon = PlanTooSoon(garden, *grown_, bed.Id, year_);
        }
        if (item->tooSoon) {
            ++tooSoon;
        }
        item->setToolTip(HistoryOf(bed.Id));
        MapScene->addItem(item);
        item->setSelected(bed.Id == selected);
        // The extra 60 pixels to the right and below leave room to drag or widen the outermost
        // bed.
        bounds = bounds.united(item->sceneBoundingRect().adjusted(0, 0, 60, 60));
    }
    MapScene->setSceneRect(bounds);
    QString note = year_ > currentYear_
                       ? YearText(year_, currentYear_) + QStringLiteral("：作付け案を薄い模様で示します。")
                       : YearText(year_, currentYear_) + QStringLiteral("の作付け");
    if (garden.Beds().empty()) {
        note = QStringLiteral("まだ区画がありません。「区画を追加」で畝や区画を描いてください（1マス＝1m）。");
    } else if (tooSoon > 0) {
        note += QStringLiteral("　！ 赤い点線の区画は、同じ科の間隔が目安より短い区画です（") +
                QString::number(tooSoon) + QStringLiteral("）。");
    }
    LabelYearNote->setText(note);
    ShowButtons();
}

// Makes the tooltip: the bed's name, then a line a year from the newest back, such as
// 2023年：トマト（ナス科）. A crop of unknown family stands without brackets.
QString TGardenWindow::HistoryOf(const std::string& id) const {
    QString text = ToQ(BedNameOf(diary_.Garden(), id));
    const auto byYear = grown_->find(id);
    if (byYear == grown_->end()) {
        return text + QStringLiteral("\nまだ作業の記録がありません");
    }
    for (auto it = byYear->second.rbegin(); it != byYear->second.rend(); ++it) {
        QStringList crops;
        for (const GrownCrop& c : it->second) {
            crops << ToQ(c.crop) + (c.family.empty() ? QString() : QStringLiteral("（") + ToQ(c.family) + "）");
        }
        text += "\n" + QString::number(it->first) + QStringLiteral("年：") + crops.join(QStringLiteral("、"));
    }
    return text;
}

// Lists the rows of the shown year that could still be given a bed. Rows without a crop and those
// of kind Other are left out, as they say nothing about what grew.
void TGardenWindow::ShowUnplaced() {
    UnplacedList->clear();
    unplaced_.clear();
    for (const TSagyou& row : diary_.Records().Rows()) {
        if (row.Date.Year() == year_ && row.Bed.empty() && !row.Crop.empty() && row.Work != WorkKind::Other) {
            // The list and unplaced_ are filled in step, so that list row 3 is unplaced_[3].
            // PutSelectedRowsInBed depends on this; sorting or filtering the list alone would move
            // the wrong work.
            unplaced_.push_back(row);
            UnplacedList->addItem(QString::number(row.Date.Month()) + "/" + QString::number(row.Date.Day()) + " " +
                                  ToQ(RowText(row)));
        }
    }
}

void TGardenWindow::ShowBedYearTable() {
    // The namespace is needed here, because inside the class the plain name means the table
    // widget.
    const harvelle::BedYearTable table = BedYearTableOf(diary_.Garden(), *grown_);
    // Empty cells are skipped below, so old items have to go first, or a cell that has lost its
    // crops would keep showing them.
    BedYearTable->clear();
    BedYearTable->setRowCount(static_cast<int>(table.rows.size()));
    BedYearTable->setColumnCount(static_cast<int>(table.years.size()));
    QStringList yearLabels;
    for (int y : table.years) {
        yearLabels << QString::number(y);
    }
    BedYearTable->setHorizontalHeaderLabels(yearLabels);
    QStringList bedLabels;
    const QFontMetrics metrics(BedYearTable->font());
    int widest = 0;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const harvelle::BedYearTable::Row& row = table.rows[r];
        QString label = ToQ(row.name);
        if (row.retired != 0) {
            label += QStringLiteral("（") + QString::number(row.retired) + QStringLiteral("年から使わない）");
        }
        bedLabels << label;
        for (std::size_t c = 0; c < table.years.size(); ++c) {
            const std::vector<GrownCrop>& crops = row.cells[c];
            if (crops.empty()) {
                continue;
            }
            QStringList names;
            QStringList tip;
            for (const GrownCrop& g : crops) {
                names << ToQ(g.crop);
                tip << ToQ(g.crop) + (g.family.empty() ? QStringLiteral("（科不明）") : "（" + ToQ(g.family) + "）");
            }
            QTableWidgetItem* cell =
                Cell((row.tooSoon[c] ? QStringLiteral("！") : QString()) + names.join(QStringLiteral("、")));
            widest = std::max(widest, metrics.horizontalAdvance(cell->text()));
            cell->setBackground(FamilyColour(crops.front().family));
            cell->setForeground(QColor(0, 0, 0));
            cell->setToolTip(tip.join("\n"));
            BedYearTable->setItem(static_cast<int>(r), static_cast<int>(c), cell);
        }
    }
    BedYearTable->setVerticalHeaderLabels(bedLabels);
    // Every column as wide as the widest text of any (measuring each column
    // of 30 years' cells costs more than a frame), rows one line high.
    BedYearTable->horizontalHeader()->setDefaultSectionSize(
        std::clamp(widest + 2 * BedYearTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12, 60, 240));
}

// Fills the plan for the year after the current one, whatever year the map shows. A row gives the
// waiting families, the main families that are free, and the two parts the person can edit.
void TGardenWindow::ShowPlan() {
    const TGarden& garden = diary_.Garden();
    const int next = currentYear_ + 1;
    LabelPlan->setText(QString::number(next) +
                       QStringLiteral("年の作付け案：区画ごとに、これまでの作付けからまだ待つ科と植えられる"
                                      "科を示します。案の科とメモは図の") +
                       QString::number(next) + QStringLiteral("年に表示され、連作の注意にも使われます。"));
    static const std::vector<std::string> kMain = {"ナス科", "ウリ科", "マメ科", "アブラナ科",
                                                   "セリ科", "ヒユ科", "キク科", "ネギ科"};
    // Filling the cells emits itemChanged, and the note column would otherwise be saved while it
    // is being filled. It must stay set until the last cell is written.
    filling_ = true;
    PlanTable->setRowCount(0);
    int r = 0;
    for (const TBed& bed : garden.Beds()) {
        // A bed that will be out of use by then gets no row. With next = 2025, one retired in 2025
        // is left out, while one retired from 2026 is still planned. Because of such gaps r is
        // counted apart from the beds.
        if (bed.Retired != 0 && bed.Retired <= next) {
            continue;
        }
        PlanTable->insertRow(r);
        QTableWidgetItem* name = Cell(ToQ(bed.Name));
        // The id travels with the name cell, where the note handler looks it up.
        name->setData(Qt::UserRole, ToQ(bed.Id));
        PlanTable->setItem(r, 0, name);
        const std::vector<FamilyWait> waits = FamiliesWaiting(garden, *grown_, bed.Id, next);
        QStringList waiting;
        std::vector<std::string> free;
        for (const FamilyWait& w : waits) {
            waiting << ToQ(w.family) + QStringLiteral("（") + QString::number(w.until) + QStringLiteral("年から）");
        }
        for (const std::string& f : kMain) {
            // A main family counts as free when it is not among the waiting ones, so a bed without
            // any history offers all of kMain.
            if (std::none_of(waits.begin(), waits.end(), [&](const FamilyWait& w) { return w.family == f; })) {
                free.push_back(f);
            }
        }
        PlanTable->setItem(r, 1, Cell(waiting.isEmpty() ? QStringLiteral("なし") : waiting.join(QStringLiteral("、"))));
        PlanTable->setItem(r, 2, Cell(Joined(free, "・")));
        const TBedPlan* plan = garden.PlanOf(bed.Id, next);
        auto* family = new QComboBox(PlanTable);
        family->setObjectName(QStringLiteral("PlanFamily"));
        family->addItem(QString());
        for (const std::string& f : KnownFamilies()) {
            family->addItem(ToQ(f));
        }
        if (plan && !plan->Family.empty()) {
            // The box is not editable, so setCurrentText can pick listed entries only. A planned
            // family that KnownFamilies lacks is added first, or the box would come up blank for
            // it.
            if (family->findText(ToQ(plan->Family)) < 0) {
                family->addItem(ToQ(plan->Family));
            }
            family->setCurrentText(ToQ(plan->Family));
        }
        const std::string id = bed.Id;
        // The id and the year are captured by value, since the loop's bed reference does not
        // outlive this call. Choosing the blank entry stores an empty family and keeps the note.
        On(family, &QComboBox::currentTextChanged, this, [this, id, next](const QString& text) {
            if (filling_) {
                return;
            }
            TBedPlan p{id, next, FromQ(text), {}};
            if (const TBedPlan* had = diary_.Garden().PlanOf(id, next)) {
                p.Note = had->Note;
            }
            diary_.Garden().SetPlan(p);
            Save();
        });
        PlanTable->setCellWidget(r, 3, family);
        PlanTable->setItem(r, 4, Cell(plan ? ToQ(plan->Note) : QString(), true));
        // A plan of a family that should still wait is said in its row.
        if (PlanTooSoon(garden, *grown_, bed.Id, next)) {
            PlanTable->item(r, 1)->setForeground(QColor(190, 0, 0));
            PlanTable->item(r, 1)->setText(QStringLiteral("！ ") + PlanTable->item(r, 1)->text());
        }
        ++r;
    }
    PlanTable->resizeColumnsToContents();
    PlanTable->setColumnWidth(3, std::max(PlanTable->columnWidth(3), 130));
    PlanTable->resizeRowsToContents();
    filling_ = false;
}

void TGardenWindow::ShowFamilies() {
    const TGarden& garden = diary_.Garden();
    FamilyTable->setRowCount(0);
    int r = 0;
    // Adds a row at r and moves r on. The person's own entries come first, then the built-in
    // table, so a crop found in both has two rows, told apart by the last column.
    const auto add = [&](const QString& crop, const QString& family, int restMin, int restMax, bool own) {
        FamilyTable->insertRow(r);
        FamilyTable->setItem(r, 0, Cell(crop));
        FamilyTable->setItem(r, 1, Cell(family));
        QTableWidgetItem* rest = Cell(restMin == restMax ? QString::number(restMin) + QStringLiteral("年")
                                                         : QString::number(restMin) + QStringLiteral("〜") +
                                                               QString::number(restMax) + QStringLiteral("年"));
        // The lower bound is stored as a number, so that choosing a row can set the rest years
        // without reading the text.
        rest->setData(Qt::UserRole, restMin);
        FamilyTable->setItem(r, 2, rest);
        FamilyTable->setItem(r, 3, Cell(own ? QStringLiteral("自分で登録") : QStringLiteral("組み込みの表")));
        ++r;
    };
    for (const TCropFamily& f : garden.OwnFamilies()) {
        // An own entry has one number of years, given as both bounds, so it reads 3年 and not as a
        // span.
        add(ToQ(f.Crop), ToQ(f.Family), f.RestYears, f.RestYears, true);
    }
    for (const KnownCrop& c : KnownCrops()) {
        add(ToQ(std::string(c.name)), ToQ(std::string(c.family)), c.restMin, c.restMax, false);
    }
    for (int c = 0; c < 3; ++c) {
        FamilyTable->resizeColumnToContents(c);
    }
    // The crops of the rows that no family is known for.
    std::vector<std::string> unknown;
    for (const std::string& crop : CropChoices(diary_.Records().Rows())) {
        if (!FamilyOf(crop, garden.OwnFamilies())) {
            unknown.push_back(crop);
        }
    }
    LabelUnknownCrops->setText(unknown.empty() ? QStringLiteral("記録のある作物は、どれも科がわかっています。")
                                               : QStringLiteral("科のわからない作物（連作の注意に使えません）：") +
                                                     Joined(unknown, "、"));
}

// Fits the buttons to the selected bed. Without one, or with an id the garden does not have, both
// are disabled. The second button works both ways, and its text tells whether the bed would be
// retired or brought back.
void TGardenWindow::ShowButtons() {
    const std::string id = SelectedBed();
    const TBed* bed = id.empty() ? nullptr : diary_.Garden().FindBed(id);
    ButtonRename->setEnabled(bed != nullptr);
    ButtonRetire->setEnabled(bed != nullptr);
    ButtonRetire->setText(bed && bed->Retired != 0 ? QStringLiteral("また使う") : QStringLiteral("使わなくする"));
}

// Gives the first selected bed's id, or an empty string when none is selected.
std::string TGardenWindow::SelectedBed() const {
    for (QGraphicsItem* item : MapScene->selectedItems()) {
        if (const auto* bed = dynamic_cast<const BedItem*>(item)) {
            return bed->Id();
        }
    }
    return {};
}

// Also deselects the other beds. An id that is not on the map, such as a bed hidden in this year,
// leaves nothing selected.
void TGardenWindow::SelectBed(const std::string& id) {
    for (QGraphicsItem* item : MapScene->items()) {
        if (const auto* bed = dynamic_cast<const BedItem*>(item)) {
            item->setSelected(bed->Id() == id);
        }
    }
}

void TGardenWindow::Save() { diary_.SaveGarden(); }

// Returns nothing both for a cancelled dialog and for a name of blanks alone, so callers simply
// stop. Blanks around the name are cut off; a name another bed already has is accepted.
std::optional<std::string> TGardenWindow::AskBedName(const QString& caption, const QString& proposed) {
    const std::optional<QString> typed = AskText(this, caption, QStringLiteral("区画の名前："), proposed);
    if (!typed) {
        return std::nullopt;
    }
    const QString name = typed->trimmed();
    if (name.isEmpty()) {
        ShowMessage(this, QStringLiteral("区画の名前を入力してください。"));
        return std::nullopt;
    }
    return FromQ(name);
}

void TGardenWindow::AddBedClick() {
    // 畝1, 畝2 …: the first that no bed has.
    QString proposed;
    // Goes on until a number is free: with 畝1 and 畝3 taken it proposes 畝2. Retired beds count too,
    // so their names are not proposed again.
    for (int n = 1; proposed.isEmpty(); ++n) {
        const std::string name = "畝" + std::to_string(n);
        const auto& beds = diary_.Garden().Beds();
        if (std::none_of(beds.begin(), beds.end(), [&](const TBed& b) { return b.Name == name; })) {
            proposed = ToQ(name);
        }
    }
    const std::optional<std::string> name = AskBedName(QStringLiteral("区画を追加"), proposed);
    if (!name) {
        return;
    }
    // Below the beds there are, 1 m wide and 5 m long.
    int y = 0;
    for (const TBed& b : diary_.Garden().Beds()) {
        if (b.Retired == 0) {
            // Finds the lowest edge in use and leaves 50 cm: a bed at Y 50 with height 100 gives
            // 200. Retired beds are passed over, and with no beds the minimum of 50 below applies.
            y = std::max(y, b.Y + b.H + 50);
        }
    }
    const std::string id = diary_.Garden().AddBed(*name, 50, std::max(50, y), 500, 100).Id;
    Save();
    // Works on the map's items, so it has to follow the saving and the redraw that comes of it.
    SelectBed(id);
    for (QGraphicsItem* item : MapScene->selectedItems()) {
        MapView->ensureVisible(item);
    }
    ShowButtons();
}

// Gives the selected bed, or tells the person to select one and returns null. The bed belongs to
// the garden and is read-only; callers change a copy and hand it to ChangeBed.
const TBed* TGardenWindow::BedToChange() {
    const TBed* bed = diary_.Garden().FindBed(SelectedBed());
    if (!bed) {
        ShowMessage(this, QStringLiteral("区画を選択してください。"));
    }
    return bed;
}

// Common end of renaming, retiring and placing: stores the bed, saves, then selects it again,
// since a redraw replaces the items.
void TGardenWindow::ChangeBed(const TBed& changed) {
    const std::string id = changed.Id;
    diary_.Garden().UpdateBed(changed);
    Save();
    SelectBed(id);
}

void TGardenWindow::RenameClick() {
    const TBed* bed = BedToChange();
    if (!bed) {
        return;
    }
    const std::optional<std::string> name = AskBedName(QStringLiteral("名前を変更"), ToQ(bed->Name));
    if (!name) {
        return;
    }
    TBed renamed = *bed;
    renamed.Name = *name;
    ChangeBed(renamed);
}

void TGardenWindow::RetireClick() {
    const TBed* bed = BedToChange();
    if (!bed) {
        return;
    }
    TBed changed = *bed;
    if (bed->Retired != 0) {
        // Bringing a bed back needs no question, while retiring asks first.
        changed.Retired = 0;
    } else {
        const Answer a = ShowMessage(this,
                                     ToQ("「" + bed->Name + "」を" + std::to_string(year_) +
                                         "年から使わなくしますか？（これまでの記録は残り、表に表示されます）"),
                                     Icon::Information, Buttons::YesNo);
        if (a != Answer::Yes) {
            return;
        }
        // The year on the map counts, not the current one. Retiring while 2023 is shown makes 2022
        // the last year drawn, apart from later years that have crops.
        changed.Retired = year_;
    }
    ChangeBed(changed);
    // The bed may have just left the map, which clears the selection, and the button's text
    // depends on Retired, so both are looked at again.
    ShowButtons();
}

void TGardenWindow::PlaceBed(const std::string& id, int x, int y, int w, int h) {
    // Looked up by id again, because the call comes after the mouse event and the bed may be gone
    // by then.
    const TBed* bed = diary_.Garden().FindBed(id);
    if (!bed) {
        return;
    }
    TBed placed = *bed;
    placed.X = x;
    placed.Y = y;
    placed.W = w;
    placed.H = h;
    // A bed at X = 100 dragged to 103 snaps back to 100, so nothing needs saving. The item still
    // stands at 103, though, and is drawn afresh to return to its place.
    if (placed == *bed) {
        ShowMap();  // snapped back to where it was
        SelectBed(id);
        return;
    }
    ChangeBed(placed);
}

// A click hands over the rows selected in the list; with none selected it is just the selection
// that Qt has already made.
void TGardenWindow::BedClicked(const std::string& id) {
    if (!UnplacedList->selectedItems().isEmpty()) {
        PutSelectedRowsInBed(id);
    }
}

void TGardenWindow::PutSelectedRowsInBed(const std::string& bed) {
    // The rows are copied out first, because the diary's change notice refills unplaced_ while
    // they are being put in the bed.
    std::vector<TSagyou> rows;
    for (const QModelIndex& index : UnplacedList->selectionModel()->selectedRows()) {
        if (index.row() >= 0 && index.row() < static_cast<int>(unplaced_.size())) {
            rows.push_back(unplaced_[static_cast<std::size_t>(index.row())]);
        }
    }
    if (!rows.empty()) {
        diary_.PutRowsInBed(rows, bed);
    }
}

void TGardenWindow::SetFamilyClick() {
    const QString crop = EditFamilyCrop->text().trimmed();
    const QString family = ComboFamily->currentText().trimmed();
    if (crop.isEmpty()) {
        ShowMessage(this, QStringLiteral("作物を入力してください。"));
        EditFamilyCrop->setFocus();
        return;
    }
    if (family.isEmpty()) {
        ShowMessage(this, QStringLiteral("科を入力してください。"));
        ComboFamily->setFocus();
        return;
    }
    // The years in the spin box become the single rest span of the entry, from 0 to 20.
    diary_.Garden().SetOwnFamily({FromQ(crop), FromQ(family), SpinRest->value()});
    Save();
}

void TGardenWindow::RemoveFamilyClick() {
    const std::string crop = FromQ(EditFamilyCrop->text().trimmed());
    const auto& own = diary_.Garden().OwnFamilies();
    // Just the person's own entries can be removed. For a crop from the built-in table alone, the
    // message is shown and nothing changes.
    if (std::none_of(own.begin(), own.end(), [&](const TCropFamily& f) { return f.Crop == crop; })) {
        ShowMessage(this, QStringLiteral("自分で登録した作物を選択してください。"));
        return;
    }
    // Removal goes through the same call as registering, with an empty family and no years.
    // SetFamilyClick refuses an empty family, so it cannot remove an entry by accident.
    diary_.Garden().SetOwnFamily({crop, {}, 0});
    Save();
}

}  // namespace harvelle::ui
