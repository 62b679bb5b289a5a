/*
 * Builds a file's bytes: the callback fills a new writer, then Finish yields them.
 */
#include "store/RecordFormat.h"

#include "platform/XmlDocument.h"

namespace harvelle::detail {

std::string WriteWhole(const xml::Shape& shape, const std::function<void(xml::Writer&)>& write) {
    xml::Writer w(shape);
    write(w);
    return w.Finish();
}

}  // namespace harvelle::detail
