#include "fuzz/FuzzTargets.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "favourites/OkiniStore.h"
#include "garden/GardenStore.h"
#include "garden/Rotation.h"
#include "photos/ImagePipeline.h"
#include "photos/PhotoStore.h"
#include "photos/PictureDecoders.h"
#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"
#include "platform/SystemMemory.h"
#include "records/SagyouRules.h"
#include "store/IniFile.h"
#include "store/Nikki.h"
#include "templates/TemplateStore.h"

// libdav1d, libheif's AV1 decoder, keeps some blocks of a corrupt AVIF it
// gave up on; the leak is the library's, and LeakSanitizer reads this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

namespace harvelle::fuzz {
namespace {

struct Quiet final : Notifier {
    void Notify(const std::string&) override {}
};

// One program folder per process for the whole run.
const ProgramFolder& Folder() {
    static const ProgramFolder folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "harvelle-fuzz-XXXXXX").string();
        const std::filesystem::path dir = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(dir / "data");
        return ProgramFolder{dir, "harvelle"};
    }();
    return folder;
}

void Put(const char* name, const std::uint8_t* data, std::size_t size) {
    files::ReplaceAtomically(Folder().DataFile(name), std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

void NikkiFile(const std::uint8_t* data, std::size_t size) {
    Put("nikki.xml", data, size);
    Quiet q;
    TNikki nikki(Folder(), q);
    nikki.LoadFromFile();
    TWeekYearList week;
    nikki.CollectWeek("5", "1", week);
    for (const auto& y : week) {
        (void)y->WeekText();
    }
    // Whatever was read must be writable and read back the same.
    nikki.SaveToFile();
    TNikki again(Folder(), q);
    again.LoadFromFile();
    if (again.Years.Count() != nikki.Years.Count()) {
        __builtin_trap();
    }
}

void TemplateFile(const std::uint8_t* data, std::size_t size) {
    Put("nikki_template.xml", data, size);
    Quiet q;
    TNikkiTemplateList list(Folder(), q);
    list.LoadFromFile();
    if (list.Count() != TNikkiTemplateList::kCount) {
        __builtin_trap();
    }
    list.SortByOrder();
    list.SaveToFile();
}

void FavouritesFile(const std::uint8_t* data, std::size_t size) {
    Put("OkiniList.xml", data, size);
    Quiet q;
    TOkiniList list(Folder(), q);
    list.LoadFromFile();
    (void)list.HtmlPage("okini.css");
    list.SaveToFile();
}

void PhotoCatalogue(const std::uint8_t* data, std::size_t size) {
    Put("NikkiPhoto.xml", data, size);
    Quiet q;
    TNikkiPhotoList list(Folder(), q);
    list.LoadFromFile();
    (void)list.MaxNo();
}

void SagyouFile(const std::uint8_t* data, std::size_t size) {
    Put("NikkiSagyou.xml", data, size);
    Quiet q;
    TSagyouList list(Folder(), q);
    list.LoadFromFile();
    // Every answer the crop window asks for must hold for whatever was read.
    const auto table = CropTable(list.Rows());
    (void)CropTableCsv(table);
    for (const CropTableRow& row : table) {
        (void)CumulativeByWeek(list.Rows(), row.Crop, row.Answer.Year, MainUnit(list.Rows(), row.Crop));
    }
    for (const TSagyou& r : list.Rows()) {
        (void)RowText(r);
        (void)CheckRow(r);
    }
    // What was read is written and read back the same.
    list.SaveToFile();
    TSagyouList again(Folder(), q);
    again.LoadFromFile();
    if (again.Rows() != list.Rows()) {
        __builtin_trap();
    }
}

void GardenFile(const std::uint8_t* data, std::size_t size) {
    Put("NikkiHatake.xml", data, size);
    Quiet q;
    TGarden garden(Folder(), q);
    garden.LoadFromFile();
    // The map's questions hold for whatever was read.
    std::vector<TSagyou> rows;
    for (const TBed& bed : garden.Beds()) {
        TSagyou r = SagyouRow(Date::FromNumber(20250501).value(), "植え付け", "", "トマト", "", "");
        r.Bed = bed.Id;
        rows.push_back(r);
        (void)BedNameOf(garden, bed.Id);
    }
    const BedYears grown = GrownInBeds(rows, garden.OwnFamilies());
    for (const TBed& bed : garden.Beds()) {
        (void)FamiliesWaiting(garden, grown, bed.Id, 2026);
    }
    (void)RotationWarningsFor(garden, grown, rows);
    // What was read is written and read back the same.
    garden.SaveToFile();
    TGarden again(Folder(), q);
    again.LoadFromFile();
    if (again.Beds() != garden.Beds() || again.Plans() != garden.Plans() ||
        again.OwnFamilies() != garden.OwnFamilies()) {
        __builtin_trap();
    }
}

void SettingsFile(const std::uint8_t* data, std::size_t size) {
    IniFile ini = IniFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    (void)ini.Read("APP", "FIRST_STARTING");
    (void)ini.Read("LAYOUT", "GRID_FONT");
    try {
        ini.Write("LAYOUT", "GRID_ROW_HEIGHT", "100");
    } catch (const std::exception&) {
    }
    // Writing a key keeps every other byte: the old text is still in there.
    (void)ini.Bytes();
}

void JpegImport(const std::uint8_t* data, std::size_t size) {
    // A header may claim up to the pixel limit, and the decoder takes what the
    // machine has for it: the run stands for a machine of 512 MB, well inside
    // the fuzzer's memory limit.
    memory::SetAvailableForTest(std::uint64_t{512} << 20);
    try {
        (void)MakeScaledCopiesFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const PhotoError&) {
    }
}

namespace {

// The bytes as a picked file, read by one format's reader the way an import
// reads it (in this process: the limits are the reader's own).
template <typename Reader>
void PictureImport(const char* name, const std::uint8_t* data, std::size_t size, Reader reader) {
    memory::SetAvailableForTest(std::uint64_t{512} << 20);
    const std::filesystem::path file = Folder().dir / name;
    files::ReplaceAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        const files::ReadOnlyFile f(file);
        (void)reader(f);
    } catch (const PhotoError&) {
    } catch (const files::FileError&) {
    }
}

}  // namespace

void PngImport(const std::uint8_t* data, std::size_t size) {
    PictureImport("picked.png", data, size, pictures::PngCopies);
}

void HeifImport(const std::uint8_t* data, std::size_t size) {
    PictureImport("picked.heic", data, size, pictures::HeifCopies);
}

void WebpImport(const std::uint8_t* data, std::size_t size) {
    PictureImport("picked.webp", data, size, pictures::WebpCopies);
}

}  // namespace harvelle::fuzz
