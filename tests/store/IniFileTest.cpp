/*
 * Parses ini text held as CP932 bytes, reads values back as UTF-8 and compares the bytes after
 * writes. FromBytes and Bytes work in memory, so no disk is involved.
 */
#include <gtest/gtest.h>

#include "store/IniFile.h"

namespace harvelle {
namespace {

TEST(IniFile, readMatchesNamesWithoutCase_andTrimsValues) {
    const IniFile ini =
        IniFile::FromBytes("; comment\r\n[app]\r\nfirst_starting =  0 \r\n[Layout]\r\nGRID_FONT=\x91\xe5\r\n");
    EXPECT_EQ(ini.Read("APP", "FIRST_STARTING"), std::optional<std::string>("0"));
    EXPECT_EQ(ini.Read("LAYOUT", "grid_font"), std::optional<std::string>("大"));
    // The key exists, but in section app: a lookup does not fall through to another section.
    EXPECT_EQ(ini.Read("LAYOUT", "FIRST_STARTING"), std::nullopt);
    EXPECT_EQ(ini.Read("NONE", "X"), std::nullopt);
}

TEST(IniFile, writeChangesOnlyItsLine_keepingEverythingElseByteForByte) {
    // A CP932 section name whose second byte is "[" / "]"-like ASCII, a comment,
    // an unknown section, a line that is not CP932 at all and LF-only lines.
    const std::string before =
        "; \x83\x5c\x83\x74\x83\x67 comment\r\n"
        "[\x95\x5c]\r\nkey=\x83\x5c\r\n"
        "[LAYOUT]\r\ngrid_row_height=100\r\nOther=1\n\xff\xfe raw\r\n"
        "\r\n"
        "[Z]\r\nz=1";
    IniFile ini = IniFile::FromBytes(before);
    ini.Write("LAYOUT", "GRID_ROW_HEIGHT", "080");
    ini.Write("LAYOUT", "GRID_FONT", "中");
    ini.Write("APP", "FIRST_STARTING", "0");
    // The replaced line takes the caller's spelling of the name. A new key goes in after the
    // section's last filled line, before the blank one; a new section goes to the end, after z=1
    // first gets the line break it lacked.
    EXPECT_EQ(ini.Bytes(),
              "; \x83\x5c\x83\x74\x83\x67 comment\r\n"
              "[\x95\x5c]\r\nkey=\x83\x5c\r\n"
              "[LAYOUT]\r\nGRID_ROW_HEIGHT=080\r\nOther=1\n\xff\xfe raw\r\nGRID_FONT=\x92\x86\r\n"
              "\r\n"
              "[Z]\r\nz=1\r\n[APP]\r\nFIRST_STARTING=0\r\n");
    EXPECT_EQ(IniFile::FromBytes(ini.Bytes()).Read("表", "key"), std::optional<std::string>("ソ"));
}

TEST(IniFile, valueWithoutShiftJisForm_isRefused) {
    IniFile ini;
    EXPECT_THROW(ini.Write("APP", "X", "🍅"), std::runtime_error);
}

}  // namespace
}  // namespace harvelle
