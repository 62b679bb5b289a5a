#pragma once
// The favourite sites: data/OkiniList.xml, and the page made from them,
// data/OkiniList.html.

#include <memory>
#include <string>
#include <vector>

#include "platform/Notifier.h"
#include "platform/ProgramFolder.h"
#include "store/DataFile.h"

namespace harvelle {

struct TOkini final {
    std::string Name;
    std::string Url;
    std::string Memo;
};

class TOkiniList final {
public:
    // The largest file read: a list of web sites a person keeps.
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

    TOkiniList(ProgramFolder folder, Notifier& notifier);
    TOkiniList(const TOkiniList&) = delete;
    TOkiniList& operator=(const TOkiniList&) = delete;

    void LoadFromFile();
    // Returns whether the file now holds the list; a failure has been reported.
    bool SaveToFile();
    // Writes the page; failures are thrown (files::FileError) to the caller.
    void WriteHtmlPage(const std::string& styleSheet) const;
    // The page's bytes: CP932, CR LF lines.
    std::string HtmlPage(const std::string& styleSheet) const;

    std::string FilePath() const;
    // Whether the file changed on disk since it was last read or written.
    bool ChangedOnDisk() const { return file_.ChangedOnDisk(); }
    // The file as it is on disk becomes this computer's own version (see
    // DataFile::TakeAsOwn).
    void TakeFileAsOwn() { file_.TakeAsOwn(); }
    std::string PagePath() const;

    TOkini* Add(std::unique_ptr<TOkini> okini);
    void Remove(const TOkini* okini);  // frees it
    std::size_t Count() const { return items_.size(); }
    TOkini* operator[](std::size_t i) const { return items_[i].get(); }

private:
    friend struct OkiniMerging;
    std::vector<std::unique_ptr<TOkini>> items_;
    ProgramFolder folder_;
    DataFile file_;
};

}  // namespace harvelle
