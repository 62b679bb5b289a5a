/*
 * Searches the diary by narrowing one list of entry pointers, Results, and showing it in a table.
 * FormShow fills it with the whole diary; NarrowClick then applies a word to what is left, so
 * words add up. A narrowed list can't be widened again, so a change of a date filter starts from
 * the whole diary and applies the kept Words and the filters anew. The table reads ResultModel's
 * own copy of the pointers, so ShowResults has to follow a change of Results. JumpClick leaves the
 * picked entry in Chosen and accepts the dialog.
 */
#include "search/SearchDialog.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/qt/Dialogs.h"
#include "platform/qt/Handlers.h"
#include "platform/qt/TextBridge.h"
#include "platform/qt/WidgetHelpers.h"
#include "platform/qt/WindowShow.h"
#include "store/TilloraUtils.h"

namespace harvelle::ui {

// The result list as a model: rows are made only when the view asks for them,
// so listing a diary of ten thousand entries costs next to nothing.
class ResultModel final : public QAbstractTableModel {
public:
    explicit ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Copies the pointers, not the entries, so `list` may change afterwards without touching the
    // view. The begin and end calls make the view drop its selection and old indexes; changing
    // entries_ outside them would leave it with stale rows.
    void Reset(const TNikkiDayRefList* list) {
        beginResetModel();
        entries_.assign(list->begin(), list->end());
        endResetModel();
    }
    // Answers nullptr for a row outside the list, -1 included.
    TNikkiDay* Entry(int row) const {
        return row >= 0 && row < static_cast<int>(entries_.size()) ? entries_[static_cast<std::size_t>(row)] : nullptr;
    }

    int rowCount(const QModelIndex& parent) const override {
        // A table has no child rows, so a valid parent, meaning a cell, answers 0.
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        // The row is not checked here: index() hands out valid indexes only for rows within
        // rowCount, and invalid ones were turned away above.
        const TNikkiDay& e = *entries_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
            case 0:
                return ToQ(e.Year + "年" + e.Month + "月" + e.Day + "日");
            case 1:
                return ToQ(e.Shuu);
            case 2:
                return ToQ(e.Youbi);
            case 3:
                return ToQ(e.Tenki);
            default: {
                // One line in the list: the text's line breaks as spaces. Only
                // the start can show in the column; laying out the whole text
                // for every visible row would cost a frame.
                QString text = ToQ(e.Text.substr(0, kShownBytes));
                // 480 bytes hold 160 characters of three bytes each, as kana and kanji take in
                // UTF-8. The last character goes even when the cut fell between two, which leaves
                // 159 in that case.
                bool cut = e.Text.size() > kShownBytes;
                if (cut) {
                    text.chop(1);  // the cut may have split a character
                }
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                // CutToColumn stands on the left of || so that it runs even when the byte limit
                // has already cut the text.
                cut = CutToColumn(text) || cut;
                if (cut) {
                    text += QChar(0x2026);
                }
                return text;
            }
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        static const char* const kCaptions[] = {"年月日", "週", "曜日", "天気", "日記"};
        // The captions follow the column order in data(), and their number has to match
        // columnCount.
        return QString::fromUtf8(kCaptions[section]);
    }

    // The text column's width and font: a row's text is cut a little past
    // what fits, so that only what can show is laid out and elided.
    void SetTextColumn(const QFont& font, int width) {
        // Resizing can report the same width again; stopping here saves a needless redraw of the
        // column.
        if (width == columnWidth_ && font == columnFont_) {
            return;
        }
        columnFont_ = font;
        columnWidth_ = width;
        // Without rows the last index would be row -1, which is no valid range to report. Only
        // column 4 depends on the width, so the other columns are left alone.
        if (!entries_.empty()) {
            emit dataChanged(index(0, 4), index(rowCount({}) - 1, 4), {Qt::DisplayRole});
        }
    }

private:
    // Cuts `text` a few characters after the first ones that are wider
    // together than the column; answers whether anything was cut. (Laid out
    // together, characters may come closer than their own advances add up.)
    bool CutToColumn(QString& text) const {
        // The width is 0 until the header first reports a size; until then the byte limit alone
        // shortens the text.
        if (columnWidth_ <= 0) {
            return false;
        }
        constexpr qsizetype kMore = 8;
        const QFontMetricsF metrics(columnFont_);
        qreal width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // A character outside the basic plane takes two QChars, which have a width only as a
            // pair, so both are measured together and the second is skipped.
            if (c.isHighSurrogate() && i + 1 < text.size()) {
                width += metrics.horizontalAdvance(text.mid(i, 2));
                ++i;
            } else {
                width += metrics.horizontalAdvance(c);
            }
            // With a column of 230 and characters 13 wide, the 18th (i = 17) brings the width to
            // 234, so a text longer than 26 is cut to 26. A text of 26 or fewer stays whole, and
            // the view elides it.
            if (width > columnWidth_ && i + 1 + kMore < text.size()) {
                text.truncate(i + 1 + kMore);
                // The cut counts QChars and may fall inside a pair; the lone first half is
                // dropped.
                if (text.at(text.size() - 1).isHighSurrogate()) {
                    text.chop(1);
                }
                return true;
            }
        }
        return false;
    }

    static constexpr std::size_t kShownBytes = 480;
    QFont columnFont_;
    int columnWidth_ = 0;
    // Plain pointers to entries this model does not own or delete. data() reads through them
    // whenever the view draws, so the entries must outlive their stay in the list.
    std::vector<TNikkiDay*> entries_;
};

namespace {

QComboBox* MakeFilter(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setMaxVisibleItems(20);
    // Room for the widest item with the Japanese fallback font.
    int widest = 0;
    for (const QString& item : items) {
        widest = std::max(widest, c->fontMetrics().horizontalAdvance(item));
    }
    c->setMinimumWidth(widest + 40);
    return c;
}

// The caption takes item 0, so an item's index is its number: in the month list index 3 is ３月.
// ComboYearChange uses the index as the filter value because of this.
QStringList Numbered(const char* none, int count, const char* unit) {
    QStringList items{QString::fromUtf8(none)};
    for (int i = 1; i <= count; ++i) {
        items << ToQ(ToFullWidth(std::to_string(i)) + unit);
    }
    return items;
}

}  // namespace

TSearchDialog::TSearchDialog(Diary& diary, QWidget* parent) : QDialog(parent), diary_(diary) {
    SetUpWindow(this, "SearchDialog", QStringLiteral("日記検索"), QSize(640, 480), Sizing::Grows, 13);

    LabelWord = new QLabel(QStringLiteral("ワード："), this);
    LabelWord->setObjectName(QStringLiteral("LabelWord"));
    EditWord = new QLineEdit(this);
    EditWord->setObjectName(QStringLiteral("EditWord"));
    ButtonNarrow = MakeButton(this, "ButtonNarrow", QStringLiteral("絞り込み"));
    LabelHint = new QLabel(QStringLiteral("※繰り返し絞り込みが行えます。"), this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setFont(Tahoma(11));
    LabelNarrowing = new QLabel(QStringLiteral("内容を絞り込み中..."), this);
    LabelNarrowing->setObjectName(QStringLiteral("LabelNarrowing"));
    QPalette red = LabelNarrowing->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelNarrowing->setPalette(red);
    // Its room is kept while it is hidden, so that showing it moves nothing.
    QSizePolicy keep = LabelNarrowing->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    LabelNarrowing->setSizePolicy(keep);
    LabelNarrowing->hide();
    LabelWords = new QLabel(this);
    LabelWords->setObjectName(QStringLiteral("LabelWords"));
    LabelWords->setAutoFillBackground(true);
    QPalette green = LabelWords->palette();
    green.setColor(QPalette::Window, QColor(192, 220, 192));
    LabelWords->setPalette(green);
    LabelWords->setMinimumHeight(20);
    // A long list of words is cut at the window's edge; it never widens the window.
    LabelWords->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // These two items serve to measure the list's minimum width; FormShow replaces them with the
    // diary's own years.
    ComboYear = MakeFilter(this, "ComboYear", {QStringLiteral("（年） "), QStringLiteral("２０００年")});
    ComboMonth = MakeFilter(this, "ComboMonth", Numbered("（月）", 12, "月"));
    ComboDay = MakeFilter(this, "ComboDay", Numbered("（日）", 31, "日"));
    ComboWeek = MakeFilter(this, "ComboWeek", Numbered("（週）", 5, "週"));
    ComboWeekday = MakeFilter(
        this, "ComboWeekday",
        {QStringLiteral("（曜日）"), QStringLiteral("日曜日"), QStringLiteral("月曜日"), QStringLiteral("火曜日"),
         QStringLiteral("水曜日"), QStringLiteral("木曜日"), QStringLiteral("金曜日"), QStringLiteral("土曜日")});
    ButtonClear = MakeButton(this, "ButtonClear", QStringLiteral("クリア"));

    model_ = new ResultModel(this);
    ResultView = new QTableView(this);
    ResultView->setObjectName(QStringLiteral("ResultView"));
    ResultView->setModel(model_);
    ResultView->setShowGrid(true);
    ResultView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the buttons below it, as in every other window
    // (the arrow keys move through the list).
    ResultView->setTabKeyNavigation(false);
    ResultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultView->verticalHeader()->hide();
    // With one fixed height the view can place rows without measuring their text, which would mean
    // asking the model for it.
    ResultView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ResultView->verticalHeader()->setDefaultSectionSize(20);
    ResultView->horizontalHeader()->setHighlightSections(false);
    ResultView->setWordWrap(false);
    ResultView->setTextElideMode(Qt::ElideRight);
    // One width per model column. The last is a starting value, since that column is stretched to
    // fill the view.
    const int widths[] = {120, 30, 50, 70, 230};
    for (int c = 0; c < 5; ++c) {
        ResultView->setColumnWidth(c, widths[c]);
    }
    ResultView->horizontalHeader()->setStretchLastSection(true);
    // Section 4 is the diary text, the one column whose text is cut by width. Its size changes
    // with the window as well as by dragging the header.
    On(ResultView->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == 4) {
            model_->SetTextColumn(ResultView->font(), size);
        }
    });

    ButtonJump = MakeButton(this, "ButtonJump", QStringLiteral("選択した日記へジャンプ"));
    ButtonClose = MakeButton(this, "ButtonClose", QStringLiteral("閉じる"));

    auto* wordRow = new QHBoxLayout;
    wordRow->addWidget(LabelWord);
    wordRow->addWidget(EditWord, 1);
    wordRow->addWidget(ButtonNarrow);
    wordRow->addWidget(LabelHint);
    wordRow->addStretch();
    wordRow->addWidget(LabelNarrowing);
    auto* filterRow = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboYear, ComboMonth, ComboDay, ComboWeek, ComboWeekday, ButtonClear}) {
        filterRow->addWidget(w);
    }
    filterRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(ButtonJump);
    buttonRow->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(wordRow);
    layout->addWidget(LabelWords);
    layout->addLayout(filterRow);
    layout->addWidget(ResultView, 1);
    layout->addLayout(buttonRow);

    On(ButtonNarrow, &QPushButton::clicked, this, &TSearchDialog::NarrowClick);
    // Enter in the word field narrows, as the button beside it does.
    On(EditWord, &QLineEdit::returnPressed, this, &TSearchDialog::NarrowClick);
    On(ButtonClear, &QPushButton::clicked, this, &TSearchDialog::ClearClick);
    On(ButtonJump, &QPushButton::clicked, this, &TSearchDialog::JumpClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    On(ResultView, &QTableView::doubleClicked, this, [this] { JumpClick(); });
    // activated comes only from the person's choice, not from setCurrentIndex, so ClearClick can
    // reset the five lists without starting five searches.
    for (QComboBox* c : {ComboYear, ComboMonth, ComboDay, ComboWeek, ComboWeekday}) {
        On(c, &QComboBox::activated, this, [this] { ComboYearChange(); });
    }

    // FormCreate
    Results = std::make_unique<TNikkiDayRefList>();
    new FirstShow(this, [this] { FormShow(); });
}

TSearchDialog::~TSearchDialog() = default;

// ComboYearChange and ClearClick count on this to start over: Results must hold the whole diary
// afterwards, without leftovers of the earlier list.
void TSearchDialog::AllEntries() { diary_.Entries().CollectAllDays(*Results); }

void TSearchDialog::FormShow() {
    AllEntries();
    ComboYear->clear();
    ComboYear->addItem(QStringLiteral("（年） "));
    for (const auto& y : diary_.Entries().Years) {
        // The item shows the year in full-width digits, ２００４年 for 2004, and carries the plain form
        // as its data, which is what the year filter takes.
        ComboYear->addItem(ToQ(ToFullWidth(y->Year) + "年"), ToQ(y->Year));
    }
    ComboYear->setCurrentIndex(0);
    ShowResults();
}

void TSearchDialog::ShowResults() { model_->Reset(Results.get()); }

TNikkiDay* TSearchDialog::RowEntry(int r) const { return model_->Entry(r); }

QString TSearchDialog::Cell(int row, int column) const {
    // Outside the table index() gives an invalid index and data() an empty value, so the answer is
    // an empty string.
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

int TSearchDialog::RowCount() const { return model_->rowCount({}); }

void TSearchDialog::NarrowClick() {
    const QString word = EditWord->text();
    if (word.isEmpty()) {
        ShowMessage(this, QStringLiteral("絞り込み条件を入力してください。"));
        EditWord->setFocus();
        return;
    }
    // The red note stands while the entries are read, and goes with the results.
    LabelNarrowing->show();
    // repaint draws at once. A normal update would wait for the event loop, which gets no turn
    // until the narrowing below is finished.
    LabelNarrowing->repaint();
    LabelWords->setText(LabelWords->text().isEmpty() ? QStringLiteral("ワード：") + word
                                                     : LabelWords->text() + QLatin1Char(',') + word);
    // Works on the list as it stands, so date filters already applied stay in force and an entry
    // has to pass the earlier words too.
    NarrowByWord(*Results, FromQ(word), &diary_.Records());
    // Kept so that ComboYearChange can apply the word again after it reloads the diary.
    Words.push_back(FromQ(word));
    EditWord->clear();
    ShowResults();
    LabelNarrowing->hide();
}

// Serves all five date lists, not just the year. Going back to the whole diary is what lets
// entries return when a filter is loosened, say from ３月 to （月）.
void TSearchDialog::ComboYearChange() {
    AllEntries();
    for (const std::string& w : Words) {
        NarrowByWord(*Results, w, &diary_.Records());
    }
    DateFilters f;
    // Index 0 is the caption, so f.year keeps its default and no year is asked for. The weekday
    // below is handled the same way.
    if (ComboYear->currentIndex() > 0) {
        f.year = FromQ(ComboYear->currentData().toString());
    }
    f.month = ComboMonth->currentIndex();
    f.day = ComboDay->currentIndex();
    f.week = ComboWeek->currentIndex();
    if (ComboWeekday->currentIndex() > 0) {
        // Item 1, 日曜日, becomes 0 and item 7, 土曜日, becomes 6.
        f.weekday = YoubiKanji(ComboWeekday->currentIndex() - 1);  // the items run 日曜日 .. 土曜日
    }
    ApplyDateFilters(*Results, f);
    ShowResults();
}

// Drops the words and date choices together and lists the whole diary. Text still standing in the
// word field is left there.
void TSearchDialog::ClearClick() {
    LabelNarrowing->hide();
    LabelWords->clear();
    Words.clear();
    for (QComboBox* c : {ComboYear, ComboMonth, ComboDay, ComboWeek, ComboWeekday}) {
        c->setCurrentIndex(0);
    }
    AllEntries();
    ShowResults();
}

void TSearchDialog::JumpClick() {
    // Also reached by a double click on a row. The view allows a single selected row, so the first
    // is the one meant.
    const auto rows = ResultView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        return;
    }
    // The view shows the model directly, with no sorting between, so its row number fits Entry.
    // Chosen is set before accept() so that it is ready when the dialog closes.
    Chosen = RowEntry(rows.first().row());
    accept();
}

}  // namespace harvelle::ui
