// The search's narrowing by words and its date filters, as a table: each row
// the words narrowed in turn, the date filters, and the entries left in the
// tree's order. The window test keeps only the wiring of its fields.
#include <gtest/gtest.h>

#include "records/SagyouStore.h"
#include "search/SearchFilter.h"
#include "store/Nikki.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

class SearchFilter : public ::testing::Test {
protected:
    test::TempFolder tmp;
    ProgramFolder program = tmp.Program();
    test::RecordingNotifier notifier;
    TNikki nikki{program, notifier};

    void SetUp() override {
        nikki.AddYear("2012");
        nikki.AddYear("2013");
        // Stored out of date order on purpose.
        Put("2013", "6", "8", "トマトの苗と種");     // Saturday, week 2
        Put("2013", "6", "1", "苗を植えた tomato");  // Saturday, week 1
        Put("2013", "2", "28", "種まき");            // Thursday, week 5
        Put("2012", "3", "31", "ｔｏｍａｔｏ 苗");   // Saturday, full-width letters
        Put("2012", "6", "8", "雨 種");              // Friday, week 2
    }

    void Put(const std::string& y, const std::string& m, const std::string& day, const std::string& text) {
        auto e = std::make_unique<TNikkiDay>();
        e->Year = y;
        e->Month = m;
        e->Day = day;
        SetWeekAndWeekday(*e);
        e->Text = text;
        nikki.AddDay(y, m, std::move(e));
    }

    std::vector<std::string> Left(const std::vector<std::string>& words, const DateFilters& f,
                                  const TSagyouList* records = nullptr) {
        TNikkiDayRefList results;
        nikki.CollectAllDays(results);
        for (const std::string& w : words) {
            NarrowByWord(results, w, records);
        }
        ApplyDateFilters(results, f);
        std::vector<std::string> dates;
        for (const TNikkiDay* e : results) {
            dates.push_back(e->Year + "/" + e->Month + "/" + e->Day);
        }
        return dates;
    }
};

TEST_F(SearchFilter, wordsAndDateFilters) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        DateFilters filters;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"every word must be there", {"苗", "種"}, {}, {"2013/6/8"}},
        {"the same word twice narrows once", {"種", "種"}, {}, {"2013/6/8", "2013/2/28", "2012/6/8"}},
        {"a word and a month", {"種"}, {.month = 6}, {"2013/6/8", "2012/6/8"}},
        {"letters of either width", {"tomato"}, {}, {"2013/6/1", "2012/3/31"}},
        {"a full-width word finds half-width letters", {"ｔｏｍａｔｏ"}, {}, {"2013/6/1", "2012/3/31"}},
        {"case still counts", {"Tomato"}, {}, {}},
        {"one text with its space", {"苗 tomato"}, {}, {}},
        {"a text across a space", {"植えた tomato"}, {}, {"2013/6/1"}},
        {"a weekday", {}, {.weekday = "土"}, {"2013/6/8", "2013/6/1", "2012/3/31"}},
        {"a day the month never has", {}, {.month = 2, .day = 31}, {}},
        {"a year and a week", {}, {.year = "2012", .week = 2}, {"2012/6/8"}},
        {"a day in every month", {}, {.day = 8}, {"2013/6/8", "2012/6/8"}},
        {"no filter keeps everything", {}, {}, {"2013/6/8", "2013/6/1", "2013/2/28", "2012/3/31", "2012/6/8"}},
        {"a word no entry holds", {"キャベツ"}, {}, {}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Left(r.words, r.filters), r.expected) << r.name;
    }
}

// Half-width kana, with their voiced marks, full-width digits and the
// ideographic space are the same characters to the search.
TEST(SearchWidths, eachFormFindsTheOther) {
    struct Case {
        const char* text;
        const char* word;
        bool found;
    };
    const Case cases[] = {
        {"トマトを植えた", "ﾄﾏﾄ", true},
        {"ﾄﾏﾄを植えた", "トマト", true},
        {"ｷｬﾍﾞﾂ3個", "キャベツ３個", true},
        {"ジャガイモ", "ｼﾞｬｶﾞｲﾓ", true},
        {"ｶﾞ", "カ", false},
        {"ｶﾞ", "ガ", true},
        {"2026年", "２０２６", true},
        {"苗　植えた", "苗 植えた", true},
        {"「ﾄﾏﾄ」", "｢トマト｣", true},
        {"収穫", "収穫", true},
        {"収穫", "収", true},
        {"トマト", "ﾄﾏﾄ苗", false},
        {"", "ﾄ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HoldsWord(c.text, c.word), c.found) << c.text << " / " << c.word;
    }
}

TEST_F(SearchFilter, aCropOfTheDaysWorkRowsCountsAsItsText) {
    TSagyouList records(program, notifier);
    records.Add({SagyouRow(test::Ymd(20130228), "種まき", "", "キャベツ", "", ""),
                 SagyouRow(test::Ymd(20130601), "その他", "キャベツの支柱", "", "", "")});  // a note is not a crop
    EXPECT_EQ(Left({"キャベツ"}, {}, &records), std::vector<std::string>{"2013/2/28"});
    EXPECT_EQ(Left({"ｷｬﾍﾞﾂ"}, {}, &records), std::vector<std::string>{"2013/2/28"});
    EXPECT_TRUE(Left({"キャベツ"}, {}).empty());
}

}  // namespace
}  // namespace harvelle
