// The work records' file: what it holds reads back byte for byte, rows stay
// in date order, and rows another version wrote are kept as they are.
#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "records/SagyouStore.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

class SagyouStore : public test::StoreFixture<TSagyouList> {
protected:
    static std::string Row(const std::string& date, const std::string& work, const std::string& crop,
                           const std::string& amount = "", const std::string& unit = "", const std::string& note = "") {
        return "<nikki_sagyou date=\"" + date + "\" work=\"" + work + "\" crop=\"" + crop + "\" amount=\"" + amount +
               "\" unit=\"" + unit + "\">" + note + "</nikki_sagyou>";
    }
};

TEST_F(SagyouStore, noFile_isEmpty_andSilent) {
    list.LoadFromFile();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(notifier.texts.empty());
}

// What the program writes is Shift-JIS with one element per row, and a second
// save of what was read gives the same bytes: nothing is lost on the way,
// also not a work or a unit that this version does not know.
TEST_F(SagyouStore, rowsRoundTrip_byteForByte_includingUnknownWorksAndUnits) {
    list.Add({SagyouRow(test::Ymd(20240712), "収穫", "", "トマト", "1.25", "kg"),
              SagyouRow(test::Ymd(20240301), "種まき", "", "ミニトマト", "", ""),
              SagyouRow(test::Ymd(20240712), "剪定", "わき芽 &amp; 葉\r\n二行目", "トマト", "3", "箱"),
              SagyouRow(test::Ymd(20240712), "その他", "🍅 支柱立て", "", "", "")});
    ASSERT_TRUE(list.SaveToFile());
    const std::string bytes = test::ReadBytes(program.DataFile("NikkiSagyou.xml"));
    EXPECT_EQ(bytes.rfind(test::kSjisDeclaration, 0), 0u);
    EXPECT_NE(bytes.find(*cp932::FromUtf8("<nikki_sagyou date=\"20240301\" work=\"種まき\" crop=\"ミニトマト\" "
                                          "amount=\"\" unit=\"\"")),
              std::string::npos);

    TSagyouList again(program, notifier);
    again.LoadFromFile();
    EXPECT_TRUE(notifier.texts.empty());
    EXPECT_EQ(again.Rows(), list.Rows());
    // Date order; one date's rows in the order they were added.
    ASSERT_EQ(again.Count(), 4u);
    EXPECT_EQ(again.Rows()[0].Date, test::Ymd(20240301));
    EXPECT_EQ(WorkWord(again.Rows()[2]), "剪定");
    EXPECT_EQ(again.Rows()[3].Note, "🍅 支柱立て");
    ASSERT_TRUE(again.SaveToFile());
    EXPECT_EQ(test::ReadBytes(program.DataFile("NikkiSagyou.xml")), bytes);
}

// A row the file lacks a field of, or with a date that is no day, ends the
// read there: what came before stays, the person is told once, and the file
// is kept aside before the next save.
TEST_F(SagyouStore, incompleteRows_stopTheRead_keepWhatCameBefore) {
    struct Case {
        const char* what;
        std::string bad;
    };
    const Case cases[] = {
        {"no date", "<nikki_sagyou work=\"収穫\" crop=\"ナス\" amount=\"\" unit=\"\"/>"},
        {"no work", "<nikki_sagyou date=\"20240601\" crop=\"ナス\" amount=\"\" unit=\"\"/>"},
        {"no unit", "<nikki_sagyou date=\"20240601\" work=\"収穫\" crop=\"ナス\" amount=\"2\"/>"},
        {"30 February", Row("20240230", "収穫", "ナス")},
        {"a date with a sign", Row("+2024061", "収穫", "ナス")},
        {"month 13", Row("20241301", "収穫", "ナス")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        const ProgramFolder p = folder.Program();
        test::RecordingNotifier n;
        test::WriteBytes(
            p.DataFile("NikkiSagyou.xml"),
            *cp932::FromUtf8(test::kSjisDeclaration + ("<data>" + Row("20260720", "収穫", "トマト", "2", "個") +
                                                       Row("20240501", "植え付け", "ナス") + c.bad +
                                                       Row("20240801", "収穫", "ナス", "3", "本") + "</data>")));
        TSagyouList l(p, n);
        l.LoadFromFile();
        ASSERT_EQ(l.Count(), 2u);
        // What was kept is in date order, as the lookups by day expect.
        EXPECT_EQ(l.Rows()[0].Work, WorkKind::Planting);
        EXPECT_EQ(l.OfDate(test::Ymd(20240501)).size(), 1u);
        EXPECT_EQ(l.OfDate(test::Ymd(20260720)).size(), 1u);
        EXPECT_EQ(n.texts, std::vector<std::string>{"データの読み込みに失敗しました（NikkiSagyou）。"});
        EXPECT_TRUE(l.SaveToFile());
        EXPECT_EQ(test::FilesStartingWith(p.DataFolder(), "NikkiSagyou.xml.unreadable-").size(), 1u);
    }
}

// A well-formed file far larger than any garden's rows (two centuries of
// them) is refused before it is parsed, and is not written over; so is this
// computer's state of them in sync/.
TEST_F(SagyouStore, aFileFarBeyondWhatTheRowsCanBe_isRefusedUnread) {
    std::string rows;
    const std::string row = Row("20240501", "植え付け", "ナス");
    while (rows.size() <= TSagyouList::kMaxBytes * 3 / 2) {  // Shift-JIS takes fewer bytes
        rows += row;
    }
    const std::string bytes = *cp932::FromUtf8(test::kSjisDeclaration + "<data>" + rows + "</data>");
    const auto file = program.DataFile("NikkiSagyou.xml");
    test::WriteBytes(file, bytes);
    list.LoadFromFile();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの読み込みに失敗しました（NikkiSagyou）。"});
    list.Add({SagyouRow(test::Ymd(20240601), "収穫", "", "ナス", "", "")});
    EXPECT_TRUE(list.SaveToFile());
    const auto kept = test::FilesStartingWith(program.DataFolder(), "NikkiSagyou.xml.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::ReadBytes(kept[0]).size(), bytes.size());
}

TEST_F(SagyouStore, ofDate_addAndRemove_keepTheOtherDates) {
    File(Row("20240501", "植え付け", "ナス") + Row("20240301", "種まき", "ナス") +
         Row("20240501", "収穫", "コマツナ", "2", "束"));
    list.LoadFromFile();
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Rows()[0].Date, test::Ymd(20240301));  // sorted on load, stable within a day
    EXPECT_EQ(list.OfDate(test::Ymd(20240501)).size(), 2u);
    EXPECT_EQ(list.OfDate(test::Ymd(20240501))[1].Crop, "コマツナ");
    EXPECT_TRUE(list.OfDate(test::Ymd(20240502)).empty());

    list.Add({SagyouRow(test::Ymd(20240501), "収穫", "", "ナス", "4", "本"),
              SagyouRow(test::Ymd(20240401), "その他", "草取り", "", "", "")});
    EXPECT_EQ(list.OfDate(test::Ymd(20240501)).back().Amount, "4");
    EXPECT_TRUE(list.HasDate(test::Ymd(20240401)));
    EXPECT_EQ(list.RemoveDate(test::Ymd(20240501)), 3u);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.RemoveDate(test::Ymd(20240501)), 0u);
}

// Rows another computer wrote, joined in at a save, count as a change of
// the rows: the views that follow the count show them.
TEST_F(SagyouStore, rowsJoinedAtASave_countAsAChange) {
    list.LoadFromFile();
    {
        TSagyouList other(program, notifier);
        other.LoadFromFile();
        other.Add({SagyouRow(test::Ymd(20240601), "収穫", "", "ナス", "2", "本")});
        ASSERT_TRUE(other.SaveToFile());
    }
    list.Add({SagyouRow(test::Ymd(20240602), "収穫", "", "トマト", "1", "個")});
    const std::uint64_t added = list.Changes();
    ASSERT_TRUE(list.SaveToFile());
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_GT(list.Changes(), added);
}

}  // namespace
}  // namespace harvelle
