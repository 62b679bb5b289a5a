/*
 * Shows the entries of one week copy as a list and lets the user change or delete the selected
 * one. RowYear, DateYear and DateMonth must be set before the dialog is shown, because FormShow
 * reads RowYear without a null test. FillList and ItemEntry share one numbering: the list row is
 * the index of the entry in RowYear. A change accepted in the editor and a deletion both end in
 * FillList, which keeps the two in step.
 */
#include "entry/DiarySelectDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "controls/WeekGridLook.h"
#include "entry/DiaryEditor.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"

namespace harvelle::ui {
// RowYear is still null while this runs, so the constructor only builds controls; the title and
// the list wait for FormShow, handed to FirstShow below.
TDiarySelectDialog::TDiarySelectDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    constexpr QSize kDesign(451, 336);
    auto* a = SetUpAnchoredWindow(this, "DiarySelectDialog", QStringLiteral("日記選択"), kDesign, Sizing::Grows, 11);

    LabelRow = new QLabel(this);
    LabelRow->setObjectName(QStringLiteral("LabelRow"));
    LabelRow->setFont(Tahoma(16));
    a->Place(LabelRow, QRect(10, 13, 220, 20));
    // The three buttons keep their distance to the top right corner.
    ButtonDelete = MakeButton(this, "ButtonDelete", QStringLiteral("削除"));
    a->Place(ButtonDelete, QRect(241, 10, 58, 25), AnchorTop | AnchorRight);
    ButtonChange = MakeButton(this, "ButtonChange", QStringLiteral("変更"));
    a->Place(ButtonChange, QRect(305, 10, 58, 25), AnchorTop | AnchorRight);
    ButtonClose = MakeButton(this, "ButtonClose", QStringLiteral("閉じる"));
    a->Place(ButtonClose, QRect(369, 10, 74, 25), AnchorTop | AnchorRight);
    EntryList = new QListWidget(this);
    EntryList->setObjectName(QStringLiteral("EntryList"));
    QFont gothic = GridFont(11);
    gothic.setPixelSize(15);
    EntryList->setFont(gothic);
    EntryList->setSelectionMode(QAbstractItemView::SingleSelection);
    a->Place(EntryList, QRect(0, 41, 451, 295), AnchorAll);

    On(ButtonChange, &QPushButton::clicked, this, &TDiarySelectDialog::ChangeClick);
    On(ButtonDelete, &QPushButton::clicked, this, &TDiarySelectDialog::DeleteClick);
    // Closing gives Rejected even after a change or a deletion, so the result does not tell the
    // opener whether the row was altered.
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    On(EntryList, &QListWidget::itemDoubleClicked, this, [this] { ChangeClick(); });
    new FirstShow(this, [this] { FormShow(); });
}

void TDiarySelectDialog::FormShow() {
    LabelRow->setText(ToQ(RowYear->Year + "年" + DateMonth + "月"));
    FillList();
    // The list, where the choice is made: not 削除, the first button.
    EntryList->setFocus();
}

void TDiarySelectDialog::FillList() {
    EntryList->clear();
    for (const auto& month : RowYear->Months) {
        for (TNikkiDay* e : month->Days) {
            // One line per item: the text's own line breaks are shown as " / ".
            QString text = ToQ("[" + ListText(*e));
            // The first line break separates the head from the body: "[x\na\nb" has it at 2, which
            // gives "[x", a full-width space and "a / b".
            const int head = text.indexOf(QLatin1Char('\n'));
            QString body = text.mid(head + 1);
            body.replace(QLatin1Char('\n'), QStringLiteral(" / "));
            // Item i shows entry i of the row: the list is refilled after every change.
            EntryList->addItem(text.left(head) + QStringLiteral("　") + body);
        }
    }
}

// A negative row, which Qt uses for no current item, gives null here instead of turning into a
// huge index in the cast.
TNikkiDay* TDiarySelectDialog::ItemEntry(int i) const {
    return i >= 0 ? RowYear->Entry(static_cast<std::size_t>(i)) : nullptr;
}

void TDiarySelectDialog::ChangeClick() {
    const int i = EntryList->currentRow();
    // A Qt list can have a current row that is not selected, for example after it merely got the
    // focus, so both are tested.
    if (i < 0 || EntryList->selectedItems().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        EntryList->setFocus();
        return;
    }
    TNikkiDay* entry = ItemEntry(i);
    TDiaryEditor editor(diary_, this);
    editor.DateYear = DateYear;
    editor.DateMonth = DateMonth;
    editor.DateDay = entry->Day;
    editor.RowYear = RowYear;
    editor.EditDay = entry;
    if (editor.exec() == QDialog::Accepted) {
        FillList();
    }
}

void TDiarySelectDialog::DeleteClick() {
    const int i = EntryList->currentRow();
    if (i < 0 || EntryList->selectedItems().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        EntryList->setFocus();
        return;
    }
    TNikkiDay* entry = ItemEntry(i);
    // One question for the entry and the day's work rows.
    const std::size_t rows = diary_.RowsGoingWith(*entry);
    // The count is taken before asking, so that the user agrees to losing the work rows too.
    const QString question =
        rows == 0
            ? QStringLiteral("選択中の日記を削除します。よろしいですか？")
            : QStringLiteral("選択中の日記と、この日の作業の記録（%1件）を削除します。よろしいですか？").arg(rows);
    if (ShowMessage(this, question, Icon::Information, Buttons::YesNoDefaultNo) != Answer::Yes) {
        return;
    }
    // The entry pointer is not used after this call; the refill reads RowYear afresh.
    diary_.DeleteEntry(RowYear, entry);
    FillList();
}

}  // namespace harvelle::ui
