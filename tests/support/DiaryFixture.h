#pragma once
// A diary in a program folder of its own, and entries put straight into it
// as a loaded file would hold them, for the tests that need a diary to show,
// search, change or print. No Qt: the core tests may use it as well.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "diary/Diary.h"
#include "photos/PhotoStore.h"
#include "store/Nikki.h"
#include "support/TestSupport.h"
#include "templates/TemplateStore.h"

namespace harvelle::test {

// A program folder with an empty data folder, and a notifier that keeps
// what the person would have been told.
class ProgramFolderTest : public ::testing::Test {
protected:
    TempFolder tmp;
    ProgramFolder program = tmp.Program();
    RecordingNotifier notifier;
};

// The same with its diary object, nothing loaded nor saved yet; the stores
// the tests use most have names of their own.
class DiaryTest : public ProgramFolderTest {
protected:
    Diary diary{program, notifier};
    TNikki& nikki = diary.Entries();
    TNikkiPhotoList& photos = diary.Photos();
    TSagyouList& records = diary.Records();
};

// The same with the years 2012 and 2013 and the phrase templates as the
// first start lays them: what the editor needs to open.
class DiaryWithTemplatesTest : public DiaryTest {
protected:
    TNikkiTemplateList& templates = diary.Templates();

    void SetUp() override {
        templates.LoadFromFile();
        nikki.AddYear("2012");
        nikki.AddYear("2013");
    }
};

// The rest of an entry; what a test leaves out stays empty, as in an entry
// written by a program that did not fill it.
struct EntryFields {
    std::string tenki;
    std::vector<std::string> images;
    std::string sdate;
    std::string soft;
};

// Adds the entry to its year (which the diary must have), with the week of
// the month and the weekday that its date gives, and returns it.
inline TNikkiDay* PutEntry(TNikki& nikki, const std::string& year, const std::string& month, const std::string& day,
                           const std::string& text, EntryFields f = {}) {
    auto e = std::make_unique<TNikkiDay>();
    e->Year = year;
    e->Month = month;
    e->Day = day;
    SetWeekAndWeekday(*e);
    e->Tenki = std::move(f.tenki);
    e->SDate = std::move(f.sdate);
    e->Soft = std::move(f.soft);
    e->Text = text;
    e->Images = std::move(f.images);
    TNikkiDay* raw = e.get();
    nikki.AddDay(year, month, std::move(e));
    return raw;
}

}  // namespace harvelle::test
