#pragma once
// Merging versions of the templates file, slot by slot (the rules are in
// store/Merge.h): a template changed on both computers keeps the title of
// the version that sorts later and both phrases.

#include <memory>
#include <vector>

#include "templates/TemplateStore.h"

namespace harvelle {

namespace xml {
class Document;
class Writer;
struct Shape;
}  // namespace xml

void ReadTemplates(const xml::Document& doc, std::vector<std::unique_ptr<TNikkiTemplate>>& fresh);
const xml::Shape& TemplateFileShape();
void WriteTemplates(xml::Writer& w, const std::vector<std::unique_ptr<TNikkiTemplate>>& items);

struct TemplateMerging {
    static void Enable(TNikkiTemplateList& list, const ProgramFolder& folder);
};

}  // namespace harvelle
