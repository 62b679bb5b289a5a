#pragma once
// The diary's write rules, as the editor's OK and the selection dialog's
// delete apply them. The windows validate their fields, ask their questions
// and call these; everything that changes the tree happens here.

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "store/Nikki.h"

namespace harvelle {

// What the editor's fields hold when OK is pressed.
struct EntryDraft {
    std::string Year;
    std::string Month;
    std::string Day;
    std::string Tenki;                // empty for no weather
    std::string Text;                 // CR LF line breaks
    std::vector<std::string> Photos;  // the strip's photo numbers, in order
};

// The six ways an OK can write.
enum class EntryMode { New, Change, AppendNew, AppendChange, ExistingNew, ExistingChange };

// "新規", "変更", "追記＆新規", "追記＆変更", "存在＆新規", "存在＆変更".
const char* ModeName(EntryMode mode);

// The other entry on the draft's date that the editor asks about: for a new
// entry any entry of that date, when changing any but the one being changed.
TNikkiDay* FindOtherEntry(const TNikki& nikki, const EntryDraft& draft, const TNikkiDay* editing);

// The mode an OK settles on: `other` is what FindOtherEntry gave, `append`
// the answer to the question (Yes) when there was one.
EntryMode SettleMode(const TNikkiDay* editing, const TNikkiDay* other, bool append);

struct EntryResult {
    EntryMode Mode;
    TNikkiDay* Entry;  // the entry that now holds the text
    bool Saved;        // whether nikki.xml now holds the change (false while the save waits)
};

// Applies an OK to the tree and saves the diary.
// - New and ExistingNew create an entry (SDate now) with every field of the draft.
// - Change and ExistingChange rewrite `editing` (UDate now; SDate kept).
// - AppendNew and AppendChange append the text (after CR LF) and the photos
//   to `other` (UDate now); AppendChange first takes `editing` out of the
//   week copy `row` (which only forgets it) and then out of the tree (which
//   destroys it).
// The draft's year must exist in the tree. Without `save`, the diary is not
// saved (the caller saves it and notes the entry's photos, NotePhotoEntry).
EntryResult ApplyEntry(TNikki& nikki, TWeekYear* row, TNikkiDay* editing, TNikkiDay* other, bool append,
                       const EntryDraft& draft, const clock::Clock& clock, bool save = true);

// The selection dialog's delete: the entry leaves the week copy, then the
// tree (which destroys it), and the diary is saved. Returns whether the save
// succeeded. The entry's photos stay in the catalogue and on disk. Without
// `save`, the caller saves the diary (the answer is then false).
bool DeleteEntry(TNikki& nikki, TWeekYear* row, const TNikkiDay* entry, bool save = true);

// The month folder "yyyymm" that photos imported today go into.
std::string ImportMonth(const clock::Clock& clock);

}  // namespace harvelle
