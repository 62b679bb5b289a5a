#pragma once
// How the store tests begin: a store over an empty program folder, its file
// written by hand, and diary entries put in place.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/Cp932.h"
#include "store/Nikki.h"
#include "support/TestSupport.h"

namespace harvelle::test {

const std::string kSjisDeclaration = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>";

// One store, `list`, of a fresh program folder.
template <typename Store>
class StoreFixture : public ::testing::Test {
protected:
    TempFolder tmp;
    ProgramFolder program = tmp.Program();
    RecordingNotifier notifier;
    Store list{program, notifier};

    // Writes the store's file as a Shift-JIS document whose root holds `body`.
    void File(const std::string& body) {
        WriteBytes(list.FilePath(), *cp932::FromUtf8(kSjisDeclaration + "<data>" + body + "</data>"));
    }
};

// Puts `fields` into the diary as one entry, under its own Year and Month,
// adding the year first where the diary has none. Answers the entry as the
// diary holds it.
inline TNikkiDay* AddDiaryEntry(TNikki& diary, TNikkiDay fields) {
    const std::string year = fields.Year;
    const std::string month = fields.Month;
    if (!diary.HasYear(year)) {
        diary.AddYear(year);
    }
    auto e = std::make_unique<TNikkiDay>(std::move(fields));
    TNikkiDay* held = e.get();
    diary.AddDay(year, month, std::move(e));
    return held;
}

// An entry that this program wrote on that day, its week of the month and
// weekday following from the date.
inline TNikkiDay ProgramEntry(const std::string& year, const std::string& month, const std::string& day,
                              const std::string& sdate, const std::string& text) {
    TNikkiDay e{.Year = year, .Month = month, .Day = day, .SDate = sdate, .Soft = "Harvelle", .Text = text};
    SetWeekAndWeekday(e);
    return e;
}

// Loads the diary of `program`, lets `change` work on it and saves it.
// Answers whether the save succeeded.
template <typename Change>
[[nodiscard]] bool ChangeDiary(const ProgramFolder& program, Notifier& notifier, Change&& change) {
    TNikki diary(program, notifier);
    diary.LoadFromFile();
    change(diary);
    return diary.SaveToFile();
}

}  // namespace harvelle::test
