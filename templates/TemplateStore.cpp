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

// A file that parses but lacks what a record needs.
struct ReadProblem : std::runtime_error {
    ReadProblem() : std::runtime_error("incomplete record") {}
};

}  // namespace

namespace {

std::vector<std::unique_ptr<TNikkiTemplate>> EmptyTemplates() {
    std::vector<std::unique_ptr<TNikkiTemplate>> list;
    for (int i = 0; i < TNikkiTemplateList::kCount; ++i) {
        list.push_back(std::make_unique<TNikkiTemplate>());
    }
    return list;
}

}  // namespace

TNikkiTemplateList::TNikkiTemplateList(const ProgramFolder& folder, Notifier& notifier)
    : items_(EmptyTemplates()),
      file_(folder.DataFile("nikki_template.xml"), notifier, kReadFailed, kSaveFailed, folder.beforeSave) {
    TemplateMerging::Enable(*this, folder);
}

std::string TNikkiTemplateList::FilePath() const { return file_.Path().string(); }

void ReadTemplates(const xml::Document& doc, std::vector<std::unique_ptr<TNikkiTemplate>>& fresh) {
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
        t.Order = ToIntDef(*order, 0);
        const auto title = node.Attribute("title");
        if (!title) {
            throw ReadProblem();
        }
        t.Title = *title;
        t.Text = node.Text();
    }
}

void WriteTemplates(xml::Node& root, const std::vector<std::unique_ptr<TNikkiTemplate>>& items) {
    for (const auto& t : items) {
        xml::Node node = root.AppendElement("nikki_template");
        node.SetAttribute("order", std::to_string(t->Order));
        node.SetAttribute("title", t->Title);
        node.SetText(t->Text);
    }
}

void TNikkiTemplateList::LoadFromFile() {
    auto fresh = EmptyTemplates();
    const auto result = file_.Load("nikki_template", [&](const xml::Document& doc) { ReadTemplates(doc, fresh); });
    if (DataFile::TakesFresh(result)) {
        items_.swap(fresh);
    }
}

bool TNikkiTemplateList::SaveToFile() {
    return file_.Save([&](xml::Node& root) { WriteTemplates(root, items_); });
}

void TNikkiTemplateList::SortByOrder() {
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->Order < b->Order; });
}

}  // namespace harvelle
