#include "platform/XmlDocument.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/Cp932.h"
#include "platform/FileSafety.h"
#include "platform/ReadOnlyFile.h"

namespace harvelle::xml {
namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string S(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// XML 1.0 cannot hold C0 control characters other than tab, LF and CR, not
// even as references; a file holding one would not load again. They are
// dropped on writing so that the file always stays readable.
std::string XmlSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<Node> SelectFrom(xmlDoc* doc, xmlNode* context, const char* xpath) {
    std::vector<Node> result;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (!ctx) {
        throw XmlError("out of memory");
    }
    ctx->node = context;
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(xpath), ctx);
    if (!obj) {
        xmlXPathFreeContext(ctx);
        throw XmlError(std::string("bad XPath expression: ") + xpath);
    }
    if (obj->type == XPATH_NODESET && obj->nodesetval) {
        result.reserve(static_cast<std::size_t>(obj->nodesetval->nodeNr));
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            result.emplace_back(obj->nodesetval->nodeTab[i]);
        }
    }
    xmlXPathFreeObject(obj);
    xmlXPathFreeContext(ctx);
    return result;
}

void Silence(void*, const char*, ...) {}

// Appends text escaped for element content or (inAttribute) a quoted value,
// encoded as CP932.
void Escape(std::string& out, const char* text, bool inAttribute) {
    if (!text) {
        return;
    }
    const char* run = text;
    const char* p = text;
    for (; *p; ++p) {
        const char* rep = nullptr;
        switch (*p) {
            case '&':
                rep = "&amp;";
                break;
            case '<':
                rep = "&lt;";
                break;
            case '>':
                rep = "&gt;";
                break;
            case '\r':
                rep = "&#13;";
                break;
            case '"':
                rep = inAttribute ? "&quot;" : nullptr;
                break;
            case '\n':
                rep = inAttribute ? "&#10;" : nullptr;
                break;
            case '\t':
                rep = inAttribute ? "&#9;" : nullptr;
                break;
            default:
                break;
        }
        if (rep) {
            cp932::AppendWithReferences(out, std::string_view(run, static_cast<std::size_t>(p - run)));
            out.append(rep);
            run = p + 1;
        }
    }
    cp932::AppendWithReferences(out, std::string_view(run, static_cast<std::size_t>(p - run)));
}

void WriteNode(std::string& out, const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE: {
            const char* name = reinterpret_cast<const char*>(node->name);
            out.push_back('<');
            out.append(name);
            for (const xmlAttr* a = node->properties; a; a = a->next) {
                out.push_back(' ');
                out.append(reinterpret_cast<const char*>(a->name));
                out.append("=\"");
                for (const xmlNode* t = a->children; t; t = t->next) {
                    Escape(out, reinterpret_cast<const char*>(t->content), true);
                }
                out.push_back('"');
            }
            if (!node->children) {
                out.append("/>");
                return;
            }
            out.push_back('>');
            for (const xmlNode* c = node->children; c; c = c->next) {
                WriteNode(out, c);
            }
            out.append("</");
            out.append(name);
            out.push_back('>');
            return;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            Escape(out, reinterpret_cast<const char*>(node->content), false);
            return;
        case XML_COMMENT_NODE:
            out.append("<!--");
            cp932::AppendWithReferences(out, reinterpret_cast<const char*>(node->content));
            out.append("-->");
            return;
        default:
            throw XmlError("cannot write a node of type " + std::to_string(node->type));
    }
}

// ---- bounded loading --------------------------------------------------------

// The names under which the files declare Shift-JIS; each is read as CP932.
constexpr const char* kShiftJisAliases[] = {"SHIFT-JIS", "SHIFT_JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS"};

// A growing text that a text node takes over without a copy: the buffer comes
// from libxml2's allocator, which frees it with the node.
class TextBuffer final {
public:
    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { xmlFree(data_); }

    std::size_t Size() const { return size_; }
    bool Append(const xmlChar* bytes, std::size_t n) {
        if (size_ + n + 1 > capacity_) {
            const std::size_t capacity = std::max<std::size_t>({size_ + n + 1, capacity_ * 2, 256});
            auto* grown = static_cast<xmlChar*>(xmlRealloc(data_, capacity));
            if (!grown) {
                return false;
            }
            data_ = grown;
            capacity_ = capacity;
        }
        std::memcpy(data_ + size_, bytes, n);
        size_ += n;
        data_[size_] = 0;
        return true;
    }
    // Gives the text to a new text node; the buffer is empty afterwards.
    xmlNode* TakeAsNode(xmlDoc* doc) {
        xmlNode* node = xmlNewDocTextLen(doc, nullptr, 0);
        if (!node) {
            return nullptr;
        }
        if (capacity_ > size_ + size_ / 4 + 256) {
            if (auto* fitted = static_cast<xmlChar*>(xmlRealloc(data_, size_ + 1))) {
                data_ = fitted;
            }
        }
        node->content = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return node;
    }

private:
    xmlChar* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// What one load has built so far, and why it was stopped. The parser context
// carries it in _private; the handlers below wrap libxml2's own tree builder.
//
// Text is gathered here rather than by libxml2's builder, which refuses any
// text above 10 MB unless XML_PARSE_HUGE is given, and that option also turns
// off the library's guards. Gathered text becomes one text node when the next
// element, comment or end tag comes; a CDATA section joins the text around it.
struct LoadGuard {
    Limits limits;
    std::string refused;  // why the load was stopped; empty while it goes on
    std::size_t nodes = 0;
    xmlNode* textParent = nullptr;
    TextBuffer text;
};

LoadGuard& GuardOf(void* ctx) { return *static_cast<LoadGuard*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

void Refuse(void* ctx, std::string why) {
    LoadGuard& g = GuardOf(ctx);
    if (g.refused.empty()) {
        g.refused = std::move(why);
    }
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

// Counts nodes about to be built; false (and the load stopped) past the bound.
bool Count(void* ctx, std::size_t n) {
    LoadGuard& g = GuardOf(ctx);
    g.nodes += n;
    if (g.nodes > g.limits.maxNodes) {
        Refuse(ctx, "more than " + std::to_string(g.limits.maxNodes) + " nodes");
        return false;
    }
    return true;
}

void FlushText(void* ctx) {
    LoadGuard& g = GuardOf(ctx);
    if (g.text.Size() == 0 || !g.textParent || !g.refused.empty() || !Count(ctx, 1)) {
        return;
    }
    xmlNode* t = g.text.TakeAsNode(static_cast<xmlParserCtxtPtr>(ctx)->myDoc);
    if (!t) {
        Refuse(ctx, "out of memory");
        return;
    }
    xmlAddChild(g.textParent, t);
}

void OnText(void* ctx, const xmlChar* ch, int len) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    LoadGuard& g = GuardOf(ctx);
    if (!g.refused.empty() || !ctxt->node) {
        return;  // text outside the root element is not kept (nor by libxml2)
    }
    if (ctxt->node != g.textParent) {
        FlushText(ctx);
        g.textParent = ctxt->node;
    }
    if (g.text.Size() + static_cast<std::size_t>(len) > g.limits.maxText) {
        Refuse(ctx, "a text larger than " + std::to_string(g.limits.maxText) + " bytes");
        return;
    }
    if (!g.text.Append(ch, static_cast<std::size_t>(len))) {
        Refuse(ctx, "out of memory");
    }
}

void OnDocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Refuse(ctx, "a document type declaration (the program never writes one)");
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nbNamespaces,
                    const xmlChar** namespaces, int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
    FlushText(ctx);
    // An attribute is two nodes: itself and its text.
    if (!GuardOf(ctx).refused.empty() || !Count(ctx, 1 + 2 * static_cast<std::size_t>(nbAttributes))) {
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    FlushText(ctx);
    if (GuardOf(ctx).refused.empty()) {
        xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    }
}

void OnComment(void* ctx, const xmlChar* value) {
    FlushText(ctx);
    if (GuardOf(ctx).refused.empty() && Count(ctx, 1)) {
        xmlSAX2Comment(ctx, value);
    }
}

void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    FlushText(ctx);
    if (GuardOf(ctx).refused.empty() && Count(ctx, 1)) {
        xmlSAX2ProcessingInstruction(ctx, target, data);
    }
}

void OnReference(void* ctx, const xmlChar* name) {
    FlushText(ctx);
    if (GuardOf(ctx).refused.empty() && Count(ctx, 1)) {
        xmlSAX2Reference(ctx, name);
    }
}

void OnEndDocument(void* ctx) {
    FlushText(ctx);
    xmlSAX2EndDocument(ctx);
}

}  // namespace

// Where the parser's bytes come from, counted on the way: a load stops past
// the size limit, also for a file that grows while it is read.
struct Source {
    std::function<std::size_t(char*, std::size_t)> read;  // 0 at the end; may throw
    std::size_t limit = 0;
    std::size_t total = 0;
    bool beyondAscii = false;
    std::string failure;
};

namespace {

int ReadChunk(void* context, char* buffer, int len) {
    auto* source = static_cast<Source*>(context);
    try {
        const std::size_t n = source->read(buffer, static_cast<std::size_t>(len));
        source->total += n;
        if (source->total > source->limit) {
            source->failure = "larger than " + std::to_string(source->limit) + " bytes";
            return -1;
        }
        if (!source->beyondAscii) {
            source->beyondAscii = std::any_of(buffer, buffer + n, [](char c) { return (c & 0x80) != 0; });
        }
        return static_cast<int>(n);
    } catch (const std::exception& e) {
        source->failure = e.what();
        return -1;
    }
}

int CloseNothing(void*) { return 0; }

std::string TrimmedMessage(const xmlError* err) {
    if (!err || !err->message) {
        return {};
    }
    std::string msg = err->message;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) {
        msg.pop_back();
    }
    return msg + " (line " + std::to_string(err->line) + ")";
}

}  // namespace

bool IsShiftJisName(std::string_view name) {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
                   return up(x) == up(y);
               });
    };
    if (same(name, "CP932")) {
        return true;
    }
    return std::any_of(std::begin(kShiftJisAliases), std::end(kShiftJisAliases),
                       [&](const char* alias) { return same(name, alias); });
}

void RegisterEncodings() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The files declare "SHIFT-JIS" but are Windows code page 932.
        for (const char* alias : kShiftJisAliases) {
            xmlAddEncodingAlias("CP932", alias);
        }
    });
    // The error function is the calling thread's own.
    thread_local const bool silenced = [] {
        xmlSetGenericErrorFunc(nullptr, Silence);
        return true;
    }();
    (void)silenced;
}

std::string LfToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    char prev = 0;
    for (char c : text) {
        if (c == '\n' && prev != '\r') {
            out.push_back('\r');
        }
        out.push_back(c);
        prev = c;
    }
    return out;
}

// ---- Node -----------------------------------------------------------------

std::string Node::Name() const { return S(node_->name); }

namespace {

// The one text node under a node, when that is all there is below it: its
// content is then the node's whole content, without gathering it in a copy.
const xmlNode* OnlyText(const xmlNode* node) {
    const xmlNode* c = node->children;
    return c && !c->next && c->type == XML_TEXT_NODE && c->content ? c : nullptr;
}

}  // namespace

std::optional<std::string> Node::Attribute(const char* name) const {
    xmlAttr* attr = xmlHasProp(node_, X(name));
    if (!attr) {
        return std::nullopt;
    }
    if (attr->type == XML_ATTRIBUTE_NODE) {
        if (const xmlNode* text = OnlyText(reinterpret_cast<const xmlNode*>(attr))) {
            return S(text->content);
        }
    }
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
    std::string out = S(value);
    xmlFree(value);
    return out;
}

std::string Node::Text() const {
    if (node_->type == XML_ELEMENT_NODE) {
        if (const xmlNode* text = OnlyText(node_)) {
            return LfToCrLf(reinterpret_cast<const char*>(text->content));
        }
    }
    xmlChar* value = xmlNodeGetContent(node_);
    if (!value) {
        return {};
    }
    std::string out = LfToCrLf(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

std::vector<Node> Node::Children(const char* name) const {
    std::vector<Node> result;
    for (xmlNode* c = node_->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && c->ns == nullptr &&
            std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) {
            result.emplace_back(c);
        }
    }
    return result;
}

std::vector<Node> Node::Select(const char* xpath) const { return SelectFrom(node_->doc, node_, xpath); }

Node Node::AppendElement(const char* name) {
    xmlNode* child = xmlNewDocNode(node_->doc, nullptr, X(name), nullptr);
    if (!child) {
        throw XmlError("out of memory");
    }
    xmlAddChild(node_, child);
    return Node(child);
}

void Node::SetAttribute(const char* name, std::string_view value) {
    // xmlSetProp stores the value as it is; the serializer escapes it.
    if (!xmlSetProp(node_, X(name), X(XmlSafe(value).c_str()))) {
        throw XmlError("out of memory");
    }
}

void Node::SetText(std::string_view text) {
    // Replace the children with one raw text node. (xmlNodeSetContent would
    // read "&...;" in the text as entity references.)
    xmlNode* c = node_->children;
    while (c) {
        xmlNode* next = c->next;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
    }
    if (text.empty()) {
        return;
    }
    const std::string safe = XmlSafe(text);
    xmlNode* t = xmlNewDocTextLen(node_->doc, X(safe.c_str()), static_cast<int>(safe.size()));
    if (!t) {
        throw XmlError("out of memory");
    }
    xmlAddChild(node_, t);
}

// ---- Document -------------------------------------------------------------

Document::Document(_xmlDoc* doc) : doc_(doc) {}

Document::Document(Document&& other) noexcept : doc_(other.doc_), asciiOnly_(other.asciiOnly_) { other.doc_ = nullptr; }

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        if (doc_) {
            xmlFreeDoc(doc_);
        }
        doc_ = other.doc_;
        asciiOnly_ = other.asciiOnly_;
        other.doc_ = nullptr;
    }
    return *this;
}

Document::~Document() {
    if (doc_) {
        xmlFreeDoc(doc_);
    }
}

Document Document::Load(const std::filesystem::path& file, const Limits& limits) {
    try {
        // Read in pieces as the parser asks: the file is never held whole
        // beside its document.
        files::ReadOnlyFile in(file);
        if (in.Size() > limits.maxBytes) {
            throw XmlError("larger than " + std::to_string(limits.maxBytes) + " bytes");
        }
        Source source;
        source.read = [&in](char* buffer, std::size_t n) { return in.Read(buffer, n); };
        return FromSource(source, limits);
    } catch (const std::exception& e) {
        throw XmlError("cannot read XML file '" + file.string() + "': " + e.what());
    }
}

Document Document::Parse(std::string_view bytes, const Limits& limits) {
    Source source;
    source.read = [&bytes](char* buffer, std::size_t n) {
        n = std::min(n, bytes.size());
        std::memcpy(buffer, bytes.data(), n);
        bytes.remove_prefix(n);
        return n;
    };
    return FromSource(source, limits);
}

Document Document::FromSource(Source& source, const Limits& limits) {
    RegisterEncodings();
    source.limit = limits.maxBytes;
    // Fed through a reader rather than handed over as one block: libxml2
    // 2.9 refuses a block of more than 10 MB that it has to convert from
    // Shift-JIS ("Huge input lookup"), and only XML_PARSE_HUGE lifts that.
    xmlParserCtxtPtr ctxt =
        xmlCreateIOParserCtxt(nullptr, nullptr, ReadChunk, CloseNothing, &source, XML_CHAR_ENCODING_NONE);
    if (!ctxt) {
        throw XmlError(source.failure.empty() ? "out of memory" : source.failure);
    }
    // No network, no external entities, and libxml2's own limits left on
    // (no XML_PARSE_HUGE): a name, an attribute value and the nesting depth
    // stay bounded by the library.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    LoadGuard guard;
    guard.limits = limits;
    ctxt->_private = &guard;
    xmlSAXHandler* sax = ctxt->sax;
    sax->internalSubset = OnDocumentType;
    sax->externalSubset = OnDocumentType;
    sax->characters = OnText;
    sax->ignorableWhitespace = OnText;
    sax->cdataBlock = OnText;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->comment = OnComment;
    sax->processingInstruction = OnProcessingInstruction;
    sax->reference = OnReference;
    sax->endDocument = OnEndDocument;

    xmlParseDocument(ctxt);
    xmlDoc* doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    std::string why;
    if (!source.failure.empty()) {
        why = source.failure;
    } else if (!guard.refused.empty()) {
        why = "refused: " + guard.refused;
    } else if (!doc || !ctxt->wellFormed || ctxt->errNo == XML_ERR_NO_MEMORY || ctxt->errNo == XML_ERR_USER_STOP) {
        // libxml2 reports a limit it met as running out of memory, without
        // always marking the document as not well-formed.
        why = TrimmedMessage(xmlCtxtGetLastError(ctxt));
        if (why.empty()) {
            why = "not well-formed";
        }
    }
    xmlFreeParserCtxt(ctxt);
    if (!why.empty()) {
        if (doc) {
            xmlFreeDoc(doc);
        }
        throw XmlError(why);
    }
    Document out(doc);
    out.asciiOnly_ = !source.beyondAscii;
    return out;
}

Document Document::Create(const char* rootName) {
    RegisterEncodings();
    xmlDoc* doc = xmlNewDoc(X("1.0"));
    if (!doc) {
        throw XmlError("out of memory");
    }
    xmlNode* root = xmlNewDocNode(doc, nullptr, X(rootName), nullptr);
    if (!root) {
        xmlFreeDoc(doc);
        throw XmlError("out of memory");
    }
    xmlDocSetRootElement(doc, root);
    return Document(doc);
}

bool Document::HasRoot() const { return xmlDocGetRootElement(doc_) != nullptr; }

Node Document::Root() const {
    xmlNode* root = xmlDocGetRootElement(doc_);
    if (!root) {
        throw XmlError("the document has no root element");
    }
    return Node(root);
}

std::vector<Node> Document::Select(const char* xpath) const {
    return SelectFrom(doc_, reinterpret_cast<xmlNode*>(doc_), xpath);
}

std::string Document::DifferenceFromWritten(const char* rootName, const char* recordName) const {
    if (doc_->encoding) {
        const char* declared = reinterpret_cast<const char*>(doc_->encoding);
        if (!IsShiftJisName(declared)) {
            return std::string("declared in ") + declared + ", not Shift-JIS";
        }
    } else if (!asciiOnly_) {
        return "no Shift-JIS declaration, and characters beyond ASCII";
    }
    const xmlNode* root = xmlDocGetRootElement(doc_);
    if (!root || root->ns || std::strcmp(reinterpret_cast<const char*>(root->name), rootName) != 0) {
        return std::string("the root element is not ") + rootName;
    }
    // Other elements beside the records are data the reader passes over.
    // Comments and text between the records are not looked at: they hold
    // nothing the program ever wrote.
    for (const xmlNode* c = root->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE &&
            (c->ns || std::strcmp(reinterpret_cast<const char*>(c->name), recordName) != 0)) {
            return std::string("an element other than ") + recordName + " in " + rootName;
        }
    }
    return {};
}

std::string Document::Serialize() const {
    // The documents the stores write hold only elements, attributes and text,
    // so a direct writer serves: it escapes as libxml2 does (CR as "&#13;",
    // line breaks and tabs in attributes as references) and encodes with the
    // CP932 table in the same pass, several times faster than libxml2's own
    // output path. A character CP932 lacks becomes a character
    // reference all the same.
    std::string out = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n";
    out.reserve(1 << 20);
    if (xmlNode* root = xmlDocGetRootElement(doc_)) {
        WriteNode(out, root);
    }
    out += "\n";
    return out;
}

void Document::Save(const std::filesystem::path& file) const { files::ReplaceAtomically(file, Serialize()); }

// ---- Writer ---------------------------------------------------------------

Writer::Writer(const char* rootName) {
    out_ = "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n";
    out_.reserve(1 << 20);
    open_.reserve(8);
    out_.push_back('<');
    out_.append(rootName);
    open_.push_back({rootName, false});
}

void Writer::EndStartTag() {
    Open_& parent = open_.back();
    if (!parent.hasContent) {
        parent.hasContent = true;
        out_.push_back('>');
    }
}

void Writer::Open(const char* name) {
    EndStartTag();
    out_.push_back('<');
    out_.append(name);
    open_.push_back({name, false});
}

void Writer::Attribute(const char* name, std::string_view value) {
    out_.push_back(' ');
    out_.append(name);
    out_.append("=\"");
    Escape(out_, XmlSafe(value).c_str(), true);
    out_.push_back('"');
}

void Writer::Text(std::string_view text) {
    // SetText makes a text node for any text that is not empty, even one that
    // is left empty once unsafe characters are dropped.
    if (text.empty()) {
        return;
    }
    EndStartTag();
    Escape(out_, XmlSafe(text).c_str(), false);
}

void Writer::Close() {
    const Open_ element = open_.back();
    open_.pop_back();
    if (element.hasContent) {
        out_.append("</");
        out_.append(element.name);
        out_.push_back('>');
    } else {
        out_.append("/>");
    }
}

std::string Writer::Finish() {
    while (!open_.empty()) {
        Close();
    }
    out_ += "\n";
    return std::move(out_);
}

}  // namespace harvelle::xml
