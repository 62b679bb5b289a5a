/*
 * Checks how XML documents are read, bounded, compared with an expected shape and written back.
 * Input goes in through Document::Parse as bytes or through Document::Load as a file, and a
 * refusal comes out as an XmlError. Many tests search that error's message, so rewording a message
 * breaks them. The writer test takes Document::Serialize as its reference, so it proves that the
 * two outputs agree, not what the bytes are. The tests share helper functions but no variables, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "platform/XmlDocument.h"
#include "support/TestSupport.h"

namespace harvelle::xml {
namespace {

// An attribute that is there but empty gives an optional holding "", and one that is not there
// gives nullopt. Callers can tell the two apart only as long as Attribute does not fold one into
// the other.
TEST(XmlDocument, attributeMissingDiffersFromEmpty) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "a.xml";
    test::WriteBytes(file, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r a=\"\" b=\"x&amp;y\"/>");
    const Document doc = Document::Load(file);
    const Node root = doc.Root();
    EXPECT_EQ(root.Attribute("a"), std::optional<std::string>(""));
    EXPECT_EQ(root.Attribute("b"), std::optional<std::string>("x&y"));
    EXPECT_EQ(root.Attribute("c"), std::nullopt);
}

TEST(XmlDocument, valuesAreStoredAsGiven_notReadAsMarkup) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "b.xml";
    Document doc = Document::Create("r");
    Node e = doc.Root().AppendElement("e");
    // The value already looks escaped, so its ampersand has to be escaped again: written as it
    // stands, "&amp;" would come back as "&". The line break is at risk too, because an XML parser
    // turns a literal CR LF in an attribute into white space. It survives only if it is written as
    // character references.
    e.SetAttribute("v", "&amp; <\"line\r\nbreak\">");
    // In element text a parser turns a literal CR LF into a single LF, so the CR needs a reference
    // here as well. "]]>" may not stand unescaped in text, and the tomato has no CP932 form.
    e.SetText("&lt; ]]> 🍅\r\nx");
    doc.Save(file);
    const Document back = Document::Load(file);
    const auto nodes = back.Select("/r/e");
    // An ASSERT, because the lines below index nodes[0], which is undefined on an empty result.
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].Attribute("v"), std::optional<std::string>("&amp; <\"line\r\nbreak\">"));
    EXPECT_EQ(nodes[0].Text(), "&lt; ]]> 🍅\r\nx");
}

// A missing file, markup that is not well formed and a file of no bytes all end in the same
// exception type, so a caller needs only one handler.
TEST(XmlDocument, loadFailures_throw) {
    test::TempFolder tmp;
    EXPECT_THROW(Document::Load(tmp.path() / "missing.xml"), XmlError);
    test::WriteBytes(tmp.path() / "bad.xml", "<r><unclosed></r>");
    EXPECT_THROW(Document::Load(tmp.path() / "bad.xml"), XmlError);
    test::WriteBytes(tmp.path() / "empty.xml", "");
    EXPECT_THROW(Document::Load(tmp.path() / "empty.xml"), XmlError);
}

// Answers the refusal's message, or "(loaded)" when nothing was thrown. A search for an expected
// message then fails on "(loaded)" and shows what happened. Exceptions other than XmlError are not
// caught and fail the test.
std::string RefusalOf(const std::string& bytes, const Limits& limits = {}) {
    try {
        (void)Document::Parse(bytes, limits);
    } catch (const XmlError& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(XmlDocument, anyDocumentTypeDeclaration_isRefusedBeforeItsEntitiesAreExpanded) {
    test::TempFolder tmp;
    // The file really exists, so an external entity that was expanded would have something to
    // bring in.
    test::WriteBytes(tmp.path() / "secret.txt", "SECRET");
    // The last three cases define no entity in the document: one names an external DTD, one has a
    // bare declaration and one gives only an attribute default. They are refused for the
    // declaration itself, not for what it contains.
    const std::string cases[] = {
        test::EntityBomb("<data>&e9;</data>"),
        test::EntityBomb("<data a=\"&e9;\"/>"),
        "<?xml version=\"1.0\"?><!DOCTYPE data [<!ENTITY s SYSTEM \"" + (tmp.path() / "secret.txt").string() +
            "\">]><data>&s;</data>",
        "<?xml version=\"1.0\"?><!DOCTYPE data SYSTEM \"data.dtd\"><data/>",
        "<?xml version=\"1.0\"?><!DOCTYPE data><data/>",
        "<?xml version=\"1.0\"?><!DOCTYPE data [<!ATTLIST data a CDATA \"x\">]><data/>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 120));
        // The message is checked and not just the failure, since these inputs could also fail for
        // another reason, such as a limit or an entity that cannot be resolved.
        EXPECT_NE(RefusalOf(bytes).find("document type declaration"), std::string::npos) << RefusalOf(bytes);
        const auto file = tmp.path() / "d.xml";
        test::WriteBytes(file, bytes);
        EXPECT_THROW(Document::Load(file), XmlError);
    }
}

TEST(XmlDocument, limits_textNodesAndFileSize) {
    // Small limits put both edges within reach of short inputs; members not set here keep their
    // defaults.
    Limits small;
    small.maxText = 1000;
    small.maxNodes = 20;
    const std::string text(1000, 'a');
    // At the limit: loads, as one text node however the parser delivers it.
    const Document atLimit = Document::Parse("<data><t>" + text + "</t></data>", small);
    EXPECT_EQ(atLimit.Select("/data/t")[0].Text(), text);
    // A parser may hand over a long text in several pieces. They have to end up in one node, or a
    // query for text() would find more than one.
    EXPECT_EQ(atLimit.Select("/data/t/text()").size(), 1u);
    // One character over: 1000 + 1 = 1001. The next two checks reach 1001 as well, with 999 plus
    // two characters given as references or in a CDATA section, so the pieces must be added up and
    // not measured one by one.
    EXPECT_NE(RefusalOf("<data><t>" + text + "b</t></data>", small).find("a text larger than 1000"), std::string::npos);
    // Character references, CDATA and blank text count as text too.
    EXPECT_NE(RefusalOf("<data><t>" + text.substr(0, 999) + "&amp;&#65;</t></data>", small).find("text larger"),
              std::string::npos);
    EXPECT_NE(RefusalOf("<data><t>" + text.substr(0, 999) + "<![CDATA[xy]]></t></data>", small).find("text larger"),
              std::string::npos);
    // Text on both sides of a child is two texts, each within the limit.
    EXPECT_EQ(RefusalOf("<data>" + text + "<c/>" + text + "</data>", small), "(loaded)");
    // Nodes: the root, then each element with its attributes (two nodes each).
    EXPECT_EQ(RefusalOf("<data><a x=\"1\"/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/></data>", small),
              "(loaded)");
    // The second attribute on the first child costs two more nodes, which takes the count past 20.
    EXPECT_NE(RefusalOf("<data><a x=\"1\" y=\"2\"/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/>"
                        "</data>",
                        small)
                  .find("more than 20 nodes"),
              std::string::npos);
    // The default limits take a long text.
    EXPECT_EQ(Document::Parse("<data>" + std::string(11 << 20, 'x') + "</data>").Root().Text().size(),
              std::size_t{11} << 20);

    // A file above the size limit is refused from its size alone (a sparse
    // file of 256 MB and one byte reads nothing).
    test::TempFolder tmp;
    const auto big = tmp.path() / "big.xml";
    test::WriteBytes(big, "<data/>");
    std::filesystem::resize_file(big, files::kMaxLoadBytes + 1);
    try {
        (void)Document::Load(big);
        ADD_FAILURE() << "a file above the limit loaded";
    } catch (const XmlError& e) {
        // The wording matters: resize_file fills the added part with zero bytes, which are not
        // well-formed XML after the root. Without this check, a failure from parsing the whole
        // file would pass as well.
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
}

// Builds a0, a1 and so on, each with a space in front so that the result can follow a tag name
// directly. The names differ because a repeated attribute is itself an error in XML. The value
// goes in unescaped, so it must not hold a double quote.
std::string Attributes(std::size_t count, const std::string& value = "") {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += " a" + std::to_string(i) + "=\"" + value + "\"";
    }
    return out;
}

// The attributes of a start tag are counted before the parser sees them,
// wherever the pieces in which the file is read split the tag, a quoted value
// or a comment: the padding moves each across every place of a piece's end.
TEST(XmlDocument, attributeBound_holdsWhereverThePiecesSplitTheFile) {
    test::TempFolder tmp;
    const auto file = tmp.path() / "f.xml";
    // The head is 28 + pad bytes long, so "<data" starts at offset 3728 in the first round and at
    // 4327 in the last, one byte further each time. A fixed offset such as 4096 therefore falls
    // inside the start tag in early rounds and inside the comment in late ones.
    for (std::size_t pad = 3700; pad < 4300; ++pad) {
        SCOPED_TRACE(pad);
        const std::string head = "<?xml version=\"1.0\"?><!--" + std::string(pad, 'x') + "-->";
        test::WriteBytes(file, head + "<data" + Attributes(65) + "/>");
        try {
            Document::Load(file);
            ADD_FAILURE() << "65 attributes loaded";
        } catch (const XmlError& e) {
            EXPECT_NE(std::string(e.what()).find("more than 64 attributes on one element"), std::string::npos)
                << e.what();
        }
        // Quoted '=', '>' and the other quote, and markup in a comment, are no attributes.
        test::WriteBytes(
            file, head + "<data" + Attributes(64, "=>'=") + "><!--<e" + Attributes(100) + ">--><r a='\"=\"'/></data>");
        // With exactly 64 real attributes, a single quoted or commented '=' counted by mistake
        // would make 65 and refuse the file.
        EXPECT_NO_THROW(Document::Load(file));
    }
}

TEST(XmlDocument, attributeAndNamespaceBounds) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* refused;  // nullptr: loads
    };
    // Widens ASCII to UTF-16 behind a byte order mark: '<' becomes 00 3C in big-endian order and
    // 3C 00 in little-endian. The braces build a string of two characters, so the zero byte is
    // kept and does not end it.
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string out = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (char c : ascii) {
            out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        }
        return out;
    };
    // Nested elements add up: 40 + 25 = 65 is over the bound, and 40 + 24 = 64 just meets it. No
    // single set has more than 64 attributes, so only the count of declarations in scope can
    // refuse them. The p and q prefixes keep the inner names from redeclaring the outer ones.
    std::string ns40, ns25, ns24;
    for (int i = 0; i < 40; ++i) {
        ns40 += " xmlns:p" + std::to_string(i) + "=\"urn:p\"";
        if (i < 25) {
            ns25 += " xmlns:q" + std::to_string(i) + "=\"urn:q\"";
        }
        if (i < 24) {
            ns24 += " xmlns:q" + std::to_string(i) + "=\"urn:q\"";
        }
    }
    // In the "again and again" case, declarations must leave the count when their element closes.
    // If they stayed, the second sibling would already stand at 64 + 40 = 104.
    const Case cases[] = {
        {"64 attributes", "<data" + Attributes(64) + "/>", nullptr},
        {"65 attributes", "<data" + Attributes(65) + "/>", "more than 64 attributes on one element"},
        {"65 with spaces around the equals signs",
         "<data" +
             [] {
                 std::string a;
                 for (int i = 0; i < 65; ++i) {
                     // XML allows white space around the equals sign and either kind of quote, so
                     // a count that looked for =" would find nothing here.
                     a += "\r\n a" + std::to_string(i) + " =\t''";
                 }
                 return a;
             }() +
             "/>",
         "more than 64 attributes on one element"},
        {"65 in UTF-16LE", utf16("<data" + Attributes(65) + "/>", false), "more than 64 attributes on one element"},
        {"65 in UTF-16BE", utf16("<data" + Attributes(65) + "/>", true), "more than 64 attributes on one element"},
        {"64 in UTF-16LE", utf16("<data" + Attributes(64) + "/>", false), nullptr},
        {"65 namespace declarations in scope", "<data" + ns40 + "><e" + ns25 + "/></data>",
         "more than 64 namespace declarations in scope"},
        {"64 in scope, again and again",
         "<data><e" + ns40 + "><e" + ns24 + "/></e><e" + ns40 + "><e" + ns24 + "/></e><e" + ns40 + "/></data>",
         nullptr},
        {"xmlns-like names are attributes only",
         "<data" +
             [] {
                 std::string a;
                 for (int i = 0; i < 60; ++i) {
                     // If a name were taken for a declaration because it begins with "xmlns",
                     // these 60 would join the 64 real ones below and the document would be
                     // refused.
                     a += " xmlnsx" + std::to_string(i) + "=\"\"";
                 }
                 return a;
             }() +
             "><e" + ns40 + ns24 + "/></data>",
         nullptr},
        {"attributes in CDATA and a processing instruction",
         "<data><![CDATA[<e" + Attributes(100) + ">]]]]><?pi <e" + Attributes(100) + "> ?></data>", nullptr},
        {"EBCDIC", std::string("\x4c\x6f\xa7\x94", 4) + "<data/>", "an encoding the program does not read"},
        // Encodings in which markup is not the ASCII bytes the counting looks for.
        {"declared UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><data+ACA-a0+AD0AIgAi-/>",
         "the encoding UTF-7, which the program does not read"},
        {"declared EBCDIC", "<?xml version='1.0' encoding='ibm037'?><data/>", "the encoding IBM037"},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><data/>", nullptr},
        {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><data/>", nullptr},
        {"declared Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><data/>", nullptr},
        {"declared UTF-16 behind a UTF-16 mark", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><data/>", false),
         nullptr},
        {"another processing instruction first", "<?note encoding=\"UTF-7\"?><data/>", nullptr},
        // "\x81]" is one Shift-JIS character: the CDATA section goes on past
        // "]>", and the comment opener inside it hides nothing.
        {"a Shift-JIS character ending in ']' before \"]>\" in CDATA",
         "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?><data><r><![CDATA[\x81]]><!--]]></r><r" + Attributes(65) +
             "/><!-- --></data>",
         "more than 64 attributes on one element"},
        {"the same bytes in UTF-8 end the CDATA section",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><r><![CDATA[\xe3\x81]]]><r" + Attributes(65) + "/></data>",
         "more than 64 attributes on one element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Document::Parse(c.bytes);
            EXPECT_EQ(c.refused, nullptr);
        } catch (const XmlError& e) {
            // This has to stop the test before the next line, because searching for a null pointer
            // is undefined.
            ASSERT_NE(c.refused, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
        }
    }
}

TEST(XmlDocument, differenceFromWritten) {
    struct Case {
        std::string bytes;
        bool same;
    };
    const std::string sjis = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>";
    const std::string kanji = "\x93\xfa\x8b\x4c";  // 日記 in CP932
    // The encoding is judged by its name and by the bytes. A declared UTF-8 differs even when the
    // content is plain ASCII, while a missing declaration passes until a byte outside ASCII
    // appears. The kanji bytes under ISO-8859-1 would read as four Latin characters.
    const Case cases[] = {
        {sjis + "<data><r/><r>" + kanji + "</r></data>", true},
        {sjis + "<data>\r\n  <r/>\r\n</data>\r\n", true},  // indented by hand
        {sjis + "<data/>", true},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><data><r/></data>", true},
        {"<?xml version=\"1.0\" encoding=\"cp932\"?><data><r/></data>", true},
        {"<?xml version=\"1.0\"?><data><r a=\"x\"/></data>", true},  // plain ASCII reads the same
        {"<data><r/></data>", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><data><r>" + kanji + "</r></data>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><r/></data>", false},
        {"<?xml version=\"1.0\"?><data><r>\xe6\x97\xa5</r></data>", false},  // UTF-8 without a word of it
        {sjis + "<diary><r/></diary>", false},
        {sjis + "<data xmlns=\"urn:x\"><r/></data>", false},
        {sjis + "<data version=\"2\"><r/></data>", false},  // an attribute the program does not write
        {sjis + "<data><r/><other/><r/></data>", false},
        {sjis + "<data><r/>loose text</data>", false},
        {sjis + "<data><r/><!-- a note --></data>", true},
        {sjis + "<!-- a note --><data><r/></data>", true},
        {sjis + "<data><x:r xmlns:x=\"urn:x\"/></data>", false},
    };
    // The shape allows a root "data" without attributes and children "r" with an attribute "a".
    // That is why version="2", the element "other" and the prefixed "x:r" count as differences.
    const Shape shape{"data", {}, false, false, {{"r", {"a"}, true, true, {}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Document doc = Document::Parse(c.bytes);
        // An empty answer means no difference; otherwise it is the text printed when the check
        // fails.
        EXPECT_EQ(doc.DifferenceFromWritten(shape).empty(), c.same) << doc.DifferenceFromWritten(shape);
    }
}

TEST(XmlDocument, whatTheProgramWrites_isWhatItWrites) {
    Document doc = Document::Create("data");
    Node r = doc.Root().AppendElement("r");
    r.SetAttribute("a", "トマト");
    r.SetText("日記\r\n🍅");
    // The bytes are parsed again because the comparison also covers the declaration and how the
    // values were written, not just the tree in memory.
    const Document back = Document::Parse(doc.Serialize());
    EXPECT_EQ(back.DifferenceFromWritten(Shape{"data", {}, false, false, {{"r", {"a"}, true, true, {}}}}), "");
}

// The writer that skips the document gives the document's bytes exactly,
// whatever the values hold.
TEST(XmlWriter, writesWhatTheDocumentWould_byteForByte) {
    // The strings with control or invalid bytes give their length, since a plain literal would end
    // at the first zero byte. "c" stands in a literal of its own because it is a hex digit:
    // "\x07c" would be read as one escape.
    const std::string values[] = {
        "",
        "plain",
        "トマト ① ～ \\ ¥",
        "& < > \" ' ]]> &amp; &#13;",
        "line\r\nbreak\nlf\rcr\ttab",
        std::string("\x01\x02\x1f", 3),  // only characters XML cannot hold
        std::string("a\0b\x07"
                    "c",
                    5),                       // some of them among others
        "🍅 𠮷 \xe2\x82",                      // beyond CP932, and a cut-off character
        std::string("\xff\xfe invalid", 10),  // not UTF-8 at all
    };
    for (const std::string& v : values) {
        SCOPED_TRACE(testing::PrintToString(v));
        // Root with records: one with an attribute and a text, one empty,
        // one with a child that holds the text, one with only attributes.
        Document doc = Document::Create("data");
        // Both sides are driven in step. Every call on the writer mirrors one on the document,
        // with attributes before text, as they stand in the output. A new step has to be added to
        // both.
        Writer w("data");
        Node a = doc.Root().AppendElement("rec");
        w.Open("rec");
        a.SetAttribute("v", v);
        w.Attribute("v", v);
        // With the value "" this also settles whether an element given an empty text is written
        // like one given none; both sides must choose the same form.
        a.SetText(v);
        w.Text(v);
        w.Close();
        doc.Root().AppendElement("rec");
        w.Open("rec");
        w.Close();
        Node outer = doc.Root().AppendElement("outer");
        w.Open("outer");
        outer.SetAttribute("x", "1");
        w.Attribute("x", "1");
        outer.AppendElement("inner").SetText(v);
        w.Open("inner");
        w.Text(v);
        w.Close();
        w.Close();
        Node attrs = doc.Root().AppendElement("rec");
        w.Open("rec");
        attrs.SetAttribute("a", v);
        attrs.SetAttribute("b", "");
        w.Attribute("a", v);
        w.Attribute("b", "");
        // Left open: Finish closes it.
        EXPECT_EQ(w.Finish(), doc.Serialize());
    }
    // An empty root.
    Writer empty("data");
    EXPECT_EQ(empty.Finish(), Document::Create("data").Serialize());
}

TEST(IsShiftJisName, theNamesReadAsCp932) {
    for (const char* name : {"SHIFT-JIS", "shift_jis", "Shift_JIS", "SJIS", "MS_KANJI", "csShiftJIS", "CP932"}) {
        EXPECT_TRUE(IsShiftJisName(name)) << name;
    }
    // "SHIFT-JIS2" shows that the whole name has to match and not just its beginning.
    for (const char* name : {"", "UTF-8", "EUC-JP", "ISO-8859-1", "SHIFT-JIS2"}) {
        EXPECT_FALSE(IsShiftJisName(name)) << name;
    }
}

TEST(LfToCrLf, onlyLoneLineFeeds) {
    // The pair after b must not become CR CR LF, and the lone CR after c stays as it is. The LF at
    // the very end is converted too, although nothing follows it.
    EXPECT_EQ(LfToCrLf("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\rd\r\n");
    EXPECT_EQ(LfToCrLf(""), "");
}

}  // namespace
}  // namespace harvelle::xml
