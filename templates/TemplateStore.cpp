/*
 * Keeps ten templates in memory and moves them to and from an XML file through DataFile, which is
 * handed the reader, the writer and the shape bundled by TemplateFormat. The constructor makes the
 * empty slots, limits the file size and turns merging on before any load. A slot is a position in
 * the list, while Order is the place on display; SortByOrder brings the two into line.
 */
#include "templates/TemplateStore.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/XmlDocument.h"
#include "store/TilloraUtils.h"
#include "templates/TemplateMerge.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（nikki_template）。";
const char* const kSaveFailed = "データの保存に失敗しました（nikki_template）。";

// What SaveToFile writes, and all that a load keeps.
const xml::Shape kShape{"data", {}, false, false, {{"nikki_template", {"order", "title"}, true, true, {}}}};

// A file that parses but lacks what a record needs.
struct ReadProblem : std::runtime_error {
    ReadProblem() : std::runtime_error("incomplete record") {}
};

}  // namespace

namespace {

std::vector<std::unique_ptr<TNikkiTemplate>> EmptyTemplates() {
    std::vector<std::unique_ptr<TNikkiTemplate>> list;
    list.reserve(TNikkiTemplateList::kCount);
    for (int i = 0; i < TNikkiTemplateList::kCount; ++i) {
        list.push_back(std::make_unique<TNikkiTemplate>());
    }
    return list;
}

}  // namespace

TNikkiTemplateList::TNikkiTemplateList(const ProgramFolder& folder, Notifier& notifier)
    : items_(EmptyTemplates()),
      file_(folder.DataFile("nikki_template.xml"), notifier, kReadFailed, kSaveFailed, kShape, folder.beforeSave) {
    file_.LimitSize(kMaxBytes);
    TemplateMerging::Enable(*this, folder);
}

std::string TNikkiTemplateList::FilePath() const { return file_.Path().string(); }

namespace {

void ReadTemplates(const xml::Document& doc, OwnedList<TNikkiTemplate>& fresh) {
    // Starting from ten empty slots means that a file with seven records leaves the last three
    // empty.
    fresh = EmptyTemplates();
    std::size_t k = 0;
    for (const xml::Node& node : doc.Select("/data/nikki_template")) {
        if (k >= fresh.size()) {
            throw ReadProblem();  // an eleventh template
        }
        TNikkiTemplate& t = *fresh[k++];
        const auto order = node.Attribute("order");
        if (!order) {
            throw ReadProblem();
        }
        // A missing order fails the read, but one that is not a number becomes 0.
        t.Order = ToIntDef(*order, 0);
        const auto title = node.Attribute("title");
        if (!title) {
            throw ReadProblem();
        }
        t.Title = *title;
        t.Text = node.Text();
    }
}

void WriteTemplates(xml::Writer& w, const OwnedList<TNikkiTemplate>& items) {
    // Empty slots are written too, so each template returns to its slot on the next read.
    for (const auto& t : items) {
        w.Open("nikki_template");
        w.Attribute("order", std::to_string(t->Order));
        w.Attribute("title", t->Title);
        w.Text(t->Text);
        w.Close();
    }
}

}  // namespace

const RecordFormat<OwnedList<TNikkiTemplate>>& TemplateFormat() {
    // Built once, on the first call, and shared by loading, saving and merging.
    static const RecordFormat<OwnedList<TNikkiTemplate>> format{kShape, ReadTemplates, WriteTemplates};
    return format;
}

void TNikkiTemplateList::LoadFromFile() { file_.LoadInto(TemplateFormat(), items_); }

bool TNikkiTemplateList::SaveToFile() { return file_.Save(TemplateFormat(), items_); }

void TNikkiTemplateList::SortByOrder() {
    // Moves the owning pointers, so addresses of templates held elsewhere stay good. Orders 3, 0,
    // 1 become 0, 1, 3: a slot that never had a place comes first.
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->Order < b->Order; });
}

}  // namespace harvelle
