/*
 * Checks how a list of ten diary templates is read from its XML file, sorted and written back. A
 * test puts the data folder in the state it needs, loads a list, and compares a flat text dump of
 * the slots or the messages the notifier collected. Loading fills the slots from the front and
 * leaves the rest empty, so expected values are the entries read followed by padding from Empty().
 * Where the content on disk matters rather than the list in memory, a second list is loaded.
 */
#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "store/SyncState.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（nikki_template）。";

class Templates : public test::StoreFixture<TNikkiTemplateList> {
protected:
    // The arguments go in unescaped, so they must not contain characters such as <, & or quotes.
    static std::string T(const std::string& order, const std::string& title, const std::string& text) {
        return "<nikki_template order=\"" + order + "\" title=\"" + title + "\">" + text + "</nikki_template>";
    }
    // "order|title|text" of every template.
    std::vector<std::string> Dump() { return Dump(list); }
    static std::vector<std::string> Dump(const TNikkiTemplateList& list) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.Count(); ++i) {
            out.push_back(std::to_string(list[i]->Order) + "|" + list[i]->Title + "|" + list[i]->Text);
        }
        return out;
    }
    static std::vector<std::string> Empty(std::size_t n) { return std::vector<std::string>(n, "0||"); }
    static std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(Templates, noFile_tenEmptyTemplates) {
    list.LoadFromFile();
    EXPECT_EQ(Dump(), Empty(10));
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Templates, threeElements_fillTheFirstThree_andSortAfterTheEmptyOnes) {
    File(T("1", "水", "水やり") + T("2", "肥", "追肥") + T("abc", "x", "y"));
    list.LoadFromFile();
    EXPECT_TRUE(notifier.texts.empty());
    EXPECT_EQ(Dump(), Concat({"1|水|水やり", "2|肥|追肥", "0|x|y"}, Empty(7)));
    // The sort is ascending: the eight zeros take indexes 0 to 7, which pushes orders 1 and 2 into
    // the last two slots.
    list.SortByOrder();
    // Eight templates with Order 0 come first ("abc" counts as 0).
    EXPECT_EQ(list[8]->Title, "水");
    EXPECT_EQ(list[9]->Title, "肥");
}

TEST_F(Templates, readFailures_keepWhatWasReadAndSayItOnce) {
    struct Case {
        std::string file;
        std::vector<std::string> expected;
    };
    // One element more than the list holds: the first ten are kept, yet the load still reports a
    // failure.
    std::string eleven;
    for (int i = 1; i <= 11; ++i) {
        eleven += T(std::to_string(i), "t" + std::to_string(i), "x");
    }
    std::vector<std::string> firstTen;
    for (int i = 1; i <= 10; ++i) {
        firstTen.push_back(std::to_string(i) + "|t" + std::to_string(i) + "|x");
    }
    // In the third file the missing title stops the reading: order 7 is already stored, so that
    // slot dumps as "7||", and the well-formed element after it is not taken. In the fourth the
    // missing order leaves the slot empty, title included.
    const Case cases[] = {
        {"abc", Empty(10)},
        {eleven, firstTen},
        {T("5", "a", "b") + "<nikki_template order=\"7\">text</nikki_template>" + T("1", "c", "d"),
         Concat({"5|a|b", "7||"}, Empty(8))},
        {T("5", "a", "b") + "<nikki_template title=\"t\">text</nikki_template>", Concat({"5|a|b"}, Empty(9))},
    };
    for (const Case& c : cases) {
        notifier.texts.clear();
        // Each file as the first this folder ever had.
        std::filesystem::remove_all(SyncState::Folder(program));
        if (c.file == "abc") {
            test::WriteBytes(program.DataFile("nikki_template.xml"), "abc");
        } else {
            File(c.file);
        }
        // A new list for each case, so that no slot still holds what an earlier file put there.
        TNikkiTemplateList first(program, notifier);
        first.LoadFromFile();
        EXPECT_EQ(Dump(first), c.expected) << c.file;
        EXPECT_EQ(notifier.texts, std::vector<std::string>{kReadFailed}) << c.file;
    }
}

TEST_F(Templates, saveThenLoad_keepsOrderTitleAndTextWithLineBreaks) {
    list.LoadFromFile();
    for (std::size_t i = 0; i < list.Count(); ++i) {
        // Orders run from 10 down to 1 against the index, so a save that sorted or renumbered the
        // list would change the dump.
        list[i]->Order = static_cast<int>(10 - i);
        list[i]->Title = "題" + std::to_string(i) + "<&>\"";
        list[i]->Text = "一行目\r\n二行目 " + std::to_string(i) + " 🍅\r\n";
    }
    // This slot had 7. A negative order has to survive the round trip as well.
    list[3]->Order = -2;
    const auto before = Dump();
    list.SaveToFile();
    EXPECT_TRUE(notifier.texts.empty());
    TNikkiTemplateList again(program, notifier);
    again.LoadFromFile();
    EXPECT_EQ(Dump(again), before);
    EXPECT_TRUE(notifier.texts.empty());
}

TEST_F(Templates, failedLoad_isKeptAsideBeforeTheNextSave) {
    test::WriteBytes(program.DataFile("nikki_template.xml"), "abc");
    list.LoadFromFile();
    list.SaveToFile();
    const auto kept = test::FilesStartingWith(program.DataFolder(), "nikki_template.xml.unreadable-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::ReadBytes(kept[0]), "abc");
}

TEST_F(Templates, saveWithoutDataFolder_saysSoOnce) {
    list.LoadFromFile();
    // Removed only after the load, so the one expected message comes from the save.
    std::filesystem::remove_all(program.DataFolder());
    list.SaveToFile();
    EXPECT_EQ(notifier.texts, std::vector<std::string>{"データの保存に失敗しました（nikki_template）。"});
}

}  // namespace
}  // namespace harvelle
