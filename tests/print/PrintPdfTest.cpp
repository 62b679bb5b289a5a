/*
 * Writes real PDFs and reads them back with the command-line tools pdftotext and pdfimages, so the
 * checks run on the finished file and not on drawing calls. Some tests put entries into the
 * fixture's diary, gather them with Book and pass the result to WritePdf; others click the buttons
 * of a TPrintDialog. With the dialog, a file name is queued before the click that uses it, and
 * messages pile up until they are cleared, so a test that counts them twice must clear them in
 * between.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QImageReader>
#include <QLabel>
#include <QPrinter>
#include <QRadioButton>
#include <cstdio>
#include <sstream>

#include "photos/PhotoStore.h"
#include "platform/qt/Dialogs.h"
#include "print/qt/PrintDialog.h"
#include "print/qt/PrintJob.h"
#include "print/qt/PrintQueue.h"
#include "store/TilloraUtils.h"
#include "support/DiaryFixture.h"
#include "support/GuiTestSupport.h"
#include "support/JpegFixture.h"
#include "support/TestSupport.h"

namespace harvelle::ui {
namespace {

// What a command printed on its standard output.
std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // A pipe that cannot be opened gives the same empty string as a command that prints
        // nothing; a caller sees missing text, not an error.
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        // Appended by count, since buf has no closing zero and the last read is usually shorter
        // than the buffer.
        out.append(buf, n);
    }
    ::pclose(pipe);
    return out;
}

// The PDF's text without its line breaks and spaces (ideographic ones too):
// a text wrapped over lines and pages reads as one.
std::string PdfText(const std::filesystem::path& pdf) {
    // The lone "-" makes pdftotext write to standard output, where Run can read it; the quotes
    // keep a path with spaces in one piece for the shell.
    std::string text = Run("pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>/dev/null");
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The ideographic space is three bytes in UTF-8: two are skipped here and the third by the
        // loop's own step. Near the end of the text compare takes just the bytes that are left,
        // which then do not match.
        if (text.compare(i, 3, "\u3000") == 0) {
            i += 2;
            continue;
        }
        const char c = text[i];
        // Looking at single bytes is enough here, because no byte of a multi-byte UTF-8 character
        // equals an ASCII one. The form feed is what pdftotext puts between pages.
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') {
            joined += c;
        }
    }
    return joined;
}

// Width and height of each picture in the PDF, as pdfimages lists them.
std::vector<std::pair<int, int>> PdfImages(const std::filesystem::path& pdf) {
    std::istringstream lines(Run("pdfimages -list '" + pdf.string() + "' 2>/dev/null"));
    std::vector<std::pair<int, int>> found;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, num, type;
        int w = 0, h = 0;
        // The heading line drops out because "width" does not read as a number, and the dashed
        // rule because it has too few fields. The type check leaves out masks, which pdfimages
        // lists as rows of their own.
        if (fields >> page >> num >> type >> w >> h && type == "image") {
            found.emplace_back(w, h);
        }
    }
    return found;
}

// Each needle found after the one before it.
::testing::AssertionResult InOrder(const std::string& haystack, const std::vector<std::string>& needles) {
    std::size_t at = 0;
    for (const std::string& n : needles) {
        const std::size_t found = haystack.find(n, at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "\"" << n << "\" not found after offset " << at << " in\n"
                                                 << haystack;
        }
        // The search goes on behind the match, so needles cannot overlap and a repeated one needs
        // a second occurrence: "ab" then "b" fails on "ab" but passes on "abb".
        at = found + n.size();
    }
    return ::testing::AssertionSuccess();
}

class PrintPdf : public test::DiaryTest {
protected:
    std::filesystem::path target = tmp.path() / "book.pdf";

    void SetUp() override { testing::Enable(); }
    void TearDown() override {
        // Messages are held outside the fixture, so what one test leaves would be counted by the
        // next.
        testing::ClearMessages();
        testing::Disable();
    }

    // Month and day are stored without leading zeros. Weather is the same for every entry, which
    // is why the expected headings below end in 晴れ. The year is added just once, so entries may
    // come in any order.
    TNikkiDay* Add(int y, int m, int d, const std::string& text, std::vector<std::string> images = {}) {
        const std::string ys = std::to_string(y);
        if (!nikki.HasYear(ys)) {
            nikki.AddYear(ys);
        }
        return test::PutEntry(nikki, ys, std::to_string(m), std::to_string(d), text,
                              {.tenki = "晴れ", .images = std::move(images), .sdate = "20260101000000"});
    }

    // A photo taken with the camera turned: stored 800 x 600 with EXIF
    // orientation 6, so its reduced copy is upright, 450 x 600.
    std::string ImportTurnedPhoto() {
        const std::filesystem::path picked = tmp.path() / "turned.jpg";
        test::WriteBytes(picked, test::MakeJpeg(800, 600, test::Gradient(), 6));
        return ImportPhoto(photos, picked, "202604")->No;
    }

    // An unknown number gives an empty path, which is how a test gets a missing photo. The
    // function holds this fixture by pointer and must not outlive it.
    PhotoFinder Finder() {
        return [this](const std::string& no) {
            const TNikkiPhoto* p = photos.FindPhoto(no);
            return p ? ReducedPath(photos, *p) : std::filesystem::path();
        };
    }

    // The book points at the diary's own entries, so nikki has to stay alive and keep them for as
    // long as the book is used.
    print::PrintBook Book(int y1, int m1, int d1, int y2, int m2, int d2) {
        return print::CollectBook(nikki, print::Span{Date::Of(y1, m1, d1).value(), Date::Of(y2, m2, d2).value()});
    }
};

TEST_F(PrintPdf, everyEntrysDateAndFullTextAreInThePdfInOrder) {
    // Long enough to run over a page: it goes on on the next one, all of it.
    std::string longText;
    for (int i = 1; i <= 60; ++i) {
        longText += "畝" + std::to_string(i) + "番に土寄せをして、支柱を立て直した。\r\n";
    }
    longText += "最後の行まで印刷される。";
    // May goes in before April, so the order found in the PDF comes from the collecting and not
    // from the adding. The entry of 31 March lies one day before the span, which leaves three to
    // count.
    Add(2026, 5, 2, "ナスの苗を植えた。");
    Add(2026, 4, 15, "トマトの種をまいた。\r\n二行目の文章。");
    Add(2026, 4, 20, longText);
    Add(2026, 3, 31, "範囲の外の日記。");
    const print::PrintBook book = Book(2026, 4, 1, 2026, 5, 31);

    // The last argument is the progress callback; left empty, nothing can stop the writing and it
    // runs to the end.
    ASSERT_TRUE(WritePdf(target, book, PrintOptions{}, Finder(), {}));

    const std::string text = PdfText(target);
    // (The span's "～" is left out: the font draws it with the glyph of "〜",
    // and the text comes back as that.)
    EXPECT_TRUE(InOrder(text, {"菜園日記", "2026年4月1日", "2026年5月31日", "日記3件写真0枚", "2026年4月",
                               "4月15日（水）晴れ", "トマトの種をまいた。二行目の文章。", "4月20日（月）晴れ",
                               "畝1番に", "畝60番に土寄せをして、支柱を立て直した。最後の行まで印刷される。",
                               "2026年5月", "5月2日（土）晴れ", "ナスの苗を植えた。"}));
    EXPECT_EQ(text.find("範囲の外"), std::string::npos);
    // The footer's page numbers: the long entry took more than one page after the title.
    EXPECT_NE(text.find("-3-"), std::string::npos);
}

TEST_F(PrintPdf, photosAreEmbeddedUprightAndAMissingOneGetsAGreyBox) {
    const std::string turned = ImportTurnedPhoto();
    // No photo has the number 999, so Finder answers with an empty path. It still counts as a
    // photo of the entry: the title page says two.
    Add(2026, 4, 15, "写真の日。", {turned, "999"});
    const QSize reduced =
        QImageReader(QString::fromStdString(ReducedPath(photos, *photos.FindPhoto(turned)).string())).size();
    // Upright, the picture is 600 x 800; brought down to 600 high that is a factor of 0.75, hence
    // 450 wide. QImageReader's size ignores the orientation mark, so this shows that the stored
    // pixels themselves are turned.
    ASSERT_EQ(reduced, QSize(450, 600));

    for (PhotoSize size : {PhotoSize::Large, PhotoSize::Small}) {
        ASSERT_TRUE(WritePdf(target, Book(2026, 4, 1, 2026, 4, 30), PrintOptions{size, {}}, Finder(), {}));
        // Large and small differ in how the picture is laid out, not in its pixels: both embed the
        // reduced copy as it is, once. The missing photo adds no picture, just its text.
        EXPECT_EQ(PdfImages(target), (std::vector<std::pair<int, int>>{{450, 600}}));
        EXPECT_TRUE(InOrder(PdfText(target), {"日記1件写真2枚", "写真の日。", "写真を表示できません"}));
    }
    ASSERT_TRUE(WritePdf(target, Book(2026, 4, 1, 2026, 4, 30), PrintOptions{PhotoSize::None, {}}, Finder(), {}));
    // Without photos the grey box goes too, although the entry still names a photo that cannot be
    // found.
    EXPECT_TRUE(PdfImages(target).empty());
    EXPECT_EQ(PdfText(target).find("写真を表示できません"), std::string::npos);
}

TEST_F(PrintPdf, workLinesFollowTheirEntrysText) {
    Add(2026, 4, 15, "本文。");
    PrintOptions options;
    // Called with the entry, it returns one string per line; the "・" in front comes from the
    // printing. The space in "水やり 15日" is gone from the expected text because PdfText drops it.
    options.workLines = [](const TNikkiDay& e) { return std::vector<std::string>{"水やり " + e.Day + "日", "追肥"}; };
    ASSERT_TRUE(WritePdf(target, Book(2026, 4, 1, 2026, 4, 30), options, Finder(), {}));
    EXPECT_TRUE(InOrder(PdfText(target), {"本文。", "・水やり15日", "・追肥"}));
}

// The season's book with the garden: the table of beds against the span's
// years and the four before, after the entries, a bed per row; the
// dialog's box is there only once the garden has beds.
TEST_F(PrintPdf, theBedTableOfTheSpanComesAfterTheEntries) {
    Add(2026, 4, 15, "植えた。");
    {
        TPrintDialog none(diary, 2026, 4);
        EXPECT_FALSE(none.CheckBeds->isEnabled());
    }
    const std::string a = diary.Garden().AddBed("東の畝", 0, 0, 100, 500).Id;
    diary.Garden().AddBed("西の畝", 200, 0, 100, 500);
    // Every row is put in the east bed. The west bed therefore has no crop at all, yet the table
    // must still give it a row.
    const auto row = [&](std::int32_t date, const char* crop) {
        TSagyou r = SagyouRow(test::Ymd(date), "植え付け", "", crop, "", "");
        r.Bed = a;
        return r;
    };
    // For a span in 2026 the table reaches back to 2022: the tomato of 2024 is inside, the burdock
    // of 2020 is not.
    records.Add({row(20200501, "ゴボウ"), row(20240501, "トマト"), row(20260415, "ナス")});
    TPrintDialog dialog(diary, 2026, 4);
    dialog.SelectQuickSpan(print::QuickSpan::Season);
    ASSERT_TRUE(dialog.CheckBeds->isEnabled());
    dialog.CheckBeds->setChecked(true);
    testing::PushFileName(QString::fromStdString(target.string()));
    dialog.ButtonPdfClick();
    const std::string text = PdfText(target);
    EXPECT_TRUE(InOrder(
        text, {"植えた。", "区画と年の表", "区画", "2024年", "2026年", "東の畝", "トマト", "！ナス", "西の畝"}));
    EXPECT_EQ(text.find("2020年"), std::string::npos);  // before the four years
    EXPECT_EQ(text.find("ゴボウ"), std::string::npos);
}

TEST_F(PrintPdf, aCancelLeavesNoFileAndKeepsTheOldOne) {
    for (int d = 1; d <= 10; ++d) {
        Add(2026, 4, d, "日記" + std::to_string(d));
    }
    // True for 0, 1 and 2, false from 3 on. With ten entries the stop falls in the middle of the
    // book, after some of it has been drawn.
    const auto stopAtThree = [](std::size_t done) { return done < 3; };
    EXPECT_FALSE(WritePdf(target, Book(2026, 4, 1, 2026, 4, 30), PrintOptions{}, Finder(), stopAtThree));
    EXPECT_FALSE(std::filesystem::exists(target));

    // The same cancel again, now with a file already under the target name: it must keep its
    // bytes, so the name may be taken over only after a complete write.
    test::WriteBytes(target, "the book saved before");
    EXPECT_FALSE(WritePdf(target, Book(2026, 4, 1, 2026, 4, 30), PrintOptions{}, Finder(), stopAtThree));
    EXPECT_EQ(test::ReadBytes(target), "the book saved before");
    // Nothing half-written beside it.
    EXPECT_EQ(test::FilesStartingWith(tmp.path(), ".book.pdf").size(), 0u);
}

TEST_F(PrintPdf, theDialogSavesTheChosenSpanUnderTheNameGiven) {
    Add(2026, 3, 10, "春の日記。");
    Add(2026, 6, 1, "夏の日記。");
    TPrintDialog dialog(diary, 2026, 4);
    // Opened on April 2026, the dialog turns the season into March to May, and both date fields
    // and the counts follow at once. The June entry lies a day outside.
    dialog.SelectQuickSpan(print::QuickSpan::Season);
    EXPECT_EQ(dialog.DateFrom->date(), QDate(2026, 3, 1));
    EXPECT_EQ(dialog.DateTo->date(), QDate(2026, 5, 31));
    EXPECT_EQ(dialog.LabelCounts->text(), QStringLiteral("日記 1件　写真 0枚"));
    EXPECT_FALSE(dialog.CheckWork->isEnabled());  // no work records to include yet

    testing::PushFileName(QString::fromStdString((tmp.path() / "haru").string()));  // ".pdf" is added
    dialog.ButtonPdfClick();
    const std::string text = PdfText(tmp.path() / "haru.pdf");
    // The title is "2026年 春" on the page; PdfText has taken out the space.
    EXPECT_TRUE(InOrder(text, {"2026年春", "春の日記。"}));
    EXPECT_EQ(text.find("夏の日記"), std::string::npos);
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_TRUE(testing::Messages()[0].text.contains(QStringLiteral("を保存しました")));
}

TEST_F(PrintPdf, badInputIsToldAndNeverShownAsSuccess) {
    Add(2026, 4, 15, "四月の日記。");
    TPrintDialog dialog(diary, 2026, 5);  // May has no entry

    // The dialog stands on May and the one entry is in April, so there is nothing to save and no
    // file name is queued.
    dialog.ButtonPdfClick();
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].text,
              QStringLiteral("この期間には印刷する日記がありません。期間を選び直してください。"));
    bool asked = false;
    // Sets the flag and accepts in one go. If the dialog did ask for a printer with an empty book,
    // the check below would catch it.
    dialog.AskPrinter = [&](QPrinter&) { return asked = true; };
    dialog.ButtonPrintClick();
    EXPECT_FALSE(asked);
    testing::ClearMessages();

    // A folder that is not there: the usual file message, naming the file.
    dialog.SelectQuickSpan(print::QuickSpan::Year);
    // The year's span chosen above takes in the April entry. The book is no longer empty, so the
    // one thing left to fail is the folder.
    const std::filesystem::path nowhere = tmp.path() / "missing" / "book.pdf";
    testing::PushFileName(QString::fromStdString(nowhere.string()));
    dialog.ButtonPdfClick();
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_EQ(testing::Messages()[0].text,
              QString::fromStdString("「" + nowhere.string() + "」を保存できませんでした。\nフォルダがありません。"));
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Error);
    testing::ClearMessages();

    // A print job that cannot be made is told, and nothing says it printed.
    dialog.AskPrinter = [&](QPrinter& printer) {
        // Returning true means the user accepted, so the failure has to come from the job itself;
        // a false here would be a plain cancel.
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QStringLiteral("harvelle-no-such-printer"));
        return true;
    };
    dialog.ButtonPrintClick();
    ASSERT_EQ(testing::Messages().size(), 1u);
    EXPECT_TRUE(testing::Messages()[0].text.contains(QStringLiteral("印刷できませんでした")))
        << testing::Messages()[0].text.toStdString();
    EXPECT_EQ(testing::Messages()[0].icon, Icon::Error);
}

TEST_F(PrintPdf, aJobThePrintQueueRefusesIsAnError) {
    Add(2026, 4, 15, "日記。");
    ASSERT_TRUE(WritePdf(target, Book(2026, 4, 1, 2026, 4, 30), PrintOptions{}, Finder(), {}));
    // The PDF was written successfully just before, so the refusal is about the printer. The next
    // line shows that an empty printer name is refused as well, and does not fall back to a
    // default one.
    EXPECT_THROW(print::SubmitPdf("harvelle-no-such-printer", target, "test", {{"media", "A4"}}), print::QueueError);
    EXPECT_THROW(print::SubmitPdf("", target, "test", {}), print::QueueError);
}

TEST_F(PrintPdf, printingDrawsTheSamePagesOnThePrinter) {
    Add(2026, 4, 15, "印刷する日記。");
    TPrintDialog dialog(diary, 2026, 4);
    const std::filesystem::path printed = tmp.path() / "printed.pdf";
    // Takes the place of the system's print dialog and turns the output to a file, so that PdfText
    // can read what would have gone to paper.
    dialog.AskPrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(printed.string()));
        return true;
    };
    dialog.ButtonPrintClick();
    // A successful print says nothing, unlike a saved PDF, which is confirmed with a message.
    EXPECT_TRUE(testing::Messages().empty());
    EXPECT_TRUE(InOrder(PdfText(printed), {"2026年4月", "4月15日（水）晴れ", "印刷する日記。"}));

    // 中止 withdraws the job: nothing is printed.
    std::filesystem::remove(printed);
    // Refuses at its first call. AskPrinter is still the one set above, so a job that went through
    // would show up as the file removed just before.
    dialog.ProgressHook = [](std::size_t) { return false; };
    dialog.ButtonPrintClick();
    EXPECT_TRUE(testing::Messages().empty());
    EXPECT_FALSE(std::filesystem::exists(printed));
}

}  // namespace
}  // namespace harvelle::ui
