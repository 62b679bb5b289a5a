// Nothing a store would not write back is dropped without a word: a file
// holding an element, an attribute or text that the store's shape does not
// hold, at any depth, is read as far as the store reads, the person is told
// once, and the next save keeps the file aside byte for byte before it
// replaces it. A file as the program writes it, and as the program on Windows
// writes it, loads without a word; so do comments, processing instructions
// and white space, which hold nothing the program ever wrote.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/Cp932.h"
#include "support/StoreTable.h"
#include "support/TestSupport.h"

namespace harvelle {
namespace {

using test::StoreRow;

// One change to a file: `from` (its first occurrence) becomes `to`.
struct Edit {
    const char* what;
    std::string from;
    std::string to;
};

// What one data store's file holds, and the edits of it.
struct StoreShape {
    const char* file;
    // As the program on Windows writes it (the work records, which only this
    // program writes, as it writes them): optional attributes left out, line
    // breaks as raw CR LF. Holds "<data>" and "</data>" once each.
    std::string windows;
    std::size_t records;  // what a load of it holds
    std::vector<Edit> unknown;
    std::vector<Edit> harmless;
};

std::string Sjis(const std::string& utf8) { return cp932::FromUtf8(utf8).value(); }

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n";

// A shape for every data store. The settings file is INI, not XML: it has no
// shape to step outside of.
std::vector<StoreShape> Shapes() {
    return {
        {"nikki.xml",
         kDecl + "<data><nikki_year target=\"2024\"><nikki_month target=\"6\">" +
             Sjis("<nikki_day target=\"1\" shuu=\"1\" youbi=\"土\" tenki=\"晴れ\" sdate=\"20240601090000\" "
                  "udate=\"\" soft=\"Tillora\">トマトを植えた\r\n水やり</nikki_day>") +
             Sjis("<nikki_day target=\"2\" shuu=\"1\" youbi=\"日\" tenki=\"\" image=\"3,4\" "
                  "sdate=\"20240602090000\" udate=\"20240602100000\" soft=\"Harvelle\"/>") +
             "</nikki_month></nikki_year></data>\r\n",
         2,
         {
             {"an attribute on a year", "<nikki_year target=\"2024\"", "<nikki_year target=\"2024\" note=\"x\""},
             {"an attribute on a month", "<nikki_month target=\"6\"", "<nikki_month target=\"6\" note=\"x\""},
             {"an attribute on an entry", "<nikki_day target=\"1\"", "<nikki_day mood=\"good\" target=\"1\""},
             {"a namespaced attribute on an entry", "<nikki_day target=\"1\"",
              "<nikki_day xml:lang=\"ja\" target=\"1\""},
             {"an element inside a month", "<nikki_month target=\"6\">", "<nikki_month target=\"6\"><note>x</note>"},
             {"an element inside a year", "<nikki_year target=\"2024\">",
              "<nikki_year target=\"2024\"><nikki_day target=\"9\"/>"},
             {"markup inside an entry's text", Sjis("トマトを植えた"), Sjis("<b>トマト</b>を植えた")},
             {"an element inside an empty entry", "soft=\"Harvelle\"/>",
              "soft=\"Harvelle\"><photo no=\"3\"/></nikki_day>"},
             {"text inside a month", "<nikki_month target=\"6\">", "<nikki_month target=\"6\">loose"},
         },
         {
             {"a comment inside an entry's text", Sjis("\r\n水やり"), Sjis("<!-- memo -->\r\n水やり")},
             {"a processing instruction inside a month", "<nikki_month target=\"6\">",
              "<nikki_month target=\"6\"><?note x?>"},
             {"CDATA for an entry's text", Sjis("\r\n水やり"), Sjis("<![CDATA[\r\n水やり]]>")},
             {"indented by hand", "<nikki_month target=\"6\">", "\r\n  <nikki_month target=\"6\">\r\n    "},
         }},
        {"nikki_template.xml",
         kDecl + "<data>" + Sjis("<nikki_template order=\"1\" title=\"種まき\">種をまいた\r\n</nikki_template>") +
             "<nikki_template order=\"2\" title=\"\"/></data>\r\n",
         2,
         {
             {"an attribute on a template", "<nikki_template order=\"1\"",
              "<nikki_template order=\"1\" colour=\"red\""},
             {"an element inside a template's text", Sjis("種をまいた"), Sjis("種を<i>まいた</i>")},
             {"an element inside an empty template", "title=\"\"/>", "title=\"\"><x/></nikki_template>"},
         },
         {
             {"a comment inside a template's text", Sjis("種をまいた"), Sjis("種を<!-- c -->まいた")},
         }},
        {"OkiniList.xml",
         kDecl + "<data><okini>" + Sjis("<name>種苗店</name>") +
             "<url>http://example.jp/?a=1&amp;b=2</url><memo></memo></okini>"
             "<okini><name>b</name><url>http://b.example/</url><memo/></okini></data>\r\n",
         2,
         {
             {"an attribute on a favourite", "<okini>", "<okini id=\"1\">"},
             {"an attribute on a name", "<name>", "<name lang=\"ja\">"},
             {"an element inside a favourite", "<memo></memo>", "<memo></memo><tag>x</tag>"},
             {"a second memo", "<memo></memo>", "<memo></memo><memo>more</memo>"},
             {"markup inside a name", Sjis("種苗店"), Sjis("<b>種苗店</b>")},
             {"text inside a favourite", "<okini>", "<okini>loose"},
         },
         {
             {"a comment inside a favourite", "<memo></memo>", "<!-- c --><memo></memo>"},
         }},
        {"NikkiPhoto.xml",
         kDecl + "<data><NikkiPhoto no=\"0\"><FolderName>202406</FolderName><file>0.jpg</file></NikkiPhoto>"
                 "<NikkiPhoto no=\"1\"><FolderName>202406</FolderName><file>1.jpg</file></NikkiPhoto></data>\r\n",
         2,
         {
             {"an attribute on a photo", "<NikkiPhoto no=\"0\"", "<NikkiPhoto no=\"0\" rotate=\"90\""},
             {"an attribute on a file name", "<file>0.jpg", "<file kind=\"jpeg\">0.jpg"},
             {"an extra child of a photo", "<file>0.jpg</file>", "<file>0.jpg</file><memo>x</memo>"},
             {"a second file name", "<file>0.jpg</file>", "<file>0.jpg</file><file>0.heic</file>"},
             {"markup inside a folder name", "<FolderName>202406</FolderName><file>0",
              "<FolderName><x/>202406</FolderName><file>0"},
         },
         {
             {"a comment inside a photo", "<file>0.jpg</file>", "<file>0.jpg</file><!-- c -->"},
         }},
        {"NikkiSagyou.xml",
         kDecl + "<data>" +
             Sjis("<nikki_sagyou date=\"20240601\" work=\"収穫\" crop=\"トマト\" amount=\"1.5\" "
                  "unit=\"kg\">赤く熟した\r\n三個</nikki_sagyou>") +
             Sjis("<nikki_sagyou date=\"20240602\" work=\"種まき\" crop=\"\" amount=\"\" unit=\"\"/>") + "</data>\r\n",
         2,
         {
             {"an attribute on a row", "<nikki_sagyou date=\"20240601\"",
              "<nikki_sagyou date=\"20240601\" weather=\"sunny\""},
             {"markup inside a row's note", Sjis("三個"), Sjis("<b>三個</b>")},
             {"an element inside an empty row", "unit=\"\"/>", "unit=\"\"><photo no=\"1\"/></nikki_sagyou>"},
         },
         {
             {"a comment inside a row's note", Sjis("\r\n三個"), Sjis("<!-- c -->\r\n三個")},
             {"CDATA for a row's note", Sjis("\r\n三個"), Sjis("<![CDATA[\r\n三個]]>")},
         }},
    };
}

// What every store's root can hold that the program never writes.
std::vector<Edit> AtTheTop() {
    return {
        {"an attribute on the root", "<data>", "<data version=\"2\">"},
        {"a namespace declaration on the root", "<data>", "<data xmlns:x=\"urn:x\">"},
        {"an element beside the records", "</data>", "<other/></data>"},
        {"text beside the records", "</data>", "loose</data>"},
    };
}

std::string Applied(const std::string& bytes, const Edit& e) {
    const std::size_t at = bytes.find(e.from);
    if (at == std::string::npos) {
        ADD_FAILURE() << e.what << ": nothing to change";
        return bytes;
    }
    return bytes.substr(0, at) + e.to + bytes.substr(at + e.from.size());
}

TEST(UnknownContent, everyUnknownShape_everyStore_isKeptAsideBeforeTheFirstSave_andToldOnce) {
    for (const StoreShape& s : Shapes()) {
        const StoreRow row = test::DataStore(s.file);
        std::vector<Edit> edits = AtTheTop();
        edits.insert(edits.end(), s.unknown.begin(), s.unknown.end());
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(s.file) + ": " + e.what);
            const std::string bytes = Applied(s.windows, e);
            test::StorePlace at(row, bytes);
            std::string log;
            auto store = at.Loaded(log);
            EXPECT_EQ(at.notifier.texts, std::vector<std::string>{row.readInPart});
            EXPECT_NE(log.find("read only in part"), std::string::npos) << log;
            // Read as far as the store reads.
            EXPECT_GE(store->Records(), 1u);
            EXPECT_TRUE(at.Copies("unreadable").empty());

            EXPECT_TRUE(store->Save());
            EXPECT_TRUE(store->Save());
            const auto copies = at.Copies("unreadable");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies[0]), bytes);
            EXPECT_EQ(at.notifier.texts.size(), 1u);
        }
    }
}

TEST(UnknownContent, asTheProgramWritesIt_asWindowsWritesIt_andWithNotes_loadsWithoutAWord) {
    for (const StoreShape& s : Shapes()) {
        const StoreRow row = test::DataStore(s.file);
        std::vector<Edit> edits = {{"as the program on Windows writes it", "", ""},
                                   {"with a comment and a processing instruction at the top", "<data>",
                                    "<!-- written by hand --><data><?note x?>"}};
        edits.insert(edits.end(), s.harmless.begin(), s.harmless.end());
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(s.file) + ": " + e.what);
            test::StorePlace at(row, Applied(s.windows, e));
            auto store = at.Loaded();
            EXPECT_TRUE(at.notifier.texts.empty());
            EXPECT_EQ(store->Records(), s.records);
            // What the program writes of it loads without a word as well.
            EXPECT_TRUE(store->Save());
            auto again = at.Loaded();
            EXPECT_TRUE(at.notifier.texts.empty());
            EXPECT_EQ(again->Records(), s.records);
            EXPECT_TRUE(at.Copies("unreadable").empty());
        }
    }
}

}  // namespace
}  // namespace harvelle
