#pragma once
// Three versions of one store's records (the base both computers last agreed
// on, ours, theirs) merged record by record. The rules are the same for every
// store; each store says only what a record's key is and how two versions of
// one record are joined (see the traits below).
//
// - The same on both sides: kept as it is (also when both removed it).
// - Changed, added or removed on one side only: that side's version.
// - Removed on one side and changed on the other: the change.
// - Changed on both: one record holding both (the store's join), unless one
//   already holds the other (a join made earlier by the other computer).
// - Without a base nothing tells an addition from a removal, so a record on
//   one side only is kept; two different versions are decided by their time
//   stamps, the later one winning, and joined when the stamps cannot tell.
//
// The result never depends on which side is "ours": two computers merging the
// same two versions against the same base get the same records in the same
// order, so their files come out byte for byte the same and the sync program
// sees no new conflict.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace harvelle::merge {

// The line between two texts that were written on two computers.
inline constexpr const char* kOtherComputerLine = "――― もう一方のパソコンでの記入 ―――";

// What a merge took from the other side.
struct Stats {
    std::size_t fromElsewhere = 0;  // records added, changed or removed there
    std::size_t joined = 0;         // records changed on both sides, now joined
    Stats& operator+=(const Stats& o) {
        fromElsewhere += o.fromElsewhere;
        joined += o.joined;
        return *this;
    }
    bool Any() const { return fromElsewhere + joined > 0; }
};

// One of the versions to merge could not be read: which one, and why.
class UnreadableVersion final : public std::runtime_error {
public:
    enum class Which { Base, Ours, Theirs };
    UnreadableVersion(Which which, const std::string& cause) : std::runtime_error(cause), which_(which) {}
    Which which() const { return which_; }

private:
    Which which_;
};

// Reads one version with `read`, turning any failure into UnreadableVersion.
template <class F>
void ReadVersion(UnreadableVersion::Which which, F&& read) {
    try {
        read();
    } catch (const std::exception& e) {
        throw UnreadableVersion(which, e.what());
    }
}

// `first` and `second` joined with the line between them; an empty text adds nothing.
std::string JoinTexts(const std::string& first, const std::string& second);
// Whether `whole` is `part`, or a join that has `part` as one of its pieces.
bool TextHolds(const std::string& whole, const std::string& part);
// Compares two decimal time stamps ("yyyymmddhhnnss"): <0, 0, >0. An empty
// or malformed stamp is the earliest.
int CompareStamps(const std::string& a, const std::string& b);

// Which version of a record the result holds.
enum class Source { Ours, Theirs, Joined };

template <class R>
struct Pick {
    Source source;
    const R* ours;    // the record on our side, or nullptr
    const R* theirs;  // the record on their side, or nullptr
    std::optional<R> joined;
    const R& Record() const { return source == Source::Joined ? *joined : (source == Source::Ours ? *ours : *theirs); }
};

// Traits T for a record type R:
//   static std::string Key(const R&);            identity within the store
//   static bool Same(const R&, const R&);        every field equal
//   static std::string Stamp(const R&);          last change, "" when the store has none
//   static bool Later(const R& a, const R& b);   a strict total order on different
//                                                versions: a is the later one
//   static bool Holds(const R& a, const R& b);   a already holds everything of b
//   static R Join(const R& later, const R& earlier);
//   static bool Counts(const R&);                optional: whether Stats counts it

namespace detail {

// Keys made unique: a second record with the same key (a file edited by hand)
// is told apart by its place among its namesakes.
template <class R, class T>
std::vector<std::string> UniqueKeys(const std::vector<const R*>& list,
                                    std::unordered_map<std::string, const R*>& byKey) {
    std::vector<std::string> keys;
    keys.reserve(list.size());
    byKey.reserve(list.size());
    std::unordered_map<std::string, std::size_t> seen;
    for (const R* r : list) {
        std::string key = T::Key(*r);
        const std::size_t n = seen[key]++;
        if (n > 0) {
            key += '\x1f' + std::to_string(n);
        }
        byKey.emplace(key, r);
        keys.push_back(std::move(key));
    }
    return keys;
}

template <class R>
const R* Find(const std::unordered_map<std::string, const R*>& m, const std::string& key) {
    const auto it = m.find(key);
    return it == m.end() ? nullptr : it->second;
}

}  // namespace detail

// Merges two ordered versions of a record list against a base (nullptr: none).
// The result follows both sides' order: the records of each side keep their
// order, and where the two sides disagree the smaller key goes first.
template <class R, class T>
std::vector<Pick<R>> MergeRecords(const std::vector<const R*>* base, const std::vector<const R*>& ours,
                                  const std::vector<const R*>& theirs, Stats& stats) {
    std::unordered_map<std::string, const R*> baseBy, oursBy, theirsBy;
    if (base) {
        detail::UniqueKeys<R, T>(*base, baseBy);
    }
    const std::vector<std::string> oursKeys = detail::UniqueKeys<R, T>(ours, oursBy);
    const std::vector<std::string> theirsKeys = detail::UniqueKeys<R, T>(theirs, theirsBy);

    const auto same = [](const R* a, const R* b) { return a == b || (a && b && T::Same(*a, *b)); };
    // One key's outcome; nullopt when the record is gone.
    const auto decide = [&](const std::string& key) -> std::optional<Pick<R>> {
        const R* o = detail::Find(oursBy, key);
        const R* t = detail::Find(theirsBy, key);
        const auto take = [&](Source s) -> std::optional<Pick<R>> {
            if ((s == Source::Ours ? o : t) == nullptr) {
                return std::nullopt;
            }
            return Pick<R>{s, o, t, std::nullopt};
        };
        if (same(o, t)) {
            return take(Source::Ours);
        }
        if (base) {
            const R* b = detail::Find(baseBy, key);
            if (same(o, b)) {
                return take(Source::Theirs);
            }
            if (same(t, b)) {
                return take(Source::Ours);
            }
        }
        // Removed on one side, changed (or, without a base, kept) on the other.
        if (!o) {
            return take(Source::Theirs);
        }
        if (!t) {
            return take(Source::Ours);
        }
        const bool oLater = T::Later(*o, *t);
        if (!base) {
            const int c = CompareStamps(T::Stamp(*o), T::Stamp(*t));
            if (c != 0) {
                return take(c > 0 ? Source::Ours : Source::Theirs);
            }
        }
        const bool oHolds = T::Holds(*o, *t);
        const bool tHolds = T::Holds(*t, *o);
        if (oHolds != tHolds) {
            return take(oHolds ? Source::Ours : Source::Theirs);
        }
        if (oHolds) {
            return take(oLater ? Source::Ours : Source::Theirs);
        }
        return Pick<R>{Source::Joined, o, t, oLater ? T::Join(*o, *t) : T::Join(*t, *o)};
    };

    // The order: both key sequences walked at once.
    std::vector<Pick<R>> result;
    result.reserve(std::max(oursKeys.size(), theirsKeys.size()));
    std::unordered_set<std::string> done;
    done.reserve(oursKeys.size() + theirsKeys.size());
    const auto place = [&](const std::string& key) {
        done.insert(key);
        std::optional<Pick<R>> p = decide(key);
        const R* o = detail::Find(oursBy, key);
        const R* any = o ? o : detail::Find(theirsBy, key);
        if constexpr (requires { T::Counts(*any); }) {
            if (!T::Counts(*any)) {
                if (p) {
                    result.push_back(std::move(*p));
                }
                return;
            }
        }
        if (p && p->source == Source::Joined) {
            ++stats.joined;
        } else if (p ? (p->source == Source::Theirs && !same(o, p->theirs)) : o != nullptr) {
            ++stats.fromElsewhere;
        }
        if (p) {
            result.push_back(std::move(*p));
        }
    };
    std::size_t i = 0, j = 0;
    while (true) {
        while (i < oursKeys.size() && done.count(oursKeys[i])) {
            ++i;
        }
        while (j < theirsKeys.size() && done.count(theirsKeys[j])) {
            ++j;
        }
        const bool haveA = i < oursKeys.size();
        const bool haveB = j < theirsKeys.size();
        if (!haveA && !haveB) {
            break;
        }
        if (!haveB) {
            place(oursKeys[i]);
            continue;
        }
        if (!haveA) {
            place(theirsKeys[j]);
            continue;
        }
        const std::string& a = oursKeys[i];
        const std::string& b = theirsKeys[j];
        if (a == b) {
            place(a);
            continue;
        }
        // A head that the other side holds further on waits for it there; a
        // head the other side lacks goes first. Decided on the pair alone, so
        // that swapping the sides changes nothing.
        const bool aInB = theirsBy.count(a) > 0;
        const bool bInA = oursBy.count(b) > 0;
        if (aInB != bInA) {
            place(aInB ? b : a);
        } else {
            place(std::min(a, b));
        }
    }
    return result;
}

}  // namespace harvelle::merge
