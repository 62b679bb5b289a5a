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

#include "favourites/OkiniStore.h"
#include "photos/PhotoStore.h"
#include "platform/Cp932.h"
#include "store/Nikki.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle {
namespace {

struct Handle {
    std::function<void()> load;
    std::function<bool()> save;
    std::function<std::size_t()> records;
};

template <typename Store>
std::shared_ptr<Store> Made(const ProgramFolder& f, Notifier& n) {
    return std::make_shared<Store>(f, n);
}

// One change to a file: `from` (its first occurrence) becomes `to`.
struct Edit {
    const char* what;
    std::string from;
    std::string to;
};

struct StoreShape {
    const char* file;
    std::string readInPart;
    // As the program on Windows writes it: optional attributes left out,
    // line breaks as raw CR LF. Holds "<data>" and "</data>" once each.
    std::string windows;
    std::size_t records;  // what a load of it holds
    std::vector<Edit> unknown;
    std::vector<Edit> harmless;
    std::function<Handle(const ProgramFolder&, Notifier&)> make;
};

std::string Sjis(const std::string& utf8) { return cp932::FromUtf8(utf8).value(); }

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\r\n";

std::vector<StoreShape> Shapes() {
    return {
        {"nikki.xml",
         "データの一部しか読み込めませんでした（nikki）。元のファイルは次の保存の前に別の名前で残します。",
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
         },
         [](const ProgramFolder& f, Notifier& n) {
             auto s = Made<TNikki>(f, n);
             return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); },
                           [s] {
                               TNikkiDayRefList all;
                               s->CollectAllDays(all);
                               return all.Count();
                           }};
         }},
        {"nikki_template.xml",
         "データの一部しか読み込めませんでした（nikki_template）。元のファイルは次の保存の前に別の名前で残します。",
         kDecl + "<data>" + Sjis("<nikki_template order=\"1\" title=\"種まき\">種をまいた\r\n</nikki_template>") +
             "<nikki_template order=\"2\" title=\"\"/></data>\r\n",
         1,
         {
             {"an attribute on a template", "<nikki_template order=\"1\"",
              "<nikki_template order=\"1\" colour=\"red\""},
             {"an element inside a template's text", Sjis("種をまいた"), Sjis("種を<i>まいた</i>")},
             {"an element inside an empty template", "title=\"\"/>", "title=\"\"><x/></nikki_template>"},
         },
         {
             {"a comment inside a template's text", Sjis("種をまいた"), Sjis("種を<!-- c -->まいた")},
         },
         [](const ProgramFolder& f, Notifier& n) {
             auto s = Made<TNikkiTemplateList>(f, n);
             return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); },
                           [s] {
                               std::size_t titled = 0;
                               for (std::size_t i = 0; i < s->Count(); ++i) {
                                   titled += (*s)[i]->Title.empty() ? 0 : 1;
                               }
                               return titled;
                           }};
         }},
        {"OkiniList.xml",
         "データの一部しか読み込めませんでした（OkiniList）。元のファイルは次の保存の前に別の名前で残します。",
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
         },
         [](const ProgramFolder& f, Notifier& n) {
             auto s = Made<TOkiniList>(f, n);
             return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); }, [s] { return s->Count(); }};
         }},
        {"NikkiPhoto.xml",
         "データの一部しか読み込めませんでした（NikkiPhoto）。元のファイルは次の保存の前に別の名前で残します。",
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
         },
         [](const ProgramFolder& f, Notifier& n) {
             std::filesystem::create_directories(f.DataFile("NikkiPhoto/202406/reduce"));
             for (const char* name : {"0.jpg", "1.jpg"}) {
                 test::WriteBytes(f.DataFile("NikkiPhoto/202406/reduce") / name, "x");
             }
             auto s = Made<TNikkiPhotoList>(f, n);
             return Handle{[s] { s->LoadFromFile(); }, [s] { return s->SaveToFile(); }, [s] { return s->Count(); }};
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

std::vector<std::filesystem::path> CopiesOf(const ProgramFolder& program, const char* file) {
    return test::FilesStartingWith(program.DataFolder(), std::string(file) + ".unreadable-");
}

TEST(UnknownContent, everyUnknownShape_everyStore_isKeptAsideBeforeTheFirstSave_andToldOnce) {
    for (const StoreShape& s : Shapes()) {
        std::vector<Edit> edits = AtTheTop();
        edits.insert(edits.end(), s.unknown.begin(), s.unknown.end());
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(s.file) + ": " + e.what);
            test::TempFolder folder;
            const ProgramFolder program = folder.Program();
            const std::string bytes = Applied(s.windows, e);
            test::WriteBytes(program.DataFile(s.file), bytes);
            test::RecordingNotifier n;
            Handle store = s.make(program, n);
            testing::internal::CaptureStderr();
            store.load();
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(n.texts, std::vector<std::string>{s.readInPart});
            EXPECT_NE(log.find("read only in part"), std::string::npos) << log;
            // Read as far as the store reads.
            EXPECT_GE(store.records(), 1u);
            EXPECT_TRUE(CopiesOf(program, s.file).empty());

            EXPECT_TRUE(store.save());
            EXPECT_TRUE(store.save());
            const auto copies = CopiesOf(program, s.file);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::ReadBytes(copies[0]), bytes);
            EXPECT_EQ(n.texts.size(), 1u);
        }
    }
}

TEST(UnknownContent, asTheProgramWritesIt_asWindowsWritesIt_andWithNotes_loadsWithoutAWord) {
    for (const StoreShape& s : Shapes()) {
        std::vector<Edit> edits = {{"as the program on Windows writes it", "", ""},
                                   {"with a comment and a processing instruction at the top", "<data>",
                                    "<!-- written by hand --><data><?note x?>"}};
        edits.insert(edits.end(), s.harmless.begin(), s.harmless.end());
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(s.file) + ": " + e.what);
            test::TempFolder folder;
            const ProgramFolder program = folder.Program();
            test::WriteBytes(program.DataFile(s.file), Applied(s.windows, e));
            test::RecordingNotifier n;
            Handle store = s.make(program, n);
            store.load();
            EXPECT_TRUE(n.texts.empty());
            EXPECT_EQ(store.records(), s.records);
            // What the program writes of it loads without a word as well.
            EXPECT_TRUE(store.save());
            Handle again = s.make(program, n);
            again.load();
            EXPECT_TRUE(n.texts.empty());
            EXPECT_EQ(again.records(), s.records);
            EXPECT_TRUE(CopiesOf(program, s.file).empty());
        }
    }
}

}  // namespace
}  // namespace harvelle
