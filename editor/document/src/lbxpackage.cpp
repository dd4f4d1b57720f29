// The lbx file object's container side: the work folder and the zip package.
#include <filesystem>
#include <system_error>

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/lbxcodec.h"
#include "vx/storage/zip.h"

namespace {

std::string Native(const CString& s)
{
    return vx::NativePath(std::u16string_view(s.GetString(), std::size_t(s.GetLength())));
}

CString Wide(const std::string& s)
{
    return CString(vx::WidePath(s));
}

void SetDetail(CString* detail, const CString& text)
{
    if (detail)
        *detail = text;
}

void SetDetail(CString* detail, const char* what, const vx::ZipStatus& st)
{
    if (detail)
        *detail = CString(what) + CString(u": ") + CString(st.message.c_str());
}

// Limits on what one label file may inflate to.
constexpr uint64_t kLbxMaxMemberBytes = uint64_t(256) << 20;
constexpr uint64_t kLbxMaxTotalBytes = uint64_t(1) << 30;

} // namespace

CLbxFile::CLbxFile(CVxDoc* owner) : m_owner(owner)
{
    for (const char16_t* p : {u"vx", u"meta", u"style", u"text", u"draw", u"image", u"barcode", u"database", u"table"})
        m_namespaces[CString(p)] = LbxNamespaceUri(p);
}

CLbxFile::~CLbxFile()
{
    DeleteWorkFolder();
}

bool CLbxFile::CreateDomDocument(bool)
{
    m_xml = std::make_unique<vx::XmlDocument>();
    m_memberFiles.clear();
    m_formatVersion = u"1.1";
    DeleteWorkFolder();
    std::string folder = vx::CreateTempFolder(u"VE");
    m_workFolder = folder.empty() ? CString() : Wide(folder);
    SetLabelSelectionNamespaces();
    return !m_workFolder.IsEmpty();
}

bool CLbxFile::DeleteWorkFolder()
{
    if (m_workFolder.IsEmpty())
        return true;
    std::error_code ec;
    std::filesystem::remove_all(Native(m_workFolder), ec);
    m_workFolder.Empty();
    return !ec;
}

CString CLbxFile::ResolveMemberPath(const CString& memberName) const
{
    if (m_workFolder.IsEmpty() || memberName.IsEmpty() || memberName == u"." || memberName == u".." ||
        memberName.GetLength() > 255)
        return CString();
    for (int i = 0; i < memberName.GetLength(); ++i) {
        char16_t c = memberName[i];
        if (c < 32 || c == u'/' || c == u'\\' || c == u':')
            return CString();
    }
    return m_workFolder + u"/" + memberName;
}

bool CLbxFile::WritePackage(const CString& target, CString* detail)
{
    if (m_workFolder.IsEmpty() || !m_xml) {
        SetDetail(detail, u"no work folder");
        return false;
    }
    const CString labelPath = m_workFolder + u"/label.xml";
    if (!m_xml->Save(std::u16string_view(labelPath.GetString(), std::size_t(labelPath.GetLength())))) {
        SetDetail(detail, CString(u"label.xml: ") + CString(m_xml->LastError().Describe()));
        return false;
    }
    vx::ZipWriter zip;
    vx::ZipStatus st = zip.AddFile(Native(labelPath), "label.xml");
    if (!st) {
        SetDetail(detail, "label.xml", st);
        return false;
    }
    const std::filesystem::path root(Native(m_workFolder));
    for (const CString& file : m_memberFiles) {
        // Objects' data lie directly in the work folder; anything else is not ours to pack.
        std::filesystem::path p(Native(file));
        if (p.parent_path().lexically_normal() != root.lexically_normal() ||
            ResolveMemberPath(Wide(p.filename().string())).IsEmpty()) {
            SetDetail(detail, CString(u"member outside the work folder: ") + file);
            return false;
        }
        st = zip.AddFile(p.string(), p.filename().string());
        if (!st) {
            SetDetail(detail, "member", st);
            return false;
        }
    }
    WriteProperties();
    const CString propPath = m_workFolder + u"/prop.xml";
    if (m_xml->Save(std::u16string_view(propPath.GetString(), std::size_t(propPath.GetLength()))))
        zip.AddFile(Native(propPath), "prop.xml");
    // The writer builds the archive beside the target and renames it over the old file.
    st = zip.Write(Native(target));
    if (!st) {
        SetDetail(detail, "archive", st);
        return false;
    }
    return true;
}

bool CLbxFile::ReadPackage(const CString& source, CString* detail)
{
    if (m_workFolder.IsEmpty() || !m_xml) {
        SetDetail(detail, u"no work folder");
        return false;
    }
    vx::ZipReader zip;
    vx::ZipStatus st = zip.Open(Native(source));
    if (!st) {
        SetDetail(detail, "archive", st);
        return false;
    }
    vx::ZipExtractOptions options;
    options.maxMemberBytes = kLbxMaxMemberBytes;
    options.maxTotalBytes = kLbxMaxTotalBytes;
    options.plainNamesOnly = true; // members lie at the top of the package, never in folders
    st = zip.ExtractAll(Native(m_workFolder), options);
    if (!st) {
        SetDetail(detail, "extract", st);
        return false;
    }
    const CString propPath = m_workFolder + u"/prop.xml";
    if (m_xml->LoadFromFile(std::u16string_view(propPath.GetString(), std::size_t(propPath.GetLength()))))
        ReadProperties();
    const CString labelPath = m_workFolder + u"/label.xml";
    if (!m_xml->LoadFromFile(std::u16string_view(labelPath.GetString(), std::size_t(labelPath.GetLength())))) {
        SetDetail(detail, CString(u"label.xml: ") + CString(m_xml->LastError().Describe()));
        return false;
    }
    SetLabelSelectionNamespaces();
    m_formatVersion = XmlGetAttrString(u"version", GetDocumentElement(), u"1.1");
    return true;
}

CString CLbxFile::LoadLabelXmlForQuery(const CString& source, const CString& xpath, const CString& attribute)
{
    if (!m_xml)
        m_xml = std::make_unique<vx::XmlDocument>();
    vx::ZipReader zip;
    if (!zip.Open(Native(source)))
        return CString();
    std::vector<uint8_t> bytes;
    if (!zip.ReadMember("label.xml", kLbxMaxMemberBytes, bytes))
        return CString();
    if (!m_xml->LoadFromMemory(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return CString();
    m_xml->SetSelectionNamespaces({{u"vx", m_namespaces[CString(u"vx")].Str()},
                                   {u"style", m_namespaces[CString(u"style")].Str()}});
    vx::XmlElement root = m_xml->DocumentElement();
    if (!root)
        return CString();
    vx::XmlElement e = root.SelectSingleNode(std::u16string_view(xpath.GetString(), std::size_t(xpath.GetLength()))).AsElement();
    return XmlGetAttrString(attribute, e, CString());
}
