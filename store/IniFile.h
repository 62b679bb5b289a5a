#pragma once
// A line-preserving INI file in CP932 with CR LF lines. Section and key names
// match without regard to ASCII letter case. Writing a key changes only that
// key's line (or adds one); every other line, comment and unknown section is
// kept byte for byte, also bytes that are not valid CP932.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harvelle {

class IniFile final {
public:
    // A missing file gives an empty one. Throws files::FileError when the file
    // exists but cannot be read: also when it is not a regular file (refused
    // without waiting on it) or larger than files::kMaxLoadBytes.
    static IniFile Load(const std::filesystem::path& file);
    static IniFile FromBytes(const std::string& bytes);

    // The value of the first matching key of the first matching section, blanks
    // around it removed; nullopt when the key is missing.
    std::optional<std::string> Read(const std::string& section, const std::string& key) const;
    // Sets the key, adding the key or the whole section when it is missing.
    // Throws files::FileError when the value has no CP932 form.
    void Write(const std::string& section, const std::string& key, const std::string& value);

    std::string Bytes() const;
    // Replaces the file atomically. Throws files::FileError on failure.
    void Save(const std::filesystem::path& file) const;

private:
    struct Line {
        std::string raw;  // CP932 bytes without the line end
        std::string eol;  // "\r\n", "\n", "\r" or "" for a last line without one
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string name;   // section or key name, UTF-8
        std::string value;  // UTF-8, trimmed
    };
    static Parsed Parse(const Line& line);
    // Index range [begin, end) of the first matching section's body, or nullopt.
    std::optional<std::pair<std::size_t, std::size_t>> FindSection(const std::string& section) const;

    std::vector<Line> lines_;
};

}  // namespace harvelle
