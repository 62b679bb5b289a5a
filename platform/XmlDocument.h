#pragma once
// A thin owner of libxml2 documents: load, select by XPath, read and write
// attributes and text, save atomically in Shift-JIS (CP932). The stores use
// this and never libxml2 itself.
//
// Text conventions shared by every store:
// - Line breaks are CR LF in memory. XML reading turns CR LF into LF, so Text()
//   turns every lone LF back into CR LF; the writer emits CR as "&#13;".
// - A character CP932 lacks is written as a numeric character reference and
//   reads back as itself.
//
// Loading is bounded, since a data file may be anything that was put in its
// place: a document type declaration is refused (the program never writes one,
// and it is where entity expansion comes from), a file larger than
// the Limits below are refused, and something that is not a regular file is refused
// without waiting on it.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSafety.h"

struct _xmlNode;
struct _xmlDoc;

namespace harvelle::xml {

struct Source;

class XmlError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one load may take. The defaults are far above any real diary: thirty
// years are about 9 MB in about 200,000 nodes (an attribute counts as two,
// itself and its text), the longest entry a few KB.
struct Limits {
    std::size_t maxBytes = files::kMaxLoadBytes;  // the file
    std::size_t maxText = std::size_t{64} << 20;  // one element's text
    std::size_t maxNodes = 4'000'000;             // elements, attributes, texts, comments
};

// Whether an encoding name is one the program reads as CP932.
bool IsShiftJisName(std::string_view name);

// Registers "SHIFT-JIS" and "SHIFT_JIS" as names of CP932 with libxml2. Runs
// once; every Document operation calls it, so callers need not.
void RegisterEncodings();

class Node final {
public:
    explicit Node(_xmlNode* node) : node_(node) {}

    std::string Name() const;
    // A missing attribute is nullopt; an empty one is "".
    std::optional<std::string> Attribute(const char* name) const;
    // The element's text content with CR LF line breaks.
    std::string Text() const;
    // Child elements with that name, in document order (the XPath child step "name").
    std::vector<Node> Children(const char* name) const;
    // Nodes that an XPath expression selects with this node as context.
    std::vector<Node> Select(const char* xpath) const;

    Node AppendElement(const char* name);
    void SetAttribute(const char* name, std::string_view value);
    void SetText(std::string_view text);

private:
    _xmlNode* node_;
};

class Document final {
public:
    // Parses a file. Throws XmlError when the file cannot be read, is not
    // well-formed XML, or goes past the bounds above.
    static Document Load(const std::filesystem::path& file, const Limits& limits = {});
    // The same for bytes in memory.
    static Document Parse(std::string_view bytes, const Limits& limits = {});
    // A new document holding only an empty root element.
    static Document Create(const char* rootName);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    Node Root() const;
    bool HasRoot() const;
    std::vector<Node> Select(const char* xpath) const;

    // What keeps the loaded document from being what the stores write, in a
    // few words for the log; empty when it is just that. The stores write an
    // XML declaration in Shift-JIS (a file without one counts as such when it
    // is plain ASCII), one root element `rootName` without a namespace, and in
    // it only `recordName` elements. Another encoding, another root or another
    // element beside the records would be changed or lost by the next save.
    std::string DifferenceFromWritten(const char* rootName, const char* recordName) const;

    // The document as CP932 bytes, declared as encoding="SHIFT-JIS".
    std::string Serialize() const;
    // Serialize and replace the file atomically. Throws XmlError or
    // files::FileError; the old file is then unchanged.
    void Save(const std::filesystem::path& file) const;

private:
    explicit Document(_xmlDoc* doc);
    static Document FromSource(Source& source, const Limits& limits);
    _xmlDoc* doc_;
    // Set by a load: the bytes held nothing above 0x7F.
    bool asciiOnly_ = false;
};

// Writes a document straight into its CP932 bytes, element by element, as
// Document::Create, AppendElement, SetAttribute, SetText and Serialize would
// give them, byte for byte, without building the document first (for a
// long diary that took as long as writing it, and as long again to free).
// Attributes come right after Open; an element holds either text or child
// elements.
class Writer final {
public:
    explicit Writer(const char* rootName);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A child element of the element open last.
    void Open(const char* name);
    void Attribute(const char* name, std::string_view value);
    // As SetText: no text leaves the element empty.
    void Text(std::string_view text);
    void Close();
    // Closes what is open and hands over the bytes.
    std::string Finish();

private:
    void EndStartTag();
    std::string out_;
    struct Open_ {
        const char* name;
        bool hasContent;
    };
    std::vector<Open_> open_;
};

// Turns every LF that does not follow a CR into CR LF.
std::string LfToCrLf(std::string_view text);

}  // namespace harvelle::xml
