#pragma once
// The history of a store's records, which travels inside the store's own file
// so that a file and the history of what it holds can never arrive apart.
//
// Every record (a diary entry, a template slot, a favourite, a photo record, a
// day's work rows) is known by its key and has one or more versions. A
// version carries a version vector: for every run of Harvelle that changed
// the record, how many changes that run had made when it did. A version whose
// vector is at or above another's in every place was made after seeing that
// one and replaces it. Two versions neither of which is above the other were
// made without seeing each other: both are kept, as siblings, and a window
// shows their join (the store says how two contents are joined). Only the
// person's own change or deletion of the record makes a new version, and that
// one is above every sibling it was shown. A deletion leaves a tombstone, a
// version without content, which is never collected.
//
// Each run takes a fresh random id (Session), so a restored disk or a wrong
// clock can never make a new change look older than an old one.
//
// In the file, the history follows the root element as processing
// instructions, which any reader of the format passes over:
//   <?harvelle-history 1?>
//   <?harvelle-record KEY ORDER HASH VERSION...?>
// KEY is the key percent-encoded; ORDER the record's place ("seq.origin");
// HASH the hash of the content the file holds for the record ("-": none, a
// record that is only a tombstone); each VERSION its vector ("-" when empty,
// else "id.count,id.count" with hexadecimal ids), followed by "~d" for a
// tombstone or "~c" and the content in base64 for one of several siblings.
// A single live version's content is the record in the file.
//
// A record whose content no longer matches the hash its history names was
// changed by another program (the Windows one, a text editor): it becomes a
// version of its own above what it carried, with an id derived from the key,
// the new content and that vector, so that every computer that reads it
// names the same version. A record without any history is such a version
// above nothing. A history that cannot be read is no history: nothing is ever
// deleted on its authority.
//
// Joining two states is commutative, associative and idempotent, and the
// file written for a state depends on the state alone: computers that have
// seen the same versions write the same bytes.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/Merge.h"

namespace harvelle::history {

using Id = std::uint64_t;
// A version vector: run id → that run's count of changes.
using Vector = std::map<Id, std::uint64_t>;

// <0: a is below b; >0: a is above b; 0: equal; nullopt: concurrent.
std::optional<int> Compare(const Vector& a, const Vector& b);
// The least vector at or above both.
Vector Joined(const Vector& a, const Vector& b);

struct Version {
    Vector vector;
    bool deleted = false;
    std::string content;     // empty for a tombstone
    std::uint64_t hash = 0;  // of the content; 0 for a tombstone
    bool operator==(const Version& o) const {
        return deleted == o.deleted && hash == o.hash && vector == o.vector && content == o.content;
    }
};

// A record's place among the others: the order in which keys first appeared.
// Two computers that made a key each take the smaller place.
struct Place {
    std::uint64_t seq = 0;
    Id origin = 0;
    auto operator<=>(const Place&) const = default;
};

struct Record {
    Place place;
    std::vector<Version> versions;  // siblings, none above another, in a fixed order
};

// One record as a store holds it: its key and its content, encoded by the
// store so that equal contents are equal strings.
struct Item {
    std::string key;
    std::string content;
    bool operator==(const Item&) const = default;
};

// One record as a store holds it: its key and its content, encoded by the
// store so that equal contents are equal strings.
// What a store tells the history about its records.
struct Codec {
    // The content shown for two or more live siblings. Must not depend on
    // the order they come in.
    std::function<std::string(const std::vector<std::string>& contents)> join;
    // Whether the person is told about changes of this key (the diary counts
    // its entries, not the years and months around them). Unset: every key.
    std::function<bool(const std::string& key)> counts;
    // Whether a content carried in a history (a sibling's) is one the store
    // can read; a version whose content it cannot read is no version.
    // Unset: every content.
    std::function<bool(const std::string& content)> readable;
    // The records a shown record cannot be shown without (an entry's year
    // and month), with their contents: shown too, even when deleted.
    std::function<std::vector<Item>(const std::string& key)> parents;
};

// A run's identity and its count of changes.
class Session final {
public:
    Session();  // a fresh random id
    explicit Session(Id id) : id_(id) {}
    Id id() const { return id_; }
    // The vector of a change made after seeing `seen`.
    Vector Next(const Vector& seen);

private:
    Id id_;
    std::uint64_t count_ = 0;
};

class State final {
public:
    std::map<std::string, Record> records;

    bool operator==(const State& o) const;

    // The keys shown, with their contents, in their places.
    std::vector<Item> View(const Codec& codec) const;
    // One record's shown content; nullopt when it is not shown (deleted).
    static std::optional<std::string> Shown(const Record& r, const Codec& codec);

    // The person's records as they are now: every key whose content differs
    // from what is shown (a new key, a changed one, and, with `deletions`, a
    // missing one) gets a new version above all its siblings. Answers how
    // many keys changed.
    std::size_t TakeLocal(const std::vector<Item>& now, Session& session, const Codec& codec, bool deletions = true);

    // Joins `other` in; answers whether anything changed. Counts, in
    // `stats`, the shown records it changed and those it left with more than
    // one live sibling.
    bool Join(const State& other, const Codec& codec, merge::Stats& stats);

    // The highest place in use.
    std::uint64_t LastSeq() const;
};

// The history of a file: what its processing instructions say.
struct FileHistory {
    bool present = false;  // the file carries a history this program reads
    struct Entry {
        Place place;
        std::optional<std::uint64_t> hash;  // of the content the file holds; nullopt: not in the file
        std::vector<Version> versions;      // a live one without content is the file's record
    };
    std::map<std::string, Entry> entries;
};

// Reads the processing instructions (target, data) that follow a file's
// root element. Anything malformed is passed over, entry by entry.
FileHistory ReadHistory(const std::vector<std::pair<std::string, std::string>>& instructions);

// The state a file stands for: its records (in file order) and its history.
// Siblings whose content `codec` cannot read are passed over.
State FromFile(const std::vector<Item>& items, const FileHistory& history, const Codec& codec = {});

// The processing instructions written after the root element for `state`,
// whose shown records are `view` (from State::View, in that order).
std::string HistoryText(const State& state, const std::vector<Item>& view);

// Contents encoded as one string and back (fields of a record).
std::string Pack(const std::vector<std::string>& fields);
// Throws std::runtime_error when `packed` is not what Pack made.
std::vector<std::string> Unpack(std::string_view packed);

// Keys made unique: the n-th namesake of a key (a file edited by hand) gets
// "\x1f<n>" added.
void MakeKeysUnique(std::vector<Item>& items);

}  // namespace harvelle::history
