#include <gtest/gtest.h>

#include "platform/Cp932.h"

namespace harvelle {
namespace {

// Bytes where CP932 and glibc's SHIFT_JIS disagree, and the NEC specials.
TEST(Cp932, windowsMappingBothWays) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x5c", "\\"},
        {"\x7e", "~"},
        {"\x81\x60", "～"},  // U+FF5E, not U+301C
        {"\x87\x40", "①"},
        {"\x87\x8a", "㈱"},
        {"\x81\x5f", "＼"},
        {"\x82\xa0", "あ"},
        {"\xb6\xde", "ｶﾞ"},  // half-width katakana
        {"\x8d\xb2\x91\x71", "佐倉"},
    };
    for (const auto& [sjis, utf8] : cases) {
        EXPECT_EQ(cp932::ToUtf8(sjis).value_or("?"), utf8);
        EXPECT_EQ(cp932::FromUtf8(utf8).value_or("?"), sjis);
    }
}

TEST(Cp932, charactersWithoutAForm_andBadBytes) {
    EXPECT_FALSE(cp932::FromUtf8("トマト🍅").has_value());
    EXPECT_FALSE(cp932::ToUtf8("\x82").has_value());  // a lead byte alone
    EXPECT_EQ(cp932::ByteLength("ab"), 2u);
    EXPECT_EQ(cp932::ByteLength("あいｱ"), 5u);
    EXPECT_EQ(cp932::ByteLength("a🍅"), 3u);
}

}  // namespace
}  // namespace harvelle

namespace harvelle {
namespace {

// Every character CP932 has comes back as itself through the fast table
// encoder; characters it lacks become references.
TEST(Cp932, tableEncoderAgreesWithTheDecoderForEveryCharacter) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const auto text = cp932::ToUtf8(bytes);
            if (!text) {
                continue;
            }
            const std::string encoded = cp932::FromUtf8WithReferences(*text);
            ASSERT_EQ(cp932::ToUtf8(encoded).value_or("?"), *text) << std::hex << lead << " " << trail;
            ++checked;
        }
    }
    EXPECT_GT(checked, 7000);
    EXPECT_EQ(cp932::FromUtf8WithReferences("a🍅¥\xff"), "a&#127813;&#165;&#65533;");
}

}  // namespace
}  // namespace harvelle
