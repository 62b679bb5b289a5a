#pragma once
// Merging versions of the favourites file, site by site: a favourite is
// known by its address (the rules are in store/Merge.h). One changed on both
// computers keeps the name of the version that sorts later and both memos.

#include <memory>
#include <vector>

#include "favourites/OkiniStore.h"

namespace harvelle {

namespace xml {
class Document;
class Writer;
struct Shape;
}  // namespace xml

void ReadOkini(const xml::Document& doc, std::vector<std::unique_ptr<TOkini>>& fresh);
const xml::Shape& OkiniFileShape();
void WriteOkini(xml::Writer& w, const std::vector<std::unique_ptr<TOkini>>& items);

struct OkiniMerging {
    static void Enable(TOkiniList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
