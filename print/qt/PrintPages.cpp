/*
 * Draws a collected book page by page: a title page, the entries month by month, and at the end
 * the table of beds and years if there is one. A single cursor runs down the page; each block
 * first asks for room, which may close the page and open the next, then draws and moves the cursor
 * on. Closing a page writes its footer and so changes the painter's font and pen, which is why
 * blocks set these after asking for room. Progress is reported after each entry and can stop the
 * book there.
 */
#include "print/qt/PrintPages.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "garden/qt/FamilyColours.h"
#include "platform/qt/TextBridge.h"

namespace harvelle::ui {
namespace {

// Body text in a proportional Mincho, headings in a proportional Gothic: the
// Japanese fonts the program installs. The PDF engine embeds the glyphs used,
// with their characters, so the text can be searched and copied.
QFont PageFont(const char* family, double points) {
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

const QColor kInk(0x20, 0x20, 0x20);
const QColor kHeadingInk(0x2e, 0x5e, 0x2e);
const QColor kFooterInk(0x60, 0x60, 0x60);
const QColor kMissingFill(0xd8, 0xd8, 0xd8);

// Holds the state of one book being drawn: cursor, page number and picture caches. Lengths are in
// device units. Device, painter, book, options and finder are kept by reference and must outlive
// it. TitlePage has to come first, since Entries begins by closing the page it finds.
class BookPainter final {
public:
    BookPainter(QPagedPaintDevice& device, QPainter& painter, const print::PrintBook& book, const PrintOptions& options,
                const PhotoFinder& photos)
        : device_(device),
          p_(painter),
          book_(book),
          options_(options),
          photos_(photos),
          dpi_(device.logicalDpiY()),
          width_(device.width()),
          bodyBottom_(device.height() - Mm(10)),
          footerTop_(device.height() - Mm(6)),
          body_(PageFont("IPAPMincho", 10.5)),
          heading_(PageFont("IPAPGothic", 11.5)),
          month_(PageFont("IPAPGothic", 16)),
          footer_(PageFont("IPAPMincho", 8.5)) {
        bodyLine_ = QFontMetricsF(body_, &device_).height() * 1.45;
        headingHeight_ = QFontMetricsF(heading_, &device_).height() * 1.4;
        monthHeight_ = QFontMetricsF(month_, &device_).height();
    }

    // Places its lines by the page height and leaves the cursor alone. Its footer is written by
    // the NewPage that opens Entries.
    void TitlePage() {
        const double centre = device_.height() * 0.36;
        DrawCentred(PageFont("IPAPGothic", 30), kHeadingInk, QStringLiteral("菜園日記"), centre - Mm(40));
        DrawCentred(PageFont("IPAPGothic", 22), kInk, ToQ(print::SpanTitle(book_.span)), centre);
        DrawCentred(PageFont("IPAPMincho", 12), kInk, ToQ(print::SpanText(book_.span)), centre + Mm(18));
        DrawCentred(PageFont("IPAPMincho", 12), kInk, ToQ(print::CountsText(book_)), centre + Mm(28));
        DrawCentred(PageFont("IPAPGothic", 10), kFooterInk, QStringLiteral("Harvelle"), device_.height() - Mm(30));
    }

    // Draws all entries, then the table. The count given to the progress runs on across months,
    // from 1 up to the number of entries.
    bool Entries(const PrintProgress& progress) {
        std::size_t done = 0;
        NewPage();
        for (const print::PrintMonth& m : book_.months) {
            MonthHeading(m);
            for (const TNikkiDay* e : m.days) {
                Entry(*e);
                ++done;
                // Stops at once and leaves the current page without a footer; what was drawn so
                // far is an unfinished book.
                if (progress && !progress(done)) {
                    return false;
                }
            }
        }
        if (!options_.beds.Empty()) {
            BedTable(options_.beds);
        }
        // NewPage writes the footer of the page it leaves, so the last page needs its own call.
        Footer();
        return true;
    }

private:
    // 区画と年の表: the bed names down the left, up to eight years across;
    // more years go on in a table below (or on the next page), rows never
    // split. Each cell holds its crops in the family's colour.
    void BedTable(const BedYearTable& table) {
        NewPage();
        p_.setFont(month_);
        p_.setPen(kHeadingInk);
        p_.drawText(QRectF(0, y_, width_, monthHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("区画と年の表"));
        y_ += monthHeight_ + Mm(4);
        const QFont cellFont = PageFont("IPAPGothic", 8);
        const double line = QFontMetricsF(cellFont, &device_).height();
        // Room for two lines of text and a small margin, the same for each row.
        const double rowH = line * 2 + Mm(2);
        const double nameW = Mm(30);
        constexpr std::size_t kPerTable = 8;
        // Divided by eight even when fewer years are left, so columns line up from table to table.
        // On a width of 190 mm a year gets (190 - 30) / 8 = 20 mm.
        const double yearW = (width_ - nameW) / kPerTable;
        // Ten years make a table of eight and below it one of two, each with all the rows.
        for (std::size_t first = 0; first < table.years.size(); first += kPerTable) {
            const std::size_t last = std::min(table.years.size(), first + kPerTable);
            // Keeps the header together with at least one row.
            Ensure(rowH * 2);
            // Fill, then frame, then text, so that neither of the first two covers the writing.
            // The cell reads the cursor when called, and so lands rightly after a page change.
            const auto cell = [&](double x, double w, const QString& text, const QColor& fill, bool bold) {
                const QRectF box(x, y_, w, rowH);
                p_.fillRect(box, fill);
                p_.setPen(QPen(kFooterInk, Mm(0.2)));
                p_.drawRect(box);
                QFont f = cellFont;
                f.setBold(bold);
                p_.setFont(f);
                p_.setPen(kInk);
                p_.drawText(box.adjusted(Mm(1), Mm(0.5), -Mm(1), -Mm(0.5)),
                            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere, text);
            };
            const auto header = [&] {
                cell(0, nameW, QStringLiteral("区画"), QColor(0xee, 0xee, 0xee), true);
                for (std::size_t c = first; c < last; ++c) {
                    cell(nameW + static_cast<double>(c - first) * yearW, yearW,
                         QString::number(table.years[c]) + QStringLiteral("年"), QColor(0xee, 0xee, 0xee), true);
                }
                y_ += rowH;
            };
            header();
            for (const BedYearTable::Row& row : table.rows) {
                // Checked here and not with Ensure, because the header must be drawn again on the
                // new page before the row.
                if (y_ + rowH > bodyBottom_) {
                    NewPage();
                    header();
                }
                cell(0, nameW, ToQ(row.name), Qt::white, true);
                // Years, cells and marks share the index c, so each row needs an entry for each
                // year of the table, an empty one where nothing grew.
                for (std::size_t c = first; c < last; ++c) {
                    QStringList crops;
                    for (const GrownCrop& g : row.cells[c]) {
                        crops << ToQ(g.crop);
                    }
                    // The mark stands before the crops. With several crops in a cell, the first
                    // one's family gives the colour.
                    const QString text =
                        (row.tooSoon[c] ? QStringLiteral("！") : QString()) + crops.join(QStringLiteral("、"));
                    cell(nameW + static_cast<double>(c - first) * yearW, yearW, text,
                         row.cells[c].empty() ? QColor(Qt::white) : FamilyColour(row.cells[c].front().family), false);
                }
                y_ += rowH;
            }
            y_ += Mm(6);
        }
    }

    // Millimetres to device units: at 1200 dpi, 10 mm are 10 * 1200 / 25.4, about 472 units.
    double Mm(double mm) const { return mm * dpi_ / 25.4; }

    void DrawCentred(const QFont& font, const QColor& ink, const QString& text, double y) {
        p_.setFont(font);
        p_.setPen(ink);
        p_.drawText(QRectF(0, y, width_, QFontMetricsF(font, &device_).height() * 1.5), Qt::AlignHCenter | Qt::AlignTop,
                    text);
    }

    // Written into a band 4 mm below the end of the body, so text that keeps to bodyBottom_ does
    // not touch it. Leaves its own font and pen set in the painter.
    void Footer() {
        p_.setFont(footer_);
        p_.setPen(kFooterInk);
        const QRectF band(0, footerTop_, width_, Mm(6));
        p_.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, ToQ(print::SpanText(book_.span)));
        p_.drawText(band, Qt::AlignRight | Qt::AlignVCenter, ToQ(print::PageNumberText(page_)));
    }

    // The footer comes before the device moves on and before the number is raised; otherwise it
    // would land on the next page or carry the next number.
    void NewPage() {
        Footer();
        device_.newPage();
        ++page_;
        y_ = 0;
    }

    // Room for `height` below the cursor; a new page when there is none (but
    // never a new page for a page that is still empty).
    void Ensure(double height) {
        // A block taller than a whole page is drawn from the top of an empty one; asking for yet
        // another page would not give it more room.
        if (y_ > 0 && y_ + height > bodyBottom_) {
            NewPage();
        }
    }

    void MonthHeading(const print::PrintMonth& m) {
        const double h = monthHeight_;
        // The heading stays with the first entry's heading and first lines.
        Ensure(Mm(4) + h + Mm(3) + HeadingHeight() + bodyLine_ * 2);
        // The gap above separates a month from the entries before it and is dropped at the top of
        // a page.
        if (y_ > 0) {
            y_ += Mm(4);
        }
        p_.setFont(month_);
        p_.setPen(kHeadingInk);
        p_.drawText(QRectF(0, y_, width_, h), Qt::AlignLeft | Qt::AlignVCenter,
                    ToQ(print::MonthHeading(m.year, m.month)));
        y_ += h + Mm(1);
        p_.setPen(QPen(kHeadingInk, Mm(0.4)));
        p_.drawLine(QPointF(0, y_), QPointF(width_, y_));
        y_ += Mm(3);
    }

    double HeadingHeight() const { return headingHeight_; }

    // Heading, text, work records and photos, in this order. The room asked for covers the heading
    // and one line, so a heading does not stand alone at the foot of a page.
    void Entry(const TNikkiDay& e) {
        const double h = HeadingHeight();
        Ensure(h + bodyLine_);
        p_.setFont(heading_);
        p_.setPen(kHeadingInk);
        p_.drawText(QRectF(0, y_, width_, h), Qt::AlignLeft | Qt::AlignVCenter, ToQ(print::EntryHeading(e)));
        y_ += h;
        Paragraphs(ToQ(e.Text), 0);
        if (options_.workLines) {
            for (const std::string& line : options_.workLines(e)) {
                Paragraphs(QStringLiteral("・") + ToQ(line), Mm(4));
            }
        }
        if (options_.photos != PhotoSize::None && !e.Images.empty()) {
            Photos(e);
        }
        // May push the cursor past the end of the body; the next block's Ensure then opens a new
        // page.
        y_ += Mm(5);
    }

    // Text that runs past the bottom goes on at the top of the next page,
    // line by line: nothing of an entry is ever cut.
    void Paragraphs(const QString& text, double indent) {
        // An empty paragraph still takes a line, so blank lines of the diary survive. An entry
        // without text gives one empty paragraph, hence one blank line.
        for (const QString& para : text.split(QLatin1Char('\n'))) {
            if (para.isEmpty()) {
                Ensure(bodyLine_);
                y_ += bodyLine_;
                continue;
            }
            QTextLayout layout(para, body_, &device_);
            QTextOption option;
            // Japanese text has few spaces, and a long unbroken word could be wider than the page:
            // such text may break between any two characters.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            // The shaped text is kept after endLayout, since the lines are drawn from it in the
            // loop below.
            layout.setCacheEnabled(true);
            layout.beginLayout();
            double ly = 0;
            // First pass: breaks the paragraph into lines of the width left by the indent. Nothing
            // is drawn yet, as the layout knows nothing of pages.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width_ - indent);
                line.setPosition(QPointF(0, ly));
                ly += bodyLine_;
            }
            layout.endLayout();
            // Second pass: each line asks for its own room, so a page can end between any two
            // lines of a paragraph.
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                Ensure(bodyLine_);
                // The line's own top is at its place in the layout: drawn so
                // that it lands at the cursor.
                DrawLine(line, QPointF(indent, y_ + (bodyLine_ - line.height()) / 2 - line.y()));
                y_ += bodyLine_;
            }
        }
    }

    // Any one of the three tables is enough: CBDT and sbix hold bitmaps, COLR holds coloured
    // layers.
    static bool IsColourFont(const QRawFont& font) {
        return !font.fontTable("CBDT").isEmpty() || !font.fontTable("COLR").isEmpty() ||
               !font.fontTable("sbix").isEmpty();
    }

    // A PDF keeps outlines, and a colour emoji font has bitmaps: those
    // glyphs would come out empty, so they are drawn as pictures, each made
    // once and embedded once however often it is used.
    void DrawLine(const QTextLine& line, const QPointF& at) {
        // Set for each line, because a page change just before it leaves the footer's ink in the
        // painter.
        p_.setPen(kInk);
        // A line can mix fonts, for instance Mincho text with an emoji from another font. Each run
        // has one font and is judged by itself.
        for (const QGlyphRun& run : line.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QString family = font.familyName();
            // Remembered by family name, so the font's tables are read once per family and not for
            // each run.
            auto known = colourFamilies_.constFind(family);
            if (known == colourFamilies_.constEnd()) {
                known = colourFamilies_.insert(family, IsColourFont(font));
            }
            if (!*known) {
                p_.drawGlyphRun(at, run);
                continue;
            }
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // The reference points into the hash and holds until the next insertion; it is
                // used up before the next glyph is asked for.
                const QImage& picture = EmojiPicture(font, glyphs[i]);
                // Glyph positions lie on the baseline, while a picture is placed by its top left
                // corner, hence the step up by the ascent.
                const QRectF box(at + positions[i] - QPointF(0, font.ascent()),
                                 QSizeF(picture.width(), picture.height()));
                p_.drawImage(box, picture);
            }
        }
    }

    // Gives the picture of a glyph, drawing it at the first request. The key needs all three
    // parts: a glyph number means something only within its font, and another size needs another
    // picture.
    const QImage& EmojiPicture(const QRawFont& font, quint32 glyph) {
        const QString key = font.familyName() + QLatin1Char('/') + QString::number(font.pixelSize()) +
                            QLatin1Char('/') + QString::number(glyph);
        auto found = emoji_.constFind(key);
        if (found != emoji_.constEnd()) {
            return *found;
        }
        const QList<QPointF> advance = font.advancesForGlyphIndexes(QList<quint32>{glyph});
        // At least one unit each way: a glyph without an advance would otherwise give a null image
        // that cannot be painted on.
        const int w = std::max(1, qCeil(advance.value(0).x()));
        const int h = std::max(1, qCeil(font.ascent() + font.descent()));
        QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            // The inner block ends this painter before the picture is copied into the hash.
            QPainter ip(&picture);
            QGlyphRun one;
            one.setRawFont(font);
            one.setGlyphIndexes({glyph});
            one.setPositions({QPointF(0, 0)});
            ip.drawGlyphRun(QPointF(0, font.ascent()), one);
        }
        return *emoji_.insert(key, picture);
    }

    struct Photo {
        QString path;  // empty when there is no copy to read
        QSizeF shown;
    };

    // Two large or three small to a row under the text, upright as the
    // reduced copy is, aspect kept; the size comes from the header alone and
    // the picture is decoded only as it is drawn.
    void Photos(const TNikkiDay& e) {
        const int perRow = options_.photos == PhotoSize::Small ? 3 : 2;
        const double gap = Mm(4);
        // On a width of 190 mm, two photos get (190 - 4) / 2 = 93 mm each and three get (190 - 8)
        // / 3, about 60.7 mm.
        const double cellW = (width_ - gap * (perRow - 1)) / perRow;
        const double maxH = options_.photos == PhotoSize::Small ? Mm(45) : Mm(85);
        y_ += Mm(2);
        for (std::size_t first = 0; first < e.Images.size(); first += perRow) {
            std::vector<Photo> row;
            double rowH = 0;
            for (std::size_t i = first; i < std::min(e.Images.size(), first + perRow); ++i) {
                Photo ph;
                // Without a finder, or with an empty path from it, the photo still takes its place
                // in the row.
                const std::filesystem::path file = photos_ ? photos_(e.Images[i]) : std::filesystem::path();
                QSize size;
                if (!file.empty()) {
                    QImageReader header(QString::fromStdString(file.string()));
                    size = header.size();
                    if (size.isValid()) {
                        ph.path = header.fileName();
                    }
                }
                // A photo without a usable size is treated as 4:3, so that the grey box for it has
                // a shape.
                if (!size.isValid() || size.isEmpty()) {
                    size = QSize(4, 3);
                }
                // Fits into the cell by whichever side is reached first. In a cell of 93 by 85 mm
                // a 4:3 picture becomes 93 by 69.75 mm, an upright 3:4 one 63.75 by 85 mm.
                ph.shown = QSizeF(size).scaled(QSizeF(cellW, maxH), Qt::KeepAspectRatio);
                rowH = std::max(rowH, ph.shown.height());
                row.push_back(ph);
            }
            // Asked once the tallest photo of the row is known, so a row moves to the next page as
            // a whole.
            Ensure(rowH + gap);
            double x = 0;
            for (const Photo& ph : row) {
                DrawPhoto(ph, QRectF(QPointF(x, y_), ph.shown));
                // Steps by the cell and not by the photo, so columns stay aligned under narrow
                // pictures.
                x += cellW + gap;
            }
            y_ += rowH + gap;
        }
    }

    void DrawPhoto(const Photo& ph, const QRectF& box) {
        if (!ph.path.isEmpty()) {
            QImageReader reader(ph.path);
            // The reduced copy is written upright; nothing is turned again.
            reader.setAutoTransform(false);
            const QImage picture = reader.read();
            // A file with a good header can still fail to decode; it then gets the grey box too.
            if (!picture.isNull()) {
                p_.drawImage(box, picture);
                return;
            }
        }
        p_.fillRect(box, kMissingFill);
        p_.setFont(footer_);
        p_.setPen(kInk);
        p_.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(kPhotoMissingText));
    }

    QPagedPaintDevice& device_;
    QPainter& p_;
    const print::PrintBook& book_;
    const PrintOptions& options_;
    const PhotoFinder& photos_;
    // Must stay declared before bodyBottom_ and footerTop_: members are initialised in this order,
    // and both call Mm, which reads dpi_.
    const double dpi_;
    const double width_;
    const double bodyBottom_;
    const double footerTop_;
    const QFont body_;
    const QFont heading_;
    const QFont month_;
    const QFont footer_;
    double bodyLine_ = 0;
    double headingHeight_ = 0;
    double monthHeight_ = 0;
    // The cursor, measured from the top of the page. Zero means that nothing has been placed on
    // the page yet; Ensure and MonthHeading rely on that.
    double y_ = 0;
    // The title page is number 1, so the entries begin on page 2.
    std::size_t page_ = 1;
    QHash<QString, bool> colourFamilies_;
    QHash<QString, QImage> emoji_;
};

}  // namespace

// The painter must already be active on this device. False means that the progress stopped the
// book: the pages drawn so far remain on the device, and the caller has to discard them.
bool DrawBook(QPagedPaintDevice& device, QPainter& painter, const print::PrintBook& book, const PrintOptions& options,
              const PhotoFinder& photos, const PrintProgress& progress) {
    BookPainter pages(device, painter, book, options, photos);
    pages.TitlePage();
    return pages.Entries(progress);
}

}  // namespace harvelle::ui
