#pragma once
// The ten phrase templates of the diary editor, in data/nikki_template.xml.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/DataFile.h"

namespace harvelle {

struct TNikkiTemplate final {
    std::int32_t Order = 0;  // display position 1 to 10; 0 before it ever had one
    std::string Title;       // the button's caption
    std::string Text;        // the phrase, CR LF line breaks
};

class TNikkiTemplateList final {
public:
    static constexpr int kCount = 10;
    // The largest file read: ten phrases.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

    // Starts with ten empty templates.
    TNikkiTemplateList(const ProgramFolder& folder, Notifier& notifier);
    TNikkiTemplateList(const TNikkiTemplateList&) = delete;
    TNikkiTemplateList& operator=(const TNikkiTemplateList&) = delete;

    // Always leaves exactly ten templates, filled from the file as far as it
    // could be read.
    void LoadFromFile();
    // Returns whether the file now holds the list; a failure has been reported.
    bool SaveToFile();
    std::string FilePath() const;
    // Whether the file changed on disk since it was last read or written.
    bool ChangedOnDisk() const { return file_.ChangedOnDisk(); }
    // The file as it is on disk becomes this computer's own version (see
    // DataFile::TakeAsOwn).
    void TakeFileAsOwn() { file_.TakeAsOwn(); }

    // By Order ascending; equal values keep their relative order.
    void SortByOrder();

    std::size_t Count() const { return items_.size(); }
    TNikkiTemplate* operator[](std::size_t i) const { return items_[i].get(); }

private:
    friend struct TemplateMerging;
    std::vector<std::unique_ptr<TNikkiTemplate>> items_;
    DataFile file_;
};

}  // namespace harvelle
