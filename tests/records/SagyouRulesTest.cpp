// The rules of the work records as tables: what a row may hold, how the
// editor's write modes carry a day's rows, and the answers for one crop.
#include <gtest/gtest.h>

#include "records/CropCalendar.h"
#include "records/CropSummary.h"
#include "records/SagyouRules.h"
#include "search/SearchFilter.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

// A row; a date below 10000 stands for one the case does not look at.
TSagyou R(std::int32_t date, const char* work, const char* crop, const char* amount = "", const char* unit = "",
          const char* note = "") {
    return SagyouRow(date < 10000 ? Date() : test::Ymd(date), work, note, crop, amount, unit);
}

TEST(SagyouRules, amounts_readAsThousandths_andWriteBack) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> milli;
    };
    const Case cases[] = {
        {"0", 0},
        {"12", 12000},
        {"1.5", 1500},
        {"0.125", 125},
        {"007.250", 7250},
        {"1000000", 1000000000},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1.2345", std::nullopt},
        {"-1", std::nullopt},
        {"1,5", std::nullopt},
        {"1e3", std::nullopt},
        {" 1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AmountMilli(c.text), c.milli);
    }
    EXPECT_EQ(MilliText(1500), "1.5");
    EXPECT_EQ(MilliText(12000), "12");
    EXPECT_EQ(MilliText(125), "0.125");
    EXPECT_EQ(MilliText(1000010), "1000.01");
    EXPECT_EQ(NormaliseAmount("　１２．５ "), "12.5");
    EXPECT_EQ(NormaliseAmount("ー１"), "ー1");  // a long-vowel mark is not a minus: it stays, and is refused
}

// Every refusal names the field it is about; a crop may be 50 characters
// (counted as characters, not bytes) and no more.
TEST(SagyouRules, checkRow_refusesWithTheFieldsName) {
    std::string crop50;
    for (int i = 0; i < 50; ++i) {
        crop50 += "ト";
    }
    struct Case {
        TSagyou row;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {R(1, "収穫", "トマト", "1.5", "kg"), std::nullopt},
        {R(1, "収穫", "トマト"), std::nullopt},  // a harvest day without a count
        {R(1, "収穫", "トマト", "0", "個"), std::nullopt},
        {R(1, "収穫", "トマト", "1000000", "g"), std::nullopt},
        {R(1, "収穫", "トマト", "1000000.001", "g"), "収穫量は1,000,000以下で入力してください。"},
        {R(1, "収穫", "トマト", "5000000000000000000000", "g"), "収穫量は1,000,000以下で入力してください。"},
        {R(1, "収穫", "トマト", "-2", "個"), "収穫量にマイナスの数は入力できません。"},
        {R(1, "収穫", "トマト", "-0.5", "個"), "収穫量にマイナスの数は入力できません。"},
        {R(1, "収穫", "トマト", "たくさん", "個"),
         "収穫量には数を入力してください（「たくさん」は数ではありません）。"},
        {R(1, "収穫", "トマト", "1.2.3", "個"), "収穫量には数を入力してください（「1.2.3」は数ではありません）。"},
        {R(1, "収穫", "トマト", "-", "個"), "収穫量には数を入力してください（「-」は数ではありません）。"},
        {R(1, "収穫", "トマト", "1.2345", "kg"), "収穫量の小数は3桁までで入力してください。"},
        {R(1, "収穫", "トマト", "3", ""), "収穫量の単位を選んでください。"},
        {R(1, "種まき", ""), "作業「種まき」の作物を入力してください。"},
        {R(1, "その他", "", "", "", "草取り"), std::nullopt},
        {R(1, "植え付け", crop50.c_str()), std::nullopt},
        {R(1, "植え付け", (crop50 + "ト").c_str()), "作物の名前は50文字以内で入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.Crop + " " + c.row.Amount);
        EXPECT_EQ(CheckRow(c.row), c.message);
    }
}

TEST(SagyouRules, unknownWorks_showAsOther_withWhatTheySay) {
    EXPECT_EQ(R(1, "剪定", "ナス").Work, WorkKind::Other);
    EXPECT_EQ(WorkWord(R(1, "剪定", "ナス")), "剪定");  // kept for the save
    EXPECT_EQ(R(1, "植え付け", "ナス").Work, WorkKind::Planting);
    EXPECT_FALSE(R(1, "植え付け", "ナス").OtherWork);
    EXPECT_EQ(R(1, "収穫", "ナス", "1", "箱").Unit, AmountUnit::Other);
    EXPECT_EQ(UnitWord(R(1, "収穫", "ナス", "1", "箱")), "箱");
    EXPECT_EQ(R(1, "収穫", "ナス", "1", "kg").Unit, AmountUnit::Kilograms);
    EXPECT_EQ(WorkWord(R(1, "", "ナス")), "");  // an empty word stays empty, never "その他"
    EXPECT_EQ(WorkText(R(1, "収穫", "ナス")), "収穫");
    EXPECT_EQ(WorkText(R(1, "その他", "", "", "", "草取り")), "その他（草取り）");
    EXPECT_EQ(WorkText(R(1, "その他", "")), "その他");
    EXPECT_EQ(WorkText(R(1, "剪定", "ナス")), "その他（剪定）");
    EXPECT_EQ(WorkText(R(1, "剪定", "ナス", "", "", "更新")), "その他（剪定：更新）");
    EXPECT_EQ(RowText(R(1, "収穫", "ナス", "3", "本")), "収穫　ナス　3本");
}

// The editor's six write modes carry the rows of the day it showed: a change
// replaces them (also on a new date), an append keeps both days' rows, and a
// new entry adds to rows a day already had without an entry.
TEST(SagyouRules, writeModes_carryTheDaysRows) {
    struct Case {
        const char* what;
        EntryMode mode;
        std::int32_t opened;  // the date the editor opened on (changing); 0 for none
        std::int32_t date;    // the date the entry now has
        std::vector<TSagyou> draft;
        bool changed;
        std::vector<std::string> after;  // "date work crop amount" of every row
    };
    const std::vector<TSagyou> before = {R(20240501, "植え付け", "ナス"), R(20240501, "収穫", "コマツナ", "2", "束"),
                                         R(20240510, "収穫", "ナス", "3", "本")};
    const Case cases[] = {
        {"new on a day without rows",
         EntryMode::New,
         0,
         20240502,
         {R(0, "種まき", "ダイコン")},
         true,
         {"20240501 植え付け ナス ", "20240501 収穫 コマツナ 2", "20240502 種まき ダイコン ", "20240510 収穫 ナス 3"}},
        {"new without rows",
         EntryMode::New,
         0,
         20240502,
         {},
         false,
         {"20240501 植え付け ナス ", "20240501 収穫 コマツナ 2", "20240510 収穫 ナス 3"}},
        {"new on a day that had rows but no entry",
         EntryMode::New,
         0,
         20240510,
         {R(0, "収穫", "ナス", "1", "本")},
         true,
         {"20240501 植え付け ナス ", "20240501 収穫 コマツナ 2", "20240510 収穫 ナス 3", "20240510 収穫 ナス 1"}},
        {"change, a row altered",
         EntryMode::Change,
         20240501,
         20240501,
         {R(0, "植え付け", "ナス"), R(0, "収穫", "コマツナ", "2.5", "束")},
         true,
         {"20240501 植え付け ナス ", "20240501 収穫 コマツナ 2.5", "20240510 収穫 ナス 3"}},
        {"change, nothing altered",
         EntryMode::Change,
         20240501,
         20240501,
         {R(0, "植え付け", "ナス"), R(0, "収穫", "コマツナ", "2", "束")},
         false,
         {"20240501 植え付け ナス ", "20240501 収穫 コマツナ 2", "20240510 収穫 ナス 3"}},
        {"change, a row removed",
         EntryMode::Change,
         20240501,
         20240501,
         {R(0, "収穫", "コマツナ", "2", "束")},
         true,
         {"20240501 収穫 コマツナ 2", "20240510 収穫 ナス 3"}},
        {"change to another date",
         EntryMode::Change,
         20240501,
         20240503,
         {R(0, "植え付け", "ナス"), R(0, "収穫", "コマツナ", "2", "束")},
         true,
         {"20240503 植え付け ナス ", "20240503 収穫 コマツナ 2", "20240510 収穫 ナス 3"}},
        {"existing-change: moved beside another entry",
         EntryMode::ExistingChange,
         20240501,
         20240510,
         {R(0, "植え付け", "ナス")},
         true,
         {"20240510 収穫 ナス 3", "20240510 植え付け ナス "}},
        {"append-new keeps the other day's rows",
         EntryMode::AppendNew,
         0,
         20240510,
         {R(0, "収穫", "ナス", "2", "本")},
         true,
         {"20240501 植え付け ナス ", "20240501 収穫 コマツナ 2", "20240510 収穫 ナス 3", "20240510 収穫 ナス 2"}},
        {"append-change keeps both days' rows",
         EntryMode::AppendChange,
         20240501,
         20240510,
         {R(0, "植え付け", "ナス"), R(0, "収穫", "コマツナ", "2", "束")},
         true,
         {"20240510 収穫 ナス 3", "20240510 植え付け ナス ", "20240510 収穫 コマツナ 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder tmp;
        test::RecordingNotifier n;
        TSagyouList list(tmp.Program(), n);
        list.Add(before);
        const std::optional<Date> opened = c.opened ? std::optional(test::Ymd(c.opened)) : std::nullopt;
        EXPECT_EQ(ApplySagyou(list, c.mode, opened, test::Ymd(c.date), c.draft), c.changed);
        std::vector<std::string> after;
        for (const TSagyou& r : list.Rows()) {
            after.push_back(r.Date.Digits() + " " + std::string(WorkWord(r)) + " " + r.Crop + " " + r.Amount);
        }
        EXPECT_EQ(after, c.after);
    }
}

TEST(SagyouRules, deletingAnEntry_takesItsDaysRows_unlessAnotherEntryKeepsTheDay) {
    test::TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    test::RecordingNotifier n;
    TNikki nikki(program, n);
    nikki.AddYear("2024");
    auto e = std::make_unique<TNikkiDay>();
    e->Year = "2024";
    e->Month = "5";
    e->Day = "10";
    nikki.AddDay("2024", "5", std::move(e));
    TSagyouList list(program, n);
    list.Add({R(20240501, "植え付け", "ナス"), R(20240510, "収穫", "ナス", "3", "本")});

    EXPECT_TRUE(RemoveSagyouOfDeleted(list, nikki, test::Ymd(20240501)));   // no entry left on 1 May
    EXPECT_FALSE(RemoveSagyouOfDeleted(list, nikki, test::Ymd(20240510)));  // 10 May still has one
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Rows()[0].Date, test::Ymd(20240510));
}

// The search's word finds a day by the text or by a crop of its rows.
TEST(SagyouRules, searchWord_findsDaysByCrop) {
    test::TempFolder tmp;
    test::RecordingNotifier n;
    TNikki nikki(tmp.Program(), n);
    nikki.AddYear("2024");
    for (const char* day : {"1", "2", "3"}) {
        auto e = std::make_unique<TNikkiDay>();
        e->Year = "2024";
        e->Month = "5";
        e->Day = day;
        e->Text = std::string(day) == "3" ? "トマトの芽" : "雨";
        nikki.AddDay("2024", "5", std::move(e));
    }
    TSagyouList list(tmp.Program(), n);
    list.Add({R(20240501, "植え付け", "ミニトマト")});
    const auto found = [&](const TSagyouList* records) {
        TNikkiDayRefList all;
        nikki.CollectAllDays(all);
        NarrowByWord(all, "トマト", records);
        std::vector<std::string> days;
        for (const TNikkiDay* e : all) {
            days.push_back(e->Day);
        }
        return days;
    };
    EXPECT_EQ(found(&list), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(found(nullptr), std::vector<std::string>{"3"});
}

// The answers for one crop: totals per unit (never added across units),
// harvest days counted once per date, first and last dates, sowing and
// planting dates once each; rows of other crops and years stay out.
TEST(SagyouRules, cropYears_totalsPerUnit_daysAndDates) {
    const std::vector<TSagyou> rows = {
        R(20230305, "種まき", "トマト"),
        R(20230720, "収穫", "トマト", "5", "個"),
        R(20240301, "種まき", "トマト"),
        R(20240301, "種まき", "トマト"),
        R(20240315, "種まき", "トマト"),
        R(20240501, "植え付け", "トマト"),
        R(20240705, "収穫", "トマト", "3", "個"),
        R(20240705, "収穫", "トマト", "0.75", "kg"),
        R(20240712, "収穫", "トマト", "4.5", "個"),
        R(20240720, "収穫", "トマト"),               // a harvest day without a count
        R(20240801, "収穫", "トマト", "abc", "個"),  // another version's amount: a day, not a total
        R(20240802, "収穫", "トマト", "2", "箱"),    // another version's unit: its own total
        R(20240803, "収穫", "ミニトマト", "100", "個"),
        R(20240901, "剪定", "トマト"),
        R(20250101, "収穫", "トマト", "1", "個"),
    };
    const auto years = CropYears(rows, "トマト", {2024, 2023, 2022});
    ASSERT_EQ(years.size(), 3u);
    const CropYear& y = years[0];
    EXPECT_EQ(y.Year, 2024);
    EXPECT_EQ(y.Sowing, (std::vector<Date>{test::Ymd(20240301), test::Ymd(20240315)}));
    EXPECT_EQ(y.Planting, (std::vector<Date>{test::Ymd(20240501)}));
    EXPECT_EQ(y.FirstHarvest, test::Ymd(20240705));
    EXPECT_EQ(y.LastHarvest, test::Ymd(20240802));
    EXPECT_EQ(y.HarvestDays, 5);
    EXPECT_EQ(y.Totals, (std::vector<UnitTotal>{{"個", 7500}, {"kg", 750}, {"箱", 2000}}));
    EXPECT_EQ(years[1].Totals, (std::vector<UnitTotal>{{"個", 5000}}));
    EXPECT_EQ(years[1].HarvestDays, 1);
    EXPECT_EQ(years[2].HarvestDays, 0);  // a kept year without rows
    EXPECT_FALSE(years[2].FirstHarvest);
    EXPECT_EQ(MainUnit(rows, "トマト"), "個");
    EXPECT_EQ(MainUnit(rows, "ナス"), "");
}

TEST(SagyouRules, weeks_ofTheYear) {
    struct Case {
        std::int32_t date;
        int week;
    };
    const Case cases[] = {{20240101, 0},  {20240107, 0},  {20240108, 1},  {20240301, 8},
                          {20241230, 52}, {20241231, 52}, {20231231, 52}, {20230101, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(WeekOfYear(test::Ymd(c.date)), c.week);
    }
    EXPECT_EQ(DateOfWeek(2024, 0), test::Ymd(20240101));
    EXPECT_EQ(DateOfWeek(2024, 8), test::Ymd(20240226));
    EXPECT_EQ(DateOfWeek(2024, 52), test::Ymd(20241230));  // a leap year: its week 52 is 30 and 31 December
    for (int w = 0; w < kWeeks; ++w) {
        EXPECT_EQ(WeekOfYear(DateOfWeek(2023, w)), w);
    }
}

TEST(SagyouRules, cumulativeByWeek_addsOneUnitOfOneCropAndYear) {
    const std::vector<TSagyou> rows = {
        R(20240103, "収穫", "ナス", "1", "本"),     R(20240106, "収穫", "ナス", "2.5", "本"),
        R(20240110, "収穫", "ナス", "1", "kg"),     R(20240117, "収穫", "ナス", "4", "本"),
        R(20240117, "植え付け", "ナス", "9", "本"), R(20230117, "収穫", "ナス", "9", "本"),
        R(20241231, "収穫", "ナス", "1", "本"),
    };
    const auto sums = CumulativeByWeek(rows, "ナス", 2024, "本");
    EXPECT_EQ(sums[0], 3500);
    EXPECT_EQ(sums[1], 3500);
    EXPECT_EQ(sums[2], 7500);
    EXPECT_EQ(sums[51], 7500);
    EXPECT_EQ(sums[52], 8500);
}

// The crop × year table and its CSV: UTF-8 with a byte order mark, a column
// per unit, fields with commas or quotes quoted.
TEST(SagyouRules, cropTable_andItsCsv) {
    const std::vector<TSagyou> rows = {
        R(20240301, "種まき", "トマト"),
        R(20240705, "収穫", "トマト", "3", "個"),
        R(20240706, "収穫", "トマト", "1.5", "kg"),
        R(20230710, "収穫", "ナス", "2", "本"),
        R(20230801, "収穫", "ナス\"長\",青", "1", "本"),
        R(20230801, "その他", "", "", "", "草取り"),
    };
    const auto table = CropTable(rows);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].Crop, "トマト");
    EXPECT_EQ(table[0].Answer.Year, 2024);
    EXPECT_EQ(TableUnits(table), (std::vector<std::string>{"個", "本", "kg"}));
    EXPECT_EQ(CropTableCsv(table),
              "\xEF\xBB\xBF"
              "作物,年,種まき,植え付け,最初の収穫,最後の収穫,収穫日数,収穫量（個）,収穫量（本）,収穫量（kg）\r\n"
              "トマト,2024,2024/03/01,,2024/07/05,2024/07/06,2,3,,1.5\r\n"
              "ナス,2023,,,2023/07/10,2023/07/10,1,,2,\r\n"
              "\"ナス\"\"長\"\",青\",2023,,,2023/08/01,2023/08/01,1,,1,\r\n");
}

// A crop name that a spreadsheet would run as a formula is written as text:
// a leading apostrophe inside the quoted field; other names stay as typed.
TEST(SagyouRules, cropTableCsv_aFormulaLikeNameStaysText) {
    const std::pair<std::string, std::string> cases[] = {
        {"=1+1", "\"'=1+1\""},
        {"+81", "\"'+81\""},
        {"-3", "\"'-3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tトマト", "\"'\tトマト\""},
        {"=HYPERLINK(\"x\",1)", "\"'=HYPERLINK(\"\"x\"\",1)\""},
        {"ミニ=トマト", "ミニ=トマト"},
        {"’=1", "’=1"},
    };
    for (const auto& [crop, field] : cases) {
        const auto csv = CropTableCsv(CropTable({R(20240705, "収穫", crop.c_str(), "1", "個")}));
        const auto line = csv.substr(csv.find("\r\n") + 2);
        EXPECT_EQ(line.substr(0, line.find(",2024,")), field) << crop;
    }
    // A unit is a field of the header.
    const auto csv = CropTableCsv(CropTable({R(20240705, "収穫", "トマト", "1", "=A1")}));
    EXPECT_NE(csv.find(",収穫量（=A1）"), std::string::npos);
}

// The summary the crop window reads answers as the rules over all rows do.
TEST(SagyouRules, cropSummary_answersAsTheRulesOverEveryRow) {
    const std::vector<TSagyou> rows = {
        R(20230305, "種まき", "トマト"),
        R(20230720, "収穫", "トマト", "5", "個"),
        R(20240301, "種まき", "トマト"),
        R(20240705, "収穫", "トマト", "0.75", "kg"),
        R(20240705, "収穫", "トマト", "3", "個"),
        R(20240712, "収穫", "トマト", "2", "箱"),
        R(20240801, "収穫", "ナス", "1", "本"),
        R(20240801, "その他", "", "", "", "草取り"),
        R(20250101, "収穫", "ナス"),
    };
    const CropSummary summary(rows);
    EXPECT_EQ(summary.Crops(), RecordedCrops(rows));
    EXPECT_EQ(summary.Table().size(), CropTable(rows).size());
    const std::vector<int> years = {2025, 2024, 2023, 2022};
    for (const std::string& crop : {std::string("トマト"), std::string("ナス"), std::string("キャベツ")}) {
        SCOPED_TRACE(crop);
        const auto a = summary.YearsOf(crop, years);
        const auto b = CropYears(rows, crop, years);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].Year, b[i].Year);
            EXPECT_EQ(a[i].Sowing, b[i].Sowing);
            EXPECT_EQ(a[i].FirstHarvest, b[i].FirstHarvest);
            EXPECT_EQ(a[i].LastHarvest, b[i].LastHarvest);
            EXPECT_EQ(a[i].HarvestDays, b[i].HarvestDays);
            EXPECT_EQ(a[i].Totals, b[i].Totals);
        }
        EXPECT_EQ(summary.MainUnitOf(crop), MainUnit(rows, crop));
        EXPECT_EQ(summary.RowsOf(crop).size(),
                  static_cast<std::size_t>(
                      std::count_if(rows.begin(), rows.end(), [&](const TSagyou& r) { return r.Crop == crop; })));
    }
}

TEST(SagyouRules, cropChoices_recordedFirst_thenTheCalendars) {
    const std::vector<TSagyou> rows = {R(1, "収穫", "ナス"), R(2, "収穫", "落花生"), R(3, "収穫", "落花生")};
    const auto choices = CropChoices(rows);
    ASSERT_GE(choices.size(), 3u);
    EXPECT_EQ(choices[0], "落花生");
    EXPECT_EQ(choices[1], "ナス");
    EXPECT_EQ(choices[2], "トマト");
    EXPECT_EQ(std::count(choices.begin(), choices.end(), "ナス"), 1);
    EXPECT_EQ(choices.size(), 1 + CropCalendar().size());
}

// The calendar's months are the page's: a crop the page lists is there with
// the months of its row.
TEST(CropCalendar, monthsOfThePage) {
    const CropMonths* tomato = CalendarOf("トマト");
    ASSERT_NE(tomato, nullptr);
    EXPECT_TRUE(InMonth(tomato->Sowing, 2));
    EXPECT_FALSE(InMonth(tomato->Sowing, 4));
    EXPECT_TRUE(InMonth(tomato->Harvest, 9));
    EXPECT_FALSE(InMonth(tomato->Harvest, 10));
    EXPECT_EQ(CalendarOf("落花生"), nullptr);
    const std::string page = test::ReadBytes(std::filesystem::path(HARVELLE_SOURCE_DIR) / "site/info.html");
    for (const CropMonths& c : CropCalendar()) {
        EXPECT_NE(page.find(std::string("<tr><td>") + c.Crop + "</td>"), std::string::npos) << c.Crop;
    }
}

}  // namespace
}  // namespace harvelle
