/*
 * Keeps clip art categories on disk and in memory: an XML index names the title, type, order and
 * entries, and a companion file holds the thumbnails as raw pixels. CClipArtCtrl wraps the XML
 * document, and CClipArtCategory creates one for each exchange and copies the values into its own
 * members. A category is first opened, which reads the heading values, then prepared, which reads
 * entries and thumbnails, and its destructor writes it back if it was modified. Entries are
 * built-in shapes, coded as comma-separated strings, or picture paths; only the paths get an
 * image, so entry and image numbers differ.
 */
#include "vx/objects/clipartindex.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/document/filehelpers.h"
#include "vx/document/frameservices.h"
#include "vx/document/metafileload.h"
#include "vx/document/vxhelpers.h"
#include "vx/objects/emfdraw.h"
#include "vx/objects/imgimport.h"
#include "vx/base/pathnames.h"
#include "vx/print/models.h"
#include "vx/storage/xml.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>

namespace {

constexpr char16_t kBaseData[] = u"BaseData";
constexpr char16_t kFilePath[] = u"FilePath";
constexpr char16_t kSelectedSection[] = u"ClipartSection\\SelectedDataNo";
// A thumbnail file starts with these four bytes and a four-byte count, lowest byte first; the
// pixels follow.
constexpr char kThumbMagic[4] = {'V', 'X', 'I', '1'};
// One stored thumbnail takes three bytes for each pixel, with no padding between rows.
constexpr std::size_t kThumbBytes = std::size_t(kClipArtThumbnailSize) * kClipArtThumbnailSize * 3;

std::string Native(const CString& path)
{
    return vx::ToUtf8(path.Str());
}

// The position of the last separator of either kind, -1 for none.
int LastSeparator(const CString& path)
{
    return std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
}

// Looks at direct children only and skips those in a namespace. A null parent gives an empty
// result, so callers need not test it.
std::vector<vx::XmlElement> ChildrenNamed(const vx::XmlElement& parent, const char16_t* name)
{
    std::vector<vx::XmlElement> out;
    if (!parent)
        return out;
    for (const vx::XmlElement& e : parent.ChildElements())
        if (e.NodeName() == name && e.NamespaceUri().empty())
            out.push_back(e);
    return out;
}

// The first child of that element name whose name attribute equals the name exactly.
vx::XmlElement ChildByName(const vx::XmlElement& parent, const char16_t* element, const CString& name)
{
    for (const vx::XmlElement& e : ChildrenNamed(parent, element)) {
        const auto value = e.GetAttribute(u"name");
        if (value && *value == name.Str())
            return e;
    }
    return {};
}

// Scales a picture to fit the square cell and centres it over the window colour. A 200 by 100
// picture fills the width and half the height. A picture without any area gives a null image.
QImage CellImage(const QImage& picture)
{
    QImage cell(kClipArtThumbnailSize, kClipArtThumbnailSize, QImage::Format_RGB32);
    const COLORREF window = VxGetSysColor(VX_COLOR_WINDOW);
    cell.fill(QColor(GetRValue(window), GetGValue(window), GetBValue(window)));
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0)
        return QImage();
    int cw = kClipArtThumbnailSize, ch = kClipArtThumbnailSize;
    if (w >= h)
        ch = kClipArtThumbnailSize * h / w;
    else
        cw = kClipArtThumbnailSize * w / h;
    // The integer division can round the short side of a very long picture down to 0; one pixel is
    // kept so that it still shows.
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);
    QPainter p(&cell);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRect((kClipArtThumbnailSize - cw) / 2, (kClipArtThumbnailSize - ch) / 2, cw, ch), picture);
    p.end();
    return cell;
}

bool AppendImage(CImageList& list, const QImage& image)
{
    HICON icon = vx::CreateIconFromImage(image);
    if (!icon)
        return false;
    const int at = list.Add(icon);
    // The icon only carries the image into the list and is released whether or not the add
    // succeeded.
    DestroyIcon(icon);
    return at != -1;
}

// Puts all paths into a single message, and shows none when the list is empty.
void ShowPathList(UINT id, const std::vector<CString>& paths)
{
    if (paths.empty())
        return;
    CString text = vx::LoadStringOrEmpty(id);
    for (const CString& p : paths) {
        text += u"\n";
        text += p;
    }
    RtlAwareMessageBox(text, MB_OK);
}

} // namespace

// ---- entry strings -------------------------------------------------------------------------

CString GetCsvField(const CString& text, int n)
{
    CString rest = text;
    for (int i = 1; i < n; ++i) {
        const int comma = rest.Find(u',');
        if (comma < 0)
            break;
        rest = rest.Mid(comma + 1);
    }
    const int comma = rest.Find(u',');
    return comma < 0 ? rest : rest.Left(comma);
}

int GetBuiltInShapeParam(const CString& entry)
{
    const std::string digits = vx::ToUtf8(GetCsvField(entry, 3).Str());
    // strtol stops at the first character that is no digit, and a field without a number gives 0.
    return int(std::strtol(digits.c_str(), nullptr, 10));
}

bool IsBuiltInClipArtEntry(const CString& entry)
{
    return entry.Left(3) == kClipArtBuiltInPrefix;
}

// The name of a built-in entry is its fourth field. For a file, the folder and only the last
// extension are cut off: /pics/red.rose.png gives "red.rose".
CString GetClipArtEntryName(const CString& entry)
{
    if (IsBuiltInClipArtEntry(entry))
        return GetCsvField(entry, 4);
    CString name = entry.Mid(LastSeparator(entry) + 1);
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

// Compares everything before the last comma, so two built-in entries that differ only in their
// final field belong together. Picture files never match here, not even with themselves.
bool IsSameBuiltInGroup(const CString& a, const CString& b)
{
    if (!IsBuiltInClipArtEntry(a) || !IsBuiltInClipArtEntry(b))
        return false;
    return a.Left(std::max(a.ReverseFind(u','), 0)) == b.Left(std::max(b.ReverseFind(u','), 0));
}

// The thumbnails lie beside the index: /art/Flowers.xml goes with /art/Flowers.vxi.
CString ClipArtThumbnailPathFor(const CString& indexPath)
{
    CString path = indexPath;
    path.Replace(u".xml", u".vxi");
    return path;
}

// The title becomes XML text, and XML 1.0 cannot hold most control characters or the last two code
// units. Tab, line breaks and 0x7F are refused as well; an empty title passes.
bool IsValidClipArtTitle(const CString& title)
{
    for (int i = 0; i < title.GetLength(); ++i) {
        const char16_t c = title[i];
        if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

// ---- the index file ------------------------------------------------------------------------

struct CClipArtCtrl::Nodes {
    vx::XmlElement root;
    vx::XmlElement fileList;
    // Works as a cursor: the find and create calls move it, and the setters write to whatever it
    // points at.
    vx::XmlElement current;
};

CClipArtCtrl::CClipArtCtrl() : m_nodes(std::make_unique<Nodes>())
{
    Init();
}

CClipArtCtrl::~CClipArtCtrl() = default;

BOOL CClipArtCtrl::Init()
{
    *m_nodes = Nodes{};
    // The nodes belong to the old document, so they are reset before it is replaced.
    m_document = std::make_unique<vx::XmlDocument>();
    return TRUE;
}

// Reads the document and its root but does not look for the file list, which Open does. On failure
// the stored path is emptied, so a later Save without a path fails instead of writing to the old
// place.
BOOL CClipArtCtrl::Load(const CString& path)
{
    m_nodes->root = {};
    if (!m_document || path.IsEmpty() || !m_document->LoadFromFile(path.Str())) {
        m_indexPath.Empty();
        return FALSE;
    }
    m_nodes->root = m_document->DocumentElement();
    if (!m_nodes->root) {
        m_indexPath.Empty();
        return FALSE;
    }
    m_indexPath = path;
    return TRUE;
}

// An empty path means the file last loaded or saved. The new path is remembered only once the
// write has succeeded.
BOOL CClipArtCtrl::Save(const CString& path)
{
    const CString target = path.IsEmpty() ? m_indexPath : path;
    if (target.IsEmpty() || !m_document)
        return FALSE;
    std::optional<std::string> bytes = m_document->SaveToBytes();
    if (!bytes)
        return FALSE;
    // The index keeps the declaration it has always had.
    constexpr std::string_view ours = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Swaps just the quotes in the declaration, and only when the output begins with exactly the
    // expected text.
    if (bytes->compare(0, ours.size(), ours) == 0)
        *bytes = std::string("<?xml version='1.0' encoding='UTF-8'?>") + bytes->substr(ours.size());
    if (!vx::WriteFileAtomically(Native(target), *bytes))
        return FALSE;
    m_indexPath = target;
    return TRUE;
}

// The node handles and the path go together with the content, so nothing can refer to the earlier
// index.
void CClipArtCtrl::ClearDocument()
{
    if (m_document)
        m_document->Clear();
    m_nodes->root = {};
    m_nodes->fileList = {};
    m_nodes->current = {};
    m_indexPath.Empty();
}

// Returns FALSE also for a readable document that has no List element named FileList; Exchange
// then treats the index as unusable.
BOOL CClipArtCtrl::Open(const CString& path)
{
    ClearDocument();
    if (!Load(path))
        return FALSE;
    m_nodes->fileList = ChildByName(m_nodes->root, u"List", u"FileList");
    return m_nodes->fileList ? TRUE : FALSE;
}

// The bare root is saved at once, so a path that cannot be written shows up before anything else
// is added.
BOOL CClipArtCtrl::NewDocument(const CString& path, const CString& rootName)
{
    ClearDocument();
    if (path.IsEmpty())
        return FALSE;
    if (!CreateRoot(rootName))
        return FALSE;
    return Save(path);
}

BOOL CClipArtCtrl::CreateRoot(const CString& name)
{
    vx::XmlElement root = m_document->CreateElement(name.Str());
    if (!root || !m_document->SetDocumentElement(root))
        return FALSE;
    m_nodes->root = m_document->DocumentElement();
    return TRUE;
}

// Appends to the root, or to the file list if toList is set, and leaves the cursor on the new
// element so that a setter can follow directly. It does not check for an element of the same name.
BOOL CClipArtCtrl::CreateElement(const CString& elementName, const CString& nameAttribute, BOOL toList)
{
    if (!m_nodes->root)
        return FALSE;
    const vx::XmlElement parent = toList ? m_nodes->fileList : m_nodes->root;
    if (!parent)
        return FALSE;
    vx::XmlElement e = m_document->CreateElement(elementName.Str());
    if (!e)
        return FALSE;
    if (!nameAttribute.IsEmpty() && !e.SetAttribute(u"name", nameAttribute.Str()))
        return FALSE;
    const vx::XmlNode added = parent.AppendChild(e);
    if (!added)
        return FALSE;
    // The cursor takes the node that the parent returned, which is the one now in the tree.
    m_nodes->current = added.AsElement();
    return TRUE;
}

// On success the cursor stands on the element; on failure it stays where it was, so callers must
// test the result before using it.
BOOL CClipArtCtrl::FindBaseData(const CString& name)
{
    if (name.IsEmpty() || !m_nodes->root)
        return FALSE;
    const vx::XmlElement e = ChildByName(m_nodes->root, kBaseData, name);
    if (!e)
        return FALSE;
    m_nodes->current = e;
    return TRUE;
}

CString CClipArtCtrl::GetBaseDataText(const CString& name)
{
    if (!FindBaseData(name))
        return CString();
    return CString(m_nodes->current.Text().c_str());
}

// A missing element and a text that is no integer both read as 0, the same as a stored 0.
int CClipArtCtrl::GetBaseDataInt(const CString& name)
{
    if (!FindBaseData(name))
        return 0;
    return m_nodes->current.TypedInt32().value_or(0);
}

BOOL CClipArtCtrl::SetBaseDataText(const CString& name, const CString& text)
{
    // Either call leaves the cursor on the wanted element, so the text can be set without another
    // lookup.
    if (!FindBaseData(name) && !CreateElement(kBaseData, name))
        return FALSE;
    return m_nodes->current.SetText(text.Str()) ? TRUE : FALSE;
}

BOOL CClipArtCtrl::SetBaseDataInt(const CString& name, const char16_t* type, int value)
{
    if (!FindBaseData(name) && !CreateElement(kBaseData, name))
        return FALSE;
    const vx::XmlElement e = m_nodes->current;
    // The element carries its data type beside the text, and GetBaseDataInt reads it back as a
    // typed value.
    return e.SetDataType(type) && e.SetText(vx::FromUtf8(std::to_string(value))) ? TRUE : FALSE;
}

CString CClipArtCtrl::GetTitle() { return GetBaseDataText(u"Title"); }
CString CClipArtCtrl::GetThumbnailList() { return GetBaseDataText(u"ThumbnailList"); }
int CClipArtCtrl::GetType() { return GetBaseDataInt(u"Type"); }
int CClipArtCtrl::GetOrder() { return GetBaseDataInt(u"Order"); }
BOOL CClipArtCtrl::SetTitle(const CString& text) { return SetBaseDataText(u"Title", text); }
BOOL CClipArtCtrl::SetThumbnailList(const CString& text) { return SetBaseDataText(u"ThumbnailList", text); }
BOOL CClipArtCtrl::SetType(int value) { return SetBaseDataInt(u"Type", u"i4", value); }
BOOL CClipArtCtrl::SetOrder(int value) { return SetBaseDataInt(u"Order", u"int", value); }

// -1 says that there is no file list at all, whereas 0 is an empty one.
int CClipArtCtrl::GetFileCount()
{
    if (!m_nodes->fileList)
        return -1;
    return int(ChildrenNamed(m_nodes->fileList, kFilePath).size());
}

// Each call collects the children again, so a loop over all files does quadratic work. An element
// without a name attribute still returns TRUE, with an empty string.
BOOL CClipArtCtrl::GetFileName(int index, CString& out)
{
    const std::vector<vx::XmlElement> files = ChildrenNamed(m_nodes->fileList, kFilePath);
    if (index < 0 || index >= int(files.size()))
        return FALSE;
    out = CString(files[size_t(index)].GetAttribute(u"name").value_or(std::u16string()).c_str());
    return TRUE;
}

BOOL CClipArtCtrl::FindFilePath(const CString& name)
{
    if (name.IsEmpty() || !m_nodes->fileList)
        return FALSE;
    const vx::XmlElement e = ChildByName(m_nodes->fileList, kFilePath, name);
    if (!e)
        return FALSE;
    m_nodes->current = e;
    return TRUE;
}

BOOL CClipArtCtrl::RemoveFilePath(const CString& name)
{
    if (!FindFilePath(name))
        return FALSE;
    const BOOL removed = m_nodes->fileList.RemoveChild(m_nodes->current) ? TRUE : FALSE;
    // The removed element is no longer in the tree, so the cursor must not stay on it for a later
    // setter.
    m_nodes->current = {};
    return removed;
}

// Refuses a name that is already listed. Exchange relies on this when it passes in all entries and
// means to append only the new ones.
BOOL CClipArtCtrl::AddFilePath(const CString& name)
{
    if (!m_nodes->fileList || FindFilePath(name))
        return FALSE;
    return CreateElement(kFilePath, name, TRUE);
}

// Builds a complete index and saves it. NewDocument has already written the bare root by then, so
// a failure further on leaves that smaller file on disk.
BOOL CClipArtCtrl::CreateIndex(const CString& path, const CString& title, int type, int order,
                               const CString& thumbnailPath)
{
    if (!NewDocument(path, u"ClipArtFile"))
        return FALSE;
    if (!CreateElement(kBaseData, u"Title"))
        return FALSE;
    if (!SetTitle(title) || !SetType(type) || !SetOrder(order) || !SetThumbnailList(thumbnailPath))
        return FALSE;
    if (!CreateElement(u"List", u"FileList"))
        return FALSE;
    // The cursor still stands on the List element just made, which becomes the parent for
    // AddFilePath.
    m_nodes->fileList = m_nodes->current;
    return Save(path);
}

// ---- thumbnail files -----------------------------------------------------------------------

namespace vx {

// Writes the header and then each image row by row from the top. ReadClipArtThumbnails expects
// exactly this layout, so the two have to change together.
bool WriteClipArtThumbnails(const std::string& path, const CImageList& list)
{
    const int count = list.GetImageCount();
    std::string bytes(kThumbMagic, sizeof kThumbMagic);
    // Lowest byte first, whatever the machine: a count of 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char((unsigned(count) >> (8 * i)) & 0xFF));
    for (int i = 0; i < count; ++i) {
        QImage image = ImageListImage(list.GetSafeHandle(), i);
        // An image that cannot be fetched still takes up its place, so the count stays right and
        // later pictures keep their numbers.
        if (image.isNull())
            image = QImage(kClipArtThumbnailSize, kClipArtThumbnailSize, QImage::Format_RGB32);
        image = image.convertToFormat(QImage::Format_RGB32)
                    .scaled(kClipArtThumbnailSize, kClipArtThumbnailSize);
        for (int y = 0; y < kClipArtThumbnailSize; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < kClipArtThumbnailSize; ++x) {
                // Blue comes first and red last, which is why the reader passes p[2], p[1], p[0]
                // to qRgb.
                bytes.push_back(char(qBlue(row[x])));
                bytes.push_back(char(qGreen(row[x])));
                bytes.push_back(char(qRed(row[x])));
            }
        }
    }
    return WriteFileAtomically(path, bytes);
}

// Appends images as it reads them, so a failure halfway leaves the earlier ones in the list.
// LoadThumbnailFile therefore reads into a list of its own.
bool ReadClipArtThumbnails(const std::string& path, CImageList& list)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A file shorter than the eight-byte header cannot be a thumbnail file.
    if (ec || size < 8)
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char head[8];
    const bool headOk = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kThumbMagic, 4) == 0;
    // Kept in 64 bits so that the product with kThumbBytes below does not wrap round for a large
    // count and match the file size by accident.
    const std::uint64_t count = std::uint64_t(head[4]) | std::uint64_t(head[5]) << 8 | std::uint64_t(head[6]) << 16 |
                                std::uint64_t(head[7]) << 24;
    // The count must be what the file holds before anything is read into images.
    if (!headOk || count * kThumbBytes != size - 8) {
        std::fclose(f);
        return false;
    }
    std::vector<unsigned char> cell(kThumbBytes);
    bool ok = true;
    for (std::uint64_t i = 0; i < count && ok; ++i) {
        if (std::fread(cell.data(), 1, cell.size(), f) != cell.size()) {
            ok = false;
            break;
        }
        QImage image(kClipArtThumbnailSize, kClipArtThumbnailSize, QImage::Format_RGB32);
        const unsigned char* p = cell.data();
        for (int y = 0; y < kClipArtThumbnailSize; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kClipArtThumbnailSize; ++x, p += 3)
                row[x] = qRgb(p[2], p[1], p[0]);
        }
        ok = AppendImage(list, image);
    }
    std::fclose(f);
    return ok;
}

CString ClipArtFolderSetting()
{
    // A value written empty stays empty: the user took the folder away.
    const CString shipped(FromUtf8(print::DataFolder() + "/clipart").c_str());
    CString folder;
    GetMachineProfileString(folder, kClipartSection, u"ClipArtFolderPath", shipped);
    return folder;
}

} // namespace vx

// ---- the category --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CClipArtCategory, CObject)

CClipArtCategory::CClipArtCategory() = default;

CClipArtCategory::~CClipArtCategory()
{
    // Only types 0 and 3 are written back; changes to a category of type 1 or 2 end with the
    // object.
    if (m_modified == 1 && (m_type == 0 || m_type == 3)) {
        CWaitCursor wait;
        Exchange(3);
    }
    // The selection is stored under the title, so a category without one has no key to store it
    // under.
    if (m_type != 2 && !m_title.IsEmpty())
        vx::CurrentProfile().WriteProfileInt(kSelectedSection, m_title.GetString(), m_selection);
}

// Reads the heading values but neither entries nor thumbnails, which keeps loading a long list of
// categories cheap. Prepare does the rest on demand.
void CClipArtCategory::Open(const CString& indexPath)
{
    m_indexPath = indexPath;
    Exchange(0);
    // Needs the title that Exchange has just read, as it is the key. A remembered position at or
    // past the present count becomes -1, no selection.
    m_selection = int(vx::CurrentProfile().GetProfileIntW(kSelectedSection, m_title.GetString(), 0));
    if (m_selection >= m_count)
        m_selection = -1;
    m_savedSelection = m_selection;
    // With InstallFlag set to YES, type 1 turns into type 3, which the destructor writes back and
    // the dialog lets the user add to.
    if (m_type == 1) {
        CString flag;
        GetMachineProfileString(flag, vx::kClipartSection, u"InstallFlag", u"");
        if (flag == u"YES")
            m_type = 3;
    }
}

// The present list is replaced only once the new one exists, so a failure leaves the old images
// usable.
BOOL CClipArtCategory::NewThumbnailList(int grow)
{
    auto list = std::make_unique<CImageList>();
    if (!list->Create(kClipArtThumbnailSize, kClipArtThumbnailSize, ILC_COLORDDB, 0, std::max(grow, 1)))
        return FALSE;
    m_thumbnails = std::move(list);
    return TRUE;
}

// Does its work once; m_loaded makes later calls return at once. An index that is missing, empty
// or yields no entries gives an empty category that still counts as loaded.
BOOL CClipArtCategory::Prepare(BOOL builtInOnly)
{
    if (m_loaded)
        return TRUE;
    // The size is unsigned, so the error value DWORD(-1) would pass the first test and has to be
    // excluded separately.
    if (GetFileSizeByPath(m_indexPath) > 0 && GetFileSizeByPath(m_indexPath) != DWORD(-1)) {
        Exchange(builtInOnly ? 4 : 1);
        if (m_count > 0) {
            m_loaded = 1;
            return TRUE;
        }
    }
    m_count = 0;
    m_selection = 0;
    if (!NewThumbnailList(1))
        return FALSE;
    m_loaded = 1;
    return TRUE;
}

// Mode 0 reads the heading values, 1 the entries and thumbnails, 2 the entries alone, and 4 the
// built-in entries alone, skipping picture files. Mode 3 writes everything back. The reading modes
// loop up to m_count, so mode 0 must have run before them.
void CClipArtCategory::Exchange(int mode)
{
    CClipArtCtrl index;
    if (mode == 0) {
        if (!index.Open(m_indexPath))
            return;
        m_title = index.GetTitle();
        m_type = index.GetType();
        m_order = index.GetOrder();
        m_count = index.GetFileCount();
        m_thumbnailPath = index.GetThumbnailList();
        return;
    }
    if (mode == 1 || mode == 2 || mode == 4) {
        if (!index.Open(m_indexPath))
            return;
        const CString folder = m_indexPath.Left(std::max(LastSeparator(m_indexPath), 0));
        m_entries.RemoveAll();
        for (int i = 0; i < m_count; ++i) {
            CString name;
            if (!index.GetFileName(i, name))
                continue;
            if (IsBuiltInClipArtEntry(name)) {
                m_entries.Add(name);
                continue;
            }
            if (mode == 4 || name.IsEmpty())
                continue;
            if (vx::IsExistingFile(name.View())) {
                m_entries.Add(name);
                continue;
            }
            // A category moved with its pictures still finds them beside its index.
            const CString beside = folder + u"/" + name.Mid(LastSeparator(name) + 1);
            if (vx::IsExistingFile(beside.View()))
                m_entries.Add(beside);
        }
        if (mode != 2)
            BuildThumbnails();
        return;
    }
    if (mode != 3)
        return;
    // A category can be modified without having been prepared; its entries and images must be in
    // memory before they can be written.
    if (!m_loaded)
        Exchange(1);
    // Going on without an image list would end in the branch below that deletes the thumbnail
    // file.
    if (!m_thumbnails && m_count > 0)
        return;
    // An existing index is opened and extended; a new one is made only where none with a file list
    // can be opened.
    if (!index.Open(m_indexPath) &&
        !index.CreateIndex(m_indexPath, m_title, m_type, m_order, m_thumbnailPath))
        return;
    if (!IsIndexReadable())
        return;
    if (m_thumbnailPath.IsEmpty())
        m_thumbnailPath = ClipArtThumbnailPathFor(m_indexPath);
    index.SetTitle(m_title);
    index.SetType(m_type);
    index.SetOrder(m_order);
    index.SetThumbnailList(m_thumbnailPath);
    // Names already in the index are refused, so this appends just the new ones. Deleted entries
    // need no care here, as RemoveEntry took them out earlier.
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        index.AddFilePath(m_entries[i]);
    if (m_thumbnails && m_thumbnails->GetImageCount() > 0) {
        WriteThumbnailFile();
    } else {
        // With no images, as in a category of built-in shapes alone, the thumbnail file is
        // removed. Its path is cleared in memory and in the index, so the next load does not look
        // for it.
        std::error_code ec;
        std::filesystem::remove(Native(m_thumbnailPath), ec);
        m_thumbnailPath.Empty();
        index.SetThumbnailList(CString());
    }
    // A read-only index is made writable; its times stay as they were.
    const std::string native = Native(m_indexPath);
    // Has to be read before the mode is changed and the file saved, as both times are needed
    // afterwards.
    struct stat st {};
    const bool had = ::stat(native.c_str(), &st) == 0;
    // Adds the owner's write permission and leaves the other bits alone: 0444 becomes 0644.
    if (had)
        ::chmod(native.c_str(), (st.st_mode | S_IWUSR) & 07777);
    if (index.Save(m_indexPath) && had) {
        // Puts the former access and modification times back, only after a successful save of a
        // file that existed before.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, native.c_str(), times, 0);
    }
}

// Adds the pictures not yet in the category and reports the rest in two messages, duplicates and
// failures. The vector is emptied on the way. TRUE does not mean that every file was added.
BOOL CClipArtCategory::AddFiles(std::vector<CString>& paths, int count)
{
    std::vector<CString> duplicates, failures, fresh;
    const int n = std::min<int>(count, int(paths.size()));
    for (int i = 0; i < n; ++i) {
        bool dup = false;
        // Compares without regard to case, and only with entries already in the category, not with
        // the other paths of this call.
        for (INT_PTR k = 0; k < m_entries.GetSize() && !dup; ++k)
            dup = m_entries[k].CompareNoCase(paths[size_t(i)]) == 0;
        (dup ? duplicates : fresh).push_back(paths[size_t(i)]);
    }
    paths.clear();
    if (!fresh.empty()) {
        // Makes room in one step: 4 pictures and 3 fresh ones give a capacity of 7. If this fails,
        // nothing has been added yet.
        if (!ResizeThumbnails(GetPictureCount() + int(fresh.size())))
            return FALSE;
        CWaitCursor wait;
        for (const CString& path : fresh) {
            // The entry follows only after its image has been appended, which keeps the order of
            // the pictures and of the images in step.
            if (AddThumbnail(path)) {
                m_entries.Add(path);
                ++m_count;
                m_modified = 1;
            } else if (!path.IsEmpty()) {
                failures.push_back(path);
            }
        }
    }
    ShowPathList(19309, duplicates);
    ShowPathList(19310, failures);
    return TRUE;
}

// Saves the index at once. Neither m_count nor the thumbnails are touched, so the caller has to
// adjust both, as DeleteEntry does.
void CClipArtCategory::RemoveEntry(int index)
{
    if (index < 0 || index >= m_entries.GetSize())
        return;
    CClipArtCtrl ctrl;
    if (!ctrl.Open(m_indexPath))
        return;
    ctrl.RemoveFilePath(m_entries[index]);
    ctrl.Save();
    m_entries.RemoveAt(index);
}

// Any index out of range, including a selection of -1, gives an empty string.
CString CClipArtCategory::GetEntry(int index) const
{
    if (index < 0 || index >= m_entries.GetSize())
        return CString();
    return m_entries[index];
}

BOOL CClipArtCategory::IsIndexReadable() const
{
    if (m_indexPath.IsEmpty())
        return FALSE;
    // A FIFO in the index's place would hold fopen until a writer came.
    const std::string native = Native(m_indexPath);
    if (vx::CheckReadableFile(native, UINT64_MAX) != vx::FileCheck::Ok)
        return FALSE;
    FILE* f = std::fopen(native.c_str(), "rb");
    if (!f)
        return FALSE;
    std::fclose(f);
    return TRUE;
}

int CClipArtCategory::GetBuiltInCount() const
{
    int n = 0;
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        n += IsBuiltInClipArtEntry(m_entries[i]) ? 1 : 0;
    return n;
}

// Seven entries of which two are built-in give 5, the number of images the category needs.
int CClipArtCategory::GetPictureCount() const
{
    return int(m_entries.GetSize()) - GetBuiltInCount();
}

// Builds a new list of the given capacity and copies the leading images over. When it returns
// FALSE, the old list is still in place.
BOOL CClipArtCategory::ResizeThumbnails(int capacity)
{
    auto list = std::make_unique<CImageList>();
    if (!list->Create(kClipArtThumbnailSize, kClipArtThumbnailSize, ILC_COLORDDB, 0, std::max(capacity, 1)))
        return FALSE;
    // The list must take an image before the old one is given up.
    QImage blank(kClipArtThumbnailSize, kClipArtThumbnailSize, QImage::Format_RGB32);
    blank.fill(Qt::black);
    if (!AppendImage(*list, blank) || !list->Remove(0))
        return FALSE;
    // Growing from 4 pictures to 7 copies 4 images, and shrinking to 3 copies the first 3. The
    // image count is part of the minimum because the list may hold fewer images than there are
    // pictures.
    const int keep = m_thumbnails ? std::min({GetPictureCount(), capacity, m_thumbnails->GetImageCount()}) : 0;
    for (int i = 0; i < keep; ++i)
        AppendImage(*list, vx::ImageListImage(m_thumbnails->GetSafeHandle(), i));
    m_thumbnails = std::move(list);
    return TRUE;
}

// Gives the category a fresh list and fills it. FALSE means no entries or no list; pictures that
// fail to import and an unreadable thumbnail file are not reported.
BOOL CClipArtCategory::BuildThumbnails()
{
    // Pictures that were not found have been left out of the entries, so the count taken from the
    // index may be too high.
    if (m_count != int(m_entries.GetSize()))
        m_count = int(m_entries.GetSize());
    if (m_count < 1)
        return FALSE;
    if (!NewThumbnailList(GetPictureCount()))
        return FALSE;
    CWaitCursor wait;
    // Without a thumbnail file every picture is imported and drawn, which is slow for a large
    // category; otherwise the stored images are used.
    if (m_thumbnailPath.IsEmpty()) {
        for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
            if (!IsBuiltInClipArtEntry(m_entries[i]))
                AddThumbnail(m_entries[i]);
        return TRUE;
    }
    LoadThumbnailFile();
    return TRUE;
}

// Tells bitmap, placeable metafile and enhanced metafile apart by their content, not by the file
// extension, and appends one cell-sized image. Anything else, or a failed drawing, adds nothing
// and returns FALSE.
BOOL CClipArtCategory::AddThumbnail(const CString& path)
{
    if (!m_thumbnails && !NewThumbnailList(1))
        return FALSE;
    CImageImportJob job(path, false);
    std::size_t size = 0;
    std::unique_ptr<BYTE[]> data(job.Load(false, &size));
    // The signature test below reads the first two bytes, so there must be at least two.
    if (!data || size < 2)
        return FALSE;
    // The longer side of a metafile becomes the cell's, the other keeps the proportion.
    auto fitted = [](int w, int h, int* pw, int* ph) {
        // A side of zero or less would divide by zero or turn the shape round, so such a frame is
        // treated as a square.
        if (w < 1 || h < 1)
            w = h = 1;
        *pw = *ph = kClipArtThumbnailSize;
        // A 400 by 100 frame gets the full width and a quarter of it as height. The product is
        // formed in 64 bits because metafile bounds can be large, and the short side never drops
        // below one pixel.
        if (w >= h)
            *ph = std::max(1, int(std::int64_t(kClipArtThumbnailSize) * h / w));
        else
            *pw = std::max(1, int(std::int64_t(kClipArtThumbnailSize) * w / h));
    };
    QImage picture;
    if (data[0] == 'B' && data[1] == 'M') {
        picture = QImage::fromData(data.get(), int(size), "BMP");
    } else if (IsPlaceableMetafile(data.get(), size)) {
        // Played through our own record player over the window colour.
        const std::unique_ptr<CVxMetafile> wmf = PlaceableMetafileToEnhanced(data.get(), size);
        if (wmf) {
            const RECT b = wmf->Bounds();
            int pw = 0, ph = 0;
            fitted(b.right - b.left, b.bottom - b.top, &pw, &ph);
            QImage image(pw, ph, QImage::Format_RGB32);
            const COLORREF window = VxGetSysColor(VX_COLOR_WINDOW);
            image.fill(QColor(GetRValue(window), GetGValue(window), GetBValue(window)));
            CDC dc;
            dc.AttachImage(&image);
            const BOOL played = wmf->Play(&dc, RECT{0, 0, pw, ph});
            // The drawing context is let go before the image it paints on is handed to picture.
            dc.DeleteDC();
            if (played)
                picture = image;
        }
    } else if (const std::size_t emf = vx::CheckEnhancedMetafile(data.get(), size)) {
        // The frame rectangle (hundredths of a millimetre) gives the proportions.
        auto i32 = [&](std::size_t at) {
            // Puts the value together byte by byte, lowest first, so neither alignment nor the
            // machine's byte order matters.
            return std::int32_t(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                                std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24);
        };
        int pw = 0, ph = 0;
        // The frame's left and right are at 24 and 32, its top and bottom at 28 and 36, so 40
        // bytes are needed to read it. Shorter data is drawn as a square.
        fitted(emf >= 40 ? i32(32) - i32(24) : 1, emf >= 40 ? i32(36) - i32(28) : 1, &pw, &ph);
        // Over the window colour, as the placeable ones: the cell shows through its blanks.
        QImage image(pw, ph, QImage::Format_RGB32);
        const COLORREF window = VxGetSysColor(VX_COLOR_WINDOW);
        image.fill(QColor(GetRValue(window), GetGValue(window), GetBValue(window)));
        CDC dc;
        dc.AttachImage(&image);
        const BOOL played = vx::DrawEnhancedMetafile(&dc, RECT{0, 0, pw, ph}, data.get(), emf);
        dc.DeleteDC();
        if (played)
            picture = image;
    }
    if (picture.isNull())
        return FALSE;
    // Brings all three kinds to the same square cell, which the fixed-size image list and the
    // thumbnail file both need.
    const QImage cell = CellImage(picture);
    return !cell.isNull() && AppendImage(*m_thumbnails, cell);
}

// Reads the file into a separate list first, so a damaged file adds no images to the category. The
// images are then appended behind those already there.
BOOL CClipArtCategory::LoadThumbnailFile()
{
    if (m_thumbnailPath.IsEmpty())
        return FALSE;
    CImageList read;
    if (!read.Create(kClipArtThumbnailSize, kClipArtThumbnailSize, ILC_COLORDDB, 0, 1) ||
        !vx::ReadClipArtThumbnails(Native(m_thumbnailPath), read))
        return FALSE;
    if (!m_thumbnails && !NewThumbnailList(1))
        return FALSE;
    for (int i = 0; i < read.GetImageCount(); ++i) {
        HICON icon = read.ExtractIcon(i);
        if (icon) {
            m_thumbnails->Add(icon);
            DestroyIcon(icon);
        }
    }
    return TRUE;
}

// Does nothing without a path, so Exchange fills in an empty m_thumbnailPath before calling this.
BOOL CClipArtCategory::WriteThumbnailFile() const
{
    if (!m_thumbnails || m_thumbnailPath.IsEmpty())
        return FALSE;
    return vx::WriteClipArtThumbnails(Native(m_thumbnailPath), *m_thumbnails) ? TRUE : FALSE;
}
