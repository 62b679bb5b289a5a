#include "bench/UiBenchFolder.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/DiaryGenerator.h"
#include "entry/ImagePipeline.h"
#include "entry/PhotoStore.h"
#include "favourites/OkiniStore.h"
#include "platform/ProgramFolder.h"
#include "store/Nikki.h"
#include "store/NikkiSetting.h"
#include "templates/TemplateStore.h"

namespace harvelle::bench {
namespace {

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

}  // namespace

std::filesystem::path MakeTempFolder(const char* name) {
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
    for (int n = 0; n < 371; ++n) {
        ImportPhoto(photos, sources / ("p" + Str(n % 4) + ".jpg"), "2025" + Two(n % 12 + 1));
    }
    fs::remove_all(sources);

    TNikki nikki(folder, notifier);
    FillThirtyYears(nikki);
    // Today is free in the newest year.
    nikki.RemoveDay(nikki.FindDay(Str(kToday.year), Str(kToday.month), Str(kToday.day)));
    TNikkiDay* five = nikki.FindDay(Str(kFivePhotoDay.year), Str(kFivePhotoDay.month), Str(kFivePhotoDay.day));
    five->Images = {"366", "367", "368", "369", "370"};
    if (!nikki.SaveToFile()) {
        throw std::runtime_error("the diary could not be saved");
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
    setting.LoadFromFile();
    setting.FirstStarting = false;
    setting.SaveToFile();
}

}  // namespace harvelle::bench
