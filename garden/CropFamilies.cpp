#include "garden/CropFamilies.h"

#include <algorithm>

#include "store/TilloraUtils.h"

namespace harvelle {

// The rest years (輪作年限, the years to leave between two crops of a family
// in one bed) are the ranges home-garden guides publish: by family ナス科
// 3–4, ウリ科 2–3, マメ科 3–5, アブラナ科 1–2, セリ科 1–2, ヒユ科 1–2,
// キク科 1–2, ネギ科 0–1, and crop by crop where a guide names one apart,
// after the tables of アタリヤ農園「連作障害と輪作」(おもな野菜の作付け間隔)
// and minonaru.net「連作障害対策のためにあける年数一覧」: エンドウ, ソラマメ,
// スイカ, ナス, ゴボウ, サトイモ, ショウガ 4–5; エダマメ, トマト, ピーマン,
// メロン, ヤマイモ, ミツバ 3–4; キュウリ, インゲン, ラッカセイ, ジャガイモ, the
// heading cabbages, セロリ, イチゴ 2–3. Where guides differ the longer range
// is kept. A person who knows better gives a crop its own entry.
const std::vector<KnownCrop>& KnownCrops() {
    static const std::vector<KnownCrop> table = {
        // ナス科
        {"トマト", "ナス科", 3, 4, {"とまと", "大玉トマト"}},
        {"ミニトマト", "ナス科", 3, 4, {"プチトマト"}},
        {"ナス", "ナス科", 4, 5, {"なす", "茄子", "ナスビ"}},
        {"ピーマン", "ナス科", 3, 4, {"ぴーまん"}},
        {"パプリカ", "ナス科", 3, 4, {}},
        {"シシトウ", "ナス科", 3, 4, {"ししとう", "獅子唐"}},
        {"トウガラシ", "ナス科", 3, 4, {"とうがらし", "唐辛子"}},
        {"ジャガイモ", "ナス科", 2, 3, {"じゃがいも", "馬鈴薯"}},
        // ウリ科
        {"キュウリ", "ウリ科", 2, 3, {"きゅうり", "胡瓜"}},
        {"スイカ", "ウリ科", 4, 5, {"すいか", "西瓜"}},
        {"メロン", "ウリ科", 3, 4, {"めろん"}},
        {"カボチャ", "ウリ科", 1, 2, {"かぼちゃ", "南瓜"}},
        {"ズッキーニ", "ウリ科", 1, 2, {}},
        {"ゴーヤ", "ウリ科", 2, 3, {"ゴーヤー", "ニガウリ", "にがうり", "苦瓜"}},
        {"トウガン", "ウリ科", 1, 2, {"とうがん", "冬瓜"}},
        {"ヘチマ", "ウリ科", 2, 3, {"へちま"}},
        {"シロウリ", "ウリ科", 2, 3, {"しろうり", "白瓜"}},
        // マメ科
        {"エンドウ", "マメ科", 4, 5, {"えんどう", "サヤエンドウ", "スナップエンドウ", "グリーンピース", "キヌサヤ"}},
        {"ソラマメ", "マメ科", 4, 5, {"そらまめ", "空豆", "蚕豆"}},
        {"インゲン", "マメ科", 2, 3, {"いんげん", "インゲンマメ", "サヤインゲン"}},
        {"エダマメ", "マメ科", 3, 4, {"えだまめ", "枝豆", "ダイズ", "大豆"}},
        {"ラッカセイ", "マメ科", 2, 3, {"らっかせい", "落花生", "ピーナッツ"}},
        {"ササゲ", "マメ科", 2, 3, {"ささげ"}},
        // アブラナ科
        {"キャベツ", "アブラナ科", 2, 3, {"きゃべつ"}},
        {"ハクサイ", "アブラナ科", 2, 3, {"はくさい", "白菜"}},
        {"ブロッコリー", "アブラナ科", 2, 3, {}},
        {"カリフラワー", "アブラナ科", 2, 3, {}},
        {"ダイコン", "アブラナ科", 1, 2, {"だいこん", "大根"}},
        {"カブ", "アブラナ科", 1, 2, {"かぶ", "蕪"}},
        {"コマツナ", "アブラナ科", 1, 2, {"こまつな", "小松菜"}},
        {"ミズナ", "アブラナ科", 1, 2, {"みずな", "水菜"}},
        {"チンゲンサイ", "アブラナ科", 1, 2, {"ちんげんさい", "青梗菜"}},
        {"ルッコラ", "アブラナ科", 1, 2, {"ロケット"}},
        {"ケール", "アブラナ科", 2, 3, {}},
        {"メキャベツ", "アブラナ科", 2, 3, {"芽キャベツ"}},
        {"ラディッシュ", "アブラナ科", 1, 2, {"ハツカダイコン", "二十日大根"}},
        {"ナバナ", "アブラナ科", 1, 2, {"なばな", "菜の花"}},
        {"タカナ", "アブラナ科", 1, 2, {"たかな", "高菜"}},
        // セリ科
        {"ニンジン", "セリ科", 1, 2, {"にんじん", "人参"}},
        {"セロリ", "セリ科", 2, 3, {"セロリー"}},
        {"パセリ", "セリ科", 1, 2, {}},
        {"ミツバ", "セリ科", 3, 4, {"みつば", "三つ葉"}},
        // ヒユ科
        {"ホウレンソウ", "ヒユ科", 1, 2, {"ほうれんそう", "ほうれん草"}},
        {"ビーツ", "ヒユ科", 1, 2, {"ビート"}},
        {"フダンソウ", "ヒユ科", 1, 2, {"スイスチャード"}},
        // キク科
        {"レタス", "キク科", 1, 2, {"れたす", "サラダナ", "リーフレタス"}},
        {"シュンギク", "キク科", 1, 2, {"しゅんぎく", "春菊"}},
        {"ゴボウ", "キク科", 4, 5, {"ごぼう", "牛蒡"}},
        // ネギ科
        {"タマネギ", "ネギ科", 0, 1, {"たまねぎ", "玉ねぎ", "玉葱"}},
        {"ネギ", "ネギ科", 0, 1, {"ねぎ", "葱", "長ネギ"}},
        {"ニンニク", "ネギ科", 0, 1, {"にんにく", "大蒜"}},
        {"ラッキョウ", "ネギ科", 0, 1, {"らっきょう"}},
        {"ニラ", "ネギ科", 0, 1, {"にら", "韮"}},
        {"ワケギ", "ネギ科", 0, 1, {"わけぎ"}},
        // others
        {"サツマイモ", "ヒルガオ科", 0, 1, {"さつまいも", "薩摩芋"}},
        {"サトイモ", "サトイモ科", 4, 5, {"さといも", "里芋"}},
        {"トウモロコシ", "イネ科", 0, 1, {"とうもろこし", "スイートコーン"}},
        {"オクラ", "アオイ科", 1, 2, {"おくら"}},
        {"モロヘイヤ", "アオイ科", 1, 2, {}},
        {"シソ", "シソ科", 0, 1, {"しそ", "紫蘇", "大葉"}},
        {"バジル", "シソ科", 0, 1, {}},
        {"ショウガ", "ショウガ科", 4, 5, {"しょうが", "生姜"}},
        {"イチゴ", "バラ科", 2, 3, {"いちご", "苺"}},
        {"ヤマイモ", "ヤマノイモ科", 3, 4, {"やまいも", "長芋", "ナガイモ"}},
        {"ツルムラサキ", "ツルムラサキ科", 0, 1, {}},
    };
    return table;
}

std::vector<std::string> KnownFamilies() {
    std::vector<std::string> families;
    for (const KnownCrop& c : KnownCrops()) {
        if (std::find(families.begin(), families.end(), c.family) == families.end()) {
            families.emplace_back(c.family);
        }
    }
    return families;
}

std::optional<CropFamilyOf> FamilyOf(std::string_view crop, const std::vector<TCropFamily>& own) {
    const std::string name = ToFullWidth(crop);
    if (name.empty()) {
        return std::nullopt;
    }
    for (const TCropFamily& f : own) {
        if (ToFullWidth(f.Crop) == name && !f.Family.empty()) {
            return CropFamilyOf{f.Family, f.RestYears, f.RestYears, true};
        }
    }
    const KnownCrop* best = nullptr;
    std::size_t bestLength = 0;
    for (const KnownCrop& c : KnownCrops()) {
        std::vector<std::string_view> names = c.aliases;
        names.push_back(c.name);
        for (std::string_view n : names) {
            if (n == name) {
                return CropFamilyOf{std::string(c.family), c.restMin, c.restMax, false};
            }
            if (n.size() > bestLength && name.size() > n.size() && name.ends_with(n)) {
                best = &c;
                bestLength = n.size();
            }
        }
    }
    if (best) {
        return CropFamilyOf{std::string(best->family), best->restMin, best->restMax, false};
    }
    return std::nullopt;
}

}  // namespace harvelle
