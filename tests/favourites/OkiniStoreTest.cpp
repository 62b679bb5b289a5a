/*
 * Checks how the favourites list is written as an HTML page and as XML, and how it is read back.
 * Pages are compared byte for byte with text assembled from a fixed head and tail, while the XML
 * is checked through a second list that loads it. Failures are looked for in two places: the page
 * writer throws to its caller, whereas loading and saving tell the notifier.
 */
#include <gtest/gtest.h>

#include "favourites/OkiniStore.h"
#include "platform/Cp932.h"
#include "platform/FileSafety.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

// The stylesheet address inside must equal the one the tests pass in. The head has eight lines and
// the tail three, which makes the eleven of the empty page.
const char* const kHead =
    "<html>\r\n<head>\r\n<meta http-equiv=\"Content-type\" content=\"text/html; charset=Shift_JIS\" />\r\n"
    "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\r\n"
    "<link rel=\"stylesheet\" href=\"https://example.jp/okini.css\" type=\"text/css\" />\r\n</head>\r\n"
    "<body oncontextmenu=\"return false\">\r\n<div>\r\n";
const char* const kTail = "</div>\r\n</body>\r\n</html>\r\n";

class Favourites : public test::StoreFixture<TOkiniList> {
protected:
    // The list takes ownership of the new favourite; the pointer returned is only a view of it.
    TOkini* Add(const std::string& name, const std::string& url, const std::string& memo) {
        return list.Add(std::make_unique<TOkini>(TOkini{name, url, memo}));
    }
};

TEST_F(Favourites, emptyList_pageOfElevenLines) {
    const std::string page = list.HtmlPage("https://example.jp/okini.css");
    EXPECT_EQ(page, std::string(kHead) + kTail);
    std::size_t lines = 0;
    for (std::size_t p = 0; (p = page.find("\r\n", p)) != std::string::npos; p += 2) {
        ++lines;
    }
    EXPECT_EQ(lines, 11u);
}

TEST_F(Favourites, pageLines_escapedAndInShiftJis) {
    Add("トマト<&>\"栽培\"", "http://a.example/?x=1&y=2", "");
    Add("🍅 site", "https://b.example/", "メモ");
    list.WriteHtmlPage("https://example.jp/okini.css");
    const std::string expected =
        std::string(kHead) +
        *cp932::FromUtf8(
            "<p><a href=\"http://a.example/?x=1&amp;y=2\" target=\"_blank\">"
            "トマト&lt;&amp;&gt;&quot;栽培&quot;</a><span class=\"okini_memo\"> - </span></p>\r\n"
            "<p><a href=\"https://b.example/\" target=\"_blank\">&#127813; site</a>"
            "<span class=\"okini_memo\"> - メモ</span></p>\r\n") +
        kTail;
    EXPECT_EQ(test::ReadBytes(list.PagePath()), expected);
}

TEST_F(Favourites, saveThenLoad_sameFavouritesInOrder_duplicatesKept) {
    Add("<b>&", "http://x", "");
    Add("同じ", "http://same", "m");
    Add("同じ", "http://same", "m");
    list.SaveToFile();
    EXPECT_NE(test::ReadBytes(list.FilePath()).find("<okini><name>&lt;b&gt;&amp;</name><url>http://x</url><memo/>"),
              std::string::npos);
    TOkiniList back(program, notifier);
    back.LoadFromFile();
    ASSERT_EQ(back.Count(), 3u);
    EXPECT_EQ(back[0]->Name, "<b>&");
    EXPECT_EQ(back[0]->Memo, "");
    EXPECT_EQ(back[2]->Url, "http://same");
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Favourites, missingMemoChild_keepsTheFavouritesBefore_andSaysSo) {
    test::WriteBytes(list.FilePath(),
                     "<?xml version=\"1.0\"?><data><okini><name>a</name><url>u</url><memo>m</memo></okini>"
                     "<okini><name>b</name><url>u</url></okini>"
                     "<okini><name>c</name><url>u</url><memo/></okini></data>");
    list.LoadFromFile();
    // Loading stops at the second favourite, so the complete third one is not taken either. Its
    // empty memo element would be valid; what counts as damage is the missing one.
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0]->Name, "a");
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの読み込みに失敗しました（OkiniList）。"});
    // The unreadable file is kept aside when the next save replaces it.
    list.SaveToFile();
    EXPECT_EQ(test::FilesStartingWith(program.DataFolder(), "OkiniList.xml.unreadable-").size(), 1u);
}

TEST_F(Favourites, pageWithoutDataFolder_reachesTheCaller) {
    std::filesystem::remove_all(program.DataFolder());
    EXPECT_THROW(list.WriteHtmlPage("x.css"), files::FileError);
    list.SaveToFile();
    // One text only: the page's failure went out as the exception and was not reported here as
    // well.
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（OkiniList）。"});
}

}  // namespace
}  // namespace harvelle
