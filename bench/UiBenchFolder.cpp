/*
 * Builds a complete program folder by filling the program's own store classes and saving them,
 * with contents that follow from fixed formulas. The order of steps matters because later data
 * names earlier data: one diary entry lists photos by the numbers they got on import, and the work
 * rows take their years from the diary and their bed ids from the garden. The data folder has to
 * exist before the stores are used. A message sent to the notifier ends the layout with an
 * exception, as does a failed save of the diary, garden or records.
 */
#include "bench/UiBenchFolder.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/DiaryGenerator.h"
#include "favourites/OkiniStore.h"
#include "garden/GardenStore.h"
#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "platform/ProgramFolder.h"
#include "records/CropCalendar.h"
#include "records/SagyouStore.h"
#include "store/Nikki.h"
#include "store/NikkiSetting.h"
#include "templates/TemplateStore.h"

namespace harvelle::bench {
namespace {

Date Ymd(int yyyymmdd) { return Date::FromNumber(yyyymmdd).value(); }

// Turns a message into an exception, so that a problem reported this way stops the layout even
// where the result of SaveToFile is not looked at, as with the favourites.
struct LoudNotifier final : Notifier {
    void Notify(const std::string& text) override { throw std::runtime_error(text); }
};

// A photo as a camera of modest size would leave it: 800 x 600, a colour
// field with a few bands, different for each seed.
std::string SourceJpeg(int seed) {
    RgbImage img{800, 600, {}};
    img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
            // Red and blue can pass 255 and wrap round, which gives each seed its own edges: at x
            // = 799, seed 3 has 254 + 120 = 374, stored as 118. Green needs no mask, as its
            // largest value is 180 + 21 = 201.
            p[0] = static_cast<std::uint8_t>((x * 255 / img.width + seed * 40) & 0xff);
            p[1] = static_cast<std::uint8_t>(((y / 40) % 2 ? 180 : 90) + seed * 7);
            p[2] = static_cast<std::uint8_t>((x + y + seed * 13) & 0xff);
        }
    }
    return EncodeJpeg(img);
}

std::string Two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string Str(int n) { return std::to_string(n); }

// About 200 work rows a year over 40 crops: each crop sown or planted once
// and harvested three times, the counts and days moving from year to year.
// The sowing and the planting name one of the garden's 40 beds, a bed
// further every year.
void FillRecords(TSagyouList& list, const TNikki& nikki, const std::vector<std::string>& beds) {
    std::vector<std::string> crops;
    for (const CropMonths& c : CropCalendar()) {
        crops.emplace_back(c.Crop);
    }
    for (const char* c : {"オクラ",       "ゴーヤ",     "カボチャ",   "スイカ",       "メロン",   "ズッキーニ",
                          "シシトウ",     "トウガラシ", "インゲン",   "ソラマメ",     "エンドウ", "ラッカセイ",
                          "サトイモ",     "ゴボウ",     "カブ",       "ラディッシュ", "レタス",   "ブロッコリー",
                          "カリフラワー", "ネギ",       "シュンギク", "ミズナ"}) {
        crops.emplace_back(c);
    }
    static const char* const kUnits[] = {"個", "本", "株", "束", "g", "kg"};
    std::vector<TSagyou> rows;
    for (const auto& y : nikki.Years) {
        const int year = std::stoi(y->Year);
        for (std::size_t i = 0; i < crops.size(); ++i) {
            // One number drives months, days, beds and amounts. For the first crop in 2025, k is
            // 2025: sow is 3, so sowing falls on 20250301, planting on 20250401, both in beds[25].
            // The remainders keep days at 28 or below, so every date exists, February included.
            const int k = static_cast<int>(i) + year;
            const int sow = 2 + k % 4;
            rows.push_back(SagyouRow(Ymd(year * 10000 + sow * 100 + 1 + k % 27), "種まき", "", crops[i], "", ""));
            // The remainder needs at least one bed in the list.
            rows.back().Bed = beds[static_cast<std::size_t>(k) % beds.size()];
            rows.push_back(
                SagyouRow(Ymd(year * 10000 + (sow + 1) * 100 + 1 + k % 25), "植え付け", "", crops[i], "", ""));
            rows.back().Bed = beds[static_cast<std::size_t>(k) % beds.size()];
            for (int h = 0; h < 3; ++h) {
                // Sowing is in month 5 at the latest, so the last harvest is in month 10 and no
                // row runs into the next year.
                const int month = sow + 3 + h;
                const int day = 1 + (k * 7 + h * 11) % 28;
                const std::string amount = Str(1 + (k * 13 + h * 5) % 40) + (h == 1 ? ".5" : "");
                rows.push_back(
                    SagyouRow(Ymd(year * 10000 + month * 100 + day), "収穫", "", crops[i], amount, kUnits[i % 6]));
            }
        }
    }
    list.Add(rows);
}

}  // namespace

std::filesystem::path MakeTempFolder(const char* name) {
    // mkdtemp writes the final name over the six X characters, so it needs this string's own
    // buffer, and tmpl holds the real path afterwards. The caller has to remove the folder.
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) {
        throw std::runtime_error("no temporary folder");
    }
    return tmpl;
}

void LayOutProgramFolder(const std::filesystem::path& dir, const std::filesystem::path& sourceDir) {
    namespace fs = std::filesystem;
    fs::copy(sourceDir / "site", dir / "site", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(sourceDir / "platform" / "fonts.conf", dir / "fonts.conf", fs::copy_options::overwrite_existing);
    fs::create_directories(dir / "data");
    const ProgramFolder folder{dir, "harvelle"};
    LoudNotifier notifier;

    // Photos numbered 0 to 365, which the generated entries refer to, spread
    // over the months of the last year; five more for one entry.
    TNikkiPhotoList photos(folder, notifier);
    const fs::path sources = dir / "sources";
    fs::create_directories(sources);
    for (int s = 0; s < 4; ++s) {
        std::ofstream(sources / ("p" + Str(s) + ".jpg"), std::ios::binary) << SourceJpeg(s);
    }
    // 371 is 0 to 365 plus the five extra, 366 to 370. Importing in sequence into a new catalogue
    // matters, since the diary refers to photos by number. Photo 13 comes from p1.jpg and goes to
    // 202502.
    for (int n = 0; n < 371; ++n) {
        ImportPhoto(photos, sources / ("p" + Str(n % 4) + ".jpg"), "2025" + Two(n % 12 + 1));
    }
    fs::remove_all(sources);

    TNikki nikki(folder, notifier);
    FillThirtyYears(nikki);
    // Today is free in the newest year.
    nikki.RemoveDay(nikki.FindDay(Str(kToday.Year()), Str(kToday.Month()), Str(kToday.Day())));
    TNikkiDay* five = nikki.FindDay(Str(kFivePhotoDay.Year()), Str(kFivePhotoDay.Month()), Str(kFivePhotoDay.Day()));
    five->Images = {"366", "367", "368", "369", "370"};
    if (!nikki.SaveToFile()) {
        throw std::runtime_error("the diary could not be saved");
    }

    // The garden: 40 beds of 1 m by 4 m in five rows.
    TGarden garden(folder, notifier);
    std::vector<std::string> beds;
    for (int i = 0; i < 40; ++i) {
        // Beds are 150 apart across and 450 down, which leaves gaps of 50. Bed index 9 lies at
        // 200, 500. The ids are kept for FillRecords.
        beds.push_back(garden.AddBed("畝" + Str(i + 1), 50 + (i % 8) * 150, 50 + (i / 8) * 450, 100, 400).Id);
    }
    if (!garden.SaveToFile()) {
        throw std::runtime_error("the garden could not be saved");
    }
    TSagyouList records(folder, notifier);
    FillRecords(records, nikki, beds);
    if (!records.SaveToFile()) {
        throw std::runtime_error("the work records could not be saved");
    }

    TOkiniList okini(folder, notifier);
    for (int i = 1; i <= 20; ++i) {
        okini.Add(std::make_unique<TOkini>(
            TOkini{"家庭菜園のサイト" + Str(i), "https://example.jp/garden/" + Str(i) + "/", "参考になる"}));
    }
    okini.SaveToFile();

    TNikkiTemplateList templates(folder, notifier);
    templates.LoadFromFile();
    templates.SaveToFile();

    TNikkiSetting setting(folder, notifier);
    // Loading first means that only FirstStarting differs from what a load in this folder gives.
    setting.LoadFromFile();
    setting.FirstStarting = false;
    setting.SaveToFile();
}

}  // namespace harvelle::bench
