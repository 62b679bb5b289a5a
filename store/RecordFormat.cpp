#include "store/RecordFormat.h"

#include "platform/XmlDocument.h"

namespace harvelle::detail {

void ParseWhole(std::string_view bytes, const xml::Shape& shape,
                const std::function<void(const xml::Document&)>& read) {
    const xml::Document doc = xml::Document::Parse(bytes);
    if (const std::string difference = doc.DifferenceFromWritten(shape); !difference.empty()) {
        throw xml::XmlError(difference);
    }
    read(doc);
}

std::string WriteWhole(const xml::Shape& shape, const std::function<void(xml::Writer&)>& write) {
    xml::Writer w(shape);
    write(w);
    return w.Finish();
}

}  // namespace harvelle::detail
