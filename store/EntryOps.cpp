/*
 * Carries out a confirmed edit or deletion on the diary tree and, when asked, writes the file.
 * ApplyEntry first settles the mode, which alone decides whether an entry is created, rewritten or
 * extended. SettleMode gives an append mode only when `other` is set and a change mode only when
 * `editing` is, so the branches use those pointers without testing them again.
 */
#include "store/EntryOps.h"

#include <cstdio>
#include <memory>

#include "store/OwnPhotos.h"
#include "store/TilloraUtils.h"

namespace harvelle {
namespace {

constexpr const char* kSoft = "Harvelle";

// Replaces the fields outright, photos included, and leaves SDate and UDate to the caller. The
// date goes in before SetWeekAndWeekday, which is given only the entry to work from.
void WriteAllFields(TNikkiDay& e, const EntryDraft& d) {
    e.Year = d.Year;
    e.Month = d.Month;
    e.Day = d.Day;
    SetWeekAndWeekday(e);
    e.Tenki = d.Tenki;
    e.Text = d.Text;
    e.Images = d.Photos;
    e.Soft = kSoft;
}

}  // namespace

const char* ModeName(EntryMode mode) {
    switch (mode) {
        case EntryMode::New:
            return "新規";
        case EntryMode::Change:
            return "変更";
        case EntryMode::AppendNew:
            return "追記＆新規";
        case EntryMode::AppendChange:
            return "追記＆変更";
        case EntryMode::ExistingNew:
            return "存在＆新規";
        case EntryMode::ExistingChange:
            return "存在＆変更";
    }
    // Reached only by a value outside the six enumerators.
    return "";
}

TNikkiDay* FindOtherEntry(const TNikki& nikki, const EntryDraft& draft, const TNikkiDay* editing) {
    return editing ? nikki.FindOtherDay(draft.Year, draft.Month, draft.Day, editing)
                   : nikki.FindDay(draft.Year, draft.Month, draft.Day);
}

EntryMode SettleMode(const TNikkiDay* editing, const TNikkiDay* other, bool append) {
    // Without another entry `append` has no effect: editing set, other null and append true still
    // gives Change.
    if (!other) {
        return editing ? EntryMode::Change : EntryMode::New;
    }
    if (append) {
        return editing ? EntryMode::AppendChange : EntryMode::AppendNew;
    }
    return editing ? EntryMode::ExistingChange : EntryMode::ExistingNew;
}

EntryResult ApplyEntry(TNikki& nikki, TWeekYear* row, TNikkiDay* editing, TNikkiDay* other, bool append,
                       const EntryDraft& draft, const clock::Clock& clock, bool save) {
    const EntryMode mode = SettleMode(editing, other, append);
    const std::string now = clock.NowStamp();
    TNikkiDay* entry = nullptr;
    switch (mode) {
        case EntryMode::New:
        case EntryMode::ExistingNew: {
            auto e = std::make_unique<TNikkiDay>();
            e->SDate = now;
            // The raw pointer is taken before the move, which leaves `e` empty; the fields are
            // then filled through it.
            entry = e.get();
            nikki.AddDay(draft.Year, draft.Month, std::move(e));
            WriteAllFields(*entry, draft);
            break;
        }
        case EntryMode::Change:
        case EntryMode::ExistingChange:
            entry = editing;
            entry->UDate = now;
            WriteAllFields(*entry, draft);
            break;
        case EntryMode::AppendChange:
            // The week copy only forgets the entry; the tree then frees it.
            if (row) {
                row->RemoveDay(editing);
            }
            // From here `editing` dangles, so the shared code below touches only `other`, which
            // must be a different entry.
            nikki.RemoveDay(editing);
            [[fallthrough]];
        case EntryMode::AppendNew:
            entry = other;
            // An empty `other` text still gets the line break, so the result then starts with CR
            // LF.
            entry->Text += "\r\n" + draft.Text;
            entry->Soft = kSoft;
            entry->UDate = now;
            // Photo numbers already in the entry are not filtered out: "5" added to "5" is held
            // twice.
            entry->Images.insert(entry->Images.end(), draft.Photos.begin(), draft.Photos.end());
            break;
    }
    // With `save` false the file is not touched and the photo note below is skipped too.
    const bool saved = save && nikki.SaveToFile();
    if (saved) {
        // Which of this computer's photos the entry holds, for a repair of
        // photo numbers that another computer gave out too.
        NotePhotoEntry(nikki.Folder(), *entry);
    }
    return {mode, entry, saved};
}

bool DeleteEntry(TNikki& nikki, TWeekYear* row, const TNikkiDay* entry, bool save) {
    if (row) {
        row->RemoveDay(entry);
    }
    nikki.RemoveDay(entry);
    return save && nikki.SaveToFile();
}

std::string ImportMonth(const clock::Clock& clock) {
    const Date today = clock.Today();
    char yyyymm[16];
    // Zero padding keeps the month at two digits: year 2025, month 3 gives "202503".
    std::snprintf(yyyymm, sizeof yyyymm, "%04d%02d", today.Year(), today.Month());
    return yyyymm;
}

}  // namespace harvelle
