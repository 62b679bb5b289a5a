/*
 * Shows the templates in a grid where they can be moved and edited. The first show sorts the list
 * and binds each grid row to a template through a pointer in rows_; moving swaps only those
 * pointers, and the grid is then refilled from them. Edits go straight into the templates. Closing
 * passes through done(), which turns row positions into Order values, saves the file and tells the
 * diary, so the dialog has no way to discard changes.
 */
#include "templates/TemplateListDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "templates/TemplateEditDialog.h"

namespace harvelle::ui {
namespace {

// One line of a phrase for the list: its line breaks shown as spaces.
QString OneLine(const std::string& text) {
    QString s = ToQ(text);
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

}  // namespace

TTemplateListDialog::TTemplateListDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    SetUpWindow(this, "TemplateListDialog", QStringLiteral("定型文一覧"), QSize(480, 300), Sizing::Grows, 13);

    TemplateGrid = new QTableWidget(TNikkiTemplateList::kCount, 2, this);
    TemplateGrid->setObjectName(QStringLiteral("TemplateGrid"));
    TemplateGrid->setHorizontalHeaderLabels({QStringLiteral("略称（ボタン名）"), QStringLiteral("文")});
    TemplateGrid->verticalHeader()->hide();
    TemplateGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TemplateGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TemplateGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TemplateGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    TemplateGrid->horizontalHeader()->setStretchLastSection(true);
    TemplateGrid->setColumnWidth(0, 106);
    TemplateGrid->setColumnWidth(1, 291);
    TemplateGrid->setWordWrap(false);
    TemplateGrid->verticalHeader()->setDefaultSectionSize(24);
    TemplateGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    ButtonUp = MakeButton(this, "ButtonUp", QStringLiteral("▲"));
    ButtonDown = MakeButton(this, "ButtonDown", QStringLiteral("▼"));
    ButtonChange = MakeButton(this, "ButtonChange", QStringLiteral("変更"));
    ButtonClose = MakeButton(this, "ButtonClose", QStringLiteral("閉じる"));

    auto* side = new QVBoxLayout;
    side->addWidget(ButtonUp);
    side->addWidget(ButtonDown);
    side->addSpacing(12);
    side->addWidget(ButtonChange);
    side->addStretch();
    side->addWidget(ButtonClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(TemplateGrid, 1);
    layout->addLayout(side);

    On(ButtonChange, &QPushButton::clicked, this, &TTemplateListDialog::ChangeClick);
    On(ButtonUp, &QPushButton::clicked, this, &TTemplateListDialog::UpClick);
    On(ButtonDown, &QPushButton::clicked, this, &TTemplateListDialog::DownClick);
    On(ButtonClose, &QPushButton::clicked, this, &TTemplateListDialog::CloseClick);
    // A double-click anywhere on the grid, the header included, edits the selected row.
    On(TemplateGrid, &QTableWidget::cellDoubleClicked, this, [this] { ChangeClick(); });
    On(TemplateGrid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this] { ChangeClick(); });
    // Kept in a member because FormClose asks it whether the dialog was ever shown.
    firstShow_ = new FirstShow(this, [this] { FormShow(); });
}

void TTemplateListDialog::FormShow() {
    TNikkiTemplateList& templates = diary_.Templates();
    templates.SortByOrder();
    for (int i = 0; i < TNikkiTemplateList::kCount; ++i) {
        // These pointers survive a later sort, which moves the owning pointers and not the
        // templates.
        rows_[static_cast<std::size_t>(i)] = templates[static_cast<std::size_t>(i)];
    }
    RefillRows();
    SelectRow(1);
}

void TTemplateListDialog::RefillRows() {
    for (int r = 1; r <= TNikkiTemplateList::kCount; ++r) {
        // Rows are counted from 1 and grid cells from 0, hence r - 1. The table owns its items and
        // deletes the one that setItem replaces.
        TemplateGrid->setItem(r - 1, 0, new QTableWidgetItem(ToQ(RowTemplate(r)->Title)));
        TemplateGrid->setItem(r - 1, 1, new QTableWidgetItem(OneLine(RowTemplate(r)->Text)));
    }
}

int TTemplateListDialog::SelectedRow() const {
    const auto rows = TemplateGrid->selectionModel()->selectedRows();
    // Grid row 0 gives 1, which leaves 0 free to mean no selection.
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void TTemplateListDialog::SelectRow(int r) {
    TemplateGrid->setCurrentCell(r - 1, 0);
    TemplateGrid->selectRow(r - 1);
}

void TTemplateListDialog::ChangeClick() {
    const int r = SelectedRow();
    if (r < 1) {
        ShowMessage(this, QStringLiteral("テンプレートを選択してください。"));
        return;
    }
    TTemplateEditDialog editor(this);
    editor.Template = RowTemplate(r);
    editor.exec();
    // The editor writes into the template itself, so the grid is refilled whatever exec returned.
    RefillRows();
    SelectRow(r);
}

void TTemplateListDialog::UpClick() {
    const int r = SelectedRow();
    // Covers both no selection (0) and the top row (1).
    if (r < 2) {
        return;
    }
    // For r = 3 this swaps rows_[2] and rows_[1], and the selection follows the template to row 2.
    std::swap(rows_[static_cast<std::size_t>(r - 1)], rows_[static_cast<std::size_t>(r - 2)]);
    RefillRows();
    SelectRow(r - 1);
}

void TTemplateListDialog::DownClick() {
    const int r = SelectedRow();
    if (r < 1 || r >= TNikkiTemplateList::kCount) {
        return;
    }
    // For r = 9, rows_[8] and rows_[9] change places and row 10 is selected. The last row was
    // turned away above, as rows_[10] does not exist.
    std::swap(rows_[static_cast<std::size_t>(r - 1)], rows_[static_cast<std::size_t>(r)]);
    RefillRows();
    SelectRow(r + 1);
}

// On a visible dialog close() leads to reject() and so to done(), where the saving happens.
void TTemplateListDialog::CloseClick() { close(); }

void TTemplateListDialog::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TTemplateListDialog::FormClose() {
    if (!firstShow_->Done()) {
        return;  // never shown: no rows were bound
    }
    // The position on screen becomes the stored order: after a swap of the first two rows, the
    // template now on top gets 1 and the other 2. The list itself keeps its sequence until the
    // next SortByOrder.
    for (int r = 1; r <= TNikkiTemplateList::kCount; ++r) {
        RowTemplate(r)->Order = r;
    }
    diary_.Templates().SaveToFile();
    diary_.Tell({.templates = true});
}

}  // namespace harvelle::ui
