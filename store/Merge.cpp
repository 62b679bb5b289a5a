/*
 * Joins texts around a separator line, takes such joins apart again to see whether one holds
 * another, and orders time stamps as digit strings. JoinTexts and Pieces both use Separator, so a
 * join is split at exactly the bytes that made it.
 */
#include "store/Merge.h"

#include <string_view>
#include <vector>

namespace harvelle::merge {
namespace {

const std::string& Separator() {
    static const std::string s = std::string("\r\n") + kOtherComputerLine + "\r\n";
    return s;
}

// Gives at least one piece, the whole text when there is no separator. The pieces are views, so
// `text` must outlive them.
std::vector<std::string_view> Pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    const std::string& sep = Separator();
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(sep, from);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + sep.size();
    }
}

// Digits only, without leading zeros; "" for anything else.
std::string_view Digits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9') {
            return {};
        }
    }
    while (!s.empty() && s.front() == '0') {
        s.remove_prefix(1);
    }
    return s;
}

}  // namespace

std::string JoinTexts(const std::string& first, const std::string& second) {
    if (second.empty()) {
        return first;
    }
    if (first.empty()) {
        return second;
    }
    return first + Separator() + second;
}

bool TextHolds(const std::string& whole, const std::string& part) {
    if (part.empty() || whole == part) {
        return true;
    }
    const std::vector<std::string_view> have = Pieces(whole);
    // Pieces are looked up one by one, so their order and number do not matter: a join of A and C
    // is held by a join of A, B and C.
    for (std::string_view p : Pieces(part)) {
        bool found = false;
        for (std::string_view h : have) {
            if (h == p) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

int CompareStamps(const std::string& a, const std::string& b) {
    const std::string_view da = Digits(a);
    const std::string_view db = Digits(b);
    // Without leading zeros the longer number is the larger, and equal lengths compare as text:
    // "0999" becomes "999", below "1000".
    if (da.size() != db.size()) {
        return da.size() < db.size() ? -1 : 1;
    }
    const int c = da.compare(db);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace harvelle::merge
