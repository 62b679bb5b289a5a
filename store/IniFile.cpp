/*
 * Splits the bytes into lines that keep their raw text and their line end, and works out the rest
 * on demand: Parse classifies one line, FindSection uses it to bound a section's body, and Read
 * and Write look for the key inside that body. No parse result is stored, so an edit to lines_
 * cannot leave an index out of date. Names and values are UTF-8 for the caller and CP932 in
 * lines_. Write changes memory only; the file changes when Save is called.
 */
#include "store/IniFile.h"

#include <algorithm>
#include <system_error>

#include "platform/Cp932.h"
#include "platform/FileSafety.h"

namespace harvelle {
namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Folds A to Z byte by byte; the bytes of a multibyte UTF-8 character are outside that range and
// must match exactly. The sizes are compared first because std::equal reads as many bytes from b
// as a has.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

std::string Encode(const std::string& utf8) {
    auto bytes = cp932::FromUtf8(utf8);
    if (!bytes) {
        throw files::FileError("the settings text '" + utf8 + "' cannot be written in Shift-JIS");
    }
    return std::move(*bytes);
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        return IniFile();
    }
    return FromBytes(files::ReadWholeFile(file, files::kMaxLoadBytes));
}

IniFile IniFile::FromBytes(const std::string& bytes) {
    IniFile ini;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            // A last line without a line end gets an empty eol, so Bytes adds none. "a=1\r\nb"
            // becomes {"a=1", "\r\n"} and {"b", ""}.
            ini.lines_.push_back({bytes.substr(start), ""});
            break;
        }
        std::size_t next = end + 1;
        // CR LF is one line end; a lone CR or LF is one too, so "\n\r" ends two lines.
        if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') {
            ++next;
        }
        ini.lines_.push_back({bytes.substr(start, end - start), bytes.substr(end, next - end)});
        start = next;
    }
    return ini;
}

IniFile::Parsed IniFile::Parse(const Line& line) {
    Parsed p;
    const auto text = cp932::ToUtf8(line.raw);
    if (!text) {
        return p;  // not CP932: kept as it is, never matched
    }
    // Searched as UTF-8, because the second byte of a CP932 character can have the value of '[' or
    // ']'.
    const std::string t = Trim(*text);
    if (t.empty() || t[0] == ';') {
        return p;
    }
    if (t[0] == '[') {
        const auto close = t.find(']');
        if (close != std::string::npos) {
            p.kind = Kind::Section;
            p.name = Trim(t.substr(1, close - 1));
        }
        return p;
    }
    // The first '=' divides the line: "a=b=c" has the name "a" and the value "b=c".
    const auto eq = t.find('=');
    if (eq != std::string::npos) {
        p.kind = Kind::Key;
        p.name = Trim(t.substr(0, eq));
        p.value = Trim(t.substr(eq + 1));
    }
    return p;
}

std::optional<std::pair<std::size_t, std::size_t>> IniFile::FindSection(const std::string& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = Parse(lines_[i]);
        if (p.kind == Kind::Section && SameName(p.name, section)) {
            std::size_t end = i + 1;
            // The body ends at the next section line of whatever name. A later section with the
            // same name is therefore not searched.
            while (end < lines_.size() && Parse(lines_[end]).kind != Kind::Section) {
                ++end;
            }
            return std::make_pair(i + 1, end);
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Read(const std::string& section, const std::string& key) const {
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    for (std::size_t i = range->first; i < range->second; ++i) {
        const Parsed p = Parse(lines_[i]);
        if (p.kind == Kind::Key && SameName(p.name, key)) {
            return p.value;
        }
    }
    return std::nullopt;
}

void IniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
    // Encoded before the search, so that a value without a CP932 form throws while lines_ is still
    // unchanged.
    const std::string keyLine = Encode(key + "=" + value);
    auto range = FindSection(section);
    if (!range) {
        // Without a line end here, the new section line would run on from the old last line.
        if (!lines_.empty() && lines_.back().eol.empty()) {
            lines_.back().eol = "\r\n";
        }
        lines_.push_back({Encode("[" + section + "]"), "\r\n"});
        lines_.push_back({keyLine, "\r\n"});
        return;
    }
    for (std::size_t i = range->first; i < range->second; ++i) {
        const Parsed p = Parse(lines_[i]);
        if (p.kind == Kind::Key && SameName(p.name, key)) {
            // Only raw is replaced: the line keeps its own line end and its place.
            lines_[i].raw = keyLine;
            return;
        }
    }
    // After the section's last non-blank line, so that a blank line between
    // sections stays between them.
    std::size_t at = range->second;
    // Stops at the body's start, so in a section of blank lines the key goes directly under the
    // section line.
    while (at > range->first && Trim(lines_[at - 1].raw).empty()) {
        --at;
    }
    if (at > 0 && lines_[at - 1].eol.empty()) {
        lines_[at - 1].eol = "\r\n";
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{keyLine, "\r\n"});
}

std::string IniFile::Bytes() const {
    std::string out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += l.eol;
    }
    return out;
}

void IniFile::Save(const std::filesystem::path& file) const { files::ReplaceAtomically(file, Bytes()); }

}  // namespace harvelle
