#pragma once
// Merging versions of the templates file, slot by slot (the rules are in
// store/Merge.h): a template changed on both computers keeps the title of
// the version that sorts later and both phrases.

#include "store/RecordFormat.h"
#include "templates/TemplateStore.h"

namespace harvelle {

// Reads the ten slots: a file with fewer leaves the rest empty.
const RecordFormat<OwnedList<TNikkiTemplate>>& TemplateFormat();

struct TemplateMerging {
    static void Enable(TNikkiTemplateList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
