#pragma once
// 印刷・PDF: a span of the diary as a book, saved as a PDF file or printed.

#include <QDialog>
#include <functional>

#include "diary/Diary.h"
#include "print/PrintRange.h"
#include "print/qt/PrintJob.h"
#include "store/Nikki.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace harvelle::ui {

class TPrintDialog final : public QDialog {
    Q_OBJECT
public:
    // The quick spans are taken around the shown year and month. The book
    // may include the diary's work records; while it has none, the choice
    // stays off.
    TPrintDialog(const Diary& diary, int shownYear, int shownMonth, QWidget* parent = nullptr);

    QDateEdit* DateFrom;
    QDateEdit* DateTo;
    QPushButton* ButtonMonth;   // この月
    QPushButton* ButtonSeason;  // この季節
    QPushButton* ButtonYear;    // この年
    QPushButton* ButtonAll;     // すべて
    QRadioButton* PhotoNone;    // なし
    QRadioButton* PhotoSmall;   // 小さく（3枚ずつ）
    QRadioButton* PhotoLarge;   // 大きく（2枚ずつ）
    QCheckBox* CheckWork;       // 作業記録を含める
    QCheckBox* CheckBeds;       // 区画と年の表を含める
    QLabel* LabelCounts;        // what the span holds
    QPushButton* ButtonPdf;     // PDF で保存
    QPushButton* ButtonPrint;   // 印刷
    QPushButton* ButtonClose;   // 閉じる

    void SelectQuickSpan(print::QuickSpan kind);
    print::Span SelectedSpan() const;
    PrintOptions SelectedOptions() const;
    void ButtonPdfClick();
    void ButtonPrintClick();

    // ---- test hooks
    // Called instead of the system print dialog; answers whether to print.
    std::function<bool(QPrinter&)> AskPrinter;
    // Told after each entry of a job, with the job's own progress; answering
    // false cancels as 中止 does.
    std::function<bool(std::size_t done)> ProgressHook;

private:
    void ShowCounts();
    std::filesystem::path FindPhoto(const std::string& no) const;
    // The book of the chosen span; told and empty when it has no entry.
    bool TakeBook(print::PrintBook& book);
    template <typename Job>
    bool RunWithProgress(std::size_t entries, Job job);

    const Diary& diary_;
    int shownYear_;
    int shownMonth_;
    print::WorkLines workLines_;
};

}  // namespace harvelle::ui
