// The work records on two computers: a date's rows are one record. Each row
// of the table is played through the stores of two computers, both ways
// round, since both computers must come to the same rows.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/FileSafety.h"
#include "records/SagyouMerge.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

TSagyou R(std::int32_t date, const char* work, const char* crop, const char* amount = "", const char* unit = "") {
    return SagyouRow(test::Ymd(date), work, "", crop, amount, unit);
}

// The last three share 1 July, so they meet in one record when merged. kHarvest and kHarvestMore
// differ in the amount alone and stand for a row before and after a change.
const TSagyou kSow = R(20260401, "種まき", "トマト");
const TSagyou kPlant = R(20260415, "植え付け", "ナス");
const TSagyou kHarvest = R(20260701, "収穫", "トマト", "3", "個");
const TSagyou kHarvestMore = R(20260701, "収穫", "トマト", "5", "個");
const TSagyou kCucumber = R(20260701, "収穫", "キュウリ", "2", "本");

struct Row {
    const char* name;
    // Empty and absent are two cases: an empty list means both computers agreed on having no rows,
    // nullopt that they have never exchanged anything.
    std::optional<std::vector<TSagyou>> base;
    std::vector<TSagyou> ours;
    std::vector<TSagyou> theirs;
    std::vector<TSagyou> expected;  // as an unordered multiset within a date
    std::size_t joined;
};

// Days are judged against the base. If one side left a day as it was, the other side's change or
// removal wins; if both changed it, the rows of both are kept. Equal rows are not added up: twice
// here and once there gives two, not three.
std::vector<Row> Rows() {
    return {
        {"added_on_each_side", std::vector<TSagyou>{}, {kSow}, {kPlant}, {kSow, kPlant}, 0},
        {"removed_there_unchanged_here", std::vector<TSagyou>{kSow, kPlant}, {kSow, kPlant}, {kPlant}, {kPlant}, 0},
        {"changed_there_only", std::vector<TSagyou>{kHarvest}, {kHarvest}, {kHarvestMore}, {kHarvestMore}, 0},
        {"removed_here_changed_there_keeps_the_change",
         std::vector<TSagyou>{kHarvest},
         {},
         {kHarvestMore},
         {kHarvestMore},
         0},
        {"both_changed_one_day_keeps_every_row",
         std::vector<TSagyou>{kHarvest},
         {kHarvestMore},
         {kHarvest, kCucumber},
         {kHarvestMore, kHarvest, kCucumber},
         1},
        {"a_row_twice_on_one_side_stays_twice",
         std::vector<TSagyou>{},
         {kHarvest, kHarvest},
         {kHarvest},
         {kHarvest, kHarvest},
         0},
        {"nothing_agreed_keeps_both_sides_days", std::nullopt, {kSow}, {kSow, kPlant}, {kSow, kPlant}, 0},
    };
}

// Unit and note are not compared, which is enough for these rows: any two that tie on the four
// fields are identical.
std::vector<TSagyou> Sorted(std::vector<TSagyou> v) {
    std::sort(v.begin(), v.end(), [](const TSagyou& a, const TSagyou& b) {
        return std::tie(a.Date, a.Work, a.Crop, a.Amount) < std::tie(b.Date, b.Work, b.Crop, b.Amount);
    });
    return v;
}

class SagyouMergeRules : public testing::TestWithParam<Row> {};

// The person's rows on one computer become `rows`, date by date.
void SetRows(const ProgramFolder& at, const std::vector<TSagyou>& rows) {
    test::RecordingNotifier said;
    TSagyouList list(at, said);
    list.LoadFromFile();
    std::vector<Date> dates;
    for (const TSagyou& r : list.Rows()) {
        // Dates are gathered before anything is removed, so that RemoveDate does not change the
        // rows while they are being walked. A date with several rows appears more than once, and
        // its later removals find nothing.
        dates.push_back(r.Date);
    }
    for (const Date& d : dates) {
        list.RemoveDate(d);
    }
    list.Add(rows);
    // In a helper a failed ASSERT leaves just the helper; the test itself goes on with the failure
    // recorded.
    ASSERT_TRUE(list.SaveToFile());
}

// Plays the sync: the file of one computer lands over the other's, and the merge happens when that
// one loads it. The rows returned are those after the merge.
std::vector<TSagyou> Carry(const ProgramFolder& from, const ProgramFolder& to, merge::Stats* told = nullptr) {
    files::ReplaceAtomically(to.DataFile("NikkiSagyou.xml"), test::ReadBytes(from.DataFile("NikkiSagyou.xml")));
    test::RecordingNotifier said;
    TSagyouList list(to, said);
    list.LoadFromFile();
    if (told) {
        told->joined = said.texts.size();
    }
    return list.Rows();
}

TEST_P(SagyouMergeRules, givesTheSameRowsWhicheverComputerReadsFirst) {
    const Row& row = GetParam();
    std::vector<std::vector<TSagyou>> results;
    for (bool flipped : {false, true}) {
        test::TempFolder here, there;
        const ProgramFolder a = here.Program(), b = there.Program();
        if (row.base) {
            SetRows(a, *row.base);
            // The base has to be carried over before either side changes; this makes it the state
            // both computers agreed on. Without a base the step is left out.
            Carry(a, b);
        }
        SetRows(a, flipped ? row.theirs : row.ours);
        SetRows(b, flipped ? row.ours : row.theirs);
        // The order matters: a merges b's file first, then b reads what a made of it. The second
        // pass of the loop swaps the sides, so each one gets to be the first reader.
        const std::vector<TSagyou> one = Carry(b, a);
        const std::vector<TSagyou> two = Carry(a, b);
        EXPECT_EQ(Sorted(one), Sorted(row.expected));
        // The same bytes on both computers: the same order too.
        EXPECT_EQ(one, two);
        EXPECT_EQ(test::ReadBytes(a.DataFile("NikkiSagyou.xml")), test::ReadBytes(b.DataFile("NikkiSagyou.xml")));
        // Starts at the second row, so a result of one row or none has nothing to compare. Equal
        // dates are allowed, since a day may hold several rows.
        for (std::size_t i = 1; i < one.size(); ++i) {
            EXPECT_LE(one[i - 1].Date, one[i].Date);
        }
        results.push_back(one);
    }
    EXPECT_EQ(Sorted(results[0]), Sorted(results[1]));
}

INSTANTIATE_TEST_SUITE_P(WorkRecords, SagyouMergeRules, testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harvelle
