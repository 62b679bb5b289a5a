#include "entry/DiarySelectDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include "entry/DiaryEditor.h"
#include "mainwindow/WeekGridLook.h"
#include "platform/Dialogs.h"
#include "platform/Handlers.h"
#include "platform/TextBridge.h"
#include "platform/WidgetHelpers.h"
#include "store/EntryOps.h"

namespace harvelle::ui {
namespace {}  // namespace

TForm25::TForm25(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form25"));
    setWindowTitle(QStringLiteral("日記選択"));
    setFont(Tahoma(11));
    resize(451, 336);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Tahoma(16));
    Label1->setGeometry(10, 13, 220, 20);
    Button3 = new QPushButton(QStringLiteral("削除"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button1 = new QPushButton(QStringLiteral("変更"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("閉じる"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2, Button3}) {
        b->setAutoDefault(false);
    }
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont gothic = GridFont(11);
    gothic.setPixelSize(15);
    ListBox1->setFont(gothic);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);

    On(Button1, &QPushButton::clicked, this, &TForm25::Button1Click);
    On(Button3, &QPushButton::clicked, this, &TForm25::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    On(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { Button1Click(); });
    resizeEvent(nullptr);
}

void TForm25::resizeEvent(QResizeEvent* event) {
    if (event) {
        QDialog::resizeEvent(event);
    }
    // The three buttons keep their distance to the top right corner.
    const int shift = width() - 451;
    Button3->setGeometry(241 + shift, 10, 58, 25);
    Button1->setGeometry(305 + shift, 10, 58, 25);
    Button2->setGeometry(369 + shift, 10, 74, 25);
    ListBox1->setGeometry(0, 41, width(), height() - 41);
}

void TForm25::showEvent(QShowEvent* event) {
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TForm25::FormShow() {
    Label1->setText(ToQ(RowYear->Year + "年" + DateMonth + "月"));
    FillList();
}

void TForm25::FillList() {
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

TNikkiDay* TForm25::ItemEntry(int i) const { return i >= 0 ? RowYear->Entry(static_cast<std::size_t>(i)) : nullptr; }

void TForm25::Button1Click() {
    const int i = ListBox1->currentRow();
    if (i < 0 || ListBox1->selectedItems().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        ListBox1->setFocus();
        return;
    }
    TNikkiDay* entry = ItemEntry(i);
    TForm21 editor(this);
    editor.DateYear = DateYear;
    editor.DateMonth = DateMonth;
    editor.DateDay = entry->Day;
    editor.Nikki = Nikki;
    editor.RowYear = RowYear;
    editor.EditDay = entry;
    editor.TemplateList = TemplateList;
    editor.PhotoList = PhotoList;
    if (editor.exec() == QDialog::Accepted) {
        FillList();
    }
}

void TForm25::Button3Click() {
    const int i = ListBox1->currentRow();
    if (i < 0 || ListBox1->selectedItems().isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        ListBox1->setFocus();
        return;
    }
    if (ShowMessage(this, QStringLiteral("選択中の日記を削除します。よろしいですか？"), Icon::Information,
                    Buttons::YesNo) != Answer::Yes) {
        return;
    }
    DeleteEntry(*Nikki, RowYear, ItemEntry(i));
    FillList();
}

}  // namespace harvelle::ui
