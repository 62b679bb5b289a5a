/*
 * Edits an ordered set of work rows through one line of fields above a list. Line i of RowList
 * stands for rows_[i], so a change to rows_ is followed by Refill, and the handlers use the
 * current line's number as the index. Selecting a line copies its row into the fields through
 * ShowFields; the way back is FieldsRow, which builds a row, has CheckRow judge it and yields
 * nothing when it is refused. An owner calls TakePending before reading Rows(), or a row typed but
 * not added is left out.
 */
#include "records/qt/WorkList.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "records/SagyouRules.h"

namespace harvelle::ui {
namespace {

// Sets a list to the text, adding it as an item when it is not one: a work
// or a unit that another version wrote stays as it was.
void ShowText(QComboBox* c, const std::string& text) {
    const QString t = ToQ(text);
    // The match is on the whole text with its case, so a text that differs at all is appended and
    // stays among the choices.
    int i = c->findText(t);
    if (i < 0) {
        c->addItem(t);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

// Strips white space at the two ends only, the full-width space included; a text of nothing but
// spaces becomes empty, which HasPending relies on.
QString Trimmed(const QString& s) {
    QString t = s;
    while (!t.isEmpty() && t.front().isSpace()) {
        t.remove(0, 1);
    }
    while (!t.isEmpty() && t.back().isSpace()) {
        t.chop(1);
    }
    return t;
}

}  // namespace

TWorkList::TWorkList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WorkList"));
    setFont(Tahoma(13));
    LabelWork = new QLabel(QStringLiteral("作業"), this);
    LabelWork->setObjectName(QStringLiteral("LabelWork"));
    LabelWork->setGeometry(8, 4, 36, 20);
    ComboWork = new QComboBox(this);
    ComboWork->setObjectName(QStringLiteral("ComboWork"));
    ComboWork->setGeometry(44, 0, 92, 26);
    for (const std::string& w : WorkNames()) {
        ComboWork->addItem(ToQ(w));
    }
    ComboCrop = new QComboBox(this);
    ComboCrop->setObjectName(QStringLiteral("ComboCrop"));
    ComboCrop->setEditable(true);
    // Enter would otherwise put the typed crop among the choices, which SetCrops alone fills.
    ComboCrop->setInsertPolicy(QComboBox::NoInsert);
    ComboCrop->setMaxVisibleItems(15);
    ComboCrop->setGeometry(140, 0, 128, 26);
    ComboCrop->setToolTip(QStringLiteral("作物"));
    ComboCrop->lineEdit()->setPlaceholderText(QStringLiteral("作物"));
    EditAmount = new QLineEdit(this);
    EditAmount->setObjectName(QStringLiteral("EditAmount"));
    EditAmount->setGeometry(272, 0, 58, 26);
    EditAmount->setPlaceholderText(QStringLiteral("収穫量"));
    EditAmount->setToolTip(QStringLiteral("収穫量（小数も使えます）"));
    ComboUnit = new QComboBox(this);
    ComboUnit->setObjectName(QStringLiteral("ComboUnit"));
    ComboUnit->setGeometry(332, 0, 52, 26);
    for (const std::string& u : UnitNames()) {
        ComboUnit->addItem(ToQ(u));
    }
    ComboBed = new QComboBox(this);
    ComboBed->setObjectName(QStringLiteral("ComboBed"));
    // Bed, note and amount with unit share one place: 272 + 112 = 384, and the unit ends there too
    // (332 + 52). ShowKind shows one of them at a time.
    ComboBed->setGeometry(272, 0, 112, 26);
    ComboBed->setToolTip(QStringLiteral("区画（畑の図）"));
    // The empty data is the row's "no bed": FieldsRow reads the id from the item's data, not from
    // its text.
    ComboBed->addItem(QStringLiteral("（区画なし）"), QString());
    EditNote = new QLineEdit(this);
    EditNote->setObjectName(QStringLiteral("EditNote"));
    EditNote->setGeometry(272, 0, 112, 26);
    EditNote->setPlaceholderText(QStringLiteral("作業の内容"));
    ButtonAdd = MakeButton(this, "ButtonAdd", QStringLiteral("追加"));
    ButtonAdd->setGeometry(388, 0, 42, 26);
    ButtonChange = MakeButton(this, "ButtonChange", QStringLiteral("変更"));
    ButtonChange->setGeometry(430, 0, 42, 26);
    ButtonRemove = MakeButton(this, "ButtonRemove", QStringLiteral("削除"));
    ButtonRemove->setGeometry(472, 0, 42, 26);
    RowList = new QListWidget(this);
    RowList->setObjectName(QStringLiteral("RowList"));
    RowList->setGeometry(8, 30, 506, kHeight - 34);
    RowList->setFont(Tahoma(14));

    // Connected only now that the fields exist: the first item added to ComboWork moves its index
    // from -1 to 0, and ShowKind would touch widgets not yet made.
    On(ComboWork, &QComboBox::currentIndexChanged, this, [this] { ShowKind(); });
    On(ButtonAdd, &QPushButton::clicked, this, &TWorkList::ButtonAddClick);
    On(ButtonChange, &QPushButton::clicked, this, &TWorkList::ButtonChangeClick);
    On(ButtonRemove, &QPushButton::clicked, this, &TWorkList::ButtonRemoveClick);
    On(RowList, &QListWidget::currentRowChanged, this, [this](int row) {
        // With no current line the row is -1: the fields keep what they show, and emptying them is
        // left to ClearFields.
        if (row >= 0 && row < static_cast<int>(rows_.size())) {
            ShowFields(rows_[static_cast<std::size_t>(row)]);
        }
        ButtonChange->setEnabled(row >= 0);
        ButtonRemove->setEnabled(row >= 0);
    });
    // The crop list takes the keys of its own edit line.
    for (QWidget* field : {static_cast<QWidget*>(ComboCrop), static_cast<QWidget*>(ComboCrop->lineEdit()),
                           static_cast<QWidget*>(EditAmount), static_cast<QWidget*>(EditNote)}) {
        field->installEventFilter(this);
    }
    ClearFields();
    Refill(-1);
}

bool TWorkList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the keypad carries KeypadModifier, so that one is masked off; with Shift, Ctrl
        // or Alt held the key goes its usual way.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Never the dialog's OK: the row goes into the list.
            ButtonAddClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWorkList::SetCrops(const std::vector<std::string>& crops) {
    const QString typed = ComboCrop->currentText();
    ComboCrop->clear();
    for (const std::string& c : crops) {
        ComboCrop->addItem(ToQ(c));
    }
    // The first item added to an empty list becomes current and fills the edit line. Dropping the
    // choice empties that line, so the typed text goes back last.
    ComboCrop->setCurrentIndex(-1);
    ComboCrop->setEditText(typed);
}

void TWorkList::SetRows(const std::vector<TSagyou>& rows) {
    rows_ = rows;
    Refill(-1);
    ClearFields();
}

void TWorkList::ShowKind() {
    TSagyou shown;
    // A scratch row turns the word into its kind by the same call FieldsRow uses, so the fields
    // shown and the fields read agree.
    SetWorkWord(shown, FromQ(ComboWork->currentText()));
    const WorkKind kind = shown.Work;
    const bool harvest = kind == WorkKind::Harvest;
    EditAmount->setVisible(harvest);
    ComboUnit->setVisible(harvest);
    EditNote->setVisible(kind == WorkKind::Other);
    // A list of one item (no bed drawn yet) is no choice.
    ComboBed->setVisible((kind == WorkKind::Sowing || kind == WorkKind::Planting) && ComboBed->count() > 1);
}

void TWorkList::SetBeds(const std::vector<BedChoice>& offered, BedName nameOf) {
    ComboBed->clear();
    ComboBed->addItem(QStringLiteral("（区画なし）"), QString());
    for (const BedChoice& b : offered) {
        ComboBed->addItem(ToQ(b.name), ToQ(b.id));
    }
    // Set before Refill, since LineOf names the beds through it.
    bedName_ = std::move(nameOf);
    // Selecting the same line again runs ShowFields, which puts back the row's bed after the list
    // was emptied. Without a selected line ShowFields does not run, hence the ShowKind below for
    // the new number of beds.
    Refill(RowList->currentRow());
    ShowKind();
}

QString TWorkList::LineOf(const TSagyou& row) const {
    QString line = ToQ(RowText(row));
    // bedName_ is empty until SetBeds is called, and calling an empty std::function throws.
    if (!row.Bed.empty() && bedName_) {
        line += QStringLiteral("　［") + ToQ(bedName_(row.Bed)) + QStringLiteral("］");
    }
    return line;
}

void TWorkList::ClearFields() {
    ComboWork->setCurrentIndex(0);
    ComboCrop->setEditText(QString());
    EditAmount->clear();
    ComboUnit->setCurrentIndex(0);
    EditNote->clear();
    ComboBed->setCurrentIndex(0);
    shownBed_.clear();
    // Called directly because a work list already at index 0 emits no change.
    ShowKind();
}

void TWorkList::ShowFields(const TSagyou& row) {
    ShowText(ComboWork, std::string(WorkWord(row)));
    ComboCrop->setEditText(ToQ(row.Crop));
    EditAmount->setText(ToQ(row.Amount));
    if (row.Unit == AmountUnit::None) {
        ComboUnit->setCurrentIndex(0);
    } else {
        ShowText(ComboUnit, std::string(UnitWord(row)));
    }
    EditNote->setText(ToQ(row.Note));
    shownBed_ = row.Bed;
    // No bed is index 0, an offered bed its own index, and an id not in the list gives -1 and is
    // appended below.
    int bed = row.Bed.empty() ? 0 : ComboBed->findData(ToQ(row.Bed));
    if (bed < 0) {
        // A retired or removed bed stays the row's until another is chosen.
        ComboBed->addItem(bedName_ ? ToQ(bedName_(row.Bed)) : ToQ(row.Bed), ToQ(row.Bed));
        bed = ComboBed->count() - 1;
    }
    ComboBed->setCurrentIndex(bed);
    // Needed again after the bed is set: with no beds offered the list has one item and stayed
    // hidden, but a removed bed appended above makes it two, so it must now show.
    ShowKind();
}

void TWorkList::Refill(int select) {
    RowList->clear();
    for (const TSagyou& r : rows_) {
        RowList->addItem(LineOf(r));
    }
    RowList->setCurrentRow(select);
    // Set here too, since going from no current line to -1 is no change and emits no signal, as in
    // the constructor.
    ButtonChange->setEnabled(select >= 0);
    ButtonRemove->setEnabled(select >= 0);
}

// Starts from a blank row and reads only the fields its kind uses, so text left in a hidden field
// does not slip in: a sowing takes crop and bed, not an amount typed earlier.
std::optional<TSagyou> TWorkList::FieldsRow() {
    TSagyou row;
    SetWorkWord(row, FromQ(ComboWork->currentText()));
    row.Crop = FromQ(Trimmed(ComboCrop->currentText()));
    const WorkKind kind = row.Work;
    // A work another version wrote keeps the amount and unit it came with.
    const bool unknown = row.OtherWork.has_value();
    // ShowFields fills amount and unit whatever the kind, so they can be read back here even while
    // hidden.
    if (kind == WorkKind::Harvest || unknown) {
        row.Amount = NormaliseAmount(FromQ(EditAmount->text()));
        if (!row.Amount.empty()) {
            SetUnitWord(row, FromQ(ComboUnit->currentText()));
        }
    }
    if (kind == WorkKind::Other) {
        row.Note = FromQ(Trimmed(EditNote->text()));
    }
    if (kind == WorkKind::Sowing || kind == WorkKind::Planting) {
        row.Bed = FromQ(ComboBed->currentData().toString());
    } else if (kind == WorkKind::Harvest) {
        row.Bed = shownBed_;  // a harvest given its bed on the map keeps it
    }
    if (const auto wrong = CheckRow(row)) {
        ShowMessage(this, ToQ(*wrong), Icon::Warning);
        // Tests only the start of the message. Its first word picks the field to focus, so the
        // wording of CheckRow's messages and this test must change together; other messages lead
        // to the crop.
        if (wrong->rfind("収穫量", 0) == 0) {
            FocusAndSelectAll(EditAmount);
        } else {
            ComboCrop->setFocus();
            ComboCrop->lineEdit()->selectAll();
        }
        return std::nullopt;
    }
    return row;
}

// Appends even when a line is selected, leaving that row as it was. A refused row stays in the
// fields to be corrected.
void TWorkList::ButtonAddClick() {
    if (const auto row = FieldsRow()) {
        rows_.push_back(*row);
        Refill(-1);
        ClearFields();
    }
}

void TWorkList::ButtonChangeClick() {
    const int i = RowList->currentRow();
    if (i < 0) {
        return;
    }
    if (const auto row = FieldsRow()) {
        rows_[static_cast<std::size_t>(i)] = *row;
        Refill(-1);
        ClearFields();
    }
}

void TWorkList::ButtonRemoveClick() {
    const int i = RowList->currentRow();
    if (i < 0) {
        return;
    }
    // Later rows move down by one (removing row 1 makes row 2 the new row 1), so the list is
    // redrawn at once.
    rows_.erase(rows_.begin() + i);
    Refill(-1);
    ClearFields();
}

bool TWorkList::HasPending() const {
    if (RowList->currentRow() >= 0) {
        return false;  // the fields show a row of the list
    }
    // Work, unit and bed stand on a choice even when nothing was typed, so only the three text
    // fields count.
    return !Trimmed(ComboCrop->currentText()).isEmpty() || !Trimmed(EditNote->text()).isEmpty() ||
           !Trimmed(EditAmount->text()).isEmpty();
}

bool TWorkList::TakePending() {
    // Nothing typed counts as success. As the fields are emptied after adding, a second call adds
    // nothing more.
    if (!HasPending()) {
        return true;
    }
    const auto row = FieldsRow();
    if (!row) {
        return false;
    }
    rows_.push_back(*row);
    Refill(-1);
    ClearFields();
    return true;
}

}  // namespace harvelle::ui
