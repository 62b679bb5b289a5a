#pragma once
// The diary editor "日記": writes a new entry or changes one, with the date,
// the weather, the text, ten phrase-template buttons and photos.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "diary/Diary.h"
#include "records/SagyouStore.h"
#include "store/EntryOps.h"
#include "store/Nen.h"
#include "store/Nikki.h"

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace harvelle::ui {

class TNikkiPhotoComponent;
class TNikkiPhotoComponentList;
class TTurboImage;
class TWorkList;

class TDiaryEditor final : public QDialog {
    Q_OBJECT
public:
    // Whether thumbnails of the entry still wait for the window's first paint.
    bool ThumbnailsWaiting() const { return !thumbnailsToShow_.empty(); }
    explicit TDiaryEditor(Diary& diary, QWidget* parent = nullptr);
    ~TDiaryEditor() override;

    // ---- set by the opener
    std::string DateYear;
    std::string DateMonth;
    std::string DateDay;
    std::string DateShuu;          // after OK
    TWeekYear* RowYear = nullptr;  // the week copy the entry was picked from, if any
    TNikkiDay* EditDay = nullptr;

    // ---- owned
    std::unique_ptr<TNen> Nen;
    std::filesystem::path PhotoDir;
    std::unique_ptr<TNikkiPhotoComponentList> PhotoStrip;

    // ---- controls
    QFrame* PanelDate;                               // the date and weather bar
    QComboBox* ComboYear;                            // year
    QComboBox* ComboMonth;                           // month
    QComboBox* ComboDay;                             // day
    QPushButton* ButtonToday;                        // 今日
    QComboBox* ComboWeather;                         // weather
    QPlainTextEdit* MemoText;                        // the entry's text
    QLabel* LabelTemplates;                          // 定型文 caption
    QFrame* TemplateRule;                            // dotted line above the template buttons
    std::array<QPushButton*, 10> TemplateButtons{};  // by Tag 1..10
    QPushButton* ButtonTemplateSettings;             // 設定
    TWorkList* WorkList;                             // 作業: the day's work records
    QScrollArea* PhotoScroller;                      // the photo strip's scroller
    QWidget* PhotoPanel;                             // the photo strip
    QFrame* PanelOk;                                 // the OK bar
    QLabel* LabelMode;                               // the mode (（変更） when changing)
    QPushButton* ButtonOk;                           // ＯＫ
    QPushButton* ButtonCancel;                       // キャンセル
    QPushButton* ButtonImport;                       // photo import

    // ---- handlers
    void ComboYearChange();
    void ComboMonthChange();
    void ComboDayChange();
    void TodayClick();
    // The chosen year's months and days, showing DateMonth and DateDay.
    void ShowGivenMonthAndDay();
    void ButtonClick(int tag);
    void TemplateSettingsClick();
    void OkClick();
    void ImportClick();
    // Scrolls the strip to a thumbnail just added (none: nothing).
    void ShowNewest(TNikkiPhotoComponent* newest);
    // Imports picked or dropped files in their order, each as its own photo:
    // a progress dialog for more than two files, which stops between files
    // when cancelled; the files that fail are named in one message.
    void ImportFiles(const QStringList& files);
    // Keeps the photo dialog's folder in the settings.
    void RememberPhotoFolder(const QString& folder);
    void ThumbnailClick(TTurboImage* image);
    void TemplateButtonClick(QPushButton* button);

    // The mode the last OK settled on; none before an OK that wrote.
    std::optional<EntryMode> Mode;

    // Whether the text, the weather, the photos or the work rows differ from what the
    // editor showed when it opened.
    bool Changed() const;
    // Cancel, Esc and the close box: asks before typed work is thrown away.
    void reject() override;

private:
    Diary& diary_;
    // Takes back the photos this edit imported that no entry refers to.
    void DiscardImports();
    std::vector<std::string> importedHere_;
    struct Input {
        QString text;
        int weather = 0;
        std::vector<std::string> photos;
        std::vector<TSagyou> rows;
        bool pending = false;  // a work row typed and not added
        bool operator==(const Input&) const = default;
    };
    Input Typed() const;
    // The strip's photo numbers, with those whose thumbnails wait for the
    // first paint.
    std::vector<std::string> PhotoNos() const;
    void ShowWaitingThumbnails();
    std::vector<std::string> thumbnailsToShow_;

    void FormShow();
    // The year text of year-list item i; empty for no item.
    std::string YearOfItem(int item) const;
    void SelectYear(const std::string& year);
    void FillMonths();
    void FillDays();
    void ShowTemplateTitles();
    void ShowStrip(bool shown);

    Input initial_;
    std::optional<Date> openedDate_;  // the date whose work rows the list shows
};

}  // namespace harvelle::ui
