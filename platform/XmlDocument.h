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
#include <utility>
#include <vector>

#include "platform/FileSafety.h"

// libxml2's own names for its node and document.
struct _xmlNode;  // NOLINT(bugprone-reserved-identifier)
struct _xmlDoc;   // NOLINT(bugprone-reserved-identifier)

namespace harvelle::xml {

struct Source;

class XmlError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one load may take. The defaults are far above any real diary: thirty
// years are about 9 MB in about 200,000 nodes (an attribute counts as two,
// itself and its text), the longest entry a few KB.
//
// libxml2 compares the attributes of one element pairwise, and looks a prefix
// up through every namespace declaration in scope, before any handler sees
// them: those two are bounded as the bytes are read. The stores' elements
// carry at most eight attributes and no namespace; 64 of each leaves room
// for anything a person or another program adds, while the pairwise work
// stays a few thousand comparisons per element (a 2 MB file of any shape
// loads or is refused in well under a second).
struct Limits {
    std::size_t maxBytes = files::kMaxLoadBytes;  // the file
    std::size_t maxText = std::size_t{64} << 20;  // one element's text
    std::size_t maxNodes = 4'000'000;             // elements, attributes, texts, comments
    std::size_t maxAttributes = 64;               // on one element, namespace declarations included
    std::size_t maxNamespaces = 64;               // namespace declarations in scope at once
};

// Whether an encoding name is one the program reads as CP932.
bool IsShiftJisName(std::string_view name);

// Registers "SHIFT-JIS" and "SHIFT_JIS" as names of CP932 with libxml2. Runs
// once; every Document operation calls it, so callers need not.
void RegisterEncodings();

// What a store writes, element by element: the element's name, the
// attributes it may carry, and whether it holds text or child elements. Each
// store keeps its shape beside its writer; its saves go through a Writer
// made from the shape, which refuses anything the shape does not list, and
// its loads compare the file with the same shape
// (Document::DifferenceFromWritten). So what the writer writes, and what a
// load calls "just what the program writes", cannot drift apart.
struct Shape {
    const char* name;
    std::vector<const char*> attributes;
    bool text = false;     // holds text (and no elements); otherwise only elements
    bool repeats = false;  // may come any number of times under its parent, else once at most
    std::vector<Shape> children;

    const Shape* Child(std::string_view childName) const;
    bool Allows(std::string_view attribute) const;
};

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

    // What keeps the loaded document from being what a store writes, in a
    // few words for the log; empty when it is just that. The stores write an
    // XML declaration in Shift-JIS (a file without one counts as such when it
    // is plain ASCII) and elements as `shape` describes them, without
    // namespaces. Another encoding, another root, an element, an attribute
    // or text where the shape has none, an element inside a text, a second
    // element where the shape has one: the next save would change or drop
    // it. Comments, processing instructions and white space between
    // elements are not looked at: they hold nothing the program ever wrote.
    std::string DifferenceFromWritten(const Shape& shape) const;

    // The processing instructions outside the root element, as (target,
    // data), in document order.
    std::vector<std::pair<std::string, std::string>> Instructions() const;

    // The files::ContentHash of the bytes a load read; 0 for a made document.
    std::uint64_t ReadHash() const { return readHash_; }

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
    std::uint64_t readHash_ = 0;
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
    // The same, writing only what the shape lists: anything else is a
    // mistake in the store's writer and throws std::logic_error.
    explicit Writer(const Shape& shape);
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
        const Shape* shape;  // nullptr when nothing is checked
    };
    std::vector<Open_> open_;
};

// Turns every LF that does not follow a CR into CR LF.
std::string LfToCrLf(std::string_view text);

}  // namespace harvelle::xml
