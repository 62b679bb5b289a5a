// Reading and writing data/nikki.xml.
#include <filesystem>
#include <new>
#include <stdexcept>

#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"
#include "store/Nikki.h"
#include "store/NikkiMerge.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました。";
const char* const kSaveFailed = "データの保存に失敗しました（nikki）。";

// What SaveToFile writes, and all that a load keeps. The program on Windows
// leaves out "image" when an entry has no photo.
const xml::Shape kShape{
    "data",
    {},
    false,
    false,
    {{"nikki_year",
      {"target"},
      false,
      true,
      {{"nikki_month",
        {"target"},
        false,
        true,
        {{"nikki_day", {"target", "shuu", "youbi", "tenki", "image", "sdate", "udate", "soft"}, true, true, {}}}}}}}};

// A file that parses but lacks what a record needs.
struct MissingAttribute : std::runtime_error {
    MissingAttribute() : std::runtime_error("incomplete record") {}
};

// Only an absent attribute throws. An empty one is a valid value, as for an entry without weather
// or one never changed.
std::string Required(const xml::Node& node, const char* name) {
    auto value = node.Attribute(name);
    if (!value) {
        throw MissingAttribute();
    }
    return std::move(*value);
}

// Builds the year apart from the diary: a missing attribute anywhere inside throws and discards
// the whole year, not just the one entry.
std::unique_ptr<TNikkiYear> ReadYear(const xml::Node& yearNode) {
    auto year = std::make_unique<TNikkiYear>(Required(yearNode, "target"));
    for (const xml::Node& monthNode : yearNode.Children("nikki_month")) {
        auto month = std::make_unique<TNikkiMonth>(Required(monthNode, "target"));
        for (const xml::Node& dayNode : monthNode.Children("nikki_day")) {
            auto e = std::make_unique<TNikkiDay>();
            // The file gives year and month only on the enclosing nodes, so each entry gets its
            // copies from there.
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
            // The one optional attribute: without it Images stays empty.
            if (auto image = dayNode.Attribute("image")) {
                SplitImages(*image, e->Images);
            }
            month->Days.Add(std::move(e));
        }
        year->Months.Add(std::move(month));
    }
    return year;
}

// When a record is incomplete the exception passes through, and into keeps the years read before
// it. ReadItems in the merge relies on that to list what could be read.
void ReadNikkiYears(const xml::Document& doc, TNikkiYearList& into) {
    for (const xml::Node& yearNode : doc.Select("/data/nikki_year")) {
        // A year is added only when it was read completely.
        into.Add(ReadYear(yearNode));
    }
}

// Must stay in step with ReadYear: an attribute it asks for through Required has to be written
// even when its value is empty, or the next load rejects the year.
void WriteNikkiYears(xml::Writer& w, const TNikkiYearList& years) {
    for (const auto& year : years) {
        w.Open("nikki_year");
        w.Attribute("target", year->Year);
        for (const auto& month : year->Months) {
            w.Open("nikki_month");
            w.Attribute("target", month->Month);
            for (const TNikkiDay* e : month->Days) {
                w.Open("nikki_day");
                w.Attribute("target", e->Day);
                w.Attribute("shuu", e->Shuu);
                w.Attribute("youbi", e->Youbi);
                w.Attribute("tenki", e->Tenki);
                w.Attribute("image", JoinImages(e->Images));
                w.Attribute("sdate", e->SDate);
                w.Attribute("udate", e->UDate);
                w.Attribute("soft", e->Soft);
                // Comes after the attributes, since they belong to the start tag and the text
                // follows it.
                w.Text(e->Text);
                w.Close();
            }
            w.Close();
        }
        w.Close();
    }
}

}  // namespace

// Built once, at the first call, and shared by the save and the merge, so both read and write the
// same layout.
const RecordFormat<TNikkiYearList>& NikkiFormat() {
    static const RecordFormat<TNikkiYearList> format{kShape, ReadNikkiYears, WriteNikkiYears};
    return format;
}

TNikki::TNikki(const ProgramFolder& folder, Notifier& notifier)
    : folder_(folder),
      file_(folder.DataFile(kFileName), notifier, kReadFailed, kSaveFailed, kShape, folder.beforeSave) {
    file_.LimitSize(kMaxBytes);
    // Runs last because it needs file_ to be complete. The hooks it sets hold a reference to this
    // object, so the diary must stay at its address; copying is deleted.
    NikkiMerging::Enable(*this, folder);
}

std::string TNikki::FilePath() const { return file_.Path().string(); }

void TNikki::LoadFromFile(bool keepParsedFile) {
    // Read into a separate list, so a load whose result is not taken leaves the present diary
    // untouched.
    TNikkiYearList fresh;
    const auto result = file_.Load([&](const xml::Document& doc) { ReadNikkiYears(doc, fresh); }, keepParsedFile);
    if (DataFile::TakesFresh(result)) {
        // The former years are now in fresh and are destroyed on return. Pointers to their
        // entries, such as those in week and search lists, must not be used after this.
        Years.Swap(fresh);
        retired_.Clear();
    }
}

// A merge during the save can rebuild Years through NikkiMerging::Adopt. Entries that stay keep
// their address and dropped ones move to retired_, but year and month nodes are made anew, so
// pointers to those must be looked up again afterwards.
bool TNikki::SaveToFile() {
    // Written straight into the file's bytes: for thirty years the document
    // would take as long to build and free as to write.
    return file_.Save(NikkiFormat(), Years);
}

}  // namespace harvelle
