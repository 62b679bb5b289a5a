#pragma once
// The diary search "日記検索": every entry, narrowed by words and date
// filters, and a jump to the chosen one.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "diary/Diary.h"
#include "search/SearchFilter.h"
#include "store/Nikki.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace harvelle::ui {

class ResultModel;

class TSearchDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TSearchDialog(Diary& diary, QWidget* parent = nullptr);
    ~TSearchDialog() override;

    std::unique_ptr<TNikkiDayRefList> Results;
    std::vector<std::string> Words;
    TNikkiDay* Chosen = nullptr;

    QLabel* LabelWord;          // ワード：
    QLineEdit* EditWord;        // the word to narrow by
    QPushButton* ButtonNarrow;  // 絞り込み
    QLabel* LabelHint;          // the hint that narrowing repeats
    QLabel* LabelWords;         // the words applied so far
    QLabel* LabelNarrowing;     // 内容を絞り込み中...
    QComboBox* ComboYear;       // year
    QComboBox* ComboMonth;      // month
    QComboBox* ComboDay;        // day
    QComboBox* ComboWeek;       // week
    QComboBox* ComboWeekday;    // weekday
    QPushButton* ButtonClear;   // クリア
    QTableView* ResultView;     // the entries found
    QPushButton* ButtonJump;    // ジャンプ
    QPushButton* ButtonClose;   // 閉じる

    void NarrowClick();
    void ClearClick();
    void JumpClick();
    void ComboYearChange();
    void ShowResults();
    // The entry of result row r.
    TNikkiDay* RowEntry(int r) const;
    QString Cell(int row, int column) const;
    int RowCount() const;

private:
    Diary& diary_;
    void FormShow();
    void AllEntries();
    ResultModel* model_;
};

}  // namespace harvelle::ui
