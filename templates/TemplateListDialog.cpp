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

    StringGrid1 = new QTableWidget(TNikkiTemplateList::kCount, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("略称（ボタン名）"), QStringLiteral("文")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setColumnWidth(0, 106);
    StringGrid1->setColumnWidth(1, 291);
    StringGrid1->setWordWrap(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Button2 = MakeButton(this, "Button2", QStringLiteral("▲"));
    Button3 = MakeButton(this, "Button3", QStringLiteral("▼"));
    Button1 = MakeButton(this, "Button1", QStringLiteral("変更"));
    Button4 = MakeButton(this, "Button4", QStringLiteral("閉じる"));

    auto* side = new QVBoxLayout;
    side->addWidget(Button2);
    side->addWidget(Button3);
    side->addSpacing(12);
    side->addWidget(Button1);
    side->addStretch();
    side->addWidget(Button4);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(side);

    On(Button1, &QPushButton::clicked, this, &TTemplateListDialog::Button1Click);
    On(Button2, &QPushButton::clicked, this, &TTemplateListDialog::Button2Click);
    On(Button3, &QPushButton::clicked, this, &TTemplateListDialog::Button3Click);
    On(Button4, &QPushButton::clicked, this, &TTemplateListDialog::Button4Click);
    // A double-click anywhere on the grid, the header included, edits the selected row.
    On(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { Button1Click(); });
    On(StringGrid1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this] { Button1Click(); });
    firstShow_ = new FirstShow(this, [this] { FormShow(); });
}

void TTemplateListDialog::FormShow() {
    TNikkiTemplateList& templates = diary_.Templates();
    templates.SortByOrder();
    for (int i = 0; i < TNikkiTemplateList::kCount; ++i) {
        rows_[static_cast<std::size_t>(i)] = templates[static_cast<std::size_t>(i)];
    }
    RefillRows();
    SelectRow(1);
}

void TTemplateListDialog::RefillRows() {
    for (int r = 1; r <= TNikkiTemplateList::kCount; ++r) {
        StringGrid1->setItem(r - 1, 0, new QTableWidgetItem(ToQ(RowTemplate(r)->Title)));
        StringGrid1->setItem(r - 1, 1, new QTableWidgetItem(OneLine(RowTemplate(r)->Text)));
    }
}

int TTemplateListDialog::SelectedRow() const {
    const auto rows = StringGrid1->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void TTemplateListDialog::SelectRow(int r) {
    StringGrid1->setCurrentCell(r - 1, 0);
    StringGrid1->selectRow(r - 1);
}

void TTemplateListDialog::Button1Click() {
    const int r = SelectedRow();
    if (r < 1) {
        ShowMessage(this, QStringLiteral("テンプレートを選択してください。"));
        return;
    }
    TTemplateEditDialog editor(this);
    editor.Template = RowTemplate(r);
    editor.exec();
    RefillRows();
    SelectRow(r);
}

void TTemplateListDialog::Button2Click() {
    const int r = SelectedRow();
    if (r < 2) {
        return;
    }
    std::swap(rows_[static_cast<std::size_t>(r - 1)], rows_[static_cast<std::size_t>(r - 2)]);
    RefillRows();
    SelectRow(r - 1);
}

void TTemplateListDialog::Button3Click() {
    const int r = SelectedRow();
    if (r < 1 || r >= TNikkiTemplateList::kCount) {
        return;
    }
    std::swap(rows_[static_cast<std::size_t>(r - 1)], rows_[static_cast<std::size_t>(r)]);
    RefillRows();
    SelectRow(r + 1);
}

void TTemplateListDialog::Button4Click() { close(); }

void TTemplateListDialog::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TTemplateListDialog::FormClose() {
    if (!firstShow_->Done()) {
        return;  // never shown: no rows were bound
    }
    for (int r = 1; r <= TNikkiTemplateList::kCount; ++r) {
        RowTemplate(r)->Order = r;
    }
    diary_.Templates().SaveToFile();
    diary_.Tell({.templates = true});
}

}  // namespace harvelle::ui
