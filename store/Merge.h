#pragma once
// What the joins of two computers' versions share (store/History.h): the
// line between two texts, and what a merge tells the person.

#include <cstddef>
#include <string>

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

// `first` and `second` joined with the line between them; an empty text adds nothing.
std::string JoinTexts(const std::string& first, const std::string& second);
// Whether `whole` is `part`, or a join that has `part` as one of its pieces.
bool TextHolds(const std::string& whole, const std::string& part);
// Compares two decimal time stamps ("yyyymmddhhnnss"): <0, 0, >0. An empty
// or malformed stamp is the earliest.
int CompareStamps(const std::string& a, const std::string& b);

}  // namespace harvelle::merge
