// The work records' merge: a date's rows are one record. Each row of the table
// is checked both ways round, since both computers merge the same versions.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "records/SagyouMerge.h"

namespace harvelle {
namespace {

TSagyou R(std::int32_t date, const char* work, const char* crop, const char* amount = "", const char* unit = "") {
    return TSagyou{date, work, "", crop, amount, unit};
}

const TSagyou kSow = R(20260401, "種まき", "トマト");
const TSagyou kPlant = R(20260415, "植え付け", "ナス");
const TSagyou kHarvest = R(20260701, "収穫", "トマト", "3", "個");
const TSagyou kHarvestMore = R(20260701, "収穫", "トマト", "5", "個");
const TSagyou kCucumber = R(20260701, "収穫", "キュウリ", "2", "本");

struct Row {
    const char* name;
    std::optional<std::vector<TSagyou>> base;
    std::vector<TSagyou> ours;
    std::vector<TSagyou> theirs;
    std::vector<TSagyou> expected;  // as an unordered multiset within a date
    std::size_t joined;
};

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
        {"no_base_keeps_both_sides_days", std::nullopt, {kSow}, {kSow, kPlant}, {kSow, kPlant}, 0},
    };
}

std::vector<TSagyou> Sorted(std::vector<TSagyou> v) {
    std::sort(v.begin(), v.end(), [](const TSagyou& a, const TSagyou& b) {
        return std::tie(a.Date, a.Work, a.Crop, a.Amount) < std::tie(b.Date, b.Work, b.Crop, b.Amount);
    });
    return v;
}

class SagyouMergeRules : public testing::TestWithParam<Row> {};

TEST_P(SagyouMergeRules, givesTheSameRowsWhicheverSideMerges) {
    const Row& row = GetParam();
    const auto* base = row.base ? &*row.base : nullptr;
    merge::Stats s1, s2;
    const auto one = MergeSagyouRows(base, row.ours, row.theirs, s1);
    const auto two = MergeSagyouRows(base, row.theirs, row.ours, s2);
    EXPECT_EQ(Sorted(one), Sorted(row.expected));
    // The same bytes on both computers: the same order too.
    EXPECT_EQ(one, two);
    EXPECT_EQ(s1.joined, row.joined);
    for (std::size_t i = 1; i < one.size(); ++i) {
        EXPECT_LE(one[i - 1].Date, one[i].Date);
    }
}

INSTANTIATE_TEST_SUITE_P(WorkRecords, SagyouMergeRules, testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harvelle
