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

    QLabel* Label3;         // ワード：
    QLineEdit* Edit1;       // the word to narrow by
    QPushButton* Button1;   // 絞り込み
    QLabel* Label4;         // the hint that narrowing repeats
    QLabel* Label1;         // the words applied so far
    QLabel* Label2;         // 内容を絞り込み中...
    QComboBox* ComboBox1;   // year
    QComboBox* ComboBox2;   // month
    QComboBox* ComboBox3;   // day
    QComboBox* ComboBox4;   // week
    QComboBox* ComboBox5;   // weekday
    QPushButton* Button5;   // クリア
    QTableView* ListView1;  // the entries found
    QPushButton* Button3;   // ジャンプ
    QPushButton* Button4;   // 閉じる

    void Button1Click();
    void Button5Click();
    void Button3Click();
    void ComboBox1Change();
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
