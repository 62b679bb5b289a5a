#pragma once
// Every file a store of the program saves, as one table: the harnesses that
// run the same check over each store (odd and hostile files, a file changed
// elsewhere, content a store does not hold) take their rows from here.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "favourites/OkiniStore.h"
#include "garden/GardenStore.h"
#include "photos/PhotoStore.h"
#include "records/SagyouStore.h"
#include "store/Nikki.h"
#include "store/NikkiSetting.h"
#include "support/StoreFixture.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle::test {

// One store seen through what the harnesses do with every store.
class StoreHandle {
public:
    virtual ~StoreHandle() = default;
    virtual void Load() = 0;
    virtual bool Save() = 0;
    // One more record; for the settings, one setting up by one.
    virtual void AddOne() = 0;
    // What the store holds: its records (the templates that are not blank);
    // for the settings, how far AddOne took the setting up.
    virtual std::size_t Records() const = 0;
    // The longest text the store read, where its records hold one.
    virtual std::optional<std::size_t> LongestText() const = 0;

    bool AddOneAndSave() {
        AddOne();
        return Save();
    }
};

// One file that a store saves: what the person is told about it, what a
// record of it looks like, and how to make its store.
struct StoreRow {
    const char* file;  // the file's name
    // Whether the file is one of the XML data files: the settings file is INI,
    // and the fields below up to `make` are empty for it.
    bool xml;
    std::string readFailed;
    std::string saveFailed;
    std::string readInPart;
    // A complete record holding `text` as character data and `attr` as an
    // attribute value (where the store's records have no attribute, in an
    // element of its own).
    std::function<std::string(const std::string& text, const std::string& attr)> record;
    // Whether `record` holds the text where the program writes one: the
    // photo catalogue has no text, so its records carry it in an element of
    // their own, which the program would not write back.
    bool textKnown;
    std::function<std::unique_ptr<StoreHandle>(const ProgramFolder&, Notifier&)> make;

    // The largest file the store reads at all.
    std::size_t MaxBytes() const {
        const std::string name = file;
        return name == "nikki.xml"            ? TNikki::kMaxBytes
               : name == "nikki_template.xml" ? TNikkiTemplateList::kMaxBytes
               : name == "OkiniList.xml"      ? TOkiniList::kMaxBytes
               : name == "NikkiPhoto.xml"     ? TNikkiPhotoList::kMaxBytes
               : name == "NikkiSagyou.xml"    ? TSagyouList::kMaxBytes
               : name == "NikkiHatake.xml"    ? TGarden::kMaxBytes
                                              : files::kMaxLoadBytes;
    }

    std::filesystem::path Path(const ProgramFolder& program) const {
        return xml ? program.DataFile(file) : program.SettingsFile();
    }
    // What a fresh load of the file finds.
    std::size_t RecordsOnDisk(const ProgramFolder& program) const {
        RecordingNotifier n;
        auto store = make(program, n);
        store->Load();
        return store->Records();
    }
};

// The copies kept of `file` beside it, `why` naming the reason
// ("unreadable", "changed-elsewhere").
inline std::vector<std::filesystem::path> KeptCopies(const std::filesystem::path& file, const std::string& why) {
    return FilesStartingWith(file.parent_path(), file.filename().string() + "." + why + "-");
}

// One store's file in a fresh program folder, and the stores that use it.
class StorePlace {
public:
    explicit StorePlace(const StoreRow& row) : row(row), file(row.Path(program)) {}
    // The file holds `bytes`.
    StorePlace(const StoreRow& row, const std::string& bytes) : StorePlace(row) { WriteBytes(file, bytes); }

    const StoreRow& row;
    TempFolder tmp;
    const ProgramFolder program = tmp.Program();
    const std::filesystem::path file;
    RecordingNotifier notifier;

    std::unique_ptr<StoreHandle> Store() { return row.make(program, notifier); }
    std::unique_ptr<StoreHandle> Loaded() {
        auto store = Store();
        store->Load();
        return store;
    }
    // Loaded, what the load wrote to standard error in `log`.
    std::unique_ptr<StoreHandle> Loaded(std::string& log) {
        testing::internal::CaptureStderr();
        auto store = Loaded();
        log = testing::internal::GetCapturedStderr();
        return store;
    }
    std::vector<std::filesystem::path> Copies(const std::string& why) const { return KeptCopies(file, why); }
    // The versions of the file another program wrote that a save replaced:
    // beside the file, or, for a file that carries its records' history,
    // in backup/merged/ (in data/ the sync program would carry them on).
    std::vector<std::filesystem::path> ChangedElsewhereCopies() const {
        if (!row.xml) {
            return KeptCopies(file, "changed-elsewhere");
        }
        const std::filesystem::path merged = program.BackupFolder() / "merged";
        if (!std::filesystem::exists(merged)) {
            return {};
        }
        return FilesStartingWith(merged, file.filename().string() + ".changed-elsewhere-");
    }
    std::size_t RecordsOnDisk() const { return row.RecordsOnDisk(program); }
};

namespace store_table {

template <typename Store>
class Handle : public StoreHandle {
public:
    Handle(const ProgramFolder& f, Notifier& n) : store(f, n) {}
    void Load() override { store.LoadFromFile(); }
    bool Save() override {
        // The settings' save answers nothing: it throws on failure.
        if constexpr (std::is_void_v<decltype(store.SaveToFile())>) {
            store.SaveToFile();
            return true;
        } else {
            return store.SaveToFile();
        }
    }
    std::optional<std::size_t> LongestText() const override { return std::nullopt; }
    Store store;
};

// The longest of `count` texts, `size(i)` the length of the i-th.
inline std::size_t Longest(std::size_t count, const std::function<std::size_t(std::size_t)>& size) {
    std::size_t longest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        longest = std::max(longest, size(i));
    }
    return longest;
}

class Diary final : public Handle<TNikki> {
public:
    using Handle::Handle;
    // An entry on the next day of June 2024.
    void AddOne() override {
        const std::string day = std::to_string(Records() + 1);
        const std::string sdate = "202406" + std::string(day.size() == 1 ? "0" : "") + day + "090000";
        AddDiaryEntry(store, ProgramEntry("2024", "6", day, sdate, "記入"));
    }
    std::size_t Records() const override { return TextSizes().size(); }
    std::optional<std::size_t> LongestText() const override {
        const auto sizes = TextSizes();
        return Longest(sizes.size(), [&](std::size_t i) { return sizes[i]; });
    }

private:
    std::vector<std::size_t> TextSizes() const {
        TNikkiDayRefList all;
        store.CollectAllDays(all);
        std::vector<std::size_t> out;
        for (const TNikkiDay* e : all) {
            out.push_back(e->Text.size());
        }
        return out;
    }
};

class Templates final : public Handle<TNikkiTemplateList> {
public:
    using Handle::Handle;
    // The first blank template gets a title.
    void AddOne() override {
        for (std::size_t i = 0; i < store.Count(); ++i) {
            if (Blank(*store[i])) {
                store[i]->Title = "定型文";
                return;
            }
        }
    }
    std::size_t Records() const override {
        std::size_t n = 0;
        for (std::size_t i = 0; i < store.Count(); ++i) {
            n += Blank(*store[i]) ? 0 : 1;
        }
        return n;
    }
    std::optional<std::size_t> LongestText() const override {
        return Longest(store.Count(), [&](std::size_t i) { return store[i]->Text.size(); });
    }

private:
    static bool Blank(const TNikkiTemplate& t) { return t.Order == 0 && t.Title.empty() && t.Text.empty(); }
};

class Favourites final : public Handle<TOkiniList> {
public:
    using Handle::Handle;
    void AddOne() override { store.Add(std::make_unique<TOkini>(TOkini{"畑の友", "http://example.com/", ""})); }
    std::size_t Records() const override { return store.Count(); }
    std::optional<std::size_t> LongestText() const override {
        return Longest(store.Count(), [&](std::size_t i) { return store[i]->Memo.size(); });
    }
};

class Photos final : public Handle<TNikkiPhotoList> {
public:
    using Handle::Handle;
    void AddOne() override {
        const std::string no = std::to_string(store.Count());
        store.AddPhoto(no, "202406", no + ".jpg");
    }
    std::size_t Records() const override { return store.Count(); }
};

class WorkRecords final : public Handle<TSagyouList> {
public:
    using Handle::Handle;
    void AddOne() override { store.Add({SagyouRow(test::Ymd(20240501), "収穫", "", "トマト", "1.5", "kg")}); }
    std::size_t Records() const override { return store.Count(); }
    std::optional<std::size_t> LongestText() const override {
        return Longest(store.Count(), [&](std::size_t i) { return store.Rows()[i].Note.size(); });
    }
};

class Garden final : public Handle<TGarden> {
public:
    using Handle::Handle;
    // One more plan of a year of its own.
    void AddOne() override { store.SetPlan({"b1", 2000 + static_cast<int>(Records()), "マメ科", ""}); }
    std::size_t Records() const override {
        return store.Beds().size() + store.Plans().size() + store.OwnFamilies().size();
    }
    std::optional<std::size_t> LongestText() const override {
        return Longest(store.Plans().size(), [&](std::size_t i) { return store.Plans()[i].Note.size(); });
    }
};

// The settings start at a row height of 100, what a missing file gives.
class Settings final : public Handle<TNikkiSetting> {
public:
    Settings(const ProgramFolder& f, Notifier& n) : Handle(f, n) { store.GridRowHeight = "100"; }
    void AddOne() override { store.GridRowHeight = std::to_string(std::stoi(store.GridRowHeight) + 1); }
    std::size_t Records() const override { return static_cast<std::size_t>(std::stoi(store.GridRowHeight) - 100); }
};

template <typename H>
std::unique_ptr<StoreHandle> Make(const ProgramFolder& f, Notifier& n) {
    return std::make_unique<H>(f, n);
}

inline std::string ReadInPart(const std::string& name) {
    return "データの一部しか読み込めませんでした（" + name + "）。元のファイルは次の保存の前に別の名前で残します。";
}

}  // namespace store_table

// The six XML data files.
inline std::vector<StoreRow> DataStores() {
    using namespace store_table;
    return {
        {"nikki.xml", true, "データの読み込みに失敗しました。", "データの保存に失敗しました（nikki）。",
         ReadInPart("nikki"),
         [](const std::string& text, const std::string& attr) {
             return "<nikki_year target=\"2020\"><nikki_month target=\"1\"><nikki_day target=\"1\" shuu=\"1\" "
                    "youbi=\"\" tenki=\"" +
                    attr + "\" image=\"\" sdate=\"\" udate=\"\" soft=\"\">" + text +
                    "</nikki_day></nikki_month></nikki_year>";
         },
         true, Make<Diary>},
        {"nikki_template.xml", true, "データの読み込みに失敗しました（nikki_template）。",
         "データの保存に失敗しました（nikki_template）。", ReadInPart("nikki_template"),
         [](const std::string& text, const std::string& attr) {
             return "<nikki_template order=\"1\" title=\"" + attr + "\">" + text + "</nikki_template>";
         },
         true, Make<Templates>},
        {"OkiniList.xml", true, "データの読み込みに失敗しました（OkiniList）。",
         "データの保存に失敗しました（OkiniList）。", ReadInPart("OkiniList"),
         [](const std::string& text, const std::string& attr) {
             return "<okini><name>" + attr + "</name><url>http://example.jp/</url><memo>" + text + "</memo></okini>";
         },
         true, Make<Favourites>},
        {"NikkiPhoto.xml", true, "データの読み込みに失敗しました（NikkiPhotoList）。",
         "データの保存に失敗しました（NikkiPhoto）。", ReadInPart("NikkiPhoto"),
         [](const std::string& text, const std::string& attr) {
             return "<NikkiPhoto no=\"0" + attr + "\"><FolderName>202406</FolderName><file>0.jpg</file><memo>" + text +
                    "</memo></NikkiPhoto>";
         },
         false, Make<Photos>},
        {"NikkiSagyou.xml", true, "データの読み込みに失敗しました（NikkiSagyou）。",
         "データの保存に失敗しました（NikkiSagyou）。", ReadInPart("NikkiSagyou"),
         [](const std::string& text, const std::string& attr) {
             return "<nikki_sagyou date=\"20240501\" work=\"weeding\" crop=\"" + attr + "\" amount=\"\" unit=\"\">" +
                    text + "</nikki_sagyou>";
         },
         true, Make<WorkRecords>},
        {"NikkiHatake.xml", true, "データの読み込みに失敗しました（NikkiHatake）。",
         "データの保存に失敗しました（NikkiHatake）。", ReadInPart("NikkiHatake"),
         [](const std::string& text, const std::string& attr) {
             return "<sakutsuke kukaku=\"b1\" year=\"2027\" family=\"" + attr + "\">" + text + "</sakutsuke>";
         },
         true, Make<Garden>},
    };
}

// Every file a store saves: the data files and the settings file.
inline std::vector<StoreRow> SavedFiles() {
    std::vector<StoreRow> rows = DataStores();
    rows.push_back({"harvelle.ini", false, "", "", "", nullptr, false, store_table::Make<store_table::Settings>});
    return rows;
}

// The row of the data file of that name.
inline StoreRow DataStore(const std::string& file) {
    for (StoreRow& row : DataStores()) {
        if (row.file == file) {
            return row;
        }
    }
    throw std::invalid_argument("no store saves " + file);
}

}  // namespace harvelle::test
