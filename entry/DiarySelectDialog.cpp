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
TDiarySelectDialog::TDiarySelectDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    constexpr QSize kDesign(451, 336);
    auto* a = SetUpAnchoredWindow(this, "DiarySelectDialog", QStringLiteral("日記選択"), kDesign, Sizing::Grows, 11);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Tahoma(16));
    a->Place(Label1, QRect(10, 13, 220, 20));
    // The three buttons keep their distance to the top right corner.
    Button3 = MakeButton(this, "Button3", QStringLiteral("削除"));
    a->Place(Button3, QRect(241, 10, 58, 25), AnchorTop | AnchorRight);
    Button1 = MakeButton(this, "Button1", QStringLiteral("変更"));
    a->Place(Button1, QRect(305, 10, 58, 25), AnchorTop | AnchorRight);
    Button2 = MakeButton(this, "Button2", QStringLiteral("閉じる"));
    a->Place(Button2, QRect(369, 10, 74, 25), AnchorTop | AnchorRight);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont gothic = GridFont(11);
    gothic.setPixelSize(15);
    ListBox1->setFont(gothic);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    a->Place(ListBox1, QRect(0, 41, 451, 295), AnchorAll);

    On(Button1, &QPushButton::clicked, this, &TDiarySelectDialog::Button1Click);
    On(Button3, &QPushButton::clicked, this, &TDiarySelectDialog::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    On(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Button1Click(); });
    new FirstShow(this, [this] { FormShow(); });
}

void TDiarySelectDialog::FormShow() {
    Label1->setText(ToQ(RowYear->Year + "年" + DateMonth + "月"));
    FillList();
    // The list, where the choice is made: not 削除, the first button.
    ListBox1->setFocus();
}

void TDiarySelectDialog::FillList() {
    ListBox1->clear();
    for (const auto& month : RowYear->Months) {
        for (TNikkiDay* e : month->Days) {
            // One line per item: the text's own line breaks are shown as " / ".
            QString text = ToQ("[" + ListText(*e));
            const int head = text.indexOf(QLatin1Char('\n'));
            QString body = text.mid(head + 1);
            body.replace(QLatin1Char('\n'), QStringLiteral(" / "));
            // Item i shows entry i of the row: the list is refilled after every change.
            ListBox1->addItem(text.left(head) + QStringLiteral("　") + body);
        }
    }
}

TNikkiDay* TDiarySelectDialog::ItemEntry(int i) const {
    return i >= 0 ? RowYear->Entry(static_cast<std::size_t>(i)) : nullptr;
}

void TDiarySelectDialog::Button1Click() {
    const int i = ListBox1->currentRow();
    if (i < 0 || ListBox1->selectedItems().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        ListBox1->setFocus();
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

void TDiarySelectDialog::Button3Click() {
    const int i = ListBox1->currentRow();
    if (i < 0 || ListBox1->selectedItems().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        ListBox1->setFocus();
        return;
    }
    TNikkiDay* entry = ItemEntry(i);
    // One question for the entry and the day's work rows.
    const std::size_t rows = diary_.RowsGoingWith(*entry);
    const QString question =
        rows == 0
            ? QStringLiteral("選択中の日記を削除します。よろしいですか？")
            : QStringLiteral("選択中の日記と、この日の作業の記録（%1件）を削除します。よろしいですか？").arg(rows);
    if (ShowMessage(this, question, Icon::Information, Buttons::YesNoDefaultNo) != Answer::Yes) {
        return;
    }
    diary_.DeleteEntry(RowYear, entry);
    FillList();
}

}  // namespace harvelle::ui
