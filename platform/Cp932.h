#pragma once
// Windows code page 932, the encoding of every file the program reads and writes.
// Always glibc's "CP932" converter: its "SHIFT_JIS" is a different mapping
// (0x5C as the yen sign, 0x8160 as U+301C, no NEC specials) and would misread
// files written on Windows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace harvelle::cp932 {

// CP932 bytes to UTF-8; nullopt when the bytes are not valid CP932.
std::optional<std::string> ToUtf8(std::string_view bytes);

// UTF-8 to CP932 bytes; nullopt when a character has no CP932 form
// (or the input is not valid UTF-8).
std::optional<std::string> FromUtf8(std::string_view utf8);

// UTF-8 to CP932 bytes for XML and HTML output: a character without a CP932
// form becomes a numeric character reference ("&#127813;"), so nothing is
// lost. Only mappings that read back to the same character are used. Invalid
// UTF-8 bytes become U+FFFD references.
std::string FromUtf8WithReferences(std::string_view utf8);
// The same, appending to out.
void AppendWithReferences(std::string& out, std::string_view utf8);

// Length in bytes of the CP932 form of the text. A character without a CP932
// form counts as two bytes, the width a replacement would take.
std::size_t ByteLength(std::string_view utf8);

}  // namespace harvelle::cp932
