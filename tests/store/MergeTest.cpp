// The diary's joins as a table, through the stores of two computers: each
// row a diary both agreed on (or none: files from before the history), what
// each computer made of it while apart, and the diary both show once each
// has the other's file; every row is checked both ways round (the result
// must not depend on which computer reads which file first).
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "store/Merge.h"
#include "store/NikkiMerge.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

struct E {
    std::string day;
    std::string sdate;
    std::string udate;
    std::string text;
    std::string tenki = "";
    std::vector<std::string> images = {};
    std::string year = "2026";
    std::string month = "6";
};

// Years and months in the order the entries name them; a bare year is
// written as an entry with an empty day and sdate "-".
void Fill(const std::vector<E>& entries, TNikkiYearList& into) {
    for (const E& e : entries) {
        TNikkiYear* y = into.FindYear(e.year);
        if (!y) {
            y = into.Add(std::make_unique<TNikkiYear>(e.year));
        }
        if (e.sdate == "-") {
            continue;
        }
        TNikkiMonth* m = y->Months.FindMonth(e.month);
        if (!m) {
            m = y->Months.Add(std::make_unique<TNikkiMonth>(e.month));
        }
        auto d = std::make_unique<TNikkiDay>();
        d->Year = e.year;
        d->Month = e.month;
        d->Day = e.day;
        d->Shuu = "1";
        d->Youbi = "月";
        d->Tenki = e.tenki;
        d->SDate = e.sdate;
        d->UDate = e.udate;
        d->Soft = "Harvelle";
        d->Text = e.text;
        d->Images = e.images;
        m->Days.Add(std::move(d));
    }
}

std::string Bytes(const std::vector<E>& entries) {
    TNikkiYearList years;
    Fill(entries, years);
    return NikkiFileBytes(years);
}

const std::string kLine = std::string("\r\n") + merge::kOtherComputerLine + "\r\n";

struct Row {
    const char* name;
    std::optional<std::vector<E>> base;  // nullopt: no base
    std::vector<E> ours;
    std::vector<E> theirs;
    std::vector<E> expected;
    std::size_t fromElsewhere;  // seen from "ours"
    std::size_t joined;
};

const E kA{"1", "20260601080000", "", "種をまいた"};
const E kA2{"1", "20260601080000", "20260602090000", "種をまいた。雨"};
const E kA3{"1", "20260601080000", "20260602100000", "種をまいた。芽が出た", "晴"};
const E kB{"1", "20260601200000", "", "夕方にもう一度水やり"};
const E kC{"3", "20260603070000", "", "トマトの支柱"};

std::vector<Row> Rows() {
    E joined = kA3;  // the later change first
    joined.text = kA3.text + kLine + kA2.text;
    E photosJoined = kA3;
    photosJoined.images = {"3", "1", "2"};
    photosJoined.text = kA3.text + kLine + kA2.text;
    E a2photos = kA2;
    a2photos.images = {"1", "2"};
    E a3photo = kA3;
    a3photo.images = {"3"};
    E a2weather = kA2;
    a2weather.tenki = "雨";
    E joinedWeather = kA3;  // the later one's weather, when it has one
    joinedWeather.text = kA3.text + kLine + kA2.text;
    E a3noWeather = kA3;
    a3noWeather.tenki = "";
    E joinedOtherWeather = a3noWeather;  // the later has none: the other's
    joinedOtherWeather.text = kA3.text + kLine + kA2.text;
    joinedOtherWeather.tenki = "雨";
    // Two versions changed at the same second: content decides the order.
    E sameStampX = kA2;
    sameStampX.text = "あ";
    E sameStampY = kA2;
    sameStampY.text = "い";
    E sameStampJoined = kA2;
    sameStampJoined.text = std::string("い") + kLine + "あ";
    const E bareYear{"", "-", "", "", "", {}, "2027"};

    return {
        {"unchanged", std::vector<E>{kA}, {kA}, {kA}, {kA}, 0, 0},
        {"changed here only", std::vector<E>{kA}, {kA2}, {kA}, {kA2}, 0, 0},
        {"changed there only", std::vector<E>{kA}, {kA}, {kA2}, {kA2}, 1, 0},
        {"added on each side, same day", std::vector<E>{}, {kA}, {kB}, {kA, kB}, 1, 0},
        {"added there on another day", std::vector<E>{kA}, {kA}, {kA, kC}, {kA, kC}, 1, 0},
        {"deleted here, unchanged there", std::vector<E>{kA, kC}, {kC}, {kA, kC}, {kC}, 0, 0},
        {"deleted there, unchanged here", std::vector<E>{kA, kC}, {kA, kC}, {kC}, {kC}, 1, 0},
        {"deleted on both", std::vector<E>{kA, kC}, {kC}, {kC}, {kC}, 0, 0},
        {"deleted there, changed here", std::vector<E>{kA}, {kA2}, {}, {kA2}, 0, 0},
        {"deleted here, changed there", std::vector<E>{kA}, {}, {kA2}, {kA2}, 1, 0},
        {"the same change on both", std::vector<E>{kA}, {kA2}, {kA2}, {kA2}, 0, 0},
        {"changed on both: later text first", std::vector<E>{kA}, {kA2}, {kA3}, {joined}, 0, 1},
        {"changed on both: photos of both", std::vector<E>{kA}, {a2photos}, {a3photo}, {photosJoined}, 0, 1},
        {"changed on both: the later weather", std::vector<E>{kA}, {a2weather}, {kA3}, {joinedWeather}, 0, 1},
        {"changed on both: the later has no weather",
         std::vector<E>{kA},
         {a2weather},
         {a3noWeather},
         {joinedOtherWeather},
         0,
         1},
        {"changed on both at the same second", std::vector<E>{kA}, {sameStampX}, {sameStampY}, {sameStampJoined}, 0, 1},
        {"no history: one side only is kept", std::nullopt, {kA}, {kA, kC}, {kA, kC}, 1, 0},
        {"no history: two versions are joined", std::nullopt, {kA2}, {kA3}, {joined}, 0, 1},
        {"an empty year added there", std::vector<E>{kA}, {kA}, {bareYear, kA}, {bareYear, kA}, 0, 0},
    };
}

class MergeRules : public testing::TestWithParam<Row> {};

std::string Plain(const std::string& bytes) { return bytes.substr(0, bytes.find("<?harvelle-history")); }

// One computer's diary set to `entries` as the person's own change.
void SetDiary(const ProgramFolder& at, Notifier& said, const std::vector<E>& entries) {
    TNikki n(at, said);
    n.LoadFromFile();
    TNikkiYearList years;
    Fill(entries, years);
    n.Years.Swap(years);
    ASSERT_TRUE(n.SaveToFile());
}

TEST_P(MergeRules, givesTheExpectedDiaryWhicheverComputerReadsFirst) {
    const Row& row = GetParam();
    const std::string expected = Bytes(row.expected);
    std::vector<std::string> results;
    for (bool flipped : {false, true}) {
        test::TempFolder here, there;
        const ProgramFolder a = here.Program(), b = there.Program();
        test::RecordingNotifier said;
        const auto carry = [](const ProgramFolder& from, const ProgramFolder& to) {
            files::ReplaceAtomically(to.DataFile("nikki.xml"), test::ReadBytes(from.DataFile("nikki.xml")));
            test::RecordingNotifier quiet;
            TNikki n(to, quiet);
            n.LoadFromFile();
        };
        if (row.base) {
            SetDiary(a, said, *row.base);
            carry(a, b);
            SetDiary(a, said, flipped ? row.theirs : row.ours);
            SetDiary(b, said, flipped ? row.ours : row.theirs);
        } else {
            test::WriteBytes(a.DataFile("nikki.xml"), Bytes(flipped ? row.theirs : row.ours));
            test::WriteBytes(b.DataFile("nikki.xml"), Bytes(flipped ? row.ours : row.theirs));
        }
        said.texts.clear();
        // b's file reaches a, which reads it; then a's reaches b.
        files::ReplaceAtomically(a.DataFile("nikki.sync-conflict-20261216-031400-ABCDEFG.xml"),
                                 test::ReadBytes(b.DataFile("nikki.xml")));
        {
            TNikki n(a, said);
            n.LoadFromFile();
            EXPECT_EQ(NikkiFileBytes(n.Years), expected) << (flipped ? "flipped" : "");
        }
        if (!flipped && row.joined + row.fromElsewhere > 0) {
            // Told once what came from there, seen from this computer.
            ASSERT_EQ(said.texts.size(), 1u);
            EXPECT_NE(said.texts[0].find("から来た記入：" + std::to_string(row.fromElsewhere) + "件"),
                      std::string::npos)
                << said.texts[0];
            EXPECT_NE(said.texts[0].find("一つにまとめた記入：" + std::to_string(row.joined) + "件"), std::string::npos)
                << said.texts[0];
        }
        carry(a, b);
        EXPECT_EQ(test::ReadBytes(a.DataFile("nikki.xml")), test::ReadBytes(b.DataFile("nikki.xml")));
        results.push_back(test::ReadBytes(a.DataFile("nikki.xml")));
        EXPECT_EQ(Plain(results.back()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Diary, MergeRules, testing::ValuesIn(Rows()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
});

}  // namespace
}  // namespace harvelle
