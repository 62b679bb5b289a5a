#pragma once
// Entries put straight into a diary, as a loaded file would hold them, for
// the tests that need a diary to show, search, change or print. No Qt: the
// core tests may use it as well.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/Nikki.h"

namespace harvelle::test {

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
