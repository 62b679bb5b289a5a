#pragma once
// The main window: four tabs, the diary it holds for the whole run, and the
// start-up sequence that every other window plugs into.

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "diary/Diary.h"
#include "favourites/OkiniStore.h"
#include "platform/ProgramFolder.h"
#include "store/Nikki.h"
#include "store/WeekView.h"

class QComboBox;
class QFrame;
class QLabel;
class QPainter;
class QPushButton;
class QTabWidget;

namespace harvelle::ui {

class TDataWatcher;

class Anchors;
class MessageBoxNotifier;
class TDayStrip;
class TWeekGrid;
class TWebBrowser;
class TCropWindow;
class TGardenWindow;

class TMainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TMainWindow(ProgramFolder folder, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // The diary this window shows: the stores, and the things a person does to them.
    Diary& TheDiary() { return *diary_; }
    std::unique_ptr<TWeekView> Week;  // the selected week and its year copies

    std::string TodayYear, TodayMonth, TodayDay;
    std::string TodayShuu;
    std::string TodayYoubi;
    bool NoDiary = true;

    // ---- controls, named as the layout names them
    QTabWidget* Tabs;                    // the four tabs
    QWidget* TabInfo;                    // 菜園情報 (garden information)
    QWidget* TabDiary;                   // 日記 (the diary)
    QWidget* TabOsusume;                 // オススメ (recommendations)
    QWidget* TabFavourites;              // お気に入り (favourites)
    QPushButton* ButtonWrite;            // 日記を書く
    QPushButton* ButtonChange;           // 日記を変更
    QPushButton* ButtonView;             // 日記を表示
    QPushButton* ButtonSearch;           // 日記を検索
    QPushButton* ButtonSettings;         // 設定（年の追加）
    QPushButton* ButtonHelp;             // ？ (help)
    QFrame* RuleLine;                    // the grey rule under the diary buttons
    QComboBox* ComboMonth;               // month
    QComboBox* ComboWeek;                // week of the month
    QPushButton* ButtonWeekBack;         // ＜ (week back)
    QPushButton* ButtonWeekForward;      // ＞ (week forward)
    QPushButton* ButtonThisWeek;         // 今週
    QPushButton* ButtonCrops;            // 作物の記録
    QPushButton* ButtonGarden;           // 畑の図
    QPushButton* ButtonPrint;            // 印刷・PDF
    QLabel* PhotoMarkImage;              // the photo mark, never shown itself
    TDayStrip* DayStrip;                 // the month day strip
    QLabel* LabelToday;                  // today's date
    TWeekGrid* WeekGrid;                 // the week grid, one row per year
    QLabel* LabelFavouritesHint;         // the favourites tab's hint
    QPushButton* ButtonAddFavourite;     // 追加 (favourite)
    QPushButton* ButtonChangeFavourite;  // 変更 (favourite)
    QPushButton* ButtonDeleteFavourite;  // 削除 (favourite)

    // The three browser views are made right after the window's first paint
    // (the embedded browser's start would hold it back); null until then.
    TWebBrowser* InfoBrowser = nullptr;        // the information page
    TWebBrowser* OsusumeBrowser = nullptr;     // the recommendations page
    TWebBrowser* FavouritesBrowser = nullptr;  // the favourites page

    void CheckFirstStart();
    // At a start with a diary: in a new calendar year that the diary does not
    // hold yet, asks once whether to start it, and adds it on yes.
    void CheckNewYear();
    // Writes the favourites page and shows it. A page that cannot be written
    // is shown from memory; that failure is reported once until a write
    // succeeds again.
    void RefreshOkiniPage();
    // The favourites page's address: data/OkiniList.html.
    QUrl OkiniPageUrl() const;
    void ShowHelp();
    void SetNoDiary(bool value);

    // ---- the weekly view
    void ApplyGridSettings();
    void ShowWeek();
    void ShowDayStrip();
    bool StepWeekForward();
    bool StepWeekBack();
    bool StepMonthForward();
    bool StepMonthBack();
    void SelectWeek(const std::string& month, const std::string& week);
    // The year copy of a grid row, or nullptr.
    TWeekYear* RowObject(int row) const;

    void ComboMonthChange();
    void ComboWeekChange();
    void ThisWeekClick();
    void WeekBackClick();
    void WeekForwardClick();
    void WeekGridDrawCell(int col, int row, const QRect& rect, QPainter& painter);
    void WeekGridDblClick();
    void WeekGridEnter();
    void WeekGridExit();
    void DiaryTabShow();
    void WriteClick();
    void ChangeClick();
    void ViewClick();
    void SearchClick();
    void SettingsClick();
    // 印刷・PDF, around the selected row's year (this year without one) and the shown month.
    void ButtonPrintClick();
    void AddFavouriteClick();
    void ChangeFavouriteClick();
    void DeleteFavouriteClick();
    // Opens the crop window on the records as they are now (one at a time;
    // it goes when it is closed).
    void ButtonCropsClick();
    QPointer<TCropWindow> CropWindow;
    // Opens the garden's map (one at a time), which follows the diary itself.
    void ButtonGardenClick();
    QPointer<TGardenWindow> GardenWindow;
    // An open crop window shows the rows and years again when they changed
    // (an entry written, a reload, a restore); `always` even when not.
    void FollowInCropWindow(bool always = false);
    // The week view made again from the tree as it is now, with as many rows
    // as years (after years were added or deleted).
    void RebuildWeekView();
    // Reads again each data file that another program changed (or left a
    // conflict copy of) and shows what it now holds.
    void ReloadChangedFiles();

    const ProgramFolder& Folder() const { return folder_; }
    QUrl SiteUrl(const QString& page) const;

    // ---- test hooks
    // The first-start dialog; answers whether it ended with OK.
    std::function<bool(Diary&)> FirstStartDialog;
    // Set once the first-start check that follows a showing has run (the
    // first time, after the first paint and the start of the pages).
    bool FirstStartChecked = false;
    // Set once the favourites page has been written and shown (at the start,
    // after the two site pages have loaded).
    bool OkiniPageShown = false;
    // The time limit of each browser wait of RefreshOkiniPage.
    int BrowserWaitMs = 10000;
    // Called by ShowHelp instead of showing the help window modally.
    std::function<void(const QUrl&)> HelpShown;
    // Called instead of opening the diary viewer on a row's year copy.
    std::function<void(TWeekYear&)> ViewerShown;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::uint64_t cropChanges_ = 0;
    std::vector<int> cropYears_;
    void FormCreate();
    void FormShow();
    void FormShowSteps();
    // The two site views, once, each starting its page as it is made.
    void MakeBrowsers();
    // The favourites view, once.
    void MakeOkiniBrowser();
    // The steps of the showing that wait for the browser: the two site pages
    // start loading and the favourites page is made and shown. Once, right
    // after the first paint.
    void StartPages();
    void RefreshOkiniPageReporting();
    // The favourite checked in the list dialog, or nullptr when it was cancelled.
    TOkini* ChooseFavourite();
    // The favourites saved after a change, the page written again.
    void SaveFavourites();
    void FormResize();
    void HelpClick();
    void BuildDiaryTab();
    void BuildFavouritesTab();
    void OpenViewer(TWeekYear& year);
    // Shows the model's month and week in the two selectors.
    void ShowSelection();
    int LinePitch() const;
    // The grid's selected row, kept across everything that rebuilds the grid:
    // the same year's row again, or the same place when that year has gone.
    void RememberSelectedRow();
    void RestoreSelectedRow();
    std::string selectedYear_;
    int selectedRow_ = -1;
    int selectedCol_ = 0;

    ProgramFolder folder_;
    QUrl siteBase_;
    std::unique_ptr<MessageBoxNotifier> notifier_;
    std::unique_ptr<Diary> diary_;
    int listening_ = -1;
    // What the window shows again when the diary changed.
    void Follow(const DiaryChange& change);
    TDataWatcher* watcher_ = nullptr;  // owned by the window
    void StartWatching();
    Anchors* infoAnchors_;
    Anchors* osusumeAnchors_;
    Anchors* okiniAnchors_;
    bool painted_ = false;
    bool okiniStarted_ = false;
    bool okiniPageFailing_ = false;
};

}  // namespace harvelle::ui
