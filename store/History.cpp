/*
 * Keeps a set of versions for each keyed record, so that copies of a file changed on different
 * computers can be merged and concurrent edits kept side by side. Each version carries a vector of
 * counts by id; Compare tells whether one supersedes another, and KeepMaximal leaves those that
 * none supersedes. ReadHistory and FromFile build a State from a file, TakeLocal enters local
 * edits, Join merges another State, and View gives the items to show. HistoryText must get the
 * same view that goes into the file, because the hashes it writes are matched against the file's
 * items on the next read.
 */
#include "store/History.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "platform/ContentHash.h"

namespace harvelle::history {
namespace {

std::uint64_t HashOf(std::string_view content) { return files::ContentHash::Of(content); }

// Versions in their fixed order: live before tombstones, then by content,
// then by vector.
bool VersionBefore(const Version& a, const Version& b) {
    if (a.deleted != b.deleted) {
        return !a.deleted;
    }
    // The hash is compared first because it is cheap; the content itself settles the case of two
    // texts with one hash. Equal contents therefore end up side by side, which LiveContents needs.
    if (a.hash != b.hash) {
        return a.hash < b.hash;
    }
    if (a.content != b.content) {
        return a.content < b.content;
    }
    return a.vector < b.vector;
}

// The versions that no other version is above, each once, in their order.
void KeepMaximal(std::vector<Version>& vs) {
    // Sorting brings identical versions together, so that unique can drop the repeats.
    std::sort(vs.begin(), vs.end(), VersionBefore);
    vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
    if (vs.size() < 2) {
        return;
    }
    // All verdicts are reached before any version is moved out, since a moved version could no
    // longer be compared. Of {1:2} and {1:3} the first is below and goes; {1:2} and {2:1} are
    // unordered and both stay.
    std::vector<bool> below(vs.size(), false);
    for (std::size_t i = 0; i < vs.size(); ++i) {
        for (std::size_t j = 0; j < vs.size() && !below[i]; ++j) {
            if (i != j) {
                const std::optional<int> c = Compare(vs[i].vector, vs[j].vector);
                below[i] = c && *c < 0;
            }
        }
    }
    std::vector<Version> kept;
    kept.reserve(vs.size());
    for (std::size_t i = 0; i < vs.size(); ++i) {
        if (!below[i]) {
            kept.push_back(std::move(vs[i]));
        }
    }
    vs.swap(kept);
}

// A vector at or above that of each version in the record. Session::Next on it gives a new version
// that supersedes all the siblings at once.
Vector AllSeen(const Record& r) {
    Vector seen;
    for (const Version& v : r.versions) {
        seen = Joined(seen, v.vector);
    }
    return seen;
}

// The distinct live contents, in the versions' order.
std::vector<std::string> LiveContents(const Record& r) {
    std::vector<std::string> contents;
    for (const Version& v : r.versions) {
        // Looking at the last content alone is enough because the versions are sorted; in an
        // unsorted record the same text could be listed twice.
        if (!v.deleted && (contents.empty() || contents.back() != v.content)) {
            contents.push_back(v.content);
        }
    }
    return contents;
}

// A codec without a `counts` function has all its keys counted in the statistics.
bool Counts(const Codec& codec, const std::string& key) { return !codec.counts || codec.counts(key); }

// ---- the text of a history -------------------------------------------------

constexpr std::string_view kHeaderTarget = "harvelle-history";
constexpr std::string_view kRecordTarget = "harvelle-record";
constexpr std::string_view kFormat = "1";

const char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, std::uint64_t v) {
    // A 64-bit value needs at most 16 hex digits, so to_chars cannot run out of room. It writes no
    // terminator, hence the append up to `end`.
    char buf[17];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
    out.append(buf, end);
}

bool ParseNumber(std::string_view s, std::uint64_t& v, int base) {
    if (s.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The whole text has to be the number: "12x" fails because parsing stops before the x, and a
    // value too large for 64 bits fails through `ec`.
    return ec == std::errc() && end == s.data() + s.size();
}

// Spaces, '?', '>' and '%' are among the characters left out. An encoded key thus stays one word
// for Words and cannot end the instruction it stands in.
bool KeepsInKey(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ':' || c == '/';
}

std::string EncodeKey(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 8);
    for (char c : key) {
        if (KeepsInKey(c)) {
            out += c;
        } else {
            // Without the unsigned cast a byte from 0x80 up could be negative and index outside
            // kHex. A space, 0x20, becomes "%20".
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> DecodeKey(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            // A character that EncodeKey would have escaped makes the key malformed, rather than
            // being let through as it is.
            if (!KeepsInKey(s[i])) {
                return std::nullopt;
            }
            out += s[i];
            continue;
        }
        // Two digits must follow the '%'. In "%4" the size is 2 and i is 0, so 0 + 2 >= 2 refuses
        // it before s[2] is read.
        if (i + 2 >= s.size()) {
            return std::nullopt;
        }
        const int hi = HexDigit(s[i + 1]);
        const int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const std::uint32_t n = (static_cast<unsigned char>(in[i]) << 16) |
                                (static_cast<unsigned char>(in[i + 1]) << 8) | static_cast<unsigned char>(in[i + 2]);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63];
        out += kBase64[n & 63];
    }
    if (const std::size_t rest = in.size() - i; rest > 0) {
        // One or two bytes are left over. They fill the top of the 24 bits, and '=' stands for the
        // characters that carry nothing: the single byte 0x4D gives the indexes 19 and 16, so
        // "TQ==".
        std::uint32_t n = static_cast<unsigned char>(in[i]) << 16;
        if (rest == 2) {
            n |= static_cast<unsigned char>(in[i + 1]) << 8;
        }
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += rest == 2 ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> FromBase64(std::string_view in) {
    if (in.size() % 4 != 0) {
        return std::nullopt;
    }
    // Built on the first call and shared afterwards; -1 marks the bytes outside the alphabet.
    static const auto table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i) {
            t[static_cast<unsigned char>(kBase64[i])] = i;
        }
        return t;
    }();
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = in[i + k];
            // '=' is accepted only as the third or fourth character of the last group. Once one is
            // seen, `pad > 0` below refuses anything but another '='.
            if (c == '=' && i + 4 == in.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || (v[k] = table[static_cast<unsigned char>(c)]) < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 255);
        // Each '=' takes one byte off the group: "TQ==" has a pad of 2 and yields a single byte.
        if (pad < 2) {
            out += static_cast<char>((n >> 8) & 255);
        }
        if (pad < 1) {
            out += static_cast<char>(n & 255);
        }
    }
    return out;
}

// Writes id and count pairs with the id in hex and the count in decimal, so id 31 with count 3 is
// "1f.3" and a further pair follows a comma. The lone '-' keeps an empty vector visible as a word.
void AppendVector(std::string& out, const Vector& v) {
    if (v.empty()) {
        out += '-';
        return;
    }
    bool first = true;
    for (const auto& [id, n] : v) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendHex(out, id);
        out += '.';
        out += std::to_string(n);
    }
}

std::optional<Vector> ParseVector(std::string_view s) {
    Vector v;
    if (s == "-") {
        return v;
    }
    while (!s.empty()) {
        const std::size_t comma = s.find(',');
        const std::string_view part = s.substr(0, comma);
        const std::size_t dot = part.find('.');
        std::uint64_t id = 0, n = 0;
        // A count of zero is refused because Compare treats a present id as above a missing one.
        // An id given twice is refused too, through the failed emplace.
        if (dot == std::string_view::npos || !ParseNumber(part.substr(0, dot), id, 16) ||
            !ParseNumber(part.substr(dot + 1), n, 10) || n == 0 || !v.emplace(id, n).second) {
            return std::nullopt;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        s.remove_prefix(comma + 1);
        // A trailing comma, as in "1f.3,", would otherwise end the loop quietly and pass as well
        // formed.
        if (s.empty()) {
            return std::nullopt;
        }
    }
    return v;
}

// The words are views into `s`, so the text behind it must outlive them. Runs of white space yield
// no empty words.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) {
            ++i;
        }
        const std::size_t from = i;
        while (i < s.size() && !(s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) {
            ++i;
        }
        if (i > from) {
            words.push_back(s.substr(from, i - from));
        }
    }
    return words;
}

// One record instruction; nullopt when any part of it is malformed.
std::optional<std::pair<std::string, FileHistory::Entry>> ParseEntry(std::string_view data) {
    const std::vector<std::string_view> w = Words(data);
    // The least a record can have is its key, its place, its hash or '-', and one version.
    if (w.size() < 4) {
        return std::nullopt;
    }
    std::optional<std::string> key = DecodeKey(w[0]);
    if (!key) {
        return std::nullopt;
    }
    FileHistory::Entry e;
    const std::size_t dot = w[1].find('.');
    if (dot == std::string_view::npos || !ParseNumber(w[1].substr(0, dot), e.place.seq, 10) ||
        !ParseNumber(w[1].substr(dot + 1), e.place.origin, 16)) {
        return std::nullopt;
    }
    // '-' leaves the hash unset: the record was in no item of the file when the history was
    // written, as with a deleted one.
    if (w[2] != "-") {
        std::uint64_t h = 0;
        if (!ParseNumber(w[2], h, 16)) {
            return std::nullopt;
        }
        e.hash = h;
    }
    for (std::size_t i = 3; i < w.size(); ++i) {
        std::string_view s = w[i];
        Version v;
        // A vector with no mark is a live version whose content is the file's own; its content and
        // hash stay unset here for FromFile to fill in. "~d" marks a tombstone, and "~c" brings a
        // sibling's content along in Base64.
        const std::size_t tilde = s.find('~');
        std::optional<Vector> vector = ParseVector(s.substr(0, tilde));
        if (!vector) {
            return std::nullopt;
        }
        v.vector = std::move(*vector);
        if (tilde != std::string_view::npos) {
            const std::string_view mark = s.substr(tilde + 1);
            if (mark == "d") {
                v.deleted = true;
            } else if (!mark.empty() && mark[0] == 'c') {
                std::optional<std::string> content = FromBase64(mark.substr(1));
                if (!content) {
                    return std::nullopt;
                }
                v.hash = HashOf(*content);
                v.content = std::move(*content);
            } else {
                return std::nullopt;
            }
        }
        e.versions.push_back(std::move(v));
    }
    return std::pair{std::move(*key), std::move(e)};
}

}  // namespace

// ---- vectors ---------------------------------------------------------------

std::optional<int> Compare(const Vector& a, const Vector& b) {
    // Walks both vectors in step, which relies on their ids being in ascending order; an id that
    // one side lacks puts the other side above. {1:2, 2:1} against {1:2} gives 1, while {1:2}
    // against {2:1} gives nullopt, meaning that neither had seen the other.
    bool aAbove = false, bAbove = false;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && i->first < j->first)) {
            aAbove = true;
            ++i;
        } else if (i == a.end() || j->first < i->first) {
            bAbove = true;
            ++j;
        } else {
            aAbove |= i->second > j->second;
            bAbove |= j->second > i->second;
            ++i;
            ++j;
        }
        if (aAbove && bAbove) {
            return std::nullopt;
        }
    }
    return aAbove ? 1 : (bAbove ? -1 : 0);
}

// Takes the larger count for each id, a missing one counting as zero: {1:2, 3:1} and {1:1, 4:5}
// give {1:2, 3:1, 4:5}.
Vector Joined(const Vector& a, const Vector& b) {
    Vector r = a;
    for (const auto& [id, n] : b) {
        auto& m = r[id];
        m = std::max(m, n);
    }
    return r;
}

Session::Session() {
    std::random_device rd;
    Id id = 0;
    // Zero is drawn again because FromFile uses it as the origin of places that no session gave
    // out.
    while (id == 0) {
        id = (static_cast<Id>(rd()) << 32) ^ rd();
    }
    id_ = id;
}

// The count goes up with each call, whichever record it is for, so a session does not give the
// same vector twice. The result is above `seen`, since a count for this id in there came from an
// earlier call.
Vector Session::Next(const Vector& seen) {
    Vector v = seen;
    v[id_] = ++count_;
    return v;
}

// ---- the state ---------------------------------------------------------------

bool State::operator==(const State& o) const {
    // The sizes are compared first so that `j` cannot run past the end while the loop follows `i`.
    if (records.size() != o.records.size()) {
        return false;
    }
    for (auto i = records.begin(), j = o.records.begin(); i != records.end(); ++i, ++j) {
        if (i->first != j->first || i->second.place != j->second.place || i->second.versions != j->second.versions) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> State::Shown(const Record& r, const Codec& codec) {
    if (r.versions.size() == 1) {
        if (r.versions[0].deleted) {
            return std::nullopt;
        }
        return r.versions[0].content;
    }
    // Tombstones drop out here, so an edit made at the same time as a deletion wins over it. Only
    // contents that really differ reach codec.join; siblings with the same text show it once.
    std::vector<std::string> live = LiveContents(r);
    if (live.empty()) {
        return std::nullopt;
    }
    if (live.size() == 1) {
        return std::move(live[0]);
    }
    return codec.join(live);
}

std::vector<Item> State::View(const Codec& codec) const {
    struct Shown_ {
        std::uint64_t seq;
        const std::string* key;
        std::string content;
    };
    // The entries point at the keys inside `records`, so nothing may change the records until the
    // view has been built.
    std::vector<Shown_> shown;
    shown.reserve(records.size());
    for (const auto& [key, r] : records) {
        if (std::optional<std::string> content = Shown(r, codec)) {
            shown.push_back({r.place.seq, &key, std::move(*content)});
        }
    }
    if (codec.parents) {
        // A deleted year or month that a shown entry still needs is shown
        // with it: nothing written is hidden.
        std::unordered_set<std::string_view> have;
        have.reserve(shown.size());
        for (const Shown_& s : shown) {
            have.insert(*s.key);
        }
        // Only the entries shown in their own right ask for parents; those appended below are not
        // asked in turn, so codec.parents has to name all the ancestors itself. The loop goes by
        // index because push_back may move the vector's storage.
        const std::size_t n = shown.size();
        for (std::size_t i = 0; i < n; ++i) {
            for (Item& parent : codec.parents(*shown[i].key)) {
                // A parent that has no record at all is not invented. One that is found is shown
                // with the content codec.parents gives, as its own record has none to show.
                const auto it = records.find(parent.key);
                if (it == records.end() || have.count(it->first)) {
                    continue;
                }
                // The view is of the record's key, not of `parent.key`, which goes away with the
                // list that codec.parents returned.
                have.insert(it->first);
                shown.push_back({it->second.place.seq, &it->first, std::move(parent.content)});
            }
        }
    }
    // By place, and keys made apart at the same place by key, which reads
    // better than by the runs' random ids.
    std::sort(shown.begin(), shown.end(),
              [](const Shown_& a, const Shown_& b) { return a.seq != b.seq ? a.seq < b.seq : *a.key < *b.key; });
    std::vector<Item> view;
    view.reserve(shown.size());
    for (Shown_& s : shown) {
        view.push_back({*s.key, std::move(s.content)});
    }
    return view;
}

std::uint64_t State::LastSeq() const {
    std::uint64_t last = 0;
    for (const auto& [key, r] : records) {
        last = std::max(last, r.place.seq);
    }
    return last;
}

// Compares the items as they are now with what was shown, and records each difference as a new
// version by this session. Returns how many records changed. With `deletions` false, a record
// missing from `now` is left as it is.
std::size_t State::TakeLocal(const std::vector<Item>& now, Session& session, const Codec& codec, bool deletions) {
    std::size_t changed = 0;
    // New records get rising places above all those in use, so they follow the existing ones in
    // the order `now` lists them.
    std::uint64_t next = LastSeq() + 1;
    // What the person was shown, where it is not simply the record's one
    // version: siblings joined, a deleted year shown for its entries (as
    // View shows them, without copying every record).
    std::unordered_map<std::string_view, std::string> shownNow;
    std::unordered_set<std::string_view> hidden;
    for (const auto& [key, r] : records) {
        if (r.versions.size() == 1 && !r.versions[0].deleted) {
            continue;
        }
        if (std::optional<std::string> content = Shown(r, codec)) {
            shownNow.emplace(key, std::move(*content));
        } else {
            hidden.insert(key);
        }
    }
    if (!hidden.empty() && codec.parents) {
        for (const auto& [key, r] : records) {
            // A hidden parent enters shownNow during this very loop, and the check against
            // `hidden` keeps it from calling in parents of its own. That matches View, which also
            // asks only entries shown in their own right.
            const bool shownItself =
                (r.versions.size() == 1 && !r.versions[0].deleted) || (shownNow.count(key) && !hidden.count(key));
            if (!shownItself) {
                continue;
            }
            for (Item& parent : codec.parents(key)) {
                const auto it = hidden.find(parent.key);
                if (it != hidden.end() && !shownNow.count(*it)) {
                    shownNow.emplace(*it, std::move(parent.content));
                }
            }
        }
    }
    std::unordered_set<std::string_view> present;
    present.reserve(now.size());
    for (const Item& item : now) {
        present.insert(item.key);
        const auto it = records.find(item.key);
        if (it == records.end()) {
            Record r;
            r.place = {next++, session.id()};
            r.versions.push_back({session.Next({}), false, item.content, HashOf(item.content)});
            records.emplace(item.key, std::move(r));
            ++changed;
            continue;
        }
        Record& r = it->second;
        // The common case first: one version, the same content.
        if (r.versions.size() == 1 && !r.versions[0].deleted && r.versions[0].content == item.content) {
            continue;
        }
        if (const auto shown = shownNow.find(it->first); shown != shownNow.end() && shown->second == item.content) {
            continue;  // what was shown, read back: not an edit
        }
        // A real edit replaces all siblings. With siblings at {1:1} and {2:1} and a session 9
        // about to count 5, the new vector is {1:1, 2:1, 9:5}, which is above both, so a later
        // Join drops them elsewhere too.
        const Vector seen = AllSeen(r);
        r.versions.assign(1, Version{session.Next(seen), false, item.content, HashOf(item.content)});
        ++changed;
    }
    for (auto& [key, r] : records) {
        if (!deletions || present.count(key)) {
            continue;
        }
        // Only a record that was shown can have been deleted by the person. Without this test each
        // call would put a fresh tombstone on records that were deleted long ago.
        if (shownNow.count(key) || Shown(r, codec)) {
            const Vector seen = AllSeen(r);
            // The record stays as a tombstone above all it had seen. If it were erased, the next
            // Join with a copy that still has the old version would bring it back.
            r.versions.assign(1, Version{session.Next(seen), true, {}, 0});
            ++changed;
        }
    }
    return changed;
}

bool State::Join(const State& other, const Codec& codec, merge::Stats& stats) {
    bool changed = false;
    for (const auto& [key, theirs] : other.records) {
        // try_emplace copies their record only if the key is new here; otherwise `r` is our own
        // record, still unchanged.
        auto [it, added] = records.try_emplace(key, theirs);
        Record& r = it->second;
        std::optional<std::string> before;
        if (!added) {
            // Both sides settle on the lesser place, so they agree on the order whichever of them
            // joins first.
            if (theirs.place < r.place) {
                r.place = theirs.place;
                changed = true;
            }
            if (r.versions == theirs.versions) {
                continue;
            }
            before = Shown(r, codec);
            // The copy shows whether the merge brought anything. If ours is at {1:2} and theirs at
            // {1:1}, KeepMaximal drops theirs, the list equals `had`, and nothing is reported as
            // changed.
            const std::vector<Version> had = r.versions;
            r.versions.insert(r.versions.end(), theirs.versions.begin(), theirs.versions.end());
            KeepMaximal(r.versions);
            if (r.versions == had) {
                continue;
            }
        } else {
            // A record taken over whole still has to be brought into the fixed order that
            // LiveContents and the comparisons of versions depend on.
            KeepMaximal(r.versions);
        }
        changed = true;
        const std::optional<std::string> after = Shown(r, codec);
        // The statistics follow what is seen: a tombstone for a key unknown here shows nothing
        // before or after, so it sets `changed` but is not counted.
        if (before == after || !Counts(codec, key)) {
            continue;
        }
        if (LiveContents(r).size() > 1) {
            ++stats.joined;
        } else {
            ++stats.fromElsewhere;
        }
    }
    return changed;
}

// ---- files -------------------------------------------------------------------

FileHistory ReadHistory(const std::vector<std::pair<std::string, std::string>>& instructions) {
    FileHistory h;
    for (const auto& [target, data] : instructions) {
        if (target == kHeaderTarget) {
            // A later format is no history this program can read.
            const std::vector<std::string_view> w = Words(data);
            // The header is looked for in a pass of its own, so it may stand after the records. If
            // there are several, the last one decides.
            h.present = w.size() == 1 && w[0] == kFormat;
        }
    }
    if (!h.present) {
        return h;
    }
    for (const auto& [target, data] : instructions) {
        if (target != kRecordTarget) {
            continue;
        }
        // A malformed record is dropped by itself; FromFile then treats its item as one without a
        // history.
        if (auto e = ParseEntry(data)) {
            // A key named twice (a file edited by hand): the first counts.
            h.entries.emplace(std::move(e->first), std::move(e->second));
        }
    }
    return h;
}

State FromFile(const std::vector<Item>& items, const FileHistory& history, const Codec& codec) {
    const auto readable = [&](const Version& v) {
        // Tombstones and versions without content of their own pass unasked, as they hold nothing
        // for the codec to read.
        return v.deleted || v.content.empty() || !codec.readable || codec.readable(v.content);
    };
    State s;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const std::uint64_t hash = HashOf(item.content);
        const FileHistory::Entry* e = nullptr;
        if (history.present) {
            if (const auto it = history.entries.find(item.key); it != history.entries.end()) {
                e = &it->second;
            }
        }
        Record r;
        // With no history the place is the item's position in the file with origin 0, which comes
        // out the same on each computer that reads the file.
        r.place = e ? e->place : Place{i, 0};
        // An equal hash means that the item is still what it was when its history was written, so
        // the recorded versions apply to it.
        if (e && e->hash && *e->hash == hash) {
            // The record as its history says: the file's content is the one
            // live version that carries none of its own.
            for (Version v : e->versions) {
                if (!readable(v)) {
                    continue;
                }
                if (!v.deleted && v.content.empty() && v.hash == 0) {
                    v.content = item.content;
                    v.hash = hash;
                }
                r.versions.push_back(std::move(v));
            }
        }
        // A record the file holds only because another needs it (a deleted
        // year of a shown entry) keeps its tombstones: its hash says so.
        if (r.versions.empty()) {
            // Changed by another program since its history was written, or
            // never given one: a version of its own, above what it carried,
            // named the same on every computer that reads it.
            Vector carried;
            if (e) {
                for (const Version& v : e->versions) {
                    carried = Joined(carried, v.vector);
                }
            }
            // The id is derived from the key, the content and the vector carried so far, so two
            // computers reading the same file make the same version and a Join sees no conflict.
            // The zero bytes keep key and content apart: "ab" with "c" must not give the same text
            // as "a" with "bc".
            std::string named = item.key;
            named += '\0';
            named += item.content;
            named += '\0';
            AppendVector(named, carried);
            Id derived = HashOf(named);
            derived = derived == 0 ? 1 : derived;
            Vector v = carried;
            // The new id starts from zero and becomes 1: a carried {5:2} with derived id 77 gives
            // {5:2, 77:1}, which is above all that the history listed.
            ++v[derived];
            r.versions.assign(1, Version{std::move(v), false, item.content, hash});
        }
        KeepMaximal(r.versions);
        s.records.emplace(item.key, std::move(r));
    }
    // Records the file holds no more: their tombstones. A history that says
    // a record lives without the file holding it gives nothing (the record
    // was removed by another program; it is not deleted on that account).
    for (const auto& [key, e] : history.entries) {
        if (s.records.count(key)) {
            continue;
        }
        Record r;
        r.place = e.place;
        for (const Version& v : e.versions) {
            if (v.deleted) {
                r.versions.push_back(v);
            }
        }
        if (!r.versions.empty()) {
            KeepMaximal(r.versions);
            s.records.emplace(key, std::move(r));
        }
    }
    return s;
}

// Writes the header, then the records of the view in its order, then the remaining ones with '-'
// for a hash. A record with key "a", place 3 and origin 31 that is not in the view begins with the
// words "a 3.1f -".
std::string HistoryText(const State& state, const std::vector<Item>& view) {
    std::string out;
    out.reserve(view.size() * 64);
    out += "<?";
    out += kHeaderTarget;
    out += ' ';
    out += kFormat;
    out += "?>\n";
    const auto record = [&](const std::string& key, const Record& r, const std::string* content) {
        out += "<?";
        out += kRecordTarget;
        out += ' ';
        out += EncodeKey(key);
        out += ' ';
        out += std::to_string(r.place.seq);
        out += '.';
        AppendHex(out, r.place.origin);
        out += ' ';
        if (content) {
            AppendHex(out, HashOf(*content));
        } else {
            out += '-';
        }
        // A single live version is written without its content, as the file's item already holds
        // it. With several, the item holds only their joined form, so each has to carry its own
        // text to be told apart again.
        const std::size_t live =
            std::count_if(r.versions.begin(), r.versions.end(), [](const Version& v) { return !v.deleted; });
        for (const Version& v : r.versions) {
            out += ' ';
            AppendVector(out, v.vector);
            if (v.deleted) {
                out += "~d";
            } else if (live > 1) {
                out += "~c";
                out += Base64(v.content);
            }
        }
        out += "?>\n";
    };
    std::unordered_set<std::string_view> shown;
    shown.reserve(view.size());
    for (const Item& item : view) {
        const auto it = state.records.find(item.key);
        // An item without a record has nothing to write; when the file is read, FromFile gives it
        // a version of its own.
        if (it == state.records.end()) {
            continue;
        }
        shown.insert(item.key);
        record(item.key, it->second, &item.content);
    }
    for (const auto& [key, r] : state.records) {
        if (!shown.count(key)) {
            record(key, r, nullptr);
        }
    }
    return out;
}

// ---- packing -----------------------------------------------------------------

std::string Pack(const std::vector<std::string>& fields) {
    // Each field is preceded by its length, so it may hold any byte, colons included: "ab" and an
    // empty field give "2:ab0:". The 8 added per field is only an estimate for the reservation.
    std::string out;
    std::size_t size = 0;
    for (const std::string& f : fields) {
        size += f.size() + 8;
    }
    out.reserve(size);
    for (const std::string& f : fields) {
        out += std::to_string(f.size());
        out += ':';
        out += f;
    }
    return out;
}

std::vector<std::string> Unpack(std::string_view packed) {
    std::vector<std::string> fields;
    while (!packed.empty()) {
        const std::size_t colon = packed.find(':');
        std::uint64_t n = 0;
        // The colon is checked first, so the subtraction cannot wrap. In "5:ab" only 2 bytes
        // follow the colon, fewer than the 5 announced, and the function throws.
        if (colon == std::string_view::npos || !ParseNumber(packed.substr(0, colon), n, 10) ||
            n > packed.size() - colon - 1) {
            throw std::runtime_error("a record's packed content is malformed");
        }
        fields.emplace_back(packed.substr(colon + 1, n));
        packed.remove_prefix(colon + 1 + n);
    }
    return fields;
}

void MakeKeysUnique(std::vector<Item>& items) {
    std::unordered_map<std::string, std::size_t> seen;
    seen.reserve(items.size());
    for (Item& item : items) {
        // Counted under the original key, before the suffix goes on. Three items "a" become "a",
        // "a" with \x1f and 1, and "a" with \x1f and 2, so which item gets which key depends on
        // their order.
        const std::size_t n = seen[item.key]++;
        if (n > 0) {
            item.key += '\x1f' + std::to_string(n);
        }
    }
}

}  // namespace harvelle::history
