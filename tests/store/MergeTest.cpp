// The merge rules as a table: each row a base, our version, their version and
// the expected diary; every row is checked both ways round (the result must
// not depend on which computer merges).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/Merge.h"
#include "store/NikkiMerge.h"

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
        {"a join made by the other computer", std::vector<E>{kA}, {kA2}, {joined}, {joined}, 1, 0},
        {"no base: one side only is kept", std::nullopt, {kA}, {kA, kC}, {kA, kC}, 1, 0},
        {"no base: the later stamp wins", std::nullopt, {kA2}, {kA3}, {kA3}, 1, 0},
        {"no base: the same stamp joins", std::nullopt, {sameStampX}, {sameStampY}, {sameStampJoined}, 0, 1},
        {"an empty year added there", std::vector<E>{kA}, {kA}, {bareYear, kA}, {bareYear, kA}, 0, 0},
    };
}

class MergeRules : public testing::TestWithParam<Row> {};

TEST_P(MergeRules, givesTheExpectedDiaryWhicheverSideMerges) {
    const Row& row = GetParam();
    const std::optional<std::string> base = row.base ? std::optional(Bytes(*row.base)) : std::nullopt;
    merge::Stats here, there;
    const std::string a = MergeNikkiBytes(base, Bytes(row.ours), Bytes(row.theirs), here);
    const std::string b = MergeNikkiBytes(base, Bytes(row.theirs), Bytes(row.ours), there);
    EXPECT_EQ(a, Bytes(row.expected));
    EXPECT_EQ(a, b) << "the other computer merges to other bytes";
    EXPECT_EQ(here.fromElsewhere, row.fromElsewhere);
    EXPECT_EQ(here.joined, row.joined);
    EXPECT_EQ(there.joined, row.joined);
}

INSTANTIATE_TEST_SUITE_P(Diary, MergeRules, testing::ValuesIn(Rows()), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST(MergeDiary, mergingTheResultAgainWithEitherSideChangesNothing) {
    // The other computer may meet the merged file while it still holds its
    // own version: the join must not be made twice.
    const std::string base = Bytes({kA, kC});
    merge::Stats s;
    const std::string merged = MergeNikkiBytes(base, Bytes({kA2, kC}), Bytes({kA3, kB}), s);
    for (const std::string& side : {Bytes({kA2, kC}), Bytes({kA3, kB})}) {
        merge::Stats again;
        EXPECT_EQ(MergeNikkiBytes(base, side, merged, again), merged);
        EXPECT_EQ(MergeNikkiBytes(base, merged, side, again), merged);
        EXPECT_EQ(again.joined, 0u);
    }
}

TEST(MergeDiary, twoEntriesWithTheSameIdentityOnOneSideAreBothKept) {
    const std::string twice = Bytes({kA, kA2});
    merge::Stats s;
    EXPECT_EQ(MergeNikkiBytes(twice, twice, Bytes({kA, kA2, kC}), s), Bytes({kA, kA2, kC}));
}

TEST(MergeDiary, anUnreadableVersionIsNamed) {
    merge::Stats s;
    for (auto [base, ours, theirs, which] :
         std::vector<std::tuple<std::string, std::string, std::string, merge::UnreadableVersion::Which>>{
             {"<data", Bytes({kA}), Bytes({kA}), merge::UnreadableVersion::Which::Base},
             {Bytes({kA}), "x", Bytes({kA}), merge::UnreadableVersion::Which::Ours},
             {Bytes({kA}), Bytes({kA}), "<data><other/></data>", merge::UnreadableVersion::Which::Theirs},
         }) {
        try {
            MergeNikkiBytes(base, ours, theirs, s);
            ADD_FAILURE() << "merged an unreadable version";
        } catch (const merge::UnreadableVersion& e) {
            EXPECT_EQ(e.which(), which);
        }
    }
}

}  // namespace
}  // namespace harvelle
