#include "store/SyncConflicts.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/FileSafety.h"

namespace harvelle {
namespace {

bool AllDigits(const std::string& s, std::size_t from, std::size_t count) {
    // The range is checked first, so callers may pass positions beyond the end of a short name.
    if (from + count > s.size()) {
        return false;
    }
    return std::all_of(s.begin() + from, s.begin() + from + count,
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// What follows the marker: nothing, or an extension.
bool IsTail(const std::string& rest) { return rest.empty() || rest[0] == '.'; }

// "nikki.sync-conflict-20240105-093000-ABC1234.xml" has its marker at 5 and the date at 20; the
// device ends before ".xml", which gives "nikki.xml". A marker at position 0 is refused, since no
// original name would be left.
std::string Syncthing(const std::string& name) {
    static const std::string marker = ".sync-conflict-";
    const std::size_t p = name.find(marker);
    if (p == std::string::npos || p == 0) {
        return {};
    }
    std::size_t q = p + marker.size();
    // Counted from q: 8 date digits, a dash at 8, 6 time digits from 9 and a dash at 15. Each
    // length test stands before the character it guards.
    if (!AllDigits(name, q, 8) || q + 8 >= name.size() || name[q + 8] != '-' || !AllDigits(name, q + 9, 6) ||
        q + 15 >= name.size() || name[q + 15] != '-') {
        return {};
    }
    q += 16;
    const std::size_t deviceStart = q;
    while (q < name.size() && std::isalnum(static_cast<unsigned char>(name[q]))) {
        ++q;
    }
    if (q == deviceStart || !IsTail(name.substr(q))) {
        return {};
    }
    return name.substr(0, p) + name.substr(q);
}

std::string Nextcloud(const std::string& name) {
    static const std::string marker = " (conflicted copy ";
    const std::size_t p = name.find(marker);
    if (p == std::string::npos || p == 0) {
        return {};
    }
    const std::size_t close = name.find(')', p + marker.size());
    // The text between the marker and the bracket is not checked, but after the bracket only an
    // extension or the end may follow.
    if (close == std::string::npos || !IsTail(name.substr(close + 1))) {
        return {};
    }
    return name.substr(0, p) + name.substr(close + 1);
}

std::string Dropbox(const std::string& name) {
    // The same words with a plain apostrophe and with the curly one, U+2019, in UTF-8.
    for (const std::string marker : {"'s conflicted copy ", "\xE2\x80\x99s conflicted copy "}) {
        const std::size_t m = name.find(marker);
        if (m == std::string::npos) {
            continue;
        }
        // Searches backwards from the marker, so brackets in the original name survive: "a (b)
        // (PC's conflicted copy 2024-01-05).xml" gives "a (b).xml".
        const std::size_t p = name.rfind(" (", m);
        const std::size_t close = name.find(')', m + marker.size());
        if (p == std::string::npos || p == 0 || close == std::string::npos) {
            return {};
        }
        std::string rest = name.substr(close + 1);
        // A second copy of the same day: " (1)".
        if (rest.size() >= 4 && rest.compare(0, 2, " (") == 0) {
            const std::size_t end = rest.find(')');
            // For " (1).xml" the bracket is at 3, so one digit is tested and ".xml" remains. Empty
            // brackets do not count as a counter.
            if (end != std::string::npos && end > 2 && AllDigits(rest, 2, end - 2)) {
                rest = rest.substr(end + 1);
            }
        }
        if (!IsTail(rest)) {
            return {};
        }
        return name.substr(0, p) + rest;
    }
    return {};
}

}  // namespace

std::string ConflictCopyOriginal(const std::string& name) {
    for (auto* pattern : {Syncthing, Nextcloud, Dropbox}) {
        if (std::string original = pattern(name); !original.empty()) {
            return original;
        }
    }
    return {};
}

ConflictCopies ConflictCopiesIn(const std::filesystem::path& folder) {
    ConflictCopies found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string original = ConflictCopyOriginal(it->path().filename().string());
        std::error_code kind;
        if (!original.empty() && it->is_regular_file(kind) && !it->is_symlink(kind)) {
            found[std::move(original)].push_back(it->path());
        }
    }
    for (auto& [name, copies] : found) {
        std::sort(copies.begin(), copies.end());
    }
    return found;
}

std::vector<std::filesystem::path> ConflictCopiesOf(const std::filesystem::path& file) {
    ConflictCopies in = ConflictCopiesIn(file.parent_path());
    const auto it = in.find(file.filename().string());
    return it == in.end() ? std::vector<std::filesystem::path>{} : std::move(it->second);
}

std::filesystem::path MoveInto(const std::filesystem::path& file, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw files::Describe(files::FileError::Action::Save, "cannot make folder", folder, ec.value());
    }
    const std::string name = file.filename().string();
    // Tries "nikki.xml", then "nikki.xml.1" up to "nikki.xml.999", and throws when all are taken.
    // The move itself finds out whether a name is free, so no other program can take it between a
    // check and the move.
    for (int n = 0; n < 1000; ++n) {
        fs::path target = folder / (n == 0 ? name : name + "." + std::to_string(n));
        if (files::MoveNoReplace(file, target)) {
            return target;
        }
    }
    throw files::FileError("no free name in " + folder.string() + " for " + name);
}

}  // namespace harvelle
