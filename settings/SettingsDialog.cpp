/*
 * Manages the diary's years and the look of its entry list, and leads to restoring a backup. Years
 * are added and deleted at once, while row height and font wait in their fields until the dialog
 * closes. Closing runs through done(), which lets FormClose check and save those fields and stays
 * open when it refuses. A restore is the exception: it ends the dialog past that step.
 */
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

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    a->Place(Tabs, QRect(8, 8, 314, 246));
    // Made without a parent: addTab below hands both pages to the tab widget, which then owns
    // them.
    TabYears = new QWidget;
    TabYears->setObjectName(QStringLiteral("TabYears"));
    TabLayout = new QWidget;
    TabLayout->setObjectName(QStringLiteral("TabLayout"));
    Tabs->addTab(TabYears, QStringLiteral("年"));
    Tabs->addTab(TabLayout, QStringLiteral("レイアウト"));

    // The tab pages are laid out for the page control less its tabs.
    constexpr QSize kSheet(310, 218);
    auto* years = new Anchors(TabYears, kSheet);
    YearList = new QListWidget(TabYears);
    YearList->setObjectName(QStringLiteral("YearList"));
    YearList->setFont(Tahoma(16));
    years->Place(YearList, QRect(10, 10, 180, 190));
    ButtonAdd = MakeButton(TabYears, "ButtonAdd", QStringLiteral("追加"));
    years->Place(ButtonAdd, QRect(200, 10, 90, 26));
    ButtonDelete = MakeButton(TabYears, "ButtonDelete", QStringLiteral("削除"));
    years->Place(ButtonDelete, QRect(200, 42, 90, 26));

    auto* layout = new Anchors(TabLayout, kSheet);
    LabelRowHeight = MakeLabel(layout, TabLayout, "LabelRowHeight", QStringLiteral("日記一覧の行の高さ"),
                               QPoint(12, 16), Tahoma(13));
    FieldRowHeight = YearField(TabLayout, 3, Tahoma(16));
    FieldRowHeight->setObjectName(QStringLiteral("FieldRowHeight"));
    layout->Place(FieldRowHeight, QRect(12, 38, 60, 26));
    LabelRowHeightRange =
        MakeLabel(layout, TabLayout, "LabelRowHeightRange", QStringLiteral("（50～300）"), QPoint(80, 44), Tahoma(13));
    LabelFont =
        MakeLabel(layout, TabLayout, "LabelFont", QStringLiteral("日記一覧のフォント"), QPoint(12, 84), Tahoma(13));
    RadioLarge = new QRadioButton(QStringLiteral("大"), TabLayout);
    RadioLarge->setObjectName(QStringLiteral("RadioLarge"));
    layout->Place(RadioLarge, QRect(16, 106, 60, 24));
    RadioMedium = new QRadioButton(QStringLiteral("中"), TabLayout);
    RadioMedium->setObjectName(QStringLiteral("RadioMedium"));
    layout->Place(RadioMedium, QRect(80, 106, 60, 24));
    RadioSmall = new QRadioButton(QStringLiteral("小"), TabLayout);
    RadioSmall->setObjectName(QStringLiteral("RadioSmall"));
    layout->Place(RadioSmall, QRect(144, 106, 60, 24));

    // Left to right along the bottom: the tab order is the order of making.
    ButtonRestore = MakeButton(this, "ButtonRestore", QStringLiteral("バックアップから戻す"));
    a->Place(ButtonRestore, QRect(8, 264, 160, 28));
    ButtonClose = MakeButton(this, "ButtonClose", QStringLiteral("閉じる"));
    a->Place(ButtonClose, QRect(232, 264, 90, 28));

    On(ButtonAdd, &QPushButton::clicked, this, &TSettingsDialog::AddClick);
    On(ButtonDelete, &QPushButton::clicked, this, &TSettingsDialog::DeleteClick);
    On(ButtonRestore, &QPushButton::clicked, this, &TSettingsDialog::RestoreClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
    new FirstShow(this, [this] { FormShow(); });
}

void TSettingsDialog::FormShow() {
    Tabs->setCurrentIndex(0);
    const TNikkiSetting& setting = diary_.Settings();
    FieldRowHeight->setText(ToQ(setting.GridRowHeight));
    if (setting.GridFont == "大") {
        RadioLarge->setChecked(true);
    } else if (setting.GridFont == "中") {
        RadioMedium->setChecked(true);
    } else {
        // Any stored text other than 大 or 中 shows as small, and closing then saves it as 小.
        RadioSmall->setChecked(true);
    }
    ShowYears();
}

void TSettingsDialog::ShowYears() {
    YearList->clear();
    // Item i is year i of the tree: the list is refilled after every change.
    for (const auto& y : diary_.Entries().Years) {
        YearList->addItem(ToQ(y->Year + "年"));
    }
}

void TSettingsDialog::AddClick() {
    TAddYearDialog add(diary_, this);
    // The year is added by the dialog itself; only the list is left to bring up to date.
    if (add.exec() == QDialog::Accepted) {
        ShowYears();
    }
}

void TSettingsDialog::DeleteClick() {
    const QListWidgetItem* item = YearList->currentItem();
    // An item can be current without being selected, and a year the person does not see marked
    // must not be deleted.
    if (!item || !item->isSelected()) {
        ShowMessage(this, QStringLiteral("削除する年を選択してください。"));
        YearList->setFocus();
        return;
    }
    // The line number is the index into Years, which holds only while the list mirrors the tree.
    const TNikkiYear* year = diary_.Entries().Years[static_cast<std::size_t>(YearList->row(item))];
    const QString question = ToQ(year->Year) + QStringLiteral(
                                                   "年の日記を削除します。削除した日記は元に戻すことができません！！"
                                                   "削除してもよろしいですか？");
    if (ShowMessage(this, question, Icon::Information, Buttons::YesNoDefaultNo) != Answer::Yes) {
        return;
    }
    diary_.RemoveYear(year);
    ShowYears();
}

void TSettingsDialog::RestoreClick() {
    // The archive a restore makes first fails by throwing; nothing is told
    // through the notifier.
    struct Quiet final : Notifier {
        void Notify(const std::string&) override {}
    } quiet;
    // The archive made first holds every change, also one whose save waits.
    diary_.SaveWaiting();
    // Declared before the dialog, which keeps a reference to it, so it is destroyed after the
    // dialog.
    TBackups backups(diary_.Folder(), quiet, clock::SystemClock());
    TRestoreDialog restore(backups, this);
    restore.exec();
    if (!restore.Restored) {
        return;
    }
    // Reached also when a restore was tried and failed, as Restored covers both.
    diary_.TakeRestored(restore.Result);
    // Calls the base class directly to pass over FormClose, which would write the row height and
    // font read before the restore over the restored settings.
    QDialog::done(QDialog::Accepted);
}

bool TSettingsDialog::FormClose() {
    // Text that is no number becomes 0 and is refused like any value out of range: 49 and 301
    // fail, 50 and 300 pass.
    const int n = ToIntDef(FromQ(FieldRowHeight->text()), 0);
    if (n < 50 || n > 300) {
        ShowMessage(
            this, RefusedValue(FieldRowHeight->text()) + QStringLiteral("行の高さは50～300の範囲で設定してください。"));
        // The page comes first, since a field on a hidden page cannot take the focus.
        Tabs->setCurrentIndex(1);
        FocusAndSelectAll(FieldRowHeight);
        return false;
    }
    TNikkiSetting& setting = diary_.Settings();
    setting.GridRowHeight = FromQ(FieldRowHeight->text());
    setting.GridFont = RadioLarge->isChecked() ? "大" : RadioMedium->isChecked() ? "中" : "小";
    try {
        setting.SaveToFile();
    } catch (const std::exception& e) {
        ReportError(this, e);
    }
    return true;
}

// QDialog's accept() and reject() both end in this virtual method, so Escape is checked as well.
// When FormClose refuses, nothing is closed.
void TSettingsDialog::done(int result) {
    if (FormClose()) {
        QDialog::done(result);
    }
}

void TSettingsDialog::closeEvent(QCloseEvent* event) {
    // The close box goes through done() like every other way of closing.
    event->ignore();
    // The result is Rejected even though FormClose has saved; RestoreClick is what ends with
    // Accepted.
    done(QDialog::Rejected);
}

}  // namespace harvelle::ui
