#include "templates/TemplateStore.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（nikki_template）。";
const char* const kSaveFailed = "データの保存に失敗しました（nikki_template）。";

// A file that parses but lacks what a record needs.
struct ReadProblem : std::runtime_error {
    ReadProblem() : std::runtime_error("incomplete record") {}
};

}  // namespace

std::string TNikkiTemplateList::FilePath() const { return folder_.DataFile("nikki_template.xml").string(); }

void TNikkiTemplateList::LoadFromFile() {
    items_.clear();
    for (int i = 0; i < kCount; ++i) {
        items_.push_back(std::make_unique<TNikkiTemplate>());
    }
    std::error_code ec;
    if (!std::filesystem::exists(FilePath(), ec)) {
        return;
    }
    try {
        const xml::Document doc = xml::Document::Load(FilePath());
        std::size_t k = 0;
        for (const xml::Node& node : doc.Select("/data/nikki_template")) {
            if (k >= items_.size()) {
                throw ReadProblem();  // an eleventh template
            }
            TNikkiTemplate& t = *items_[k++];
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
    } catch (const std::exception&) {
        keepUnreadable_ = true;
        notifier_.Notify(kReadFailed);
    }
}

void TNikkiTemplateList::SaveToFile() {
    try {
        xml::Document doc = xml::Document::Create("data");
        xml::Node root = doc.Root();
        for (const auto& t : items_) {
            xml::Node node = root.AppendElement("nikki_template");
            node.SetAttribute("order", std::to_string(t->Order));
            node.SetAttribute("title", t->Title);
            node.SetText(t->Text);
        }
        files::ReplaceDataFile(FilePath(), doc.Serialize(), keepUnreadable_);
    } catch (const std::exception&) {
        notifier_.Notify(kSaveFailed);
    }
}

void TNikkiTemplateList::SortByOrder() {
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->Order < b->Order; });
}

}  // namespace harvelle
