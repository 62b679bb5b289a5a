#pragma once
// A quick 64-bit hash of a file's bytes, fed in pieces as they are read or
// written: it tells one content from another where size and times agree. Not
// a defence against anyone who means to collide it; several gigabytes a
// second, so that a 9 MB diary costs a few milliseconds.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace harvelle::files {

class ContentHash final {
public:
    void Add(std::string_view bytes) {
        const char* p = bytes.data();
        std::size_t n = bytes.size();
        length_ += n;
        // Top up a word left over from the last piece.
        while (pending_ > 0 && pending_ < 8 && n > 0) {
            word_[pending_++] = *p++;
            --n;
        }
        if (pending_ == 8) {
            Mix(Load(word_));
            pending_ = 0;
        }
        for (; n >= 8; p += 8, n -= 8) {
            Mix(Load(p));
        }
        for (; n > 0; --n) {
            word_[pending_++] = *p++;
        }
    }

    std::uint64_t Value() const {
        std::uint64_t h = state_;
        if (pending_ > 0) {
            char last[8] = {};
            std::memcpy(last, word_, pending_);
            h = Step(h, Load(last));
        }
        h ^= length_;
        // The final mix of MurmurHash3, so that every input bit reaches every output bit.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    }

    static std::uint64_t Of(std::string_view bytes) {
        ContentHash h;
        h.Add(bytes);
        return h.Value();
    }

private:
    static std::uint64_t Load(const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    static std::uint64_t Step(std::uint64_t h, std::uint64_t w) {
        h ^= w * 0x9E3779B97F4A7C15ull;
        h = (h << 27) | (h >> 37);
        return h * 0xC2B2AE3D27D4EB4Full + 0x165667B19E3779F9ull;
    }
    void Mix(std::uint64_t w) { state_ = Step(state_, w); }

    std::uint64_t state_ = 0x27D4EB2F165667C5ull;
    std::uint64_t length_ = 0;
    char word_[8] = {};
    std::size_t pending_ = 0;
};

}  // namespace harvelle::files
