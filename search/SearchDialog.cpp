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

    void Reset(const TNikkiDayRefList* list) {
        beginResetModel();
        entries_.assign(list->begin(), list->end());
        endResetModel();
    }
    TNikkiDay* Entry(int row) const {
        return row >= 0 && row < static_cast<int>(entries_.size()) ? entries_[static_cast<std::size_t>(row)] : nullptr;
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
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
                bool cut = e.Text.size() > kShownBytes;
                if (cut) {
                    text.chop(1);  // the cut may have split a character
                }
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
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
        return QString::fromUtf8(kCaptions[section]);
    }

    // The text column's width and font: a row's text is cut a little past
    // what fits, so that only what can show is laid out and elided.
    void SetTextColumn(const QFont& font, int width) {
        if (width == columnWidth_ && font == columnFont_) {
            return;
        }
        columnFont_ = font;
        columnWidth_ = width;
        if (!entries_.empty()) {
            emit dataChanged(index(0, 4), index(rowCount({}) - 1, 4), {Qt::DisplayRole});
        }
    }

private:
    // Cuts `text` a few characters after the first ones that are wider
    // together than the column; answers whether anything was cut. (Laid out
    // together, characters may come closer than their own advances add up.)
    bool CutToColumn(QString& text) const {
        if (columnWidth_ <= 0) {
            return false;
        }
        constexpr qsizetype kMore = 8;
        const QFontMetricsF metrics(columnFont_);
        qreal width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size()) {
                width += metrics.horizontalAdvance(text.mid(i, 2));
                ++i;
            } else {
                width += metrics.horizontalAdvance(c);
            }
            if (width > columnWidth_ && i + 1 + kMore < text.size()) {
                text.truncate(i + 1 + kMore);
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

    Label3 = new QLabel(QStringLiteral("ワード："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = MakeButton(this, "Button1", QStringLiteral("絞り込み"));
    Label4 = new QLabel(QStringLiteral("※繰り返し絞り込みが行えます。"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setFont(Tahoma(11));
    Label2 = new QLabel(QStringLiteral("内容を絞り込み中..."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(red);
    // Its room is kept while it is hidden, so that showing it moves nothing.
    QSizePolicy keep = Label2->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Label2->setSizePolicy(keep);
    Label2->hide();
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAutoFillBackground(true);
    QPalette green = Label1->palette();
    green.setColor(QPalette::Window, QColor(192, 220, 192));
    Label1->setPalette(green);
    Label1->setMinimumHeight(20);
    // A long list of words is cut at the window's edge; it never widens the window.
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    ComboBox1 = MakeFilter(this, "ComboBox1", {QStringLiteral("（年） "), QStringLiteral("２０００年")});
    ComboBox2 = MakeFilter(this, "ComboBox2", Numbered("（月）", 12, "月"));
    ComboBox3 = MakeFilter(this, "ComboBox3", Numbered("（日）", 31, "日"));
    ComboBox4 = MakeFilter(this, "ComboBox4", Numbered("（週）", 5, "週"));
    ComboBox5 = MakeFilter(
        this, "ComboBox5",
        {QStringLiteral("（曜日）"), QStringLiteral("日曜日"), QStringLiteral("月曜日"), QStringLiteral("火曜日"),
         QStringLiteral("水曜日"), QStringLiteral("木曜日"), QStringLiteral("金曜日"), QStringLiteral("土曜日")});
    Button5 = MakeButton(this, "Button5", QStringLiteral("クリア"));

    model_ = new ResultModel(this);
    ListView1 = new QTableView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(model_);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the buttons below it, as in every other window
    // (the arrow keys move through the list).
    ListView1->setTabKeyNavigation(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->verticalHeader()->setDefaultSectionSize(20);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->setWordWrap(false);
    ListView1->setTextElideMode(Qt::ElideRight);
    const int widths[] = {120, 30, 50, 70, 230};
    for (int c = 0; c < 5; ++c) {
        ListView1->setColumnWidth(c, widths[c]);
    }
    ListView1->horizontalHeader()->setStretchLastSection(true);
    On(ListView1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == 4) {
            model_->SetTextColumn(ListView1->font(), size);
        }
    });

    Button3 = MakeButton(this, "Button3", QStringLiteral("選択した日記へジャンプ"));
    Button4 = MakeButton(this, "Button4", QStringLiteral("閉じる"));

    auto* wordRow = new QHBoxLayout;
    wordRow->addWidget(Label3);
    wordRow->addWidget(Edit1, 1);
    wordRow->addWidget(Button1);
    wordRow->addWidget(Label4);
    wordRow->addStretch();
    wordRow->addWidget(Label2);
    auto* filterRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, Button5}) {
        filterRow->addWidget(w);
    }
    filterRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(Button3);
    buttonRow->addWidget(Button4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(wordRow);
    layout->addWidget(Label1);
    layout->addLayout(filterRow);
    layout->addWidget(ListView1, 1);
    layout->addLayout(buttonRow);

    On(Button1, &QPushButton::clicked, this, &TSearchDialog::Button1Click);
    // Enter in the word field narrows, as the button beside it does.
    On(Edit1, &QLineEdit::returnPressed, this, &TSearchDialog::Button1Click);
    On(Button5, &QPushButton::clicked, this, &TSearchDialog::Button5Click);
    On(Button3, &QPushButton::clicked, this, &TSearchDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    On(ListView1, &QTableView::doubleClicked, this, [this] { Button3Click(); });
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5}) {
        On(c, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    }

    // FormCreate
    Results = std::make_unique<TNikkiDayRefList>();
    new FirstShow(this, [this] { FormShow(); });
}

TSearchDialog::~TSearchDialog() = default;

void TSearchDialog::AllEntries() { diary_.Entries().CollectAllDays(*Results); }

void TSearchDialog::FormShow() {
    AllEntries();
    ComboBox1->clear();
    ComboBox1->addItem(QStringLiteral("（年） "));
    for (const auto& y : diary_.Entries().Years) {
        ComboBox1->addItem(ToQ(ToFullWidth(y->Year) + "年"), ToQ(y->Year));
    }
    ComboBox1->setCurrentIndex(0);
    ShowResults();
}

void TSearchDialog::ShowResults() { model_->Reset(Results.get()); }

TNikkiDay* TSearchDialog::RowEntry(int r) const { return model_->Entry(r); }

QString TSearchDialog::Cell(int row, int column) const {
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

int TSearchDialog::RowCount() const { return model_->rowCount({}); }

void TSearchDialog::Button1Click() {
    const QString word = Edit1->text();
    if (word.isEmpty()) {
        ShowMessage(this, QStringLiteral("絞り込み条件を入力してください。"));
        Edit1->setFocus();
        return;
    }
    // The red note stands while the entries are read, and goes with the results.
    Label2->show();
    Label2->repaint();
    Label1->setText(Label1->text().isEmpty() ? QStringLiteral("ワード：") + word
                                             : Label1->text() + QLatin1Char(',') + word);
    NarrowByWord(*Results, FromQ(word), &diary_.Records());
    Words.push_back(FromQ(word));
    Edit1->clear();
    ShowResults();
    Label2->hide();
}

void TSearchDialog::ComboBox1Change() {
    AllEntries();
    for (const std::string& w : Words) {
        NarrowByWord(*Results, w, &diary_.Records());
    }
    DateFilters f;
    if (ComboBox1->currentIndex() > 0) {
        f.year = FromQ(ComboBox1->currentData().toString());
    }
    f.month = ComboBox2->currentIndex();
    f.day = ComboBox3->currentIndex();
    f.week = ComboBox4->currentIndex();
    if (ComboBox5->currentIndex() > 0) {
        f.weekday = YoubiKanji(ComboBox5->currentIndex() - 1);  // the items run 日曜日 .. 土曜日
    }
    ApplyDateFilters(*Results, f);
    ShowResults();
}

void TSearchDialog::Button5Click() {
    Label2->hide();
    Label1->clear();
    Words.clear();
    for (QComboBox* c : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5}) {
        c->setCurrentIndex(0);
    }
    AllEntries();
    ShowResults();
}

void TSearchDialog::Button3Click() {
    const auto rows = ListView1->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowMessage(this, QStringLiteral("日記を選択してください。"));
        return;
    }
    Chosen = RowEntry(rows.first().row());
    accept();
}

}  // namespace harvelle::ui
