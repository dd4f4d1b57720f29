// The lbx file object's container side: the work folder and the zip package.
#include <cctype>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/lbxdocument.h"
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
constexpr char kLabelMember[] = "label.xml";
constexpr char kPropMember[] = "prop.xml";

std::string_view AsText(const std::vector<uint8_t>& bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The elements that the reader would turn into objects: the children of every vx:objects
// element that match a row of the object table, groups' lists included. Stops past stopAfter.
std::size_t CountObjectElements(vx::XmlElement root, std::size_t stopAfter)
{
    int rowCount = 0;
    const LbxObjectElement* rows = LbxObjectElementTable(&rowCount);
    std::vector<std::pair<std::u16string, std::u16string>> kinds; // local name, namespace
    for (int i = 0; i < rowCount; ++i)
        kinds.emplace_back(rows[i].localName, LbxNamespaceUri(rows[i].prefix).Str());
    const std::u16string mainUri = LbxNamespaceUri(u"vx").Str();

    std::size_t count = 0;
    for (vx::XmlElement e = root; e && count <= stopAfter;) {
        if (e.BaseName() == u"objects" && e.NamespaceUri() == mainUri) {
            for (vx::XmlElement c = e.FirstChildElement(); c; c = c.NextSiblingElement()) {
                const std::u16string local = c.BaseName();
                const std::u16string uri = c.NamespaceUri();
                for (const auto& [name, ns] : kinds)
                    if (local == name && uri == ns) {
                        ++count;
                        break;
                    }
            }
        }
        // On in document order without a stack: down, else along, else up and along.
        if (vx::XmlElement child = e.FirstChildElement()) {
            e = child;
            continue;
        }
        while (e && !(e == root) && !e.NextSiblingElement())
            e = e.ParentNode().AsElement();
        e = (!e || e == root) ? vx::XmlElement() : e.NextSiblingElement();
    }
    return count;
}

// Work folders are "VE" and mkdtemp's six letters and digits in the user's temporary folder.
// Each file object holds an exclusive lock on its folder while it lives. The lock dies with the
// process, so a folder that nobody holds was left by a run that was killed. It is removed once
// it has stood unchanged for an hour, as an earlier version of the program locks none it uses.
constexpr time_t kAbandonedAfterSeconds = 60 * 60;

bool IsWorkFolderName(std::string_view name)
{
    if (name.size() != 8 || !name.starts_with("VE"))
        return false;
    for (char c : name.substr(2))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void RemoveAbandonedWorkFolders()
{
    const std::string root = vx::UserTempFolder();
    if (root.empty())
        return;
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(root.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (IsWorkFolderName(entry->d_name))
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    for (const std::string& name : names) {
        const std::string path = root + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held while it goes, so that a program that has just made it sees it gone and makes another.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
            st.st_mtime + kAbandonedAfterSeconds < ::time(nullptr)) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        ::close(fd);
    }
}

// The descriptor that holds a new work folder; -1 when a sweep in another program took it first.
int HoldWorkFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            ::close(fd);
            return -1;
        }
        return fd; // a file system without locks: no sweep can take it either
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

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
    RemoveAbandonedWorkFolders();
    for (int attempt = 0; attempt < 4 && m_workFolder.IsEmpty(); ++attempt) {
        const std::string folder = vx::CreateTempFolder(u"VE");
        if (folder.empty())
            break;
        const int fd = HoldWorkFolder(folder);
        if (fd < 0) {
            ::rmdir(folder.c_str()); // still empty, if a sweep has not taken it already
            continue;
        }
        m_workFolderLock = fd;
        m_workFolder = Wide(folder);
    }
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
    if (m_workFolderLock >= 0)
        ::close(m_workFolderLock);
    m_workFolderLock = -1;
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
    // label.xml and prop.xml are parsed in memory; only the objects' members go to the folder,
    // and only once the label has passed its limits.
    std::vector<std::string> members;
    bool hasProps = false;
    for (const vx::ZipMemberInfo& m : zip.Members()) {
        if (m.name == kPropMember)
            hasProps = true;
        else if (m.name != kLabelMember)
            members.push_back(m.name);
    }
    std::vector<uint8_t> label;
    st = zip.ReadMember(kLabelMember, kLbxMaxXmlBytes, label);
    if (!st) {
        SetDetail(detail, kLabelMember, st);
        return false;
    }
    if (hasProps) {
        std::vector<uint8_t> props;
        st = zip.ReadMember(kPropMember, kLbxMaxXmlBytes, props);
        if (!st) {
            SetDetail(detail, kPropMember, st);
            return false;
        }
        // Unreadable properties leave the texts empty; the label itself still opens.
        if (m_xml->LoadFromMemory(AsText(props), kLbxMaxXmlNodes))
            ReadProperties();
    }
    if (!m_xml->LoadFromMemory(AsText(label), kLbxMaxXmlNodes)) {
        SetDetail(detail, CString(u"label.xml: ") + CString(m_xml->LastError().Describe()));
        return false;
    }
    label = {};
    if (CountObjectElements(m_xml->DocumentElement(), kLbxMaxObjects) > kLbxMaxObjects) {
        m_xml->Clear();
        SetDetail(detail, u"label.xml: too many objects");
        return false;
    }
    vx::ZipExtractOptions options;
    options.maxMemberBytes = kLbxMaxMemberBytes;
    options.maxTotalBytes = kLbxMaxTotalBytes;
    options.plainNamesOnly = true; // members lie at the top of the package, never in folders
    st = zip.ExtractMembers(members, Native(m_workFolder), options);
    if (!st) {
        m_xml->Clear();
        SetDetail(detail, "extract", st);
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
    if (!zip.ReadMember(kLabelMember, kLbxMaxXmlBytes, bytes))
        return CString();
    if (!m_xml->LoadFromMemory(AsText(bytes), kLbxMaxXmlNodes))
        return CString();
    m_xml->SetSelectionNamespaces({{u"vx", m_namespaces[CString(u"vx")].Str()},
                                   {u"style", m_namespaces[CString(u"style")].Str()}});
    vx::XmlElement root = m_xml->DocumentElement();
    if (!root)
        return CString();
    vx::XmlElement e = root.SelectSingleNode(std::u16string_view(xpath.GetString(), std::size_t(xpath.GetLength()))).AsElement();
    return XmlGetAttrString(attribute, e, CString());
}
