// The history of records as a table: two computers' states of one record,
// joined both ways round, and what is shown after. Then the history inside a
// file: written and read back, read by a reader that knows only the records,
// and read when it is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/XmlDocument.h"
#include "store/History.h"
#include "store/Nikki.h"
#include "store/NikkiMerge.h"
#include "support/StoreFixture.h"

namespace harvelle {
namespace {

using history::Item;
using history::Session;
using history::State;

// Joins contents in a fixed order, as every store's join must.
const history::Codec kCodec{[](const std::vector<std::string>& contents) {
                                std::vector<std::string> sorted = contents;
                                std::sort(sorted.begin(), sorted.end());
                                std::string joined;
                                for (const std::string& c : sorted) {
                                    joined += (joined.empty() ? "" : "+") + c;
                                }
                                return joined;
                            },
                            {}};

std::optional<std::string> ShownOf(const State& s, const std::string& key = "k") {
    const auto it = s.records.find(key);
    return it == s.records.end() ? std::nullopt : State::Shown(it->second, kCodec);
}

// Three computers; each step is what one of them does to record "k".
struct Net {
    State a, b, c;
    Session sa{1}, sb{2}, sc{3};
    void Write(State& s, Session& session, std::optional<std::string> content) {
        std::vector<Item> now;
        for (const Item& item : s.View(kCodec)) {
            if (item.key != "k") {
                now.push_back(item);
            }
        }
        if (content) {
            now.push_back({"k", *content});
        }
        s.TakeLocal(now, session, kCodec);
    }
    static void Carry(const State& from, State& to) {
        merge::Stats stats;
        to.Join(from, kCodec, stats);
    }
};

struct Row {
    const char* name;
    void (*play)(Net& n);  // leaves the two versions to join in a and b
    std::optional<std::string> shown;
};

const Row kRows[] = {
    {"a later change replaces what it saw",
     [](Net& n) {
         n.Write(n.a, n.sa, "1");
         Net::Carry(n.a, n.b);
         n.Write(n.b, n.sb, "2");
     },
     "2"},
    {"equal versions stay one",
     [](Net& n) {
         n.Write(n.a, n.sa, "1");
         Net::Carry(n.a, n.b);
     },
     "1"},
    {"changes made apart are both shown",
     [](Net& n) {
         n.Write(n.a, n.sa, "0");
         Net::Carry(n.a, n.b);
         n.Write(n.a, n.sa, "1");
         n.Write(n.b, n.sb, "2");
     },
     "1+2"},
    {"the same content made apart is shown once",
     [](Net& n) {
         n.Write(n.a, n.sa, "0");
         Net::Carry(n.a, n.b);
         n.Write(n.a, n.sa, "1");
         n.Write(n.b, n.sb, "1");
     },
     "1"},
    {"a deletion after a change deletes",
     [](Net& n) {
         n.Write(n.a, n.sa, "1");
         Net::Carry(n.a, n.b);
         n.Write(n.b, n.sb, std::nullopt);
     },
     std::nullopt},
    {"a change after a deletion brings the record back",
     [](Net& n) {
         n.Write(n.a, n.sa, "1");
         Net::Carry(n.a, n.b);
         n.Write(n.b, n.sb, std::nullopt);
         Net::Carry(n.b, n.a);
         n.Write(n.a, n.sa, "2");
     },
     "2"},
    {"a deletion apart from a change keeps the change",
     [](Net& n) {
         n.Write(n.a, n.sa, "1");
         Net::Carry(n.a, n.b);
         n.Write(n.a, n.sa, "2");
         n.Write(n.b, n.sb, std::nullopt);
     },
     "2"},
    {"edits in turn are never joined",
     [](Net& n) {
         n.Write(n.a, n.sa, "1");
         Net::Carry(n.a, n.b);
         n.Write(n.b, n.sb, "2");
         Net::Carry(n.b, n.a);
         n.Write(n.a, n.sa, "3");
         Net::Carry(n.a, n.b);
         n.Write(n.b, n.sb, "4");
     },
     "4"},
    {"a join shown and edited replaces both",
     [](Net& n) {
         n.Write(n.a, n.sa, "0");
         Net::Carry(n.a, n.b);
         n.Write(n.a, n.sa, "1");
         n.Write(n.b, n.sb, "2");
         Net::Carry(n.b, n.a);
         n.Write(n.a, n.sa, "3");
     },
     "3"},
    {"a join shown and read back is no edit",
     [](Net& n) {
         n.Write(n.a, n.sa, "0");
         Net::Carry(n.a, n.b);
         n.Write(n.a, n.sa, "1");
         n.Write(n.b, n.sb, "2");
         Net::Carry(n.b, n.a);
         n.Write(n.a, n.sa, "1+2");  // what the window showed, saved again
         n.Write(n.b, n.sb, "5");    // and then changed there, apart from it
     },
     "1+5"},
    {"a version carried twice takes nothing away",
     [](Net& n) {
         n.Write(n.b, n.sb, "1");
         Net::Carry(n.b, n.c);  // an old copy of b's, carried on later
         Net::Carry(n.b, n.a);
         n.Write(n.a, n.sa, "2");
         Net::Carry(n.c, n.a);
         Net::Carry(n.c, n.b);
     },
     "2"},
};

class HistoryRules : public testing::TestWithParam<Row> {};

TEST_P(HistoryRules, joinBothWaysRoundShowsTheSame) {
    const Row& row = GetParam();
    Net n;
    row.play(n);
    State ab = n.a, ba = n.b;
    merge::Stats s1, s2;
    ab.Join(n.b, kCodec, s1);
    ba.Join(n.a, kCodec, s2);
    EXPECT_EQ(ShownOf(ab), row.shown);
    EXPECT_TRUE(ab == ba) << "the join depends on which computer makes it";
    // Joining again changes nothing.
    State again = ab;
    EXPECT_FALSE(again.Join(ba, kCodec, s1));
    EXPECT_TRUE(again == ab);
}

INSTANTIATE_TEST_SUITE_P(Versions, HistoryRules, testing::ValuesIn(kRows), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(HistoryJoin, isAssociativeOverThreeComputers) {
    Net n;
    n.Write(n.a, n.sa, "1");
    Net::Carry(n.a, n.b);
    n.Write(n.b, n.sb, "2");
    n.Write(n.c, n.sc, "3");
    n.Write(n.a, n.sa, std::nullopt);
    merge::Stats s;
    State left = n.a, right = n.b, bc = n.b;
    left.Join(n.b, kCodec, s);
    left.Join(n.c, kCodec, s);
    bc.Join(n.c, kCodec, s);
    right = n.a;
    right.Join(bc, kCodec, s);
    EXPECT_TRUE(left == right);
    EXPECT_EQ(ShownOf(left), "2+3");
}

// ---- in the file ------------------------------------------------------------

std::string FileOf(const State& s) {
    const std::vector<Item> view = s.View(kCodec);
    std::string bytes = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<data>";
    for (const Item& i : view) {
        bytes += "<r k=\"" + i.key + "\">" + i.content + "</r>";
    }
    return bytes + "</data>\n" + history::HistoryText(s, view);
}

// Reads such a file back into a state, as a store does.
State ReadFile(const std::string& bytes) {
    const xml::Document doc = xml::Document::Parse(bytes);
    std::vector<Item> items;
    for (const xml::Node& r : doc.Root().Children("r")) {
        items.push_back({*r.Attribute("k"), r.Text()});
    }
    return history::FromFile(items, history::ReadHistory(doc.Instructions()));
}

TEST(HistoryFile, writtenAndReadBackIsTheSameState) {
    Net n;
    n.Write(n.a, n.sa, "0");
    Net::Carry(n.a, n.b);
    n.Write(n.a, n.sa, "1");
    n.Write(n.b, n.sb, "2");  // siblings: their contents travel in the history
    n.b.TakeLocal({{"k", "2"}, {"gone", "x"}, {"a key/with %", "y"}}, n.sb, kCodec);
    n.b.TakeLocal({{"k", "2"}, {"a key/with %", "y"}}, n.sb, kCodec);  // a tombstone
    Net::Carry(n.b, n.a);
    const std::string bytes = FileOf(n.a);
    const State back = ReadFile(bytes);
    EXPECT_TRUE(back == n.a);
    EXPECT_EQ(FileOf(back), bytes);
    EXPECT_EQ(ShownOf(back), "1+2");
    EXPECT_EQ(ShownOf(back, "gone"), std::nullopt);
}

TEST(HistoryFile, aRecordChangedByAnotherProgramIsANewVersionAboveWhatItCarried) {
    Net n;
    n.Write(n.a, n.sa, "1");
    std::string bytes = FileOf(n.a);
    // The Windows program rewrote the record's text and kept the rest.
    bytes.replace(bytes.find(">1</r>"), 6, ">9</r>");
    const State seenHere = ReadFile(bytes);
    const State seenThere = ReadFile(bytes);
    EXPECT_TRUE(seenHere == seenThere) << "every computer names the same version";
    State joined = n.a;
    merge::Stats s;
    joined.Join(seenHere, kCodec, s);
    EXPECT_EQ(ShownOf(joined), "9");
    EXPECT_EQ(s.fromElsewhere, 1u);
}

TEST(HistoryFile, aFileWithoutHistoryAddsButNeverDeletes) {
    Net n;
    n.a.TakeLocal({{"k", "1"}, {"m", "2"}}, n.sa, kCodec);
    const std::string legacy =
        "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<data><r k=\"k\">1</r><r k=\"n\">3</r></data>\n";
    merge::Stats s;
    n.a.Join(ReadFile(legacy), kCodec, s);
    EXPECT_EQ(ShownOf(n.a, "k"), "1");
    EXPECT_EQ(ShownOf(n.a, "m"), "2");
    EXPECT_EQ(ShownOf(n.a, "n"), "3");
}

TEST(HistoryFile, aDamagedHistoryDeletesNothing) {
    Net n;
    n.a.TakeLocal({{"k", "1"}, {"m", "2"}}, n.sa, kCodec);
    Net::Carry(n.a, n.b);
    n.b.TakeLocal({{"k", "1"}}, n.sb, kCodec);  // m deleted there
    const std::string good = FileOf(n.b);
    const std::string tombstone = good.substr(good.find("<?harvelle-record m "));
    const std::string line = tombstone.substr(0, tombstone.find("?>") + 2);
    for (const std::string& damaged : {
             std::string("<?harvelle-record m 1.1 - zz.1~d?>"),     // an id that is no number
             std::string("<?harvelle-record m 1.1 - 2.1~x?>"),      // an unknown mark
             std::string("<?harvelle-record m 1.1 - 2.1,2.3~d?>"),  // an id twice
             std::string("<?harvelle-record m?>"),                  // cut short
         }) {
        std::string bytes = good;
        bytes.replace(bytes.find(line), line.size(), damaged);
        State here = n.a;
        merge::Stats s;
        here.Join(ReadFile(bytes), kCodec, s);
        EXPECT_EQ(ShownOf(here, "m"), "2") << damaged;
    }
    // A history of a later format is no history at all.
    std::string later = good;
    later.replace(later.find("harvelle-history 1"), 18, "harvelle-history 2");
    State here = n.a;
    merge::Stats s;
    here.Join(ReadFile(later), kCodec, s);
    EXPECT_EQ(ShownOf(here, "m"), "2");
    EXPECT_EQ(ShownOf(here, "k"), "1");
}

// The diary with its history reads as it always did through the reader
// that knows only the records, and as just what the program writes.
class DiaryWithHistory : public test::StoreFixture<TNikki> {};

TEST_F(DiaryWithHistory, readsAsBeforeThroughAReaderOfTheRecordsOnly) {
    TNikkiDay e = test::ProgramEntry("2026", "6", "1", "20260601080000", "種をまいた😀\r\n二行目");
    e.Images = {"1", "2"};
    test::AddDiaryEntry(list, e);
    ASSERT_TRUE(list.SaveToFile());
    const std::string bytes = test::ReadBytes(list.FilePath());
    ASSERT_NE(bytes.find("<?harvelle-record "), std::string::npos);
    const xml::Document doc = xml::Document::Parse(bytes);
    EXPECT_EQ(doc.DifferenceFromWritten(NikkiFormat().shape), "");
    TNikkiYearList years;
    NikkiFormat().read(doc, years);
    EXPECT_EQ(NikkiFileBytes(years), bytes.substr(0, bytes.find("<?harvelle-history")));
    // The same records as the store holds.
    EXPECT_EQ(NikkiFileBytes(years), NikkiFileBytes(list.Years));
}

// A sibling whose content the diary cannot read (a hand-made history) is
// no version: the entry shows what the file holds, and nothing throws.
TEST_F(DiaryWithHistory, aSiblingWhoseContentCannotBeReadIsPassedOver) {
    test::AddDiaryEntry(list, test::ProgramEntry("2026", "6", "1", "20260601080000", "種"));
    ASSERT_TRUE(list.SaveToFile());
    std::string bytes = test::ReadBytes(list.FilePath());
    const std::size_t at = bytes.find("<?harvelle-record E");
    ASSERT_NE(at, std::string::npos);
    bytes.insert(bytes.find("?>", at), " ff.1~cZ2FyYmFnZQ==");  // "garbage"
    test::TempFolder elsewhere;
    const ProgramFolder other = elsewhere.Program();
    test::WriteBytes(other.DataFile("nikki.xml"), bytes);
    TNikki there(other, notifier);
    ASSERT_NO_THROW(there.LoadFromFile());
    const TNikkiDay* e = there.FindDay("2026", "6", "1");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text, "種");
}

}  // namespace
}  // namespace harvelle
