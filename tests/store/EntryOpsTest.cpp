// The editor's OK and the selection's delete, applied to the tree with a
// fixed clock.
#include <gtest/gtest.h>

#include "store/EntryOps.h"
#include "store/WeekView.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

// Earlier than the fixture's clock, so a stamp that an operation kept can be told from one it
// wrote.
constexpr const char* kOldStamp = "20240501080000";

class EntryOps : public ::testing::Test {
protected:
    // The order of these members matters: they are initialised as declared, and nikki is built
    // from program and notifier, program from tmp.
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikki nikki{program, notifier};
    test::StampClock clock{"20260514093000"};

    // Puts an entry straight into the tree, bypassing ApplyEntry, with weather, stamp and Soft
    // values that differ from what an operation would write. The raw pointer is taken before the
    // move gives the entry away, and is good only while the tree keeps that entry.
    TNikkiDay* Put(const std::string& day, const std::string& text, std::vector<std::string> images = {}) {
        auto e = std::make_unique<TNikkiDay>(TNikkiDay{.Year = "2024",
                                                       .Month = "5",
                                                       .Day = day,
                                                       .Shuu = ShuuOfDayText(day),
                                                       .Youbi = "水",
                                                       .Tenki = "雨",
                                                       .SDate = kOldStamp,
                                                       .UDate = "",
                                                       .Soft = "Other",
                                                       .Text = text,
                                                       .Images = std::move(images)});
        TNikkiDay* raw = e.get();
        nikki.AddDay("2024", "5", std::move(e));
        return raw;
    }
    // Weeks are counted in sevens from the 1st, whatever the weekday: day 7 gives 6 / 7 + 1 = 1,
    // day 8 gives 7 / 7 + 1 = 2.
    static std::string ShuuOfDayText(const std::string& day) { return std::to_string((std::stoi(day) - 1) / 7 + 1); }

    // Counts over the whole tree, so an entry left behind in another day or month would show.
    std::size_t EntryCount() const {
        TNikkiDayRefList all;
        nikki.CollectAllDays(all);
        return all.Count();
    }
    void SetUp() override { nikki.AddYear("2024"); }
};

// The six modes: which entry ends up with the text, its stamps, and what the
// saved file says.
TEST_F(EntryOps, sixModes_writeTheRightEntryWithExactStamps) {
    struct Case {
        const char* name;
        bool editing;   // changing an existing entry (on the 2nd)
        bool otherDay;  // the 8th already has an entry
        bool append;    // the answer to the question
        EntryMode mode;
        std::size_t entriesAfter;
        const char* text;  // of the entry that holds the draft afterwards
        const char* sdate;
        const char* udate;
        const char* tenki;
        std::vector<std::string> images;
    };
    // The draft is always for the 8th. Appending keeps the other entry's SDate and weather, sets
    // UDate, and joins texts with a line break and images in order: "1" then "7". Otherwise the
    // draft's own weather and images are used, and only a new entry takes the clock as its SDate,
    // leaving UDate empty. In the append (change) case two entries become one, hence a count of 1.
    const std::vector<Case> cases = {
        {"new on a free day", false, false, false, EntryMode::New, 2, "draft", "20260514093000", "", "晴れ", {"7"}},
        {"change", true, false, false, EntryMode::Change, 1, "draft", kOldStamp, "20260514093000", "晴れ", {"7"}},
        {"append to the other (new)",
         false,
         true,
         true,
         EntryMode::AppendNew,
         1,
         "other\r\ndraft",
         kOldStamp,
         "20260514093000",
         "雨",
         {"1", "7"}},
        {"append to the other (change)",
         true,
         true,
         true,
         EntryMode::AppendChange,
         1,
         "other\r\ndraft",
         kOldStamp,
         "20260514093000",
         "雨",
         {"1", "7"}},
        {"beside the other (new)",
         false,
         true,
         false,
         EntryMode::ExistingNew,
         2,
         "draft",
         "20260514093000",
         "",
         "晴れ",
         {"7"}},
        {"beside the other (change)",
         true,
         true,
         false,
         EntryMode::ExistingChange,
         2,
         "draft",
         kOldStamp,
         "20260514093000",
         "晴れ",
         {"7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so entries of the previous case must go before counting.
        nikki.Years.Clear();
        nikki.AddYear("2024");
        TNikkiDay* editing = c.editing ? Put("2", "editing", {"3"}) : nullptr;
        if (c.otherDay) {
            Put("8", "other", {"1"});
        } else if (!c.editing) {
            // Gives the new-entry case a neighbour in the same month that must not be taken for an
            // entry on the 8th; with the draft it makes the expected 2.
            Put("20", "unrelated");
        }
        TWeekView week;
        // The first week of May holds the 2nd, where the edited entry starts, but not the 8th,
        // where it ends up.
        week.Select(5, 1);
        week.Rebuild(nikki);
        TWeekYear* row = week.Row(week.RowOfYear("2024"));

        const EntryDraft draft{"2024", "5", "8", "晴れ", "draft", {"7"}};
        TNikkiDay* other = FindOtherEntry(nikki, draft, editing);
        EXPECT_EQ(other != nullptr, c.otherDay);
        const EntryResult r = ApplyEntry(nikki, row, editing, other, c.append, draft, clock);

        EXPECT_EQ(r.Mode, c.mode);
        EXPECT_STREQ(ModeName(r.Mode), ModeName(c.mode));
        EXPECT_TRUE(r.Saved);
        EXPECT_EQ(EntryCount(), c.entriesAfter);
        ASSERT_NE(r.Entry, nullptr);
        EXPECT_EQ(r.Entry->Text, c.text);
        EXPECT_EQ(r.Entry->SDate, c.sdate);
        EXPECT_EQ(r.Entry->UDate, c.udate);
        EXPECT_EQ(r.Entry->Tenki, c.tenki);
        EXPECT_EQ(r.Entry->Images, c.images);
        EXPECT_EQ(r.Entry->Soft, "Harvelle");
        EXPECT_EQ(r.Entry->Day, "8");
        // A changed entry moves from the 2nd to the 8th, so its week has to be worked out again,
        // from 1 to 2.
        EXPECT_EQ(r.Entry->Shuu, "2");
        if (c.mode == EntryMode::AppendChange) {
            // The merged entry left both the week copy and the tree.
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->Entry(0), nullptr);
            EXPECT_EQ(nikki.FindDay("2024", "5", "2"), nullptr);
        }
        // What the file holds is what memory holds.
        TNikki back(program, notifier);
        back.LoadFromFile();
        TNikkiDayRefList all;
        back.CollectAllDays(all);
        const TNikkiDay* saved = nullptr;
        // Searched by text because the "beside" cases leave two entries on the 8th, which the date
        // alone can't tell apart.
        for (const TNikkiDay* e : all) {
            saved = e->Text == c.text ? e : saved;
        }
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->Day, "8");
        EXPECT_EQ(saved->SDate, c.sdate);
        EXPECT_EQ(saved->UDate, c.udate);
    }
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(EntryOps, youbiAndShuu_comeFromTheDate) {
    // The draft carries neither weekday nor week number; for the 31st the week is 30 / 7 + 1 = 5.
    const EntryDraft draft{"2024", "5", "31", "", "text", {}};
    const EntryResult r = ApplyEntry(nikki, nullptr, nullptr, nullptr, false, draft, clock);
    EXPECT_EQ(r.Entry->Youbi, "金");  // 31 May 2024 was a Friday
    EXPECT_EQ(r.Entry->Shuu, "5");
    EXPECT_EQ(r.Entry->Tenki, "");
}

TEST_F(EntryOps, failedSave_keepsTheChangeInMemory_andSaysSo) {
    // Without its folder the data file can't be written, so the save fails after the tree has
    // already changed.
    std::filesystem::remove_all(program.DataFolder());
    const EntryDraft draft{"2024", "5", "1", "", "text", {}};
    const EntryResult r = ApplyEntry(nikki, nullptr, nullptr, nullptr, false, draft, clock);
    EXPECT_FALSE(r.Saved);
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（nikki）。"});
}

TEST_F(EntryOps, delete_leavesWeekCopyAndTree_butNotOtherEntries) {
    // Two entries on the same day: the delete has to go by the entry itself, not by its date.
    TNikkiDay* gone = Put("3", "gone");
    Put("3", "stays");
    TWeekView week;
    week.Select(5, 1);
    week.Rebuild(nikki);
    TWeekYear* row = week.Row(0);
    ASSERT_NE(row->Entry(1), nullptr);
    EXPECT_TRUE(DeleteEntry(nikki, row, gone));
    // The remaining entry closes the gap: it is now at index 0 and index 1 is empty.
    ASSERT_NE(row->Entry(0), nullptr);
    EXPECT_EQ(row->Entry(0)->Text, "stays");
    EXPECT_EQ(row->Entry(1), nullptr);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(EntryOps, importMonth_fromTheClocksToday) {
    // The month is the first six digits of the stamp and keeps its leading zero. The second stamp,
    // the last second of a year, must not slip into the next month.
    clock.stamp = "20270103000000";
    EXPECT_EQ(ImportMonth(clock), "202701");
    clock.stamp = "20261231235959";
    EXPECT_EQ(ImportMonth(clock), "202612");
}

}  // namespace
}  // namespace harvelle
