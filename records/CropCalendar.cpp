#include "records/CropCalendar.h"

#include <initializer_list>

namespace harvelle {
namespace {

constexpr std::uint16_t M(std::initializer_list<int> months) {
    std::uint16_t bits = 0;
    for (int m : months) {
        bits = static_cast<std::uint16_t>(bits | (1u << (m - 1)));
    }
    return bits;
}

}  // namespace

const std::vector<CropMonths>& CropCalendar() {
    // Copied from the page's table; keep the two together. Where the page
    // gives two seasons (ジャガイモ, ホウレンソウ, キャベツ) both count, and
    // コマツナ's "まいてから30～50日" is its sowing months a month or two on.
    static const std::vector<CropMonths> calendar = {
        {"トマト", M({2, 3}), M({4, 5}), M({7, 8, 9})},
        {"ミニトマト", M({2, 3}), M({4, 5}), M({6, 7, 8, 9, 10})},
        {"ナス", M({2, 3}), M({5}), M({6, 7, 8, 9, 10})},
        {"ピーマン", M({2, 3}), M({5}), M({6, 7, 8, 9, 10})},
        {"キュウリ", M({4, 5}), M({5}), M({6, 7, 8})},
        {"エダマメ", M({4, 5, 6}), M({5, 6}), M({7, 8, 9})},
        {"トウモロコシ", M({4, 5}), 0, M({7, 8})},
        {"ジャガイモ", 0, M({2, 3, 8, 9}), M({6, 11, 12})},
        {"サツマイモ", 0, M({5, 6}), M({9, 10, 11})},
        {"ダイコン", M({8, 9}), 0, M({10, 11, 12})},
        {"ニンジン", M({7, 8}), 0, M({11, 12})},
        {"ハクサイ", M({8, 9}), M({9}), M({11, 12, 1})},
        {"キャベツ", M({7, 8, 2, 3}), M({8, 9}), M({11, 12, 1, 2})},
        {"ホウレンソウ", M({9, 10, 3, 4}), 0, M({10, 11, 12, 1})},
        {"コマツナ", M({3, 4, 5, 6, 7, 8, 9, 10}), 0, M({4, 5, 6, 7, 8, 9, 10, 11, 12})},
        {"タマネギ", M({9}), M({11}), M({5, 6})},
        {"ニンニク", 0, M({9, 10}), M({5, 6})},
        {"イチゴ", 0, M({10, 11}), M({4, 5})},
    };
    return calendar;
}

const CropMonths* CalendarOf(const std::string& crop) {
    for (const CropMonths& c : CropCalendar()) {
        if (crop == c.Crop) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace harvelle
