#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "platform/XmlDocument.h"
#include "support/TestSupport.h"

namespace harvelle::xml {
namespace {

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
    e.SetAttribute("v", "&amp; <\"line\r\nbreak\">");
    e.SetText("&lt; ]]> 🍅\r\nx");
    doc.Save(file);
    const Document back = Document::Load(file);
    const auto nodes = back.Select("/r/e");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].Attribute("v"), std::optional<std::string>("&amp; <\"line\r\nbreak\">"));
    EXPECT_EQ(nodes[0].Text(), "&lt; ]]> 🍅\r\nx");
}

TEST(XmlDocument, loadFailures_throw) {
    test::TempFolder tmp;
    EXPECT_THROW(Document::Load(tmp.path() / "missing.xml"), XmlError);
    test::WriteBytes(tmp.path() / "bad.xml", "<r><unclosed></r>");
    EXPECT_THROW(Document::Load(tmp.path() / "bad.xml"), XmlError);
    test::WriteBytes(tmp.path() / "empty.xml", "");
    EXPECT_THROW(Document::Load(tmp.path() / "empty.xml"), XmlError);
}

TEST(XmlDocument, externalEntitiesAreNotLoaded) {
    test::TempFolder tmp;
    test::WriteBytes(tmp.path() / "secret.txt", "SECRET");
    const auto file = tmp.path() / "x.xml";
    test::WriteBytes(file, "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"secret.txt\">]><r>&s;</r>");
    try {
        const Document doc = Document::Load(file);
        EXPECT_EQ(doc.Root().Text().find("SECRET"), std::string::npos);
    } catch (const XmlError&) {
        SUCCEED();  // refusing the file is fine too
    }
}

TEST(LfToCrLf, onlyLoneLineFeeds) {
    EXPECT_EQ(LfToCrLf("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\rd\r\n");
    EXPECT_EQ(LfToCrLf(""), "");
}

}  // namespace
}  // namespace harvelle::xml
