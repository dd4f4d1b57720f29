// A small XML DOM over libxml2: documents, elements, attributes, text and XPath selection with
// namespace prefixes, in the shape the label format and the clip-art index use.
//
// Rules callers rely on:
// - Handles (XmlNode, XmlElement) are plain pointers into their document. They stay valid as
//   long as the document lives and is not loaded again or cleared; a node that is removed from
//   the tree (RemoveChild, SetText, RemoveAttribute, a replaced document element) is kept by
//   the document until then, so a handle to it never dangles earlier. A handle must not be used
//   after its document is destroyed, loaded again or cleared.
// - A document is used by one thread at a time; different documents may be used on different
//   threads at once. Nothing is ever printed: errors are kept per document (LastError).
// - Loading never expands entities, never touches the network or other files: a document with
//   a document type declaration (and so any entity declaration) is refused, as is input above
//   kXmlMaxInputSize. libxml2's own limits apply (nesting depth 256, 10 MB per text node).
// - Save writes UTF-8 with the declaration <?xml version="1.0" encoding="UTF-8"?> and a line
//   feed after each top-level node, no indentation and no standalone flag. Prefixes, element
//   order and attribute order are kept; namespace declarations are written before the other
//   attributes of their element, values in double quotes. The declaration itself is not a node.
// - Text that XML 1.0 cannot hold (control characters other than tab, line feed and carriage
//   return, U+FFFE, U+FFFF, unpaired surrogates) is refused with a false or null result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace vx {

constexpr std::size_t kXmlMaxInputSize = std::size_t(256) << 20;

// The namespace of the data-type annotation ("dt") that typed values carry in older index files.
inline constexpr std::u16string_view kXmlDataTypesNamespace = u"urn:schemas-microsoft-com:datatypes";

enum class XmlNodeType {
    None = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
};

struct XmlError {
    int line = 0;   // 1-based; 0 when the error has no place in the input
    int column = 0; // 1-based; 0 when unknown
    std::u16string reason;

    bool IsSet() const { return !reason.empty(); }
    // "line 3, column 7: reason", or the reason alone without a line.
    std::u16string Describe() const;
};

// One attribute as the element holds it. Namespace declarations the element carries (loaded or
// set as "xmlns"/"xmlns:p") are listed too, first, in the xmlns namespace.
struct XmlAttribute {
    std::u16string name; // qualified, as written
    std::u16string prefix;
    std::u16string baseName;
    std::u16string namespaceUri;
    std::u16string value;
};

class XmlNode;
class XmlElement;
using XmlNodeList = std::vector<XmlNode>;

// A node handle; a null handle tests false and every operation on it fails harmlessly.
class XmlNode {
public:
    XmlNode() = default;
    explicit operator bool() const { return node_ != nullptr; }
    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.node_ == b.node_; }

    XmlNodeType NodeType() const;
    // Qualified name of an element or attribute, the target of a processing instruction,
    // "#text", "#cdata-section", "#comment" or "#document".
    std::u16string NodeName() const;
    std::u16string BaseName() const; // local name; empty for text, comments and the document
    std::u16string Prefix() const;
    std::u16string NamespaceUri() const;
    // Value of a text, CDATA, comment, processing instruction or attribute; empty otherwise.
    std::u16string NodeValue() const;
    // Element or document: all descendant text and CDATA joined; other nodes: their value.
    std::u16string Text() const;
    // Element: replaces all children by one text node (none for empty text). Other nodes but the
    // document: sets the value.
    bool SetText(std::u16string_view text) const;

    XmlNode ParentNode() const; // null for attributes and the document
    XmlNode FirstChild() const;
    XmlNode LastChild() const;
    XmlNode NextSibling() const;
    XmlNode PreviousSibling() const;
    XmlNodeList ChildNodes() const;
    XmlElement FirstChildElement() const;
    XmlElement NextSiblingElement() const;
    std::vector<XmlElement> ChildElements() const;
    // The child elements that the XPath step qualifiedName selects from this node ("p:name" with
    // p bound by the selection namespaces, a plain name in no namespace), in document order, in
    // one walk of the children and without touching LastError. Nothing for a name that is not a
    // QName or whose prefix is not bound.
    std::vector<XmlElement> ChildElementsByName(std::u16string_view qualifiedName) const;

    // Moves child (from anywhere in the same document) to the end of this node's children, or
    // before the child `before` (null = at the end). Returns child, or null when refused: another
    // document, an attribute or document node, this node or one of its ancestors, text at the
    // top of the document, or a second document element.
    XmlNode AppendChild(XmlNode child) const;
    XmlNode InsertBefore(XmlNode child, XmlNode before) const;
    // Returns child, detached, or null when it is not a child of this node.
    XmlNode RemoveChild(XmlNode child) const;
    // A detached copy of an element (with its attributes), text, CDATA, comment or processing
    // instruction; deep also copies all descendants.
    XmlNode CloneNode(bool deep) const;

    // XPath 1.0 relative to this node, with the document's selection namespaces. An invalid
    // expression or one that gives no node set yields nothing and sets the document's error.
    // Nodes come in document order; namespace nodes are left out.
    XmlNode SelectSingleNode(std::u16string_view xpath) const;
    XmlNodeList SelectNodes(std::u16string_view xpath) const;

    XmlElement AsElement() const; // null unless this is an element

protected:
    explicit XmlNode(_xmlNode* node) : node_(node) {}
    _xmlNode* node_ = nullptr;
    friend struct XmlAccess;
};

class XmlElement : public XmlNode {
public:
    XmlElement() = default;

    // By qualified name as written ("version", "style:name", "xmlns:style"); nullopt when absent,
    // an empty string when present and empty.
    std::optional<std::u16string> GetAttribute(std::u16string_view name) const;
    // A plain name has no namespace; "p:name" takes the namespace that p is bound to on this
    // element or its ancestors (false when p is not bound). "xmlns" and "xmlns:p" declare a
    // namespace on this element; a declaration cannot re-bind a prefix the element already
    // binds or uses to another URI. An existing attribute keeps its place.
    bool SetAttribute(std::u16string_view name, std::u16string_view value) const;
    // False when there was no such attribute.
    bool RemoveAttribute(std::u16string_view name) const;
    std::vector<XmlAttribute> Attributes() const;

    // The data-type annotation of typed values: the "dt" attribute in kXmlDataTypesNamespace,
    // under whatever prefix the file binds to it. SetDataType declares prefix "dt" where needed;
    // an empty type removes the annotation.
    std::u16string DataType() const;
    bool SetDataType(std::u16string_view type) const;
    // The typed value of an element annotated "i4" or "int" whose text is a 32-bit decimal
    // integer (blanks around it allowed); nullopt for anything else.
    std::optional<std::int32_t> TypedInt32() const;

private:
    explicit XmlElement(_xmlNode* node) : XmlNode(node) {}
    friend struct XmlAccess;
};

class XmlDocument {
public:
    XmlDocument(); // an empty document, ready for CreateElement
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replace the document by the parsed input; on failure the document is empty and LastError
    // tells the line and the reason. Every earlier handle becomes invalid either way.
    bool LoadFromMemory(std::string_view bytes);
    // As above, refused while parsing once the input passes maxNodes: elements, attributes,
    // namespace declarations, comments, processing instructions and CDATA sections together.
    bool LoadFromMemory(std::string_view bytes, std::size_t maxNodes);
    bool LoadFromFile(std::u16string_view path);
    // The whole document as UTF-8 bytes; nullopt when it has no document element.
    std::optional<std::string> SaveToBytes();
    // Through a temporary file beside the target: a failed save leaves the old file as it was.
    bool Save(std::u16string_view path);
    // Back to an empty document; every earlier handle becomes invalid.
    void Clear();

    const XmlError& LastError() const;

    XmlNode Node() const; // the document node: top-level children and selection from the top
    XmlElement DocumentElement() const;
    // Makes root (a detached element of this document, or one from elsewhere in it) the document
    // element, replacing the old one in its place.
    bool SetDocumentElement(XmlElement root);

    // A detached element. "p:name" needs a non-empty URI; a plain name with a URI is in that
    // default namespace, without one in no namespace. Null for an invalid name.
    XmlElement CreateElement(std::u16string_view qualifiedName, std::u16string_view namespaceUri = {});
    XmlNode CreateTextNode(std::u16string_view text);

    // Prefix -> URI map that XPath selections use (replaces the earlier map). False, and no
    // change, for an empty or invalid prefix, the prefixes xml/xmlns or an empty URI.
    bool SetSelectionNamespaces(const std::map<std::u16string, std::u16string>& namespaces);

    XmlNode SelectSingleNode(std::u16string_view xpath) const { return Node().SelectSingleNode(xpath); }
    XmlNodeList SelectNodes(std::u16string_view xpath) const { return Node().SelectNodes(xpath); }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace vx
