/*
 * Fills a diary with made-up entries that come out the same on every run. The empty years go in
 * first, oldest first; the days are then written year by year from the newest back. One seeded
 * generator serves the whole run, drawn for weather, then text, then photos, so one draw more or
 * less changes everything after it.
 */
#include "bench/DiaryGenerator.h"

#include <cstdint>

#include "store/TilloraUtils.h"

namespace harvelle::bench {
namespace {

const char* const kWords[] = {
    "トマト",
    "なす",
    "きゅうり",
    "ピーマン",
    "じゃがいも",
    "玉ねぎ",
    "大根",
    "人参",
    "ほうれん草",
    "小松菜",
    "を植えた。",
    "に水をやった。",
    "の芽が出た。",
    "を収穫した。",
    "に追肥した。",
    "今日は",
    "朝から",
    "畑の",
    "土を耕した。",
    "支柱を立てた。",
    "雑草を抜いた。",
    "とても",
    "元気に育っている。",
    "少し",
    "虫がついていた。",
    "雨が続いて",
    "日差しが強く",
    "苗を",
    "種まき、",
    "花が咲いた。",
    "○",
    "～",
};

class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : s_(seed) {}
    std::uint32_t Next() {
        // The state wraps at 32 bits, as unsigned arithmetic does. The low bits of such a
        // generator repeat in short cycles, so the lowest eight are dropped before remainders are
        // taken.
        s_ = s_ * 1664525u + 1013904223u;
        return s_ >> 8;
    }

private:
    std::uint32_t s_;
};

std::string Text(Lcg& rng) {
    std::string t;
    int chars = 0;
    while (chars < 300) {
        const char* w = kWords[rng.Next() % (sizeof kWords / sizeof kWords[0])];
        t += w;
        // The words consist of three-byte UTF-8 characters: トマト is 9 bytes and counts as 3. Line
        // breaks are not counted.
        chars += static_cast<int>(std::string(w).size() / 3);
        if (rng.Next() % 12 == 0) {
            t += "\r\n";
        }
    }
    return t;
}

}  // namespace

void FillThirtyYears(TNikki& nikki) {
    static const char* const kWeather[] = {"晴れ", "曇り", "雨", "雪", ""};
    Lcg rng(20261215);
    for (int year = 1997; year <= 2026; ++year) {
        nikki.AddYear(std::to_string(year));
    }
    for (int year = 2026; year >= 1997; --year) {
        const std::string y = std::to_string(year);
        int n = 0;
        // A leap year ends on 30 December, so each year has 365 entries and n stays within 0 to
        // 364.
        for (int month = 1; month <= 12 && n < 365; ++month) {
            for (int day = 1; day <= DaysInMonth(year, month) && n < 365; ++day, ++n) {
                const std::string m = std::to_string(month);
                const std::string d = std::to_string(day);
                auto e = std::make_unique<TNikkiDay>();
                e->Year = y;
                e->Month = m;
                e->Day = d;
                SetWeekAndWeekday(*e);
                e->Tenki = kWeather[rng.Next() % 5];
                char stamp[16];
                std::snprintf(stamp, sizeof stamp, "%04d%02d%02d0830%02d", year, month, day, n % 60);
                e->SDate = stamp;
                e->Soft = "Harvelle";
                e->Text = Text(rng);
                if (rng.Next() % 10 == 0) {
                    e->Images = {std::to_string(n), std::to_string(n + 1)};
                }
                nikki.AddDay(y, m, std::move(e));
            }
        }
    }
}

}  // namespace harvelle::bench
