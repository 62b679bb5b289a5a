#include "settings/SettingsDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "controls/NumberField.h"
#include "platform/Clock.h"
#include "platform/qt/Anchors.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "settings/AddYearDialog.h"
#include "settings/RestoreDialog.h"
#include "settings/SettingsParts.h"
#include "store/NikkiSetting.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {
TSettingsDialog::TSettingsDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    constexpr QSize kDesign(330, 300);
    auto* a = SetUpAnchoredWindow(this, "SettingsDialog", QStringLiteral("設定"), kDesign, Sizing::Fixed, 13);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    a->Place(PageControl1, QRect(8, 8, 314, 246));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("年"));
    PageControl1->addTab(TabSheet2, QStringLiteral("レイアウト"));

    // The tab pages are laid out for the page control less its tabs.
    constexpr QSize kSheet(310, 218);
    auto* years = new Anchors(TabSheet1, kSheet);
    ListBox1 = new QListWidget(TabSheet1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(Tahoma(16));
    years->Place(ListBox1, QRect(10, 10, 180, 190));
    Button1 = MakeButton(TabSheet1, "Button1", QStringLiteral("追加"));
    years->Place(Button1, QRect(200, 10, 90, 26));
    Button2 = MakeButton(TabSheet1, "Button2", QStringLiteral("削除"));
    years->Place(Button2, QRect(200, 42, 90, 26));

    auto* layout = new Anchors(TabSheet2, kSheet);
    Label1 = MakeLabel(layout, TabSheet2, "Label1", QStringLiteral("日記一覧の行の高さ"), QPoint(12, 16), Tahoma(13));
    Sujiin1 = YearField(TabSheet2, 3, Tahoma(16));
    layout->Place(Sujiin1, QRect(12, 38, 60, 26));
    Label2 = MakeLabel(layout, TabSheet2, "Label2", QStringLiteral("（50～300）"), QPoint(80, 44), Tahoma(13));
    Label3 = MakeLabel(layout, TabSheet2, "Label3", QStringLiteral("日記一覧のフォント"), QPoint(12, 84), Tahoma(13));
    RadioButton1 = new QRadioButton(QStringLiteral("大"), TabSheet2);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    layout->Place(RadioButton1, QRect(16, 106, 60, 24));
    RadioButton2 = new QRadioButton(QStringLiteral("中"), TabSheet2);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    layout->Place(RadioButton2, QRect(80, 106, 60, 24));
    RadioButton3 = new QRadioButton(QStringLiteral("小"), TabSheet2);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    layout->Place(RadioButton3, QRect(144, 106, 60, 24));

    // Left to right along the bottom: the tab order is the order of making.
    Button4 = MakeButton(this, "Button4", QStringLiteral("バックアップから戻す"));
    a->Place(Button4, QRect(8, 264, 160, 28));
    Button3 = MakeButton(this, "Button3", QStringLiteral("閉じる"));
    a->Place(Button3, QRect(232, 264, 90, 28));

    On(Button1, &QPushButton::clicked, this, &TSettingsDialog::Button1Click);
    On(Button2, &QPushButton::clicked, this, &TSettingsDialog::Button2Click);
    On(Button4, &QPushButton::clicked, this, &TSettingsDialog::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::close);
    new FirstShow(this, [this] { FormShow(); });
}

void TSettingsDialog::FormShow() {
    PageControl1->setCurrentIndex(0);
    const TNikkiSetting& setting = diary_.Settings();
    Sujiin1->setText(ToQ(setting.GridRowHeight));
    if (setting.GridFont == "大") {
        RadioButton1->setChecked(true);
    } else if (setting.GridFont == "中") {
        RadioButton2->setChecked(true);
    } else {
        RadioButton3->setChecked(true);
    }
    ShowYears();
}

void TSettingsDialog::ShowYears() {
    ListBox1->clear();
    // Item i is year i of the tree: the list is refilled after every change.
    for (const auto& y : diary_.Entries().Years) {
        ListBox1->addItem(ToQ(y->Year + "年"));
    }
}

void TSettingsDialog::Button1Click() {
    TAddYearDialog add(diary_, this);
    if (add.exec() == QDialog::Accepted) {
        ShowYears();
    }
}

void TSettingsDialog::Button2Click() {
    const QListWidgetItem* item = ListBox1->currentItem();
    if (!item || !item->isSelected()) {
        ShowMessage(this, QStringLiteral("削除する年を選択してください。"));
        ListBox1->setFocus();
        return;
    }
    const TNikkiYear* year = diary_.Entries().Years[static_cast<std::size_t>(ListBox1->row(item))];
    const QString question = ToQ(year->Year) + QStringLiteral(
                                                   "年の日記を削除します。削除した日記は元に戻すことができません！！"
                                                   "削除してもよろしいですか？");
    if (ShowMessage(this, question, Icon::Information, Buttons::YesNoDefaultNo) != Answer::Yes) {
        return;
    }
    diary_.RemoveYear(year);
    ShowYears();
}

void TSettingsDialog::Button4Click() {
    // The archive a restore makes first fails by throwing; nothing is told
    // through the notifier.
    struct Quiet final : Notifier {
        void Notify(const std::string&) override {}
    } quiet;
    TBackups backups(diary_.Folder(), quiet, clock::SystemClock());
    TRestoreDialog restore(backups, this);
    restore.exec();
    if (!restore.Restored) {
        return;
    }
    diary_.TakeRestored(restore.Result);
    QDialog::done(QDialog::Accepted);
}

bool TSettingsDialog::FormClose() {
    const int n = ToIntDef(FromQ(Sujiin1->text()), 0);
    if (n < 50 || n > 300) {
        ShowMessage(this,
                    RefusedValue(Sujiin1->text()) + QStringLiteral("行の高さは50～300の範囲で設定してください。"));
        PageControl1->setCurrentIndex(1);
        FocusAndSelectAll(Sujiin1);
        return false;
    }
    TNikkiSetting& setting = diary_.Settings();
    setting.GridRowHeight = FromQ(Sujiin1->text());
    setting.GridFont = RadioButton1->isChecked() ? "大" : RadioButton2->isChecked() ? "中" : "小";
    try {
        setting.SaveToFile();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
    return true;
}

void TSettingsDialog::done(int result) {
    if (FormClose()) {
        QDialog::done(result);
    }
}

void TSettingsDialog::closeEvent(QCloseEvent* event) {
    // The close box goes through done() like every other way of closing.
    event->ignore();
    done(QDialog::Rejected);
}

}  // namespace harvelle::ui
