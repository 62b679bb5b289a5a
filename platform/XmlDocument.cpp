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

#include "platform/ContentHash.h"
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

// Looks at the bytes before libxml2 does, for what the library would spend
// quadratic time on before any handler above sees it: libxml2 2.9 compares
// every attribute of a start tag with every earlier one (duplicates) and
// looks up every prefix through every namespace declaration in scope. A
// start tag with 100,000 attributes took minutes. So attributes per start
// tag and namespace declarations in scope are counted here, as the bytes are
// read, and the load stops at the bound before the parser reaches the tag.
//
// It follows the markup only as far as counting needs: a '<' starts a tag
// only outside comments, processing instructions, CDATA sections and
// declarations, and inside a tag an '=' counts only outside quotes. Every
// character it looks for is ASCII, so Shift-JIS and UTF-8 are read a byte
// at a time (a character of two bytes in Shift-JIS may end in ']', which is
// minded in CDATA; no other multi-byte character holds any of these bytes);
// UTF-16 and UCS-4, which libxml2 reads too, a code unit at a time.
class MarkupCounter final {
public:
    explicit MarkupCounter(const Limits& limits) : limits_(limits) {}

    // Empty while the bytes stay within the bounds; otherwise why not.
    std::string Feed(const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n && refused_.empty(); ++i) {
            Byte(static_cast<unsigned char>(bytes[i]));
        }
        return refused_;
    }

private:
    enum class State {
        Text,
        Open,         // after '<'
        Bang,         // after "<!"
        CommentOpen,  // after "<!-"
        Comment,
        CdataOpen,  // inside "<![CDATA["
        Cdata,
        Declaration,  // <!DOCTYPE ...>, <!ELEMENT ...>
        Pi,
        EndTag,
        StartTag,
        Value,  // a quoted attribute value
    };

    void Byte(unsigned char b) {
        if (width_ == 0) {
            // The first four bytes tell the code unit, as libxml2 reads them.
            head_[headSize_++] = b;
            if (headSize_ < 4) {
                return;
            }
            DecideWidth();
            if (!refused_.empty()) {
                return;
            }
            for (int i = 0; i < 4; ++i) {
                Collect(head_[i]);
            }
            return;
        }
        Collect(b);
    }

    void DecideWidth() {
        const auto h = [this](int i) { return head_[i]; };
        width_ = 1;
        if ((h(0) == 0 && h(1) == 0 && h(2) == 0 && h(3) == '<') ||
            (h(0) == 0 && h(1) == 0 && h(2) == 0xFE && h(3) == 0xFF)) {
            width_ = 4;
            bigEndian_ = true;
        } else if ((h(0) == '<' && h(1) == 0 && h(2) == 0 && h(3) == 0) ||
                   (h(0) == 0xFF && h(1) == 0xFE && h(2) == 0 && h(3) == 0)) {
            width_ = 4;
        } else if ((h(0) == 0 && h(1) == '<' && h(2) == 0 && h(3) == '?') || (h(0) == 0xFE && h(1) == 0xFF)) {
            width_ = 2;
            bigEndian_ = true;
        } else if ((h(0) == '<' && h(1) == 0 && h(2) == '?' && h(3) == 0) || (h(0) == 0xFF && h(1) == 0xFE)) {
            width_ = 2;
        } else if ((h(0) == 0 && h(1) == 0 && h(2) == '<' && h(3) == 0) ||
                   (h(0) == 0 && h(1) == '<' && h(2) == 0 && h(3) == 0) ||
                   (h(0) == 0x4C && h(1) == 0x6F && h(2) == 0xA7 && h(3) == 0x94)) {
            // UCS-4 in the unusual byte orders, and EBCDIC: no file of the
            // program was ever written so, and these are not counted.
            refused_ = "an encoding the program does not read";
        }
    }

    void Collect(unsigned char b) {
        if (width_ == 1) {
            Unit(b);
            return;
        }
        unit_ = bigEndian_ ? (unit_ << 8) | b : unit_ | (static_cast<std::uint32_t>(b) << (8 * unitBytes_));
        if (++unitBytes_ == width_) {
            // Only ASCII matters; anything else is a character of a name or a text.
            Unit(unit_ < 0x80 ? static_cast<unsigned char>(unit_) : 0x80);
            unit_ = 0;
            unitBytes_ = 0;
        }
    }

    static bool Space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void Unit(unsigned char c) {
        switch (state_) {
            case State::Text:
                if (c == '<') {
                    state_ = State::Open;
                }
                return;
            case State::Open:
                sawMarkup_ = sawMarkup_ || c != '?';
                if (c == '!') {
                    state_ = State::Bang;
                } else if (c == '?') {
                    state_ = State::Pi;
                    run_ = 0;
                    // Only the first markup of a file can be its XML declaration.
                    declaration_ = !sawMarkup_;
                } else if (c == '/') {
                    state_ = State::EndTag;
                } else {
                    StartTag();
                }
                return;
            case State::Bang:
                if (c == '-') {
                    state_ = State::CommentOpen;
                } else if (c == '[') {
                    state_ = State::CdataOpen;
                    run_ = 0;
                } else {
                    Declaration(c);
                }
                return;
            case State::CommentOpen:
                if (c == '-') {
                    state_ = State::Comment;
                    run_ = 0;
                } else {
                    Declaration(c);
                }
                return;
            case State::Comment:
                // Ends at "-->"; a longer run of dashes is the parser's error.
                if (c == '>' && run_ >= 2) {
                    state_ = State::Text;
                }
                run_ = c == '-' ? run_ + 1 : 0;
                return;
            case State::CdataOpen: {
                static constexpr char kCdata[] = "CDATA[";
                if (c != static_cast<unsigned char>(kCdata[run_])) {
                    Declaration(c);
                } else if (++run_ == 6) {
                    state_ = State::Cdata;
                    run_ = 0;
                }
                return;
            }
            case State::Cdata:
                // The second byte of a Shift-JIS character may be ']'; it
                // never starts the end of the section.
                if (leadByte_) {
                    leadByte_ = false;
                    run_ = 0;
                    return;
                }
                if (c == '>' && run_ >= 2) {
                    state_ = State::Text;
                }
                run_ = c == ']' ? run_ + 1 : 0;
                leadByte_ = shiftJis_ && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
                return;
            case State::Declaration:
                if (quote_) {
                    quote_ = c == quote_ ? 0 : quote_;
                } else if (c == '"' || c == '\'') {
                    quote_ = c;
                } else if (c == '[') {
                    ++brackets_;
                } else if (c == ']') {
                    --brackets_;
                } else if (c == '>' && brackets_ <= 0) {
                    state_ = State::Text;
                }
                return;
            case State::Pi:
                if (c == '>' && run_ == 1) {
                    state_ = State::Text;
                    if (declaration_) {
                        declaration_ = false;
                        CheckDeclaredEncoding();
                    }
                } else if (declaration_ && declared_.size() < 256) {
                    declared_.push_back(static_cast<char>(c));
                }
                run_ = c == '?' ? 1 : 0;
                return;
            case State::EndTag:
                if (c == '>') {
                    if (!declaring_.empty() && declaring_.back().depth == depth_) {
                        inScope_ -= declaring_.back().count;
                        declaring_.pop_back();
                    }
                    --depth_;
                    state_ = State::Text;
                }
                return;
            case State::StartTag:
                InStartTag(c);
                return;
            case State::Value:
                if (c == quote_) {
                    quote_ = 0;
                    state_ = State::StartTag;
                }
                return;
        }
    }

    // libxml2 switches to the encoding the XML declaration names, and reads
    // the rest of the bytes in it. The counting above holds for an encoding
    // in which every ASCII character is the byte it is in ASCII (and for
    // UTF-16 and UCS-4 found from the first bytes), so any other is refused:
    // in UTF-7 or EBCDIC, markup would be bytes the counting never sees. No
    // file the program ever read was written in one.
    void CheckDeclaredEncoding() {
        std::string_view d = declared_;
        if (d.substr(0, 3) != "xml") {
            return;  // another processing instruction
        }
        const std::size_t at = d.find("encoding");
        if (at == std::string_view::npos) {
            return;
        }
        d.remove_prefix(at + 8);
        const std::size_t open = d.find_first_of("\"'");
        if (open == std::string_view::npos) {
            return;  // the parser's error
        }
        const std::size_t close = d.find(d[open], open + 1);
        std::string name(d.substr(open + 1, close == std::string_view::npos ? 0 : close - open - 1));
        for (char& ch : name) {
            ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
        }
        const auto startsWith = [&](std::initializer_list<std::string_view> prefixes) {
            return std::any_of(prefixes.begin(), prefixes.end(),
                               [&](std::string_view p) { return std::string_view(name).substr(0, p.size()) == p; });
        };
        const bool wide =
            startsWith({"UTF-16", "UTF16", "UTF-32", "UTF32", "UCS-2", "UCS2", "UCS-4", "UCS4", "ISO-10646"});
        const bool asciiBytes =
            IsShiftJisName(name) ||
            startsWith({"UTF-8", "UTF8", "US-ASCII", "ASCII", "ISO-8859-", "ISO8859-", "ISO_8859-", "LATIN", "WINDOWS-",
                        "CP12", "EUC-JP", "EUCJP", "EUC-KR", "EUCKR", "GB2312"});
        if (width_ == 1 ? !asciiBytes : !wide) {
            refused_ = "the encoding " + name + ", which the program does not read";
        }
        shiftJis_ = width_ == 1 && IsShiftJisName(name);
    }

    void Declaration(unsigned char c) {
        state_ = State::Declaration;
        quote_ = 0;
        brackets_ = 0;
        Unit(c);
    }

    void StartTag() {
        state_ = State::StartTag;
        attributes_ = 0;
        namespaces_ = 0;
        slash_ = false;
        // The element's name is the first word; it never comes before an '='.
        word_.clear();
        wordDone_ = false;
    }

    void InStartTag(unsigned char c) {
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::Value;
            return;
        }
        if (c == '>') {
            if (!slash_) {
                ++depth_;
                if (namespaces_ > 0) {
                    declaring_.push_back({depth_, namespaces_});
                }
            } else {
                inScope_ -= namespaces_;
            }
            state_ = State::Text;
            return;
        }
        slash_ = c == '/';
        if (Space(c)) {
            wordDone_ = true;
            return;
        }
        if (c == '=') {
            if (++attributes_ > limits_.maxAttributes) {
                refused_ = "more than " + std::to_string(limits_.maxAttributes) + " attributes on one element";
                return;
            }
            // "xmlns" or "xmlns:prefix": a namespace declaration.
            if (word_ == "xmlns" || word_ == "xmlns:") {
                ++namespaces_;
                if (++inScope_ > limits_.maxNamespaces) {
                    refused_ =
                        "more than " + std::to_string(limits_.maxNamespaces) + " namespace declarations in scope";
                }
            }
            word_.clear();
            wordDone_ = false;
            return;
        }
        if (wordDone_) {
            word_.clear();
            wordDone_ = false;
        }
        // Enough of the word to tell "xmlns" and "xmlns:" from other names.
        if (word_.size() < 6) {
            word_.push_back(static_cast<char>(c));
        }
    }

    const Limits& limits_;
    std::string refused_;
    // The code unit: 0 until the first four bytes are known.
    unsigned width_ = 0;
    bool bigEndian_ = false;
    unsigned char head_[4] = {};
    unsigned headSize_ = 0;
    std::uint32_t unit_ = 0;
    unsigned unitBytes_ = 0;

    State state_ = State::Text;
    bool sawMarkup_ = false;
    bool declaration_ = false;  // in the XML declaration
    std::string declared_;
    bool shiftJis_ = false;  // declared so
    bool leadByte_ = false;  // the first byte of a Shift-JIS character just seen
    unsigned run_ = 0;       // dashes, brackets or a question mark just seen; the place in "CDATA["
    unsigned char quote_ = 0;
    long brackets_ = 0;
    // The start tag being read.
    std::size_t attributes_ = 0;
    std::size_t namespaces_ = 0;
    bool slash_ = false;
    std::string word_;
    bool wordDone_ = false;
    // The open elements that declare namespaces, by depth.
    struct Declaring {
        long depth;
        std::size_t count;
    };
    long depth_ = 0;
    std::vector<Declaring> declaring_;
    std::size_t inScope_ = 0;
};

}  // namespace

// Where the parser's bytes come from, counted on the way: a load stops past
// the size limit, also for a file that grows while it is read.
struct Source {
    std::function<std::size_t(char*, std::size_t)> read;  // 0 at the end; may throw
    std::size_t limit = 0;
    std::size_t total = 0;
    bool beyondAscii = false;
    std::string failure;
    std::unique_ptr<MarkupCounter> markup;
    files::ContentHash hash;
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
        source->hash.Add(std::string_view(buffer, n));
        // Before the parser sees the piece: see MarkupCounter.
        if (std::string why = source->markup->Feed(buffer, n); !why.empty()) {
            source->failure = "refused: " + why;
            return -1;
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

Document::Document(Document&& other) noexcept
    : doc_(other.doc_), asciiOnly_(other.asciiOnly_), readHash_(other.readHash_) {
    other.doc_ = nullptr;
}

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        if (doc_) {
            xmlFreeDoc(doc_);
        }
        doc_ = other.doc_;
        asciiOnly_ = other.asciiOnly_;
        readHash_ = other.readHash_;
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
    source.markup = std::make_unique<MarkupCounter>(limits);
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
    out.readHash_ = source.hash.Value();
    return out;
}

std::vector<std::pair<std::string, std::string>> Document::Instructions() const {
    std::vector<std::pair<std::string, std::string>> found;
    for (xmlNode* n = doc_ ? doc_->children : nullptr; n; n = n->next) {
        if (n->type == XML_PI_NODE) {
            found.emplace_back(n->name ? reinterpret_cast<const char*>(n->name) : "",
                               n->content ? reinterpret_cast<const char*>(n->content) : "");
        }
    }
    return found;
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

namespace {

const char* NameOf(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// A name for the log: a name may be 50,000 bytes long.
std::string Shown(const xmlChar* name) {
    std::string s = S(name);
    return s.size() > 40 ? s.substr(0, 40) + "..." : s;
}

bool OnlySpace(const xmlChar* text) {
    for (const xmlChar* p = text; p && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') {
            return false;
        }
    }
    return true;
}

// The first thing under `element` that its shape does not hold; empty when
// there is none. Goes only as deep as the shape does.
std::string Unwritten(const xmlNode* element, const Shape& shape) {
    const std::string where = std::string(" in ") + shape.name;
    if (element->nsDef) {
        return "a namespace declaration" + where;
    }
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        if (a->ns || !shape.Allows(reinterpret_cast<const char*>(a->name))) {
            return "the attribute " + Shown(a->name) + where;
        }
    }
    std::vector<std::size_t> seen(shape.children.size());
    for (const xmlNode* c = element->children; c; c = c->next) {
        switch (c->type) {
            case XML_ELEMENT_NODE: {
                if (shape.text) {
                    return "the element " + Shown(c->name) + " inside the text" + where;
                }
                const Shape* child = c->ns ? nullptr : shape.Child(NameOf(c));
                if (!child) {
                    return "the element " + Shown(c->name) + where;
                }
                if (++seen[static_cast<std::size_t>(child - shape.children.data())] > 1 && !child->repeats) {
                    return std::string("a second ") + child->name + where;
                }
                if (std::string inner = Unwritten(c, *child); !inner.empty()) {
                    return inner;
                }
                break;
            }
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (!shape.text && !OnlySpace(c->content)) {
                    return "text" + where;
                }
                break;
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
                break;
            default:
                return "a node of type " + std::to_string(c->type) + where;
        }
    }
    return {};
}

}  // namespace

const Shape* Shape::Child(std::string_view childName) const {
    for (const Shape& c : children) {
        if (childName == c.name) {
            return &c;
        }
    }
    return nullptr;
}

bool Shape::Allows(std::string_view attribute) const {
    return std::any_of(attributes.begin(), attributes.end(), [&](const char* a) { return attribute == a; });
}

std::string Document::DifferenceFromWritten(const Shape& shape) const {
    if (doc_->encoding) {
        const char* declared = reinterpret_cast<const char*>(doc_->encoding);
        if (!IsShiftJisName(declared)) {
            return std::string("declared in ") + declared + ", not Shift-JIS";
        }
    } else if (!asciiOnly_) {
        return "no Shift-JIS declaration, and characters beyond ASCII";
    }
    const xmlNode* root = xmlDocGetRootElement(doc_);
    if (!root || root->ns || std::strcmp(NameOf(root), shape.name) != 0) {
        return std::string("the root element is not ") + shape.name;
    }
    return Unwritten(root, shape);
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
    open_.push_back({rootName, false, nullptr});
}

Writer::Writer(const Shape& shape) : Writer(shape.name) { open_.back().shape = &shape; }

void Writer::EndStartTag() {
    Open_& parent = open_.back();
    if (!parent.hasContent) {
        parent.hasContent = true;
        out_.push_back('>');
    }
}

void Writer::Open(const char* name) {
    const Shape* parent = open_.back().shape;
    const Shape* shape = parent ? parent->Child(name) : nullptr;
    if (parent && (!shape || parent->text)) {
        throw std::logic_error(std::string("the element ") + name + " is not in the shape of " + parent->name);
    }
    EndStartTag();
    out_.push_back('<');
    out_.append(name);
    open_.push_back({name, false, shape});
}

void Writer::Attribute(const char* name, std::string_view value) {
    if (const Shape* shape = open_.back().shape; shape && !shape->Allows(name)) {
        throw std::logic_error(std::string("the attribute ") + name + " is not in the shape of " + shape->name);
    }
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
    if (const Shape* shape = open_.back().shape; shape && !shape->text) {
        throw std::logic_error(std::string("no text in the shape of ") + shape->name);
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
