/*
 * Keeps the favourites in memory, stores them as OkiniList.xml and writes them out as an HTML
 * page. ReadOkini and WriteOkini convert between records and XML; OkiniFormat joins them with
 * kShape, and loading, saving and merging all go through it. A new field therefore has to be added
 * to the shape, the reader and the writer together, and to the merge traits. The page is built
 * from the records in memory, whether or not they were saved.
 */
#include "favourites/OkiniStore.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "favourites/OkiniMerge.h"
#include "platform/Cp932.h"
#include "platform/FileSafety.h"
#include "platform/XmlDocument.h"

namespace harvelle {
namespace {

const char* const kReadFailed = "データの読み込みに失敗しました（OkiniList）。";
const char* const kSaveFailed = "データの保存に失敗しました（OkiniList）。";

// What SaveToFile writes, and all that a load keeps.
const xml::Shape kShape{
    "data",
    {},
    false,
    false,
    {{"okini",
      {},
      false,
      true,
      {{"name", {}, true, false, {}}, {"url", {}, true, false, {}}, {"memo", {}, true, false, {}}}}}};

// A file that parses but lacks what a record needs.
struct ReadProblem : std::runtime_error {
    ReadProblem() : std::runtime_error("incomplete record") {}
};

// A missing element ends the read with ReadProblem, while an element that is present but blank is
// accepted.
std::string Child(const xml::Node& node, const char* name) {
    const auto children = node.Children(name);
    if (children.empty()) {
        throw ReadProblem();
    }
    return children.front().Text();
}

// The four character references of the page; the rest is written as it is.
std::string Escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // One pass over the bytes, so the & of an added reference is not escaped again. In UTF-8 the
    // bytes of longer characters are all above 127 and cannot be mistaken for these four. The
    // quote matters because the address stands inside a quoted href.
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace

TOkiniList::TOkiniList(ProgramFolder folder, Notifier& notifier)
    : folder_(std::move(folder)),
      file_(folder_.DataFile("OkiniList.xml"), notifier, kReadFailed, kSaveFailed, kShape, folder_.beforeSave) {
    file_.LimitSize(kMaxBytes);
    // Merging is switched on in the constructor, so it is in place before the first load or save.
    OkiniMerging::Enable(*this, folder_);
}

std::string TOkiniList::FilePath() const { return file_.Path().string(); }

std::string TOkiniList::PagePath() const { return folder_.DataFile("OkiniList.html").string(); }

// Takes ownership. The okini must not be null, since writing and the page read each entry without
// a check. The returned pointer stays valid until the entry is removed, even as the list grows.
TOkini* TOkiniList::Add(std::unique_ptr<TOkini> okini) {
    items_.push_back(std::move(okini));
    return items_.back().get();
}

void TOkiniList::Remove(const TOkini* okini) {
    // Finds the entry by identity, so an equal copy does not match and a null or unknown pointer
    // changes nothing. After a match the caller's pointer is dead.
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == okini; });
    if (it != items_.end()) {
        items_.erase(it);
    }
}

namespace {

// Fills a list of its own, so an incomplete record part way through does not touch the entries in
// use.
void ReadOkini(const xml::Document& doc, OwnedList<TOkini>& fresh) {
    for (const xml::Node& node : doc.Select("/data/okini")) {
        auto o = std::make_unique<TOkini>();
        o->Name = Child(node, "name");
        o->Url = Child(node, "url");
        o->Memo = Child(node, "memo");
        fresh.push_back(std::move(o));
    }
}

void WriteOkini(xml::Writer& w, const OwnedList<TOkini>& items) {
    for (const auto& o : items) {
        w.Open("okini");
        // All three elements are written even when their text is empty, because Child insists on
        // finding each one. The pairs hold pointers to avoid copying the texts.
        for (const auto& [name, text] : {std::pair{"name", &o->Name}, {"url", &o->Url}, {"memo", &o->Memo}}) {
            w.Open(name);
            w.Text(*text);
            w.Close();
        }
        w.Close();
    }
}

}  // namespace

const RecordFormat<OwnedList<TOkini>>& OkiniFormat() {
    // Built on the first call and shared from then on, so the returned reference stays valid until
    // the program ends.
    static const RecordFormat<OwnedList<TOkini>> format{kShape, ReadOkini, WriteOkini};
    return format;
}

void TOkiniList::LoadFromFile() { file_.LoadInto(OkiniFormat(), items_); }

bool TOkiniList::SaveToFile() { return file_.Save(OkiniFormat(), items_); }

// Collects the whole page as UTF-8 and converts it once at the end, to match the Shift_JIS named
// in its head.
std::string TOkiniList::HtmlPage(const std::string& styleSheet) const {
    std::string page;
    auto line = [&](const std::string& text) {
        page += text;
        page += "\r\n";
    };
    line("<html>");
    line("<head>");
    line("<meta http-equiv=\"Content-type\" content=\"text/html; charset=Shift_JIS\" />");
    line("<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">");
    line("<link rel=\"stylesheet\" href=\"" + styleSheet + "\" type=\"text/css\" />");
    line("</head>");
    line("<body oncontextmenu=\"return false\">");
    line("<div>");
    for (const auto& o : items_) {
        line("<p><a href=\"" + Escape(o->Url) + "\" target=\"_blank\">" + Escape(o->Name) +
             "</a><span class=\"okini_memo\"> - " + Escape(o->Memo) + "</span></p>");
    }
    line("</div>");
    line("</body>");
    line("</html>");
    // A character CP932 lacks goes in as a numeric reference, which the page shows as itself.
    return cp932::FromUtf8WithReferences(page);
}

void TOkiniList::WriteHtmlPage(const std::string& styleSheet) const {
    // The conversion is complete before the file is touched, so an exception while building the
    // page leaves the earlier page in place.
    files::ReplaceAtomically(PagePath(), HtmlPage(styleSheet));
}

}  // namespace harvelle
