// Reading and writing data/nikki.xml.
#include <filesystem>
#include <new>
#include <stdexcept>

#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"
#include "store/Nikki.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました。";
const char* const kSaveFailed = "データの保存に失敗しました（nikki）。";

// A file that parses but lacks what a record needs.
struct MissingAttribute : std::runtime_error {
    MissingAttribute() : std::runtime_error("incomplete record") {}
};

std::string Required(const xml::Node& node, const char* name) {
    auto value = node.Attribute(name);
    if (!value) {
        throw MissingAttribute();
    }
    return std::move(*value);
}

std::unique_ptr<TNikkiYear> ReadYear(const xml::Node& yearNode) {
    auto year = std::make_unique<TNikkiYear>(Required(yearNode, "target"));
    for (const xml::Node& monthNode : yearNode.Children("nikki_month")) {
        auto month = std::make_unique<TNikkiMonth>(Required(monthNode, "target"));
        for (const xml::Node& dayNode : monthNode.Children("nikki_day")) {
            auto e = std::make_unique<TNikkiDay>();
            e->Year = year->Year;
            e->Month = month->Month;
            e->Day = Required(dayNode, "target");
            e->Shuu = Required(dayNode, "shuu");
            e->Youbi = Required(dayNode, "youbi");
            e->Tenki = Required(dayNode, "tenki");
            e->SDate = Required(dayNode, "sdate");
            e->UDate = Required(dayNode, "udate");
            e->Soft = Required(dayNode, "soft");
            e->Text = dayNode.Text();
            if (auto image = dayNode.Attribute("image")) {
                SplitImages(*image, e->Images);
            }
            month->Days.Add(std::move(e));
        }
        year->Months.Add(std::move(month));
    }
    return year;
}

}  // namespace

TNikki::TNikki(const ProgramFolder& folder, Notifier& notifier)
    : file_(folder.DataFile("nikki.xml"), notifier, kReadFailed, kSaveFailed, folder.beforeSave) {}

std::string TNikki::FilePath() const { return file_.Path().string(); }

void TNikki::LoadFromFile(bool keepParsedFile) {
    TNikkiYearList fresh;
    const auto result = file_.Load(
        "nikki_year",
        [&](const xml::Document& doc) {
            for (const xml::Node& yearNode : doc.Select("/data/nikki_year")) {
                // A year is added only when it was read completely.
                fresh.Add(ReadYear(yearNode));
            }
        },
        keepParsedFile);
    if (DataFile::TakesFresh(result)) {
        Years.Swap(fresh);
    }
}

bool TNikki::SaveToFile() {
    return file_.Save([&](xml::Node& root) {
        for (const auto& year : Years) {
            xml::Node yearNode = root.AppendElement("nikki_year");
            yearNode.SetAttribute("target", year->Year);
            for (const auto& month : year->Months) {
                xml::Node monthNode = yearNode.AppendElement("nikki_month");
                monthNode.SetAttribute("target", month->Month);
                for (const TNikkiDay* e : month->Days) {
                    xml::Node dayNode = monthNode.AppendElement("nikki_day");
                    dayNode.SetAttribute("target", e->Day);
                    dayNode.SetAttribute("shuu", e->Shuu);
                    dayNode.SetAttribute("youbi", e->Youbi);
                    dayNode.SetAttribute("tenki", e->Tenki);
                    dayNode.SetAttribute("image", JoinImages(e->Images));
                    dayNode.SetAttribute("sdate", e->SDate);
                    dayNode.SetAttribute("udate", e->UDate);
                    dayNode.SetAttribute("soft", e->Soft);
                    dayNode.SetText(e->Text);
                }
            }
        }
    });
}

}  // namespace harvelle
