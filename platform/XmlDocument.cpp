#include "platform/XmlDocument.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <cstring>
#include <mutex>

#include "platform/FileSafety.h"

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

}  // namespace

void RegisterEncodings() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The files declare "SHIFT-JIS" but are Windows code page 932.
        xmlAddEncodingAlias("CP932", "SHIFT-JIS");
        xmlAddEncodingAlias("CP932", "SHIFT_JIS");
        xmlAddEncodingAlias("CP932", "SJIS");
        xmlAddEncodingAlias("CP932", "MS_KANJI");
        xmlAddEncodingAlias("CP932", "CSSHIFTJIS");
        xmlSetGenericErrorFunc(nullptr, Silence);
    });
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

std::optional<std::string> Node::Attribute(const char* name) const {
    xmlAttr* attr = xmlHasProp(node_, X(name));
    if (!attr) {
        return std::nullopt;
    }
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
    std::string out = S(value);
    xmlFree(value);
    return out;
}

std::string Node::Text() const {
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

Document::Document(Document&& other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }

Document& Document::operator=(Document&& other) noexcept {
    if (this != &other) {
        if (doc_) {
            xmlFreeDoc(doc_);
        }
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

Document::~Document() {
    if (doc_) {
        xmlFreeDoc(doc_);
    }
}

Document Document::Load(const std::filesystem::path& file) {
    RegisterEncodings();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        throw XmlError("out of memory");
    }
    // No network, no external entities; large diaries are allowed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    xmlDoc* doc = xmlCtxtReadFile(ctxt, file.c_str(), nullptr, options);
    if (!doc || !ctxt->wellFormed) {
        std::string why = "cannot read XML file '" + file.string() + "'";
        if (const xmlError* err = xmlCtxtGetLastError(ctxt); err && err->message) {
            std::string msg = err->message;
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) {
                msg.pop_back();
            }
            why += ": " + msg + " (line " + std::to_string(err->line) + ")";
        }
        if (doc) {
            xmlFreeDoc(doc);
        }
        xmlFreeParserCtxt(ctxt);
        throw XmlError(why);
    }
    xmlFreeParserCtxt(ctxt);
    return Document(doc);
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

std::string Document::Serialize() const {
    RegisterEncodings();
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_, &mem, &size, "SHIFT-JIS");
    if (!mem || size <= 0) {
        if (mem) {
            xmlFree(mem);
        }
        throw XmlError("cannot encode the document as Shift-JIS");
    }
    std::string out(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    return out;
}

void Document::Save(const std::filesystem::path& file) const { files::ReplaceAtomically(file, Serialize()); }

}  // namespace harvelle::xml
