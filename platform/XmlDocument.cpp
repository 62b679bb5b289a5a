#include "platform/XmlDocument.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <cstring>
#include <mutex>

#include "platform/Cp932.h"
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

}  // namespace harvelle::xml
