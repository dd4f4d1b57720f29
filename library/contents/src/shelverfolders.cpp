// The library document's folder model: the fixed roots, the printer sets, paths and their
// lookup, kinds and sides, folder ids, and the writers of folder records.
#include "vx/contents/shelverdoc.h"

#include "vx/data/libraryschema.h"
#include "vx/data/variant.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/contents/helpers.h"

namespace vx::contents {

using vx::data::Variant;
namespace data = vx::data;

namespace {

// Component n of a "\"-joined path; empty past its end.
CString Component(const CString& path, int n)
{
    int start = 0;
    for (int i = 0; i < n; ++i) {
        start = path.Find(u'\\', start);
        if (start < 0)
            return CString();
        ++start;
    }
    const int end = path.Find(u'\\', start);
    return end < 0 ? path.Mid(start) : path.Mid(start, end - start);
}

bool StartsWith(const CString& text, const char16_t* prefix)
{
    return text.View().substr(0, std::char_traits<char16_t>::length(prefix)) == prefix;
}

constexpr char16_t kFolderExclusions[] = u"%?*_\\|\n\"<>";

} // namespace

// Free functions ------------------------------------------------------------------------------

FolderNode* FindChildFolder(FolderNode* node, const CString& name)
{
    if (!node)
        return nullptr;
    for (FolderNode* child : node->children)
        if (child->name == name)
            return child;
    return nullptr;
}

FolderNode* GetRootNode(FolderNode* node)
{
    while (node && node->parent)
        node = node->parent;
    return node;
}

int CountTreeItems(const FolderNode* node)
{
    int n = 0;
    if (node)
        for (const FolderNode* child : node->children)
            n += CountTreeItems(child) + 1;
    return n;
}

CString GetPrinterOfSpecialFolder(const FolderNode* node, int kind)
{
    if (!node)
        return CString();
    if (kind == kKindPrinterConfig && StartsWith(node->name, kConfigPrefix))
        return node->name.Mid(int(std::char_traits<char16_t>::length(kConfigPrefix)));
    if (kind == kKindPrinterBackup && StartsWith(node->name, kBackupPrefix))
        return node->name.Mid(int(std::char_traits<char16_t>::length(kBackupPrefix)));
    return CString();
}

bool IsValidFolderName(const CString& text)
{
    return !text.IsEmpty() && text.FindOneOf(kFolderExclusions) < 0;
}

CString StripInvalidFolderChars(const CString& text)
{
    CString out;
    for (char16_t c : text.View())
        if (std::char_traits<char16_t>::find(kFolderExclusions, 10, c) == nullptr)
            out += c;
    return out;
}

// The document's model ------------------------------------------------------------------------

CString CShelverDoc::GetFolderPath(const FolderNode* node) const
{
    if (!node)
        return CString();
    CString path = node->name;
    for (const FolderNode* p = node->parent; p; p = p->parent)
        path = p->name + u"\\" + path;
    return path;
}

FolderNode* CShelverDoc::FindFolderBelow(const CString& path, int index, FolderNode* node)
{
    while (node) {
        const CString c = Component(path, index);
        if (c.IsEmpty())
            return node;
        node = FindChildFolder(node, c);
        ++index;
    }
    return nullptr;
}

FolderNode* CShelverDoc::GetFolderByPath(const CString& path)
{
    const CString c0 = Component(path, 0);
    const CString c1 = Component(path, 1);
    const CString libraryName = vx::LoadStringOrEmpty(kIdsLibraryRoot);
    if (!libraryName.IsEmpty() && c0 == libraryName) {
        if (c1 == kUnclassifiedName)
            return &m_unclassifiedRoot;
        if (c1.IsEmpty())
            return &m_libraryRoot;
        return FindFolderBelow(path, 2, FindChildFolder(&m_libraryRoot, c1));
    }
    if (c0 == kUnclassifiedName) {
        if (c1 == kUnclassifiedName || c1.IsEmpty())
            return &m_unclassifiedRoot;
        return FindFolderBelow(path, 2, FindChildFolder(&m_unclassifiedRoot, c1));
    }
    if (c0 == kFilterName)
        return &m_filterRoot;
    if (c0 == kTransferRootName)
        return &m_transferRoot;
    if (c0 == kPrinterContentsName)
        return &m_printerContentsRoot;
    if (c0 == kFindName)
        return &m_findRoot;
    FolderNode* set = FindPrinterFolderByName(c0);
    if (!set)
        set = FindConfigFolderByName(c0);
    if (!set)
        set = FindBackupFolderByName(c0);
    if (set)
        return c1.IsEmpty() ? set : FindFolderBelow(path, 2, FindChildFolder(set, c1));
    if (c0 == kDeletedName) {
        if (c1.IsEmpty())
            return &m_deletedRoot;
        return FindFolderBelow(path, 2, FindChildFolder(&m_deletedRoot, c1));
    }
    return nullptr;
}

int CShelverDoc::GetFolderKindByPath(const CString& path)
{
    FolderNode* node = GetFolderByPath(path);
    return node ? GetFolderKind(node) : 0;
}

FolderNode* CShelverDoc::FindPrinterFolderByName(const CString& name)
{
    for (int i = 0; i < m_printerSetCount; ++i)
        if (m_printerSets[i].pc.name == name)
            return &m_printerSets[i].pc;
    return nullptr;
}

FolderNode* CShelverDoc::FindConfigFolderByName(const CString& name)
{
    for (int i = 0; i < m_printerSetCount; ++i)
        if (m_printerSets[i].config.name == name)
            return &m_printerSets[i].config;
    return nullptr;
}

FolderNode* CShelverDoc::FindBackupFolderByName(const CString& name)
{
    for (int i = 0; i < m_printerSetCount; ++i)
        if (m_printerSets[i].backup.name == name)
            return &m_printerSets[i].backup;
    return nullptr;
}

void CShelverDoc::RegisterFolderPath(FolderNode* node)
{
    if (node)
        m_idToPath[node->folderId] = GetFolderPath(node);
}

void CShelverDoc::RegisterSubtreePaths(FolderNode* node)
{
    if (!node)
        return;
    for (FolderNode* child : node->children) {
        RegisterFolderPath(child);
        RegisterSubtreePaths(child);
    }
}

void CShelverDoc::SetFolderPathById(int id, const CString& path) { m_idToPath[id] = path; }

CString CShelverDoc::GetFolderPathById(int id) const
{
    auto it = m_idToPath.find(id);
    return it == m_idToPath.end() ? CString() : it->second;
}

FolderNode* CShelverDoc::GetFolderById(int id)
{
    const CString path = GetFolderPathById(id);
    return path.IsEmpty() ? nullptr : GetFolderByPath(path);
}

bool CShelverDoc::IsDeletedFolderId(int id)
{
    return StartsWith(GetFolderPathById(id), kDeletedName);
}

void CShelverDoc::CollectFolderIds(FolderNode* node, std::vector<int>& ids)
{
    if (!node)
        return;
    for (FolderNode* child : node->children) {
        ids.push_back(child->folderId);
        CollectFolderIds(child, ids);
    }
}

bool CShelverDoc::FindFolder(const CString& folderPath, int* folderId, int* kind)
{
    FolderNode* node = GetFolderByPath(folderPath);
    if (!node)
        return false;
    *folderId = node->folderId;
    *kind = GetFolderKind(node);
    return true;
}

// Kinds and roots -----------------------------------------------------------------------------

FolderNode* CShelverDoc::GetRootFolder(FolderNode* node)
{
    if (!node)
        return nullptr;
    for (FolderNode* p = node->parent; p; p = p->parent) {
        if (p == &m_unclassifiedRoot || p == &m_filterRoot || p == &m_deletedRoot || p == &m_findRoot ||
            p == &m_printerContentsRoot || IsPrinterConfigFolder(p) || IsPrinterBackupFolder(p))
            return p;
    }
    return nullptr;
}

FolderNode* CShelverDoc::GetRootOrSelf(FolderNode* node)
{
    FolderNode* root = GetRootFolder(node);
    return root ? root : node;
}

int CShelverDoc::GetFolderKind(FolderNode* node)
{
    if (!node)
        return kKindNone;
    FolderNode* r = GetRootOrSelf(node);
    if (r == &m_unclassifiedRoot)
        return kKindUnclassified;
    if (r == &m_filterRoot)
        return kKindFilter;
    if (r == &m_deletedRoot)
        return kKindDeleted;
    if (r == &m_findRoot)
        return kKindFind;
    if (r == &m_transferRoot)
        return kKindTransferRoot;
    if (r == &m_printerContentsRoot)
        return kKindPrinterContents;
    for (int i = 0; i < m_printerSetCount; ++i) {
        if (r == &m_printerSets[i].pc)
            return kKindPrinterPc;
        if (r == &m_printerSets[i].config)
            return kKindPrinterConfig;
        if (r == &m_printerSets[i].backup)
            return kKindPrinterBackup;
    }
    return kKindNone;
}

int CShelverDoc::GetFolderSide(FolderNode* node)
{
    const int kind = GetFolderKind(node);
    if (kind >= 1 && kind <= 4)
        return 0;
    if (kind >= 5 && kind <= 9)
        return 1;
    return -1;
}

bool CShelverDoc::IsPrinterFolder(const FolderNode* node) const
{
    for (int i = 0; node && i < m_printerSetCount; ++i)
        if (node == &m_printerSets[i].pc)
            return true;
    return false;
}

bool CShelverDoc::IsPrinterConfigFolder(const FolderNode* node) const
{
    for (int i = 0; node && i < m_printerSetCount; ++i)
        if (node == &m_printerSets[i].config)
            return true;
    return false;
}

bool CShelverDoc::IsPrinterBackupFolder(const FolderNode* node) const
{
    for (int i = 0; node && i < m_printerSetCount; ++i)
        if (node == &m_printerSets[i].backup)
            return true;
    return false;
}

int CShelverDoc::GetFolderPrinterId(FolderNode* node)
{
    switch (GetFolderKind(node)) {
    case kKindPrinterPc:
        return node->printerId & 0xFFFF;
    case kKindPrinterConfig:
    case kKindPrinterBackup:
        return GetRootOrSelf(node)->printerId & 0xFFFF;
    case kKindPrinterContents: {
        ITransferPrinters* printers = GetShelverLinks().printers;
        return printers ? printers->GetCurrentPrinterId() : 0;
    }
    default:
        return 0;
    }
}

FolderNode* CShelverDoc::FindBackupFolder()
{
    ITransferPrinters* printers = GetShelverLinks().printers;
    if (!printers)
        return nullptr;
    const CString name = kBackupPrefix + printers->GetCurrentDriverName().Left(255);
    for (int i = 0; i < m_printerSetCount; ++i)
        if (m_printerSets[i].backup.name == name)
            return &m_printerSets[i].backup;
    return nullptr;
}

CString CShelverDoc::GetPrinterNameById(int printerId)
{
    ITransferPrinters* printers = GetShelverLinks().printers;
    if (!printers)
        return CString();
    for (const auto& p : printers->GetInfoPrinters())
        if (p.printerId == WORD(printerId))
            return p.printerName.Left(255);
    return CString();
}

bool CShelverDoc::CanHoldFiles(FolderNode* node)
{
    if (!node || node == &m_libraryRoot || node == &m_findRoot || node == &m_filterRoot ||
        node == &m_transferRoot || node == &m_printerContentsRoot)
        return false;
    for (const FolderNode& f : m_filterFolders)
        if (node == &f)
            return false;
    if (IsPrinterFolder(node) || IsPrinterBackupFolder(node))
        return false;
    if (GetFolderKind(node) == kKindDeleted)
        return false;
    return true;
}

// Tree maintenance ----------------------------------------------------------------------------

void CShelverDoc::MarkFolderIdUsed(int id)
{
    if (id >= 0 && id < kFolderIdTableSize)
        m_folderIdUsed[std::size_t(id)] = 1;
}

int CShelverDoc::AllocateFolderId()
{
    for (int id = kFirstFreeFolderId; id <= kLastFreeFolderId; ++id) {
        if (!m_folderIdUsed[std::size_t(id)]) {
            m_folderIdUsed[std::size_t(id)] = 1;
            return id;
        }
    }
    // All used up: the caller refuses the folder.
    return -1;
}

void CShelverDoc::FreeNode(FolderNode* node)
{
    DeleteSubfolders(node);
    delete node;
}

void CShelverDoc::DeleteSubfolders(FolderNode* node)
{
    if (!node)
        return;
    for (FolderNode* child : node->children)
        FreeNode(child);
    node->children.clear();
}

bool CShelverDoc::DetachChild(FolderNode* parent, FolderNode* child)
{
    if (!parent)
        return false;
    auto& list = parent->children;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == child) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

int CShelverDoc::ResetPcFolder()
{
    m_printerContentsRoot.parent = nullptr;
    DeleteSubfolders(&m_printerContentsRoot);
    m_printerContentsRoot.name = kPrinterContentsName;
    return 1;
}

void CShelverDoc::UpdateDeletedState()
{
    long count = 0;
    if (m_contents.OpenFolder(kDeletedName, false)) {
        count = m_contents.GetRecordCount();
        m_contents.CloseRecordset();
    }
    m_deletedEmpty = (count > 0 || !m_deletedRoot.children.empty()) ? 0 : 1;
}

void CShelverDoc::RemoveSubtreeUndo(FolderNode* node)
{
    if (!node)
        return;
    for (FolderNode* child : node->children)
        RemoveFolderUndo(child);
}

void CShelverDoc::RemoveFolderUndo(FolderNode* node)
{
    if (!node)
        return;
    RemoveSubtreeUndo(node);
    m_undo.RemoveByName(GetFolderPath(node));
}

void CShelverDoc::RemoveFoundIndex(int index)
{
    for (auto it = m_foundList.begin(); it != m_foundList.end(); ++it) {
        if (*it == index) {
            m_foundList.erase(it);
            return;
        }
    }
}

// Folder records ------------------------------------------------------------------------------

bool CShelverDoc::AppendFolderRecord(CContentCtl& ctl, const FolderNode* node)
{
    data::VariantArray fields{Variant::I4(0), Variant::I4(1), Variant::I4(2), Variant::I4(3)};
    data::VariantArray values{Variant::Bstr(std::u16string(GetFolderPath(node).View())),
                              Variant::I4(node->attribute), Variant::I4(node->printerId & 0xFFFF),
                              Variant::I4(node->folderId)};
    return ctl.AddNewValues(Variant::Array(std::move(fields)), Variant::Array(std::move(values))) != 0;
}

void CShelverDoc::StoreFolderTree(FolderNode* node)
{
    if (!node)
        return;
    CWaitCursor wait;
    const CString table = GetFolderSide(node) != 0 ? data::kFolderTransferTable : data::kFolderLibraryTable;
    if (!m_folderAccess.OpenTable(table, false))
        return;
    if (!m_folderAccess.DeleteAllRecords(nullptr)) {
        m_folderAccess.CloseRecordset();
        return;
    }
    m_storedNodes.clear();
    node->attribute += kExportMark;
    StoreAncestorRecords(node);
    StoreSubtreeRecords(node);
    node->attribute -= kExportMark;
    m_folderAccess.Update();
    m_folderAccess.CloseRecordset();
}

bool CShelverDoc::StoreAncestorRecords(FolderNode* node)
{
    std::vector<FolderNode*> chain;
    for (FolderNode* p = node ? node->parent : nullptr; p; p = p->parent) {
        if (p == &m_unclassifiedRoot || IsPrinterConfigFolder(p) || IsPrinterBackupFolder(p))
            break;
        chain.push_back(p);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!AppendFolderRecord(m_folderAccess, *it))
            return false;
    return true;
}

void CShelverDoc::StoreSubtreeRecords(FolderNode* node)
{
    if (!node)
        return;
    if (node != &m_unclassifiedRoot && !IsPrinterConfigFolder(node) && !IsPrinterBackupFolder(node)) {
        if (!AppendFolderRecord(m_folderAccess, node))
            return;
        m_storedNodes.push_back(node);
    }
    for (FolderNode* child : node->children)
        StoreSubtreeRecords(child);
}

bool CShelverDoc::StoreDeletedSubtree(CContentCtl& ctl, FolderNode* node)
{
    for (FolderNode* child : node->children) {
        if (!AppendFolderRecord(ctl, child) || !StoreDeletedSubtree(ctl, child))
            return false;
    }
    return true;
}

void CShelverDoc::CollectFolderRows(const FolderNode* node, std::vector<FolderRow>& rows) const
{
    for (const FolderNode* child : node->children) {
        rows.push_back({GetFolderPath(child), child->attribute, child->printerId & 0xFFFF, child->folderId});
        CollectFolderRows(child, rows);
    }
}

bool CShelverDoc::StoreDeletedFolders(int dropFlag)
{
    CWaitCursor wait;
    if (!m_contents.OpenTable(data::kFolderLibraryTable, false))
        return false;
    const bool ok = StoreDeletedSubtree(m_contents, &m_deletedRoot);
    if (dropFlag == 1)
        DeleteSubfolders(&m_deletedRoot);
    m_contents.Update();
    m_contents.CloseRecordset();
    return ok;
}

bool CShelverDoc::ConfirmStoredFolder()
{
    while (!m_folderAccess.IsEOF()) {
        Variant location;
        m_folderAccess.GetFieldValue(0, location);
        if (location.vt() == VT_BSTR) {
            const CString l(location.AsString());
            if (GetFolderByPath(l)) {
                CString shown = l;
                if (StartsWith(l, kConfigPrefix))
                    shown = l.Mid(int(std::char_traits<char16_t>::length(kConfigPrefix)));
                else if (StartsWith(l, kBackupPrefix))
                    shown = l.Mid(int(std::char_traits<char16_t>::length(kBackupPrefix)));
                else if (StartsWith(l, kUnclassifiedName))
                    shown = l.Mid(int(std::char_traits<char16_t>::length(kUnclassifiedName)) + 1);
                CString text;
                text.Format(vx::LoadStringOrEmpty(kIdpFolderExists).GetString(), shown.GetString());
                return RtlMessageBox(text, MB_OKCANCEL) == IDCANCEL;
            }
        }
        if (!m_folderAccess.MoveNext())
            return false;
    }
    return false;
}

} // namespace vx::contents
