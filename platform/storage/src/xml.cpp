#include "vx/storage/xml.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace vx {

struct XmlDocument::Impl {
    xmlDoc* doc = nullptr;
    // Nodes made by the DOM or taken out of the tree. They live until the document goes, so a
    // handle to a removed node stays usable; the ones still without a parent are freed then.
    std::unordered_set<xmlNode*> detached;
    std::vector<std::pair<std::string, std::string>> selection; // prefix, URI (UTF-8)
    XmlError error;

    Impl() { NewDocument(); }
    ~Impl() { FreeAll(); }

    void NewDocument()
    {
        doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (!doc)
            throw std::bad_alloc();
        doc->_private = this;
    }
    void Install(xmlDoc* parsed)
    {
        FreeAll();
        doc = parsed;
        doc->_private = this;
    }
    void FreeAll()
    {
        // Collect first: freeing one detached tree frees the detached nodes inside it.
        std::vector<xmlNode*> roots;
        for (xmlNode* n : detached)
            if (n->parent == nullptr)
                roots.push_back(n);
        for (xmlNode* n : roots)
            xmlFreeNode(n);
        detached.clear();
        if (doc)
            xmlFreeDoc(doc);
        doc = nullptr;
    }
    void Adopt(xmlNode* n)
    {
        if (n)
            detached.insert(n);
    }
};

struct XmlAccess {
    static XmlNode Node(xmlNode* n) { return XmlNode(n); }
    static XmlElement Element(xmlNode* n)
    {
        return n && n->type == XML_ELEMENT_NODE ? XmlElement(n) : XmlElement();
    }
    static xmlNode* Raw(const XmlNode& h) { return h.node_; }
};

namespace {

using Impl = XmlDocument::Impl;

// Marks (in xmlNs::_private) a declaration the DOM added for a node's own name: it is written
// only where the saved text needs it, while loaded and explicitly set declarations are kept.
char kImplicitDecl;

constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
std::string_view Sv(const xmlChar* s)
{
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}
std::u16string Wide(std::string_view s) { return s.empty() ? std::u16string() : FromUtf8(s); }
std::u16string Wide(const xmlChar* s) { return Wide(Sv(s)); }

Impl* ImplOf(xmlNode* n) { return static_cast<Impl*>(n->doc->_private); }

bool IsSurrogateFree(std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

bool IsXmlText(std::u16string_view s)
{
    for (const char16_t c : s) {
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return IsSurrogateFree(s);
}

bool ToXmlUtf8(std::u16string_view s, std::string& out)
{
    if (!IsXmlText(s))
        return false;
    out = s.empty() ? std::string() : ToUtf8(s);
    return true;
}

// ---- errors -------------------------------------------------------------------------------

struct ErrorSink {
    XmlError first;
    bool have = false;

    void Set(int line, int column, std::u16string reason)
    {
        if (have)
            return;
        have = true;
        first.line = line;
        first.column = column;
        first.reason = std::move(reason);
    }
    void Add(const xmlError* e)
    {
        if (!e || e->level < XML_ERR_ERROR)
            return;
        std::string_view msg = Sv(reinterpret_cast<const xmlChar*>(e->message));
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
            msg.remove_suffix(1);
        Set(e->line, e->int2, msg.empty() ? u"XML error" : Wide(msg));
    }
};

void SinkStructured(void* sink, xmlErrorPtr e) { static_cast<ErrorSink*>(sink)->Add(e); }
void SilentGeneric(void*, const char*, ...) {}

void InitLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// libxml2's error handlers are per thread: while one of our calls runs, everything it reports
// goes to the sink of that call and nothing reaches stderr.
class Quiet {
public:
    explicit Quiet(ErrorSink* sink = nullptr)
    {
        InitLibxml();
        oldStructured_ = xmlStructuredError;
        oldStructuredCtx_ = xmlStructuredErrorContext;
        oldGeneric_ = xmlGenericError;
        oldGenericCtx_ = xmlGenericErrorContext;
        xmlSetStructuredErrorFunc(sink ? sink : &spare_, SinkStructured);
        xmlSetGenericErrorFunc(nullptr, SilentGeneric);
    }
    ~Quiet()
    {
        xmlSetStructuredErrorFunc(oldStructuredCtx_, oldStructured_);
        xmlSetGenericErrorFunc(oldGenericCtx_, oldGeneric_);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    ErrorSink spare_;
    xmlStructuredErrorFunc oldStructured_;
    void* oldStructuredCtx_;
    xmlGenericErrorFunc oldGeneric_;
    void* oldGenericCtx_;
};

// ---- tree helpers ---------------------------------------------------------------------------

xmlNs* NsOf(xmlNode* n)
{
    if (n->type == XML_ELEMENT_NODE)
        return n->ns;
    if (n->type == XML_ATTRIBUTE_NODE)
        return reinterpret_cast<xmlAttr*>(n)->ns;
    return nullptr;
}

std::string AttrValue(const xmlAttr* a)
{
    std::string v;
    for (const xmlNode* c = a->children; c; c = c->next)
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            v += Sv(c->content);
    return v;
}

std::string QName(const xmlNs* ns, const xmlChar* name)
{
    std::string q;
    if (ns && ns->prefix) {
        q = Sv(ns->prefix);
        q += ':';
    }
    q += Sv(name);
    return q;
}

bool QNameIs(const xmlNs* ns, const xmlChar* name, std::string_view q)
{
    const std::string_view local = Sv(name);
    if (ns && ns->prefix) {
        const std::string_view p = Sv(ns->prefix);
        return q.size() == p.size() + 1 + local.size() && q.substr(0, p.size()) == p && q[p.size()] == ':' &&
               q.substr(p.size() + 1) == local;
    }
    return q == local;
}

// Pre-order walk of root and its descendants (attributes are not visited).
template <class F> void Walk(xmlNode* root, F&& visit)
{
    xmlNode* n = root;
    while (n) {
        visit(n);
        if (n->children && (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE)) {
            n = n->children;
            continue;
        }
        while (n != root && !n->next)
            n = n->parent;
        if (n == root)
            break;
        n = n->next;
    }
}

std::string TextOf(xmlNode* n)
{
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE: {
        std::string s;
        Walk(n, [&](xmlNode* c) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
                s += Sv(c->content);
        });
        return s;
    }
    case XML_ATTRIBUTE_NODE:
        return AttrValue(reinterpret_cast<xmlAttr*>(n));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return std::string(Sv(n->content));
    default:
        return {};
    }
}

// Links child (already detached) under parent, before `before` or at the end. Done by hand:
// libxml2's own functions merge adjacent text nodes and free one of them, which would leave a
// caller's handle dangling.
void Link(xmlNode* parent, xmlNode* child, xmlNode* before)
{
    child->parent = parent;
    if (!before) {
        child->prev = parent->last;
        child->next = nullptr;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    } else {
        child->next = before;
        child->prev = before->prev;
        if (before->prev)
            before->prev->next = child;
        else
            parent->children = child;
        before->prev = child;
    }
}

bool IsAncestorOrSelf(const xmlNode* candidate, const xmlNode* n)
{
    if (!candidate->children)
        return candidate == n; // a leaf is nobody's ancestor: keeps building deep trees linear
    for (; n; n = n->parent)
        if (n == candidate)
            return true;
    return false;
}

bool SetAttrValue(xmlAttr* a, const std::string& value)
{
    xmlNode* text = xmlNewDocText(a->doc, X(value));
    if (!text)
        return false;
    // An xml:id is indexed by its value: re-index it, or the index would keep a stale key.
    const bool isId = a->atype == XML_ATTRIBUTE_ID;
    if (isId)
        xmlRemoveID(a->doc, a);
    if (a->children)
        xmlFreeNodeList(a->children);
    text->parent = reinterpret_cast<xmlNode*>(a);
    a->children = a->last = text;
    if (isId)
        xmlAddID(nullptr, a->doc, X(value), a);
    return true;
}

// The namespace that prefix (null = default) has for element e: its own name's, an
// attribute's, then the declarations on e and its ancestors.
xmlNs* FindPrefix(xmlNode* e, const xmlChar* prefix)
{
    const std::string_view p = Sv(prefix);
    if (e->ns && Sv(e->ns->prefix) == p && (e->ns->prefix != nullptr) == (prefix != nullptr))
        return e->ns;
    if (prefix)
        for (xmlAttr* a = e->properties; a; a = a->next)
            if (a->ns && a->ns->prefix && Sv(a->ns->prefix) == p)
                return a->ns;
    return xmlSearchNs(e->doc, e, prefix);
}

xmlNs* OwnDecl(xmlNode* e, const xmlChar* prefix)
{
    for (xmlNs* ns = e->nsDef; ns; ns = ns->next)
        if ((ns->prefix == nullptr) == (prefix == nullptr) && Sv(ns->prefix) == Sv(prefix))
            return ns;
    return nullptr;
}

bool DeclareNamespace(xmlNode* e, const std::string* prefix, const std::string& uri)
{
    const xmlChar* p = prefix ? X(*prefix) : nullptr;
    if (prefix) {
        if (*prefix == "xml")
            return uri == kXmlNamespace;
        if (*prefix == "xmlns" || uri.empty() || xmlValidateNCName(p, 0) != 0)
            return false;
    }
    if (uri == kXmlNamespace || uri == kXmlnsNamespace)
        return false;
    // The element's own name and its attributes keep their namespaces.
    const bool namePrefixed = e->ns && e->ns->prefix;
    if (prefix ? (namePrefixed && Sv(e->ns->prefix) == *prefix) : !namePrefixed) {
        if (Sv(e->ns ? e->ns->href : nullptr) != uri)
            return false;
    }
    if (prefix)
        for (xmlAttr* a = e->properties; a; a = a->next)
            if (a->ns && a->ns->prefix && Sv(a->ns->prefix) == *prefix && Sv(a->ns->href) != uri)
                return false;
    if (xmlNs* own = OwnDecl(e, p)) {
        if (Sv(own->href) != uri)
            return false;
        own->_private = nullptr;
        return true;
    }
    return xmlNewNs(e, X(uri), p) != nullptr;
}

xmlAttr* FindAttr(xmlNode* e, std::string_view q)
{
    for (xmlAttr* a = e->properties; a; a = a->next)
        if (QNameIs(a->ns, a->name, q))
            return a;
    return nullptr;
}

xmlAttr* FindDataTypeAttr(xmlNode* e)
{
    static const std::string href = ToUtf8(kXmlDataTypesNamespace);
    for (xmlAttr* a = e->properties; a; a = a->next)
        if (a->ns && Sv(a->ns->href) == href && Sv(a->name) == "dt")
            return a;
    return nullptr;
}

bool IsXmlnsName(std::string_view q, std::string* prefix, bool* isDefault)
{
    if (q == "xmlns") {
        *isDefault = true;
        return true;
    }
    if (q.size() > 6 && q.substr(0, 6) == "xmlns:") {
        *isDefault = false;
        *prefix = std::string(q.substr(6));
        return true;
    }
    return false;
}

// A detached copy of one node without its children.
xmlNode* CopyShallow(xmlDoc* doc, xmlNode* src, std::unordered_map<xmlNs*, xmlNs*>& nsMap)
{
    auto map = [&](xmlNs* ns) {
        auto it = nsMap.find(ns);
        return it == nsMap.end() ? ns : it->second;
    };
    switch (src->type) {
    case XML_ELEMENT_NODE: {
        xmlNode* n = xmlNewDocNode(doc, nullptr, src->name, nullptr);
        if (!n)
            return nullptr;
        for (xmlNs* ns = src->nsDef; ns; ns = ns->next) {
            if (xmlNs* c = xmlNewNs(n, ns->href, ns->prefix)) {
                c->_private = ns->_private;
                nsMap[ns] = c;
            }
        }
        n->ns = src->ns ? map(src->ns) : nullptr;
        for (xmlAttr* a = src->properties; a; a = a->next) {
            if (!xmlNewNsProp(n, a->ns ? map(a->ns) : nullptr, a->name, X(AttrValue(a)))) {
                xmlFreeNode(n);
                return nullptr;
            }
        }
        return n;
    }
    case XML_TEXT_NODE:
        return xmlNewDocText(doc, src->content ? src->content : reinterpret_cast<const xmlChar*>(""));
    case XML_CDATA_SECTION_NODE:
        return xmlNewCDataBlock(doc, src->content, xmlStrlen(src->content));
    case XML_COMMENT_NODE:
        return xmlNewDocComment(doc, src->content);
    case XML_PI_NODE:
        return xmlNewDocPI(doc, src->name, src->content);
    default:
        return nullptr;
    }
}

xmlNode* CopyTree(xmlDoc* doc, xmlNode* src, bool deep)
{
    std::unordered_map<xmlNs*, xmlNs*> nsMap;
    xmlNode* root = CopyShallow(doc, src, nsMap);
    if (!root || !deep || src->type != XML_ELEMENT_NODE)
        return root;
    xmlNode* parentCopy = root;
    xmlNode* s = src->children;
    while (s) {
        xmlNode* c = CopyShallow(doc, s, nsMap);
        if (!c) {
            xmlFreeNode(root);
            return nullptr;
        }
        Link(parentCopy, c, nullptr);
        if (s->type == XML_ELEMENT_NODE && s->children) {
            parentCopy = c;
            s = s->children;
            continue;
        }
        while (s && !s->next) {
            s = s->parent;
            if (s == src)
                s = nullptr;
            else
                parentCopy = parentCopy->parent;
        }
        if (s)
            s = s->next;
    }
    return root;
}

// ---- parsing --------------------------------------------------------------------------------

struct ParseState {
    ErrorSink sink;
    bool refused = false;
    std::size_t nodes = 0;
    std::size_t maxNodes = SIZE_MAX;
};

void Refuse(void* ctx, const char16_t* reason)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* st = static_cast<ParseState*>(ctxt->_private);
    if (!st->refused) {
        st->refused = true;
        st->sink.Set(ctxt->input ? ctxt->input->line : 0, ctxt->input ? ctxt->input->col : 0, reason);
    }
    xmlStopParser(ctxt);
}

void RefuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Refuse(ctx, u"a document type declaration is not allowed");
}
void RefuseEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    Refuse(ctx, u"entity declarations are not allowed");
}
// Counts nodes as they are made, so that a document of too many is stopped before its tree
// takes the memory. Text between them makes at most one node more each.
bool CountNodes(void* ctx, std::size_t n)
{
    auto* st = static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    st->nodes += n;
    if (st->nodes <= st->maxNodes)
        return true;
    Refuse(ctx, u"the document holds too many nodes");
    return false;
}
void StartElementCounted(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                         int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                         const xmlChar** attributes)
{
    if (CountNodes(ctx, 1 + std::size_t(nbNamespaces) + std::size_t(nbAttributes)))
        xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                              attributes);
}
void CommentCounted(void* ctx, const xmlChar* value)
{
    if (CountNodes(ctx, 1))
        xmlSAX2Comment(ctx, value);
}
void ProcessingInstructionCounted(void* ctx, const xmlChar* target, const xmlChar* data)
{
    if (CountNodes(ctx, 1))
        xmlSAX2ProcessingInstruction(ctx, target, data);
}
void CDataBlockCounted(void* ctx, const xmlChar* value, int len)
{
    if (CountNodes(ctx, 1))
        xmlSAX2CDataBlock(ctx, value, len);
}
void ParserError(void* ctx, xmlErrorPtr e)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState*>(ctxt->_private)->sink.Add(e);
}

// Without entity replacement the parser keeps an ampersand of a namespace declaration as the
// reference "&#38;" in the name itself (other attribute values become text nodes); the name
// means the ampersand, and saving it again would escape the reference once more on every save.
void DecodeAmpersands(xmlNs* ns)
{
    const std::string_view href = Sv(ns->href);
    constexpr std::string_view kRef = "&#38;";
    if (href.find(kRef) == std::string_view::npos)
        return;
    std::string plain;
    for (std::size_t i = 0; i < href.size();) {
        if (href.compare(i, kRef.size(), kRef) == 0) {
            plain += '&';
            i += kRef.size();
        } else {
            plain += href[i++];
        }
    }
    xmlFree(const_cast<xmlChar*>(ns->href));
    ns->href = xmlStrdup(reinterpret_cast<const xmlChar*>(plain.c_str()));
}

xmlDoc* Parse(std::string_view bytes, XmlError& error, std::size_t maxNodes)
{
    error = {};
    if (bytes.size() > kXmlMaxInputSize) {
        error.reason = u"the document is larger than 256 MiB";
        return nullptr;
    }
    if (bytes.empty()) {
        error.reason = u"the document is empty";
        return nullptr;
    }
    ParseState st;
    st.maxNodes = maxNodes;
    Quiet quiet(&st.sink);
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (!ctxt) {
        error.reason = u"out of memory";
        return nullptr;
    }
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Independent of whatever defaults another part of the process set on this thread.
    ctxt->replaceEntities = 0;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->keepBlanks = 1;
    ctxt->sax->ignorableWhitespace = xmlSAX2Characters;
    ctxt->_private = &st;
    ctxt->sax->internalSubset = RefuseDoctype;
    ctxt->sax->externalSubset = nullptr;
    ctxt->sax->entityDecl = RefuseEntityDecl;
    ctxt->sax->unparsedEntityDecl = nullptr;
    ctxt->sax->serror = ParserError;
    ctxt->sax->startElementNs = StartElementCounted;
    ctxt->sax->comment = CommentCounted;
    ctxt->sax->processingInstruction = ProcessingInstructionCounted;
    ctxt->sax->cdataBlock = CDataBlockCounted;
    ctxt->sax->initialized = XML_SAX2_MAGIC;

    xmlParseDocument(ctxt);
    xmlDoc* doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    const bool ok = doc && ctxt->wellFormed && ctxt->nsWellFormed && !st.refused;
    xmlFreeParserCtxt(ctxt);

    if (ok) {
        bool clean = !doc->intSubset && !doc->extSubset && xmlDocGetRootElement(doc);
        Walk(reinterpret_cast<xmlNode*>(doc), [&](xmlNode* n) {
            switch (n->type) {
            case XML_ELEMENT_NODE:
                for (xmlNs* ns = n->nsDef; ns; ns = ns->next)
                    DecodeAmpersands(ns);
                for (xmlAttr* a = n->properties; a; a = a->next)
                    for (xmlNode* c = a->children; c; c = c->next)
                        if (c->type != XML_TEXT_NODE)
                            clean = false;
                break;
            case XML_DOCUMENT_NODE:
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
                break;
            default:
                clean = false;
            }
        });
        if (clean)
            return doc;
        st.sink.Set(0, 0, u"the document holds entity references or a document type");
    }
    if (doc)
        xmlFreeDoc(doc);
    error = st.sink.have ? st.sink.first : XmlError{0, 0, u"the document is not well-formed"};
    return nullptr;
}

// ---- writing --------------------------------------------------------------------------------

class Writer {
public:
    std::string out;
    bool conflict = false;

    void Document(xmlDoc* doc)
    {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        for (xmlNode* n = doc->children; n; n = n->next) {
            if (n->type == XML_ELEMENT_NODE || n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) {
                Tree(n);
                out += '\n';
            }
        }
    }

private:
    struct Binding {
        std::string_view prefix; // empty = default
        std::string_view href;
    };
    std::vector<Binding> scope_{{"xml", kXmlNamespace}};
    std::vector<size_t> marks_;

    const std::string_view* Lookup(std::string_view prefix) const
    {
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
            if (it->prefix == prefix)
                return &it->href;
        return nullptr;
    }
    bool Needs(std::string_view prefix, std::string_view href) const
    {
        const std::string_view* cur = Lookup(prefix);
        if (prefix.empty())
            return (cur ? *cur : std::string_view()) != href;
        return !cur || *cur != href;
    }

    void Tree(xmlNode* root)
    {
        xmlNode* n = root;
        for (;;) {
            bool descend = false;
            if (n->type == XML_ELEMENT_NODE)
                descend = Start(n);
            else
                Leaf(n);
            if (descend) {
                n = n->children;
                continue;
            }
            while (n != root && !n->next) {
                n = n->parent;
                End(n);
            }
            if (n == root)
                break;
            n = n->next;
        }
    }

    static bool HasContent(const xmlNode* e)
    {
        for (const xmlNode* c = e->children; c; c = c->next)
            if (c->type != XML_TEXT_NODE || (c->content && *c->content))
                return true;
        return false;
    }

    void Declare(std::string_view prefix, std::string_view href, std::vector<std::string_view>& here)
    {
        for (std::string_view p : here)
            if (p == prefix) {
                conflict = true;
                return;
            }
        out += " xmlns";
        if (!prefix.empty()) {
            out += ':';
            out += prefix;
        }
        out += "=\"";
        Escape(href, true);
        out += '"';
        scope_.push_back({prefix, href});
        here.push_back(prefix);
    }

    bool Start(xmlNode* e)
    {
        marks_.push_back(scope_.size());
        out += '<';
        out += QName(e->ns, e->name);
        std::vector<std::string_view> here;
        const std::string_view ePrefix = e->ns ? Sv(e->ns->prefix) : std::string_view();
        const std::string_view eHref = e->ns ? Sv(e->ns->href) : std::string_view();
        // The element's own namespace first, unless a declaration on it says where it goes.
        if (!OwnDecl(e, e->ns ? e->ns->prefix : nullptr) && Needs(ePrefix, eHref))
            Declare(ePrefix, eHref, here);
        for (xmlNs* ns = e->nsDef; ns; ns = ns->next) {
            const std::string_view p = Sv(ns->prefix), h = Sv(ns->href);
            if (ns->_private != &kImplicitDecl) {
                Declare(p, h, here);
                continue;
            }
            bool used = e->ns && ePrefix == p && eHref == h;
            for (xmlAttr* a = e->properties; a && !used; a = a->next)
                used = a->ns && a->ns->prefix && Sv(a->ns->prefix) == p && Sv(a->ns->href) == h;
            if (used && Needs(p, h))
                Declare(p, h, here);
        }
        if (Needs(ePrefix, eHref))
            Declare(ePrefix, eHref, here);
        for (xmlAttr* a = e->properties; a; a = a->next) {
            if (!a->ns)
                continue;
            if (!a->ns->prefix) {
                conflict = true; // an attribute cannot be in a default namespace
                continue;
            }
            if (Needs(Sv(a->ns->prefix), Sv(a->ns->href)))
                Declare(Sv(a->ns->prefix), Sv(a->ns->href), here);
        }
        for (xmlAttr* a = e->properties; a; a = a->next) {
            out += ' ';
            out += QName(a->ns, a->name);
            out += "=\"";
            Escape(AttrValue(a), true);
            out += '"';
        }
        if (HasContent(e)) {
            out += '>';
            return true;
        }
        out += "/>";
        scope_.resize(marks_.back());
        marks_.pop_back();
        return false;
    }

    void End(xmlNode* e)
    {
        out += "</";
        out += QName(e->ns, e->name);
        out += '>';
        scope_.resize(marks_.back());
        marks_.pop_back();
    }

    void Leaf(xmlNode* n)
    {
        switch (n->type) {
        case XML_TEXT_NODE:
            Escape(Sv(n->content), false);
            break;
        case XML_CDATA_SECTION_NODE: {
            std::string_view s = Sv(n->content);
            out += "<![CDATA[";
            for (size_t at; (at = s.find("]]>")) != std::string_view::npos; s.remove_prefix(at + 2)) {
                out += s.substr(0, at + 2);
                out += "]]><![CDATA[";
            }
            out += s;
            out += "]]>";
            break;
        }
        case XML_COMMENT_NODE:
            out += "<!--";
            out += Sv(n->content);
            out += "-->";
            break;
        case XML_PI_NODE:
            out += "<?";
            out += Sv(n->name);
            if (n->content && *n->content) {
                out += ' ';
                out += Sv(n->content);
            }
            out += "?>";
            break;
        default:
            break;
        }
    }

    void Escape(std::string_view s, bool attribute)
    {
        for (const char c : s) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;
            case '"':
                if (attribute)
                    out += "&quot;";
                else
                    out += c;
                break;
            case '\n':
                if (attribute)
                    out += "&#10;";
                else
                    out += c;
                break;
            case '\t':
                if (attribute)
                    out += "&#9;";
                else
                    out += c;
                break;
            default:
                out += c;
            }
        }
    }
};

XmlNodeList Select(xmlNode* context, std::u16string_view xpath, bool firstOnly)
{
    XmlNodeList result;
    Impl* impl = ImplOf(context);
    impl->error = {};
    if (!IsSurrogateFree(xpath) || xpath.empty()) {
        impl->error.reason = u"invalid XPath expression";
        return result;
    }
    const std::string expr = ToUtf8(xpath);
    ErrorSink sink;
    Quiet quiet(&sink);
    xmlXPathContextPtr ctx = xmlXPathNewContext(impl->doc);
    if (!ctx) {
        impl->error.reason = u"out of memory";
        return result;
    }
    ctx->error = SinkStructured;
    ctx->userData = &sink;
    for (const auto& [prefix, uri] : impl->selection)
        xmlXPathRegisterNs(ctx, X(prefix), X(uri));
    ctx->node = context;
    xmlXPathObjectPtr res = xmlXPathEval(X(expr), ctx);
    if (!res) {
        impl->error = sink.have ? sink.first : XmlError{0, 0, u"invalid XPath expression"};
        impl->error.line = impl->error.column = 0;
    } else if (res->type != XPATH_NODESET) {
        impl->error.reason = u"the expression does not select nodes";
    } else if (res->nodesetval) {
        for (int i = 0; i < res->nodesetval->nodeNr; ++i) {
            xmlNode* n = res->nodesetval->nodeTab[i];
            switch (n->type) {
            case XML_ELEMENT_NODE:
            case XML_ATTRIBUTE_NODE:
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
            case XML_DOCUMENT_NODE:
                result.push_back(XmlAccess::Node(n));
                break;
            default:
                break; // namespace nodes are copies that die with the result
            }
            if (firstOnly && !result.empty())
                break;
        }
    }
    if (res)
        xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return result;
}

bool ParseInt32(std::string_view s, std::int32_t& value)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return false;
    }
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

// ---- XmlError -------------------------------------------------------------------------------

std::u16string XmlError::Describe() const
{
    if (line <= 0)
        return reason;
    std::u16string s = u"line " + Wide(std::to_string(line));
    if (column > 0)
        s += u", column " + Wide(std::to_string(column));
    return s + u": " + reason;
}

// ---- XmlNode --------------------------------------------------------------------------------

XmlNodeType XmlNode::NodeType() const
{
    if (!node_)
        return XmlNodeType::None;
    switch (node_->type) {
    case XML_ELEMENT_NODE: return XmlNodeType::Element;
    case XML_ATTRIBUTE_NODE: return XmlNodeType::Attribute;
    case XML_TEXT_NODE: return XmlNodeType::Text;
    case XML_CDATA_SECTION_NODE: return XmlNodeType::CData;
    case XML_PI_NODE: return XmlNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return XmlNodeType::Comment;
    case XML_DOCUMENT_NODE: return XmlNodeType::Document;
    default: return XmlNodeType::None;
    }
}

std::u16string XmlNode::NodeName() const
{
    if (!node_)
        return {};
    switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return Wide(QName(NsOf(node_), node_->name));
    case XML_PI_NODE: return Wide(node_->name);
    case XML_TEXT_NODE: return u"#text";
    case XML_CDATA_SECTION_NODE: return u"#cdata-section";
    case XML_COMMENT_NODE: return u"#comment";
    case XML_DOCUMENT_NODE: return u"#document";
    default: return {};
    }
}

std::u16string XmlNode::BaseName() const
{
    if (!node_)
        return {};
    if (node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_PI_NODE)
        return Wide(node_->name);
    return {};
}

std::u16string XmlNode::Prefix() const
{
    if (!node_)
        return {};
    const xmlNs* ns = NsOf(node_);
    return ns ? Wide(ns->prefix) : std::u16string();
}

std::u16string XmlNode::NamespaceUri() const
{
    if (!node_)
        return {};
    const xmlNs* ns = NsOf(node_);
    return ns ? Wide(ns->href) : std::u16string();
}

std::u16string XmlNode::NodeValue() const
{
    if (!node_ || node_->type == XML_ELEMENT_NODE || node_->type == XML_DOCUMENT_NODE)
        return {};
    return Wide(TextOf(node_));
}

std::u16string XmlNode::Text() const { return node_ ? Wide(TextOf(node_)) : std::u16string(); }

bool XmlNode::SetText(std::u16string_view text) const
{
    std::string v;
    if (!node_ || !ToXmlUtf8(text, v))
        return false;
    Quiet quiet;
    switch (node_->type) {
    case XML_ELEMENT_NODE: {
        xmlNode* t = nullptr;
        if (!v.empty() && !(t = xmlNewDocText(node_->doc, X(v))))
            return false;
        Impl* impl = ImplOf(node_);
        while (xmlNode* c = node_->children) {
            xmlUnlinkNode(c);
            impl->Adopt(c);
        }
        if (t)
            Link(node_, t, nullptr);
        return true;
    }
    case XML_ATTRIBUTE_NODE:
        return SetAttrValue(reinterpret_cast<xmlAttr*>(node_), v);
    case XML_COMMENT_NODE:
        if (v.find("--") != std::string::npos || (!v.empty() && v.back() == '-'))
            return false;
        xmlNodeSetContent(node_, X(v));
        return true;
    case XML_PI_NODE:
        if (v.find("?>") != std::string::npos)
            return false;
        xmlNodeSetContent(node_, X(v));
        return true;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        xmlNodeSetContent(node_, X(v));
        return true;
    default:
        return false;
    }
}

XmlNode XmlNode::ParentNode() const
{
    if (!node_ || node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_DOCUMENT_NODE)
        return {};
    return XmlNode(node_->parent);
}

static bool HasChildren(const xmlNode* n)
{
    return n && (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE);
}
static bool HasSiblings(const xmlNode* n)
{
    return n && n->type != XML_ATTRIBUTE_NODE && n->type != XML_DOCUMENT_NODE;
}

XmlNode XmlNode::FirstChild() const { return HasChildren(node_) ? XmlNode(node_->children) : XmlNode(); }
XmlNode XmlNode::LastChild() const { return HasChildren(node_) ? XmlNode(node_->last) : XmlNode(); }
XmlNode XmlNode::NextSibling() const { return HasSiblings(node_) ? XmlNode(node_->next) : XmlNode(); }
XmlNode XmlNode::PreviousSibling() const { return HasSiblings(node_) ? XmlNode(node_->prev) : XmlNode(); }

XmlNodeList XmlNode::ChildNodes() const
{
    XmlNodeList list;
    if (HasChildren(node_))
        for (xmlNode* c = node_->children; c; c = c->next)
            list.push_back(XmlNode(c));
    return list;
}

XmlElement XmlNode::FirstChildElement() const
{
    if (HasChildren(node_))
        for (xmlNode* c = node_->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                return XmlAccess::Element(c);
    return {};
}

XmlElement XmlNode::NextSiblingElement() const
{
    if (HasSiblings(node_))
        for (xmlNode* c = node_->next; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                return XmlAccess::Element(c);
    return {};
}

std::vector<XmlElement> XmlNode::ChildElements() const
{
    std::vector<XmlElement> list;
    if (HasChildren(node_))
        for (xmlNode* c = node_->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                list.push_back(XmlAccess::Element(c));
    return list;
}

std::vector<XmlElement> XmlNode::ChildElementsByName(std::u16string_view qualifiedName) const
{
    std::vector<XmlElement> list;
    std::string name;
    if (!HasChildren(node_) || !ToXmlUtf8(qualifiedName, name) || xmlValidateQName(X(name), 0) != 0)
        return list;
    // The name test of an XPath step: same local name, and the URI the selection binds the
    // prefix to (xml always bound); no prefix means no namespace, whatever the default is.
    std::string_view local = name;
    std::optional<std::string_view> uri;
    if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
        const std::string_view prefix = std::string_view(name).substr(0, colon);
        local = std::string_view(name).substr(colon + 1);
        if (prefix == "xml")
            uri = kXmlNamespace;
        for (const auto& [p, u] : ImplOf(node_)->selection)
            if (!uri && p == prefix)
                uri = u;
        if (!uri)
            return list;
    }
    for (xmlNode* c = node_->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || Sv(c->name) != local)
            continue;
        if (uri ? c->ns && Sv(c->ns->href) == *uri : !c->ns)
            list.push_back(XmlAccess::Element(c));
    }
    return list;
}

XmlNode XmlNode::AppendChild(XmlNode child) const { return InsertBefore(child, XmlNode()); }

XmlNode XmlNode::InsertBefore(XmlNode child, XmlNode before) const
{
    xmlNode* p = node_;
    xmlNode* c = child.node_;
    xmlNode* b = before.node_;
    if (!HasChildren(p) || !c || c->doc != p->doc)
        return {};
    switch (c->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        break;
    default:
        return {};
    }
    if (b && (b->type == XML_ATTRIBUTE_NODE || b->parent != p))
        return {};
    if (IsAncestorOrSelf(c, p))
        return {};
    if (c == b)
        return child;
    if (p->type == XML_DOCUMENT_NODE) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            return {};
        if (c->type == XML_ELEMENT_NODE) {
            xmlNode* root = xmlDocGetRootElement(p->doc);
            if (root && root != c)
                return {};
        }
    }
    xmlUnlinkNode(c);
    Link(p, c, b);
    return child;
}

XmlNode XmlNode::RemoveChild(XmlNode child) const
{
    xmlNode* c = child.node_;
    if (!HasChildren(node_) || !c || c->type == XML_ATTRIBUTE_NODE || c->parent != node_)
        return {};
    xmlUnlinkNode(c);
    ImplOf(c)->Adopt(c);
    return child;
}

XmlNode XmlNode::CloneNode(bool deep) const
{
    if (!node_ || node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_DOCUMENT_NODE)
        return {};
    Quiet quiet;
    xmlNode* copy = CopyTree(node_->doc, node_, deep);
    ImplOf(node_)->Adopt(copy);
    return XmlNode(copy);
}

XmlNode XmlNode::SelectSingleNode(std::u16string_view xpath) const
{
    if (!node_)
        return {};
    XmlNodeList found = Select(node_, xpath, true);
    return found.empty() ? XmlNode() : found.front();
}

XmlNodeList XmlNode::SelectNodes(std::u16string_view xpath) const
{
    return node_ ? Select(node_, xpath, false) : XmlNodeList();
}

XmlElement XmlNode::AsElement() const { return XmlAccess::Element(node_); }

// ---- XmlElement -----------------------------------------------------------------------------

std::optional<std::u16string> XmlElement::GetAttribute(std::u16string_view name) const
{
    if (!node_ || !IsSurrogateFree(name) || name.empty())
        return std::nullopt;
    const std::string q = ToUtf8(name);
    std::string prefix;
    bool isDefault = false;
    if (IsXmlnsName(q, &prefix, &isDefault)) {
        xmlNs* ns = OwnDecl(node_, isDefault ? nullptr : X(prefix));
        if (ns && ns->_private != &kImplicitDecl)
            return Wide(ns->href);
        return std::nullopt;
    }
    if (xmlAttr* a = FindAttr(node_, q))
        return Wide(AttrValue(a));
    return std::nullopt;
}

bool XmlElement::SetAttribute(std::u16string_view name, std::u16string_view value) const
{
    std::string q, v;
    if (!node_ || !ToXmlUtf8(name, q) || !ToXmlUtf8(value, v) || q.empty())
        return false;
    Quiet quiet;
    std::string prefix;
    bool isDefault = false;
    if (IsXmlnsName(q, &prefix, &isDefault))
        return DeclareNamespace(node_, isDefault ? nullptr : &prefix, v);
    if (xmlValidateQName(X(q), 0) != 0)
        return false;
    if (xmlAttr* a = FindAttr(node_, q))
        return SetAttrValue(a, v);
    const size_t colon = q.find(':');
    xmlNs* ns = nullptr;
    std::string local = q;
    if (colon != std::string::npos) {
        prefix = q.substr(0, colon);
        local = q.substr(colon + 1);
        if (prefix == "xmlns")
            return false;
        ns = FindPrefix(node_, X(prefix));
        if (!ns || !ns->prefix)
            return false;
    }
    // One attribute per expanded name, whatever prefix it was written with.
    for (xmlAttr* a = node_->properties; a; a = a->next)
        if (Sv(a->name) == local && (a->ns == nullptr) == (ns == nullptr) && (!ns || Sv(a->ns->href) == Sv(ns->href)))
            return false;
    return xmlNewNsProp(node_, ns, X(local), X(v)) != nullptr;
}

bool XmlElement::RemoveAttribute(std::u16string_view name) const
{
    if (!node_ || !IsSurrogateFree(name) || name.empty())
        return false;
    const std::string q = ToUtf8(name);
    std::string prefix;
    bool isDefault = false;
    if (IsXmlnsName(q, &prefix, &isDefault)) {
        // Nodes may still use it: it becomes one the writer adds only where needed.
        xmlNs* ns = OwnDecl(node_, isDefault ? nullptr : X(prefix));
        if (!ns || ns->_private == &kImplicitDecl)
            return false;
        ns->_private = &kImplicitDecl;
        return true;
    }
    xmlAttr* a = FindAttr(node_, q);
    if (!a)
        return false;
    xmlUnlinkNode(reinterpret_cast<xmlNode*>(a));
    ImplOf(node_)->Adopt(reinterpret_cast<xmlNode*>(a));
    return true;
}

std::vector<XmlAttribute> XmlElement::Attributes() const
{
    std::vector<XmlAttribute> list;
    if (!node_)
        return list;
    for (xmlNs* ns = node_->nsDef; ns; ns = ns->next) {
        if (ns->_private == &kImplicitDecl)
            continue;
        XmlAttribute a;
        if (ns->prefix) {
            a.prefix = u"xmlns";
            a.baseName = Wide(ns->prefix);
            a.name = u"xmlns:" + a.baseName;
        } else {
            a.name = a.baseName = u"xmlns";
        }
        a.namespaceUri = Wide(kXmlnsNamespace);
        a.value = Wide(ns->href);
        list.push_back(std::move(a));
    }
    for (xmlAttr* at = node_->properties; at; at = at->next) {
        XmlAttribute a;
        a.name = Wide(QName(at->ns, at->name));
        a.baseName = Wide(at->name);
        if (at->ns) {
            a.prefix = Wide(at->ns->prefix);
            a.namespaceUri = Wide(at->ns->href);
        }
        a.value = Wide(AttrValue(at));
        list.push_back(std::move(a));
    }
    return list;
}

std::u16string XmlElement::DataType() const
{
    if (!node_)
        return {};
    xmlAttr* a = FindDataTypeAttr(node_);
    return a ? Wide(AttrValue(a)) : std::u16string();
}

bool XmlElement::SetDataType(std::u16string_view type) const
{
    std::string v;
    if (!node_ || !ToXmlUtf8(type, v))
        return false;
    Quiet quiet;
    if (xmlAttr* a = FindDataTypeAttr(node_)) {
        if (!v.empty())
            return SetAttrValue(a, v);
        xmlUnlinkNode(reinterpret_cast<xmlNode*>(a));
        ImplOf(node_)->Adopt(reinterpret_cast<xmlNode*>(a));
        return true;
    }
    if (v.empty())
        return true;
    const std::string href = ToUtf8(kXmlDataTypesNamespace);
    xmlNs* ns = xmlSearchNsByHref(node_->doc, node_, X(href));
    if (ns && (!ns->prefix || Sv(FindPrefix(node_, ns->prefix)->href) != href))
        ns = nullptr;
    if (!ns) {
        // Declare "dt" here, unless the element's name or attributes already use it otherwise.
        const xmlChar* dt = reinterpret_cast<const xmlChar*>("dt");
        if (node_->ns && node_->ns->prefix && Sv(node_->ns->prefix) == "dt" && Sv(node_->ns->href) != href)
            return false;
        for (xmlAttr* a = node_->properties; a; a = a->next)
            if (a->ns && a->ns->prefix && Sv(a->ns->prefix) == "dt" && Sv(a->ns->href) != href)
                return false;
        ns = OwnDecl(node_, dt);
        if (ns && Sv(ns->href) != href)
            return false;
        if (!ns) {
            if (!(ns = xmlNewNs(node_, X(href), dt)))
                return false;
            ns->_private = &kImplicitDecl;
        }
    }
    return xmlNewNsProp(node_, ns, reinterpret_cast<const xmlChar*>("dt"), X(v)) != nullptr;
}

std::optional<std::int32_t> XmlElement::TypedInt32() const
{
    const std::u16string type = DataType();
    if (type != u"i4" && type != u"int")
        return std::nullopt;
    std::int32_t value = 0;
    if (!ParseInt32(TextOf(node_), value))
        return std::nullopt;
    return value;
}

// ---- XmlDocument ----------------------------------------------------------------------------

XmlDocument::XmlDocument()
{
    InitLibxml();
    impl_ = std::make_unique<Impl>();
}

XmlDocument::~XmlDocument() = default;

const XmlError& XmlDocument::LastError() const { return impl_->error; }

bool XmlDocument::LoadFromMemory(std::string_view bytes) { return LoadFromMemory(bytes, SIZE_MAX); }

bool XmlDocument::LoadFromMemory(std::string_view bytes, std::size_t maxNodes)
{
    XmlError error;
    xmlDoc* doc = Parse(bytes, error, maxNodes);
    if (!doc) {
        impl_->FreeAll();
        impl_->NewDocument();
        impl_->error = std::move(error);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    impl_->Install(doc);
    impl_->error = {};
    return true;
}

bool XmlDocument::LoadFromFile(std::u16string_view path)
{
    auto fail = [&](int err, std::u16string reason) {
        impl_->FreeAll();
        impl_->NewDocument();
        impl_->error = {0, 0, std::move(reason)};
        SetLastError(err ? ErrorFromErrno(err) : ERROR_INVALID_DATA);
        return false;
    };
    auto describe = [](int err) { return Wide(std::error_code(err, std::generic_category()).message()); };
    const std::string native = NativePath(path);
    // Non-blocking so that a FIFO in place of the file cannot hang the open; plain files ignore it.
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        return fail(err, u"cannot open the file: " + describe(err));
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail(EISDIR, u"not a plain file");
    }
    if (static_cast<unsigned long long>(st.st_size) > kXmlMaxInputSize) {
        close(fd);
        return fail(0, u"the document is larger than 256 MiB");
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            close(fd);
            return fail(err, u"cannot read the file: " + describe(err));
        }
        if (got == 0)
            break;
        if (bytes.size() + static_cast<size_t>(got) > kXmlMaxInputSize) {
            close(fd);
            return fail(0, u"the document is larger than 256 MiB");
        }
        bytes.append(buf, static_cast<size_t>(got));
    }
    close(fd);
    return LoadFromMemory(bytes);
}

std::optional<std::string> XmlDocument::SaveToBytes()
{
    impl_->error = {};
    if (!xmlDocGetRootElement(impl_->doc)) {
        impl_->error.reason = u"the document has no document element";
        return std::nullopt;
    }
    Writer w;
    w.Document(impl_->doc);
    if (w.conflict) {
        impl_->error.reason = u"conflicting namespace prefixes";
        return std::nullopt;
    }
    return std::move(w.out);
}

bool XmlDocument::Save(std::u16string_view path)
{
    std::optional<std::string> bytes = SaveToBytes();
    if (!bytes) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    AtomicFile file;
    if (file.Open(NativePath(path)) && file.Write(*bytes) && file.Commit())
        return true;
    impl_->error.reason = u"cannot write the file (error " + Wide(std::to_string(file.Error())) + u")";
    SetLastError(file.Error() ? file.Error() : ERROR_WRITE_FAULT);
    return false;
}

void XmlDocument::Clear()
{
    impl_->FreeAll();
    impl_->NewDocument();
    impl_->error = {};
}

XmlNode XmlDocument::Node() const { return XmlAccess::Node(reinterpret_cast<xmlNode*>(impl_->doc)); }

XmlElement XmlDocument::DocumentElement() const { return XmlAccess::Element(xmlDocGetRootElement(impl_->doc)); }

bool XmlDocument::SetDocumentElement(XmlElement root)
{
    xmlNode* r = XmlAccess::Raw(root);
    xmlNode* docNode = reinterpret_cast<xmlNode*>(impl_->doc);
    if (!r || r->doc != impl_->doc)
        return false;
    xmlNode* old = xmlDocGetRootElement(impl_->doc);
    if (old == r)
        return true;
    xmlUnlinkNode(r);
    Link(docNode, r, old);
    if (old) {
        xmlUnlinkNode(old);
        impl_->Adopt(old);
    }
    return true;
}

XmlElement XmlDocument::CreateElement(std::u16string_view qualifiedName, std::u16string_view namespaceUri)
{
    std::string q, uri;
    if (!ToXmlUtf8(qualifiedName, q) || !ToXmlUtf8(namespaceUri, uri) || q.empty())
        return {};
    Quiet quiet;
    if (xmlValidateQName(X(q), 0) != 0)
        return {};
    const size_t colon = q.find(':');
    const bool prefixed = colon != std::string::npos;
    const std::string prefix = prefixed ? q.substr(0, colon) : std::string();
    const std::string local = prefixed ? q.substr(colon + 1) : q;
    if (prefixed && (uri.empty() || prefix == "xmlns"))
        return {};
    if (uri == kXmlnsNamespace || (uri == kXmlNamespace) != (prefix == "xml"))
        return {};
    xmlNode* e = xmlNewDocNode(impl_->doc, nullptr, X(local), nullptr);
    if (!e)
        return {};
    if (!uri.empty()) {
        xmlNs* ns = prefix == "xml" ? xmlSearchNs(impl_->doc, e, X(prefix))
                                    : xmlNewNs(e, X(uri), prefixed ? X(prefix) : nullptr);
        if (!ns) {
            xmlFreeNode(e);
            return {};
        }
        if (prefix != "xml")
            ns->_private = &kImplicitDecl;
        e->ns = ns;
    }
    impl_->Adopt(e);
    return XmlAccess::Element(e);
}

XmlNode XmlDocument::CreateTextNode(std::u16string_view text)
{
    std::string v;
    if (!ToXmlUtf8(text, v))
        return {};
    Quiet quiet;
    xmlNode* t = xmlNewDocText(impl_->doc, X(v));
    impl_->Adopt(t);
    return XmlAccess::Node(t);
}

bool XmlDocument::SetSelectionNamespaces(const std::map<std::u16string, std::u16string>& namespaces)
{
    std::vector<std::pair<std::string, std::string>> list;
    Quiet quiet;
    for (const auto& [prefix, uri] : namespaces) {
        std::string p, u;
        if (!ToXmlUtf8(prefix, p) || !ToXmlUtf8(uri, u) || p.empty() || u.empty() || p == "xml" ||
            p == "xmlns" || xmlValidateNCName(X(p), 0) != 0)
            return false;
        list.emplace_back(std::move(p), std::move(u));
    }
    impl_->selection = std::move(list);
    return true;
}

} // namespace vx
