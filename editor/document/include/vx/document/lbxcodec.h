// The lbx file object: the XML document of one lbx file, its work folder, the extra member
// files, the document properties, and the value forms every element and attribute uses.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/base/types.h"
#include "vx/document/lbxfile.h"
#include "vx/storage/xml.h"

class CVxDoc;

// Host and path of every lbx namespace; the word after it names the namespace.
inline constexpr char16_t kLbxNamespaceBase[] = u"http://schemas.quillon.example/vellix/2007/lbx/";
inline constexpr char16_t kLbxDcNamespace[] = u"http://purl.org/dc/elements/1.1/";
inline constexpr char16_t kLbxDcTermsNamespace[] = u"http://purl.org/dc/terms/";

// URI of one of the nine lbx prefixes (vx, meta, style, text, draw, image, barcode, database,
// table); empty for another prefix.
CString LbxNamespaceUri(const CString& prefix);

class CLbxFile {
public:
    explicit CLbxFile(CVxDoc* owner);
    ~CLbxFile();
    CLbxFile(const CLbxFile&) = delete;
    CLbxFile& operator=(const CLbxFile&) = delete;

    // Fresh XML document and work folder; must succeed before anything else. Work folders that
    // killed runs left behind are removed on the way.
    bool CreateDomDocument(bool showErrors);
    CString GetWorkFileName() const { return m_workFolder; }
    // "Object%d" from the counter, then the counter moves on.
    CString NextObjectName();
    bool AddFilePath(const CString& path);
    double GetFormatVersion() const;
    CString GetFormatVersionText() const { return m_formatVersion; }
    // The work-folder path of a member named in a file; empty for a name that is not a plain
    // member name (a folder part, "..", a drive, a control character).
    CString ResolveMemberPath(const CString& memberName) const;
    bool DeleteWorkFolder();

    bool WritePackage(const CString& target, CString* detail = nullptr);
    bool ReadPackage(const CString& source, CString* detail = nullptr);
    // One attribute of the first node the expression selects in another label file.
    CString LoadLabelXmlForQuery(const CString& source, const CString& xpath, const CString& attribute);

    // Elements.
    vx::XmlElement CreateChildElement(const CString& name, vx::XmlNode parent, const CString& uri = CString());
    vx::XmlElement CreateTextElement(const CString& name, const CString& text, vx::XmlNode parent,
                                     const CString& uri, bool escape);
    vx::XmlElement CreateTextElement(const CString& name, const char16_t* text, vx::XmlNode parent,
                                     const CString& uri, bool escape);
    bool GetNodeText(vx::XmlNode node, CString& out, bool unescape);
    bool GetChildElementText(const CString& name, CString& out, vx::XmlNode parent, int index, bool unescape);
    vx::XmlElement GetDocumentElement();
    vx::XmlElement CreateLabelDocument(const CString& localName);
    vx::XmlElement CreateBodyElement();
    vx::XmlElement GetBodyElement();

    // "prop.xml".
    void WriteProperties();
    void ReadProperties();

    vx::XmlDocument* GetXmlDocument() { return m_xml.get(); }
    CVxDoc* GetOwner() const { return m_owner; }
    // Empties the XML document and gives it the declaration's selection language.
    void PrepareEmptyDocument();
    void SetLabelSelectionNamespaces();

    int m_objectCounter = 0;
    CString m_workFolder;
    std::vector<CString> m_memberFiles;
    CString m_formatVersion = u"1.1";
    LbxProperties m_properties;
    std::map<CString, CString> m_namespaces;

private:
    std::unique_ptr<vx::XmlDocument> m_xml;
    CVxDoc* m_owner = nullptr;
    int m_workFolderLock = -1; // holds the work folder while this object lives
};

// Child lookup by qualified name ("vx:" added to a plain name), matched by local name and the
// namespace the document's selection binds the prefix to. XmlGetChildElements gives them all in
// document order from one walk: a loop over the children takes it, never an index.
std::vector<vx::XmlElement> XmlGetChildElements(vx::XmlNode parent, const CString& name);
int XmlCountChildElements(const CString& name, vx::XmlNode parent);
vx::XmlElement XmlGetChildElement(vx::XmlNode parent, const CString& name, int index);
bool XmlGetChildText(const CString& name, vx::XmlNode parent, CString& out, int index, bool unescape);

// Attribute writers: false when the element is null or the value cannot be written.
bool XmlSetAttrString(const CString& name, const CString& value, vx::XmlElement element);
bool XmlSetAttrInt(const CString& name, int value, vx::XmlElement element);
bool XmlSetAttrBool(const CString& name, bool value, vx::XmlElement element);
bool XmlSetAttrEnum(const CString& name, int value, const CString& keywords, vx::XmlElement element);
bool XmlSetAttrIntList(const CString& name, const int* values, int count, vx::XmlElement element);
bool XmlSetAttrColor(const CString& name, COLORREF colour, vx::XmlElement element);

// Attribute readers: the default for a missing attribute or a null element.
CString XmlGetAttrString(const CString& name, vx::XmlElement element, const CString& def);
long XmlGetAttrInt(const CString& name, vx::XmlElement element, long def);
bool XmlGetAttrBool(const CString& name, vx::XmlElement element, bool def);
int XmlGetAttrEnum(const CString& name, vx::XmlElement element, const CString& keywords, int def);
int XmlGetAttrIntList(const CString& name, vx::XmlElement element, int* values, int count, int def);
COLORREF XmlGetAttrColor(const CString& name, vx::XmlElement element, COLORREF def);

// Value texts.
CString XmlFormatLength(int tenthsOfPoint);
int XmlParseLength(const CString& text);
CString EscapeControlChars(const CString& text);
CString UnescapeControlChars(const CString& text);
// Number of a keyword in a list such as "A,B=5,C"; -1 when absent. And the reverse.
bool LbxEnumValue(const CString& keywords, const CString& keyword, int& value);
bool LbxEnumKeyword(const CString& keywords, int value, CString& keyword);
// The C library's decimal long reading (blanks and sign, stops at the first other character).
long LbxParseLong(const CString& text);
COleDateTime XmlParseDateTime(const CString& text);
CString XmlFormatDateTime(const COleDateTime& time); // empty for an invalid time
