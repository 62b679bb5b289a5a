// The garden's beds, plans and own families in their file, merged across two
// computers, and the rule of rotation over the work rows that name beds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "garden/CropFamilies.h"
#include "garden/GardenStore.h"
#include "garden/Rotation.h"
#include "platform/Cp932.h"
#include "platform/FileSafety.h"
#include "records/SagyouStore.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

using test::ReadBytes;
using test::RecordingNotifier;
using test::TempFolder;
using test::WriteBytes;

TSagyou Row(std::int32_t date, const char* work, const char* crop, const char* bed) {
    TSagyou r = SagyouRow(test::Ymd(date), work, "", crop, "", "");
    r.Bed = bed;
    return r;
}

// ---- the rule of rotation -------------------------------------------------

struct RotationCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and hold
    // nothing but letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<TSagyou> earlier;  // what the rows already say
    // The row being entered. The year of its date is the one the earlier years are measured
    // against.
    TSagyou planted;
    // The warning's year and the crop it names; 0: no warning.
    int year;
    // Not looked at when year is 0, which is why those cases leave it empty.
    const char* crop;
};

// Holds no state: each case builds its own folder, notifier and garden, so nothing carries over
// from one case to the next.
class RotationTable : public testing::TestWithParam<RotationCase> {};

// Turns the case's letters into real bed ids, builds the growing history from the earlier rows
// alone, then asks what the planted row would be warned about.
TEST_P(RotationTable, warnsForAFamilyBackTooSoonAndNotOtherwise) {
    const RotationCase& c = GetParam();
    TempFolder tmp;
    RecordingNotifier said;
    TGarden garden(tmp.Program(), said);
    garden.UpdateBed({"A", "畝1", 0, 0, 100, 500, 0});  // no such bed yet: nothing happens
    // Kept as a copy, so the id can still be used after the next AddBed, whatever that does to the
    // garden's own list.
    const TBed a = garden.AddBed("畝1", 0, 0, 100, 500);
    const TBed b = garden.AddBed("畝2", 200, 0, 100, 500);
    // Set for all the cases, though just the ownFamily case needs it: ヤーコン in 2025 with two years'
    // rest still stands in the way of ゴボウ, another キク科, in 2026.
    garden.SetOwnFamily({"ヤーコン", "キク科", 2});
    // The table is built before any garden exists, so it cannot know the ids. Other texts pass
    // through unchanged, which keeps the empty bed of aRowWithoutBed empty.
    const auto bedOf = [&](const std::string& letter) { return letter == "A" ? a.Id : letter == "B" ? b.Id : letter; };
    std::vector<TSagyou> rows = c.earlier;
    for (TSagyou& r : rows) {
        r.Bed = bedOf(r.Bed);
    }
    TSagyou planted = c.planted;
    planted.Bed = bedOf(planted.Bed);
    // The planted row is handed over apart from the history, so it is never compared with itself.
    const auto warnings = RotationWarningsFor(garden, GrownInBeds(rows, garden.OwnFamilies()), {planted});
    if (c.year == 0) {
        // GoogleTest evaluates the streamed text only when the check fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(warnings.empty()) << WarningText(warnings.front());
        return;
    }
    // Stops the test here on a wrong count, before warnings[0] is read. One warning is expected
    // even where two earlier rows clash, as in nearestYear_fromAHarvest.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].year, c.year);
    EXPECT_EQ(warnings[0].crop, c.crop);
    // The warning carries the bed's name, not its id. The cases that warn all plant in A, so the
    // name is fixed here.
    EXPECT_EQ(warnings[0].bed, "畝1");
}

// A warning is due when the years between are fewer than the rest of the crop being planted. トマト
// in 2023 and 2026 as the next year gives three: enough for ピーマン, which rests three, too few for
// ナス, which rests four. Likewise エンドウ of 2023 bars エンドウ in 2026 but not インゲン. The last argument
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Rotation, RotationTable,
    testing::Values(
        // ナス科 rests three years at least.
        RotationCase{"solanaceae_afterTwoYears",
                     {Row(20240501, "植え付け", "トマト", "A")},
                     Row(20260510, "植え付け", "ナス", "A"),
                     2024,
                     "トマト"},
        RotationCase{"solanaceae_afterThreeYears",
                     {Row(20230501, "植え付け", "トマト", "A")},
                     Row(20260510, "植え付け", "ピーマン", "A"),
                     0,
                     ""},
        // ナス itself rests four years.
        RotationCase{"aubergine_afterThreeYears",
                     {Row(20230501, "植え付け", "トマト", "A")},
                     Row(20260510, "植え付け", "ナス", "A"),
                     2023,
                     "トマト"},
        // The nearest year is named, and a harvest row counts as grown.
        RotationCase{"nearestYear_fromAHarvest",
                     {Row(20240501, "植え付け", "ジャガイモ", "A"), Row(20250801, "収穫", "ピーマン", "A")},
                     Row(20260510, "植え付け", "トマト", "A"),
                     2025,
                     "ピーマン"},
        // エンドウ rests longer than the other beans.
        RotationCase{"peas_afterThreeYears",
                     {Row(20231101, "種まき", "エンドウ", "A")},
                     Row(20261101, "種まき", "エンドウ", "A"),
                     2023,
                     "エンドウ"},
        RotationCase{"beans_afterPeas_threeYears",
                     {Row(20231101, "種まき", "エンドウ", "A")},
                     Row(20260510, "種まき", "インゲン", "A"),
                     0,
                     ""},
        // アブラナ科 one year; ネギ科 none.
        RotationCase{"brassica_nextYear",
                     {Row(20250901, "種まき", "キャベツ", "A")},
                     Row(20260901, "種まき", "ダイコン", "A"),
                     0,
                     ""},
        RotationCase{"onion_nextYear",
                     {Row(20251001, "植え付け", "タマネギ", "A")},
                     Row(20261001, "植え付け", "ネギ", "A"),
                     0,
                     ""},
        // The same season, another bed, another family: no warning.
        RotationCase{"sameYear_isTheSameSeason",
                     {Row(20260401, "種まき", "トマト", "A")},
                     Row(20260510, "植え付け", "トマト", "A"),
                     0,
                     ""},
        RotationCase{
            "anotherBed", {Row(20250501, "植え付け", "トマト", "B")}, Row(20260510, "植え付け", "トマト", "A"), 0, ""},
        RotationCase{"anotherFamily",
                     {Row(20250501, "植え付け", "キュウリ", "A")},
                     Row(20260510, "植え付け", "トマト", "A"),
                     0,
                     ""},
        RotationCase{"aRowWithoutBed",
                     {Row(20250501, "植え付け", "トマト", "")},
                     Row(20260510, "植え付け", "トマト", "A"),
                     0,
                     ""},
        // A harvest is written, not planted: it warns of nothing.
        RotationCase{"aHarvestIsNotAPlanting",
                     {Row(20250501, "植え付け", "トマト", "A")},
                     Row(20260801, "収穫", "トマト", "A"),
                     0,
                     ""},
        // Names the table knows by their ending, by another way of writing
        // them, and by the person's own entry.
        RotationCase{"byTheNamesEnding",
                     {Row(20250501, "植え付け", "中玉トマト", "A")},
                     Row(20260510, "植え付け", "茄子", "A"),
                     2025,
                     "中玉トマト"},
        RotationCase{"ownFamily",
                     {Row(20250501, "植え付け", "ヤーコン", "A")},
                     Row(20260401, "種まき", "ゴボウ", "A"),
                     2025,
                     "ヤーコン"},
        RotationCase{"unknownCrop",
                     {Row(20250501, "植え付け", "謎の野菜", "A")},
                     Row(20260401, "種まき", "謎の野菜", "A"),
                     0,
                     ""}),
    [](const testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

// The rule looks forward as well as back: a planting in 2026 is checked against a plan already
// made for 2027.
TEST(Rotation, aPlanOfTheNextYearsCountsAndTheOutlookSaysUntilWhen) {
    TempFolder tmp;
    RecordingNotifier said;
    TGarden garden(tmp.Program(), said);
    const std::string a = garden.AddBed("畝1", 0, 0, 100, 500).Id;
    garden.SetPlan({a, 2027, "ナス科", "ナスを予定"});
    // None of these crops is ナス科, so the warning below can come from nothing but the plan. Row
    // takes a plain C string, hence c_str().
    const std::vector<TSagyou> rows = {Row(20240501, "植え付け", "エンドウ", a.c_str()),
                                       Row(20250501, "植え付け", "キュウリ", a.c_str()),
                                       Row(20250901, "種まき", "ハクサイ", a.c_str())};
    const BedYears grown = GrownInBeds(rows, garden.OwnFamilies());
    const auto warnings = RotationWarningsFor(garden, grown, {Row(20260510, "植え付け", "トマト", a.c_str())});
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_TRUE(warnings[0].planned);
    EXPECT_EQ(warnings[0].year, 2027);
    EXPECT_NE(WarningText(warnings[0]).find("2027年の作付け案"), std::string::npos);

    // For 2026: the beans wait until 2028 (エンドウ, four years), the
    // cabbages (ハクサイ, two) and the cucumbers (two) until 2027.
    const std::vector<FamilyWait> expected = {
        {"マメ科", 2024, 2028}, {"アブラナ科", 2025, 2027}, {"ウリ科", 2025, 2027}};
    // The year a family is free again is the year it grew plus the rest of the crop grown: 2024 +
    // 4 = 2028 for エンドウ, 2025 + 2 = 2027 for ハクサイ and キュウリ. The lists are compared in order, the
    // longest wait first.
    EXPECT_EQ(FamiliesWaiting(garden, grown, a, 2026), expected);
    // The year given as the end of the wait is itself free, so in 2028 even the beans no longer
    // wait.
    EXPECT_TRUE(FamiliesWaiting(garden, grown, a, 2028).empty());
    // The two rows of 2025 give one year, and the plan's 2027 is left out because nothing has
    // grown yet.
    EXPECT_EQ(YearsWithBeds(grown), (std::vector<int>{2024, 2025}));
    // The bed saw three different families in 2024 and 2025, so none came back to it.
    EXPECT_FALSE(BedTooSoon(garden, grown, a, 2025));
    // A plan of 2027 for a family free by then, one of 2026 for one that still waits.
    EXPECT_FALSE(PlanTooSoon(garden, grown, a, 2027));
    // Cucumbers grew in 2025 and wait until 2027, so a plan for 2026 comes one year too early. The
    // plan of 2027 is a separate entry.
    garden.SetPlan({a, 2026, "ウリ科", ""});
    EXPECT_TRUE(PlanTooSoon(garden, grown, a, 2026));
    // Same bed and year as the plan before, so this takes its place.
    garden.SetPlan({a, 2026, "", "未定"});  // a note only names no family
    EXPECT_FALSE(PlanTooSoon(garden, grown, a, 2026));
}

TEST(Rotation, aRowNamingARemovedBed_keepsItsIdAndShowsItAsRemoved) {
    TempFolder tmp;
    RecordingNotifier said;
    TGarden garden(tmp.Program(), said);
    EXPECT_EQ(BedNameOf(garden, "gone"), "（削除した区画）");
    // An empty id means the row never had a bed, so it must not be shown as a removed one.
    EXPECT_EQ(BedNameOf(garden, ""), "");
}

// ---- the file -------------------------------------------------------------

TEST(GardenStore, bedsPlansAndOwnFamilies_comeBackFromTheirShiftJisFile) {
    TempFolder tmp;
    RecordingNotifier said;
    std::string id;
    {
        TGarden garden(tmp.Program(), said);
        const TBed& bed = garden.AddBed("南の畝①", 120, 40, 90, 600);
        // Copied out of the inner block, because the garden that made the bed is gone when the
        // file is read again.
        id = bed.Id;
        TBed moved = bed;
        moved.X = -50;  // dragged past the corner: stays at it
        moved.Retired = 2026;
        EXPECT_TRUE(garden.UpdateBed(moved));
        garden.SetPlan({id, 2027, "マメ科", "エダマメ\r\n二列"});
        garden.SetPlan({id, 2028, "", ""});  // empty: no plan
        garden.SetOwnFamily({"ヤーコン", "キク科", 2});
        ASSERT_TRUE(garden.SaveToFile());
    }
    const std::string bytes = test::RecordsOf(ReadBytes(tmp.Program().DataFile("NikkiHatake.xml")));
    // Looks for the name's raw CP932 bytes in the file. The ① matters: it belongs to Microsoft's
    // extension and not to plain Shift-JIS.
    EXPECT_NE(bytes.find(cp932::FromUtf8("南の畝①").value()), std::string::npos);
    EXPECT_NE(bytes.find("encoding=\"SHIFT-JIS\""), std::string::npos);

    // A new garden that knows nothing of the first, so what it holds after loading came from disk.
    TGarden again(tmp.Program(), said);
    again.LoadFromFile();
    EXPECT_TRUE(said.texts.empty());
    ASSERT_EQ(again.Beds().size(), 1U);
    // X is 0, not the -50 that was asked for; the other numbers come back as they were given.
    EXPECT_EQ(again.Beds()[0], (TBed{id, "南の畝①", 0, 40, 90, 600, 2026}));
    ASSERT_EQ(again.Plans().size(), 1U);
    EXPECT_EQ(again.Plans()[0], (TBedPlan{id, 2027, "マメ科", "エダマメ\r\n二列"}));
    ASSERT_EQ(again.OwnFamilies().size(), 1U);
    EXPECT_EQ(FamilyOf("ヤーコン", again.OwnFamilies())->family, "キク科");
}

// The width of bed B, 99999999999, does not fit in 32 bits. That bed is left out while A is still
// read, and the person is told once.
TEST(GardenStore, aBedWithANumberBeyondTheMap_isReadInPartAndKept) {
    TempFolder tmp;
    RecordingNotifier said;
    WriteBytes(tmp.Program().DataFile("NikkiHatake.xml"),
               "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n<data>"
               "<kukaku id=\"a\" name=\"A\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" retired=\"\"/>"
               "<kukaku id=\"b\" name=\"B\" x=\"0\" y=\"0\" w=\"99999999999\" h=\"100\" retired=\"\"/>"
               "</data>");
    TGarden garden(tmp.Program(), said);
    garden.LoadFromFile();
    ASSERT_EQ(garden.Beds().size(), 1U);
    EXPECT_EQ(garden.Beds()[0].Name, "A");
    ASSERT_EQ(said.texts.size(), 1U);
    EXPECT_EQ(said.texts[0], "データの読み込みに失敗しました（NikkiHatake）。");
}

// Two computers drawing the garden apart, carrying the file both ways.
TEST(GardenStore, twoComputersDrawingApart_endWithTheSameGarden) {
    TempFolder here, there;
    const ProgramFolder a = here.Program(), b = there.Program();
    RecordingNotifier said;
    // Replaces the whole file at the other side, as copying it by hand would. Any merging has to
    // happen when that side next loads.
    const auto carry = [](const ProgramFolder& from, const ProgramFolder& to) {
        files::ReplaceAtomically(to.DataFile("NikkiHatake.xml"), ReadBytes(from.DataFile("NikkiHatake.xml")));
    };
    std::string shared;
    {
        TGarden g(a, said);
        shared = g.AddBed("畝1", 0, 0, 100, 500).Id;
        g.SetPlan({shared, 2027, "マメ科", "A の案"});
        ASSERT_TRUE(g.SaveToFile());
    }
    carry(a, b);
    {
        TGarden g(b, said);
        g.LoadFromFile();
        // A copy to change: the garden learns of the move through UpdateBed.
        TBed moved = *g.FindBed(shared);
        moved.X = 300;
        g.UpdateBed(moved);
        g.AddBed("畝2", 500, 0, 100, 500);
        // B has loaded A's plan before writing this one for the same bed and year, so it is a
        // later version and not a rival.
        g.SetPlan({shared, 2027, "マメ科", "B の案"});
        ASSERT_TRUE(g.SaveToFile());
    }
    {
        // A has not seen B's file yet. Its save still has 畝1 at X 0 and the old note, and adds 畝3.
        TGarden g(a, said);
        g.LoadFromFile();
        g.AddBed("畝3", 0, 700, 100, 500);
        ASSERT_TRUE(g.SaveToFile());
    }
    // B's file now lies over A's and lacks 畝3, so the load below has to bring that bed back from
    // what A kept apart from this file.
    carry(b, a);
    {
        TGarden g(a, said);
        g.LoadFromFile();
    }
    carry(a, b);
    TGarden ga(a, said), gb(b, said);
    ga.LoadFromFile();
    gb.LoadFromFile();
    EXPECT_EQ(test::ReadRecords(a.DataFile("NikkiHatake.xml")), test::ReadRecords(b.DataFile("NikkiHatake.xml")));
    // 畝1 from both, 畝2 drawn by B and 畝3 drawn by A.
    ASSERT_EQ(ga.Beds().size(), 3U);
    EXPECT_EQ(ga.FindBed(shared)->X, 300);  // the move made after what A had
    ASSERT_EQ(ga.Plans().size(), 1U);
    EXPECT_EQ(ga.Plans()[0].Note, "B の案");  // B changed A's note knowing it: no join
}

// ---- the rows that name a bed ------------------------------------------------

TEST(SagyouBeds, aRowsBedComesBack_andARowWithoutOneIsWrittenAsBefore) {
    TempFolder tmp;
    RecordingNotifier said;
    const std::string before =
        "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n<data><nikki_sagyou date=\"20250501\" work=\"" +
        cp932::FromUtf8("植え付け").value() + "\" crop=\"" + cp932::FromUtf8("トマト").value() +
        "\" amount=\"\" unit=\"\"></nikki_sagyou></data>\r\n";
    // Written by hand in the form without a kukaku attribute, so the test does not depend on what
    // the list itself writes.
    WriteBytes(tmp.Program().DataFile("NikkiSagyou.xml"), before);
    {
        TSagyouList list(tmp.Program(), said);
        list.LoadFromFile();
        ASSERT_EQ(list.Count(), 1U);
        EXPECT_EQ(list.Rows()[0].Bed, "");
        // The list is given no garden, so it takes the bed's id as it stands, without looking for
        // such a bed.
        list.Add({Row(20260510, "植え付け", "ナス", "a1b2")});
        ASSERT_TRUE(list.SaveToFile());
    }
    const std::string after = test::ReadRecords(tmp.Program().DataFile("NikkiSagyou.xml"));
    // Needed before the next check: first and last find would also agree if the attribute were
    // missing altogether.
    EXPECT_NE(after.find("kukaku=\"a1b2\""), std::string::npos);
    // The older row has no bed attribute of its own.
    EXPECT_EQ(after.find("kukaku"), after.rfind("kukaku"));
    TSagyouList again(tmp.Program(), said);
    again.LoadFromFile();
    ASSERT_EQ(again.Count(), 2U);
    EXPECT_EQ(again.Rows()[1].Bed, "a1b2");
    EXPECT_TRUE(said.texts.empty());
}

}  // namespace
}  // namespace harvelle
