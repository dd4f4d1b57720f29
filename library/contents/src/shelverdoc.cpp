// The library document's life: construction with its settings, opening the library, building
// the trees from the folder tables, writing them back at close, merging a package's folders,
// and the folder counts.
#include "vx/contents/shelverdoc.h"

#include "internal.h"

#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/base/profile.h"
#include "vx/base/userdirs.h"
#include "vx/contents/helpers.h"
#include "vx/data/libraryfolders.h"
#include "vx/data/libraryschema.h"
#include "vx/data/variant.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace vx::contents {

using vx::data::Variant;
namespace data = vx::data;
namespace fs = std::filesystem;

IMPLEMENT_DYNCREATE(CShelverDoc, CDocument)

namespace {

// The one shared set of links, made on the first call and handed out by reference, so a later
// SetShelverLinks changes what all readers see. Its app and printers pointers may be null, and the
// functions below test them before use.
ShelverLinks& Links()
{
    static ShelverLinks links;
    return links;
}

// 0 stands for "not registered yet". GetHtmlFormat fills it on the first call, and tries again on
// the next one if the registration gave 0.
UINT g_htmlFormat = 0;

// The key under which the base folder is both read and written. GetBaseFolderSetting, SaveSettings
// and SetBaseFolder must go through this function: with differing keys a stored folder would not
// be found again.
CString ProductKey()
{
    const CString s = vx::LoadStringOrEmpty(kIdsProductKey);
    return s.IsEmpty() ? CString(data::kLibraryProductKey) : s;
}

// Compares case-sensitively, and equal texts count as a match. The caller puts the closing "\"
// into the prefix, so that "U\A\" takes in "U\A\X" but not "U\AB".
bool StartsWith(const CString& text, const CString& prefix)
{
    return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()) == prefix;
}

// The part of a location before its last "\" (empty without one).
CString ParentOf(const CString& location)
{
    const int k = location.ReverseFind(u'\\');
    return k < 0 ? CString() : location.Left(k);
}

// Tells which root a stored location belongs to: "U\A\X" gives "U", and a location without "\" is
// its own first component.
CString FirstComponent(const CString& path)
{
    const int k = path.Find(u'\\');
    return k < 0 ? path : path.Left(k);
}

// Takes the exact type only. A null column or a number stored as another type fails, and the
// loaders treat such a row as unusable.
bool IsI4(const Variant& v) { return v.vt() == VT_I4; }

} // namespace

void SetShelverLinks(const ShelverLinks& links) { Links() = links; }
const ShelverLinks& GetShelverLinks() { return Links(); }

// Modes 2 and 3 have a transfer side. Without an application link the mode is taken as 2, so the
// answer is then true.
bool IsTransferMode()
{
    ILibraryApp* app = Links().app;
    const int mode = app ? app->GetViewMode() : 2;
    return mode == 2 || mode == 3;
}

// The id is asked for once and kept. Registering the same name gives the same id in each program
// of the session, which is what lets programs exchange this format.
UINT GetLayout3Format()
{
    static const UINT id = RegisterClipboardFormatW(u"Vellix Layout3");
    return id;
}

UINT GetLayout35Format()
{
    static const UINT id = RegisterClipboardFormatW(u"Vellix Layout35");
    return id;
}

UINT GetHtmlFormat()
{
    if (!g_htmlFormat)
        g_htmlFormat = RegisterClipboardFormatW(u"HTML Format");
    return g_htmlFormat;
}

// Settings and default folders -----------------------------------------------------------------

CString GetDocumentsFolder() { return CString(vx::UserDirFolder("XDG_DOCUMENTS_DIR")); }

// Mode 1 gives a subfolder of the documents folder, mode 0 the default even when a folder is
// stored, and other values, such as the -1 of ReadSettings, the stored folder with the default
// behind it.
CString GetBaseFolderSetting(int mode)
{
    // The shared value and the shared default: the editor finds the same library.
    if (mode != 1) {
        const CString stored(data::ReadLibraryBaseFolderValue(ProductKey().View()));
        if (!stored.IsEmpty() && mode != 0)
            return stored;
        return CString(data::DefaultLibraryBaseFolder(ProductKey().View()));
    }
    CString sub = vx::LoadStringOrEmpty(kIdsDocumentsSubfolder);
    if (sub.IsEmpty())
        sub = ProductKey();
    return GetDocumentsFolder() + u"/" + sub;
}

// An empty stored value counts as none, so clearing the setting brings the default folder back.
CString GetContentsFolderSetting()
{
    const CString stored(vx::CurrentProfile().GetProfileStringW(u"Folder", u"ContentsFolder", u""));
    if (!stored.IsEmpty())
        return stored;
    return CString(data::DefaultLibraryContentsFolder(ProductKey().View()));
}

// Construction ----------------------------------------------------------------------------------

CShelverDoc::CShelverDoc()
    : m_printerSetStore(std::make_unique<std::array<PrinterFolderSet, kMaxPrinterSets>>()),
      m_folderIdUsed(std::size_t(kFolderIdTableSize), 0),
      m_importIdMap(std::size_t(kFolderIdTableSize), 0)
{
    // A plain pointer into the array that m_printerSetStore owns. The array has a fixed size and
    // is not moved, so pointers to the root nodes inside it stay valid while the document lives.
    m_printerSets = m_printerSetStore->data();
    m_undo.SetDocument(this);
    m_contents.SetFolders(this);
    m_folderAccess.SetFolders(this);
    m_contents.SetConverter(Links().converter);
    CWaitCursor wait;
    // Needs m_contents in place, since it also hands over the time of the last backup.
    ReadSettings();
    m_fileFormat = RegisterClipboardFormatW(u"QuContentsFile");
    m_folderFormat = RegisterClipboardFormatW(u"QuContentsFolder");
    m_exportFormat = RegisterClipboardFormatW(u"QuContentsExport");
    GetHtmlFormat();
    m_libraryOpen = 0;
    // The table has one flag for each folder id. The ids below kFirstFreeFolderId belong to the
    // fixed folders and are marked from the start, so that no new folder is given one of them.
    for (int id = 0; id < kFirstFreeFolderId; ++id)
        m_folderIdUsed[std::size_t(id)] = 1;
}

// Stores the settings and frees the trees, but writes no folder rows: that is done by
// CloseLibrary, which has to run first. The roots are members of the document, so just the nodes
// below them are freed.
CShelverDoc::~CShelverDoc()
{
    SaveSettings();
    DeleteSubfolders(&m_libraryRoot);
    DeleteSubfolders(&m_unclassifiedRoot);
    DeleteSubfolders(&m_deletedRoot);
    DeleteSubfolders(&m_transferRoot);
    DeleteSubfolders(&m_printerContentsRoot);
    // Goes over the whole array and not just the sets in use; a set that was never filled has no
    // children to free.
    for (int i = 0; i < kMaxPrinterSets; ++i) {
        DeleteSubfolders(&m_printerSets[i].pc);
        DeleteSubfolders(&m_printerSets[i].config);
        DeleteSubfolders(&m_printerSets[i].backup);
    }
}

void CShelverDoc::ReadSettings()
{
    const vx::AppProfile& profile = vx::CurrentProfile();
    // -1 asks for the stored folder first and falls back to the shared default.
    m_baseFolder = GetBaseFolderSetting(-1);
    m_contentsFolder = GetContentsFolderSetting();
    ::CreateFolderTree(m_contentsFolder);
    m_transferFolder = GetContentsFolder();
    m_packageFolder = GetDocumentsFolder();
    ::CreateFolderTree(m_transferFolder);
    // With the default of 1, DeletePendingFiles removes files from the disk at close; a stored 0
    // keeps them there.
    m_deleteFiles = int(profile.GetProfileIntW(u"Folder", u"DeleteFiles", 1));
    m_recyclePercent = int(profile.GetProfileIntW(u"Recycle", u"RecyclePer", 50));
    m_recycleMode = int(profile.GetProfileIntW(u"Recycle", u"Mode", 0));
    m_recycleDays = int(profile.GetProfileIntW(u"Recycle", u"Day", 10));
    m_recycleSize = int(profile.GetProfileIntW(u"Recycle", u"Size", 100));
    m_recycleDelete = int(profile.GetProfileIntW(u"Recycle", u"Delete", 0));
    m_editableTq3 = int(profile.GetProfileIntW(u"Settings", u"EditableTq3", 0));
    const std::string backup = vx::ToUtf8(profile.GetProfileStringW(u"AutoBackup", u"BackupTime", u""));
    // The time is stored as the decimal text of a DATE, a count of days with a fraction. When
    // nothing is stored the last backup counts as made now, so a first run does not start out with
    // an overdue one.
    m_contents.SetLastBackup(backup.empty() ? GetCurrentDateTime() : std::atof(backup.c_str()));
}

void CShelverDoc::SaveSettings()
{
    const vx::AppProfile& profile = vx::CurrentProfile();
    profile.WriteProfileInt(u"Folder", u"DeleteFiles", m_deleteFiles);
    profile.WriteProfileInt(u"Recycle", u"Mode", m_recycleMode);
    profile.WriteProfileInt(u"Recycle", u"Day", m_recycleDays);
    profile.WriteProfileInt(u"Recycle", u"Size", m_recycleSize);
    profile.WriteProfileInt(u"Recycle", u"RecyclePer", m_recyclePercent);
    profile.WriteProfileInt(u"Recycle", u"Delete", m_recycleDelete);
    char text[64];
    // Ten significant digits keep five decimals of a five-digit day count: 45000.1234567 becomes
    // "45000.12346". One step of the last digit is 0.00001 day, or 0.864 seconds, which is close
    // enough for a backup time.
    std::snprintf(text, sizeof text, "%.10g", double(m_contents.GetLastBackup()));
    profile.WriteProfileStringW(u"AutoBackup", u"BackupTime", vx::FromUtf8(text).c_str());
    profile.WriteProfileStringW(u"Folder", u"ContentsFolder", m_contentsFolder);
    data::WriteLibraryBaseFolderValue(m_baseFolder.View(), ProductKey().View());
}

// Stores the path at once instead of waiting for SaveSettings. The member changes even if the
// write fails, which the result tells. A library already open stays where it is; OpenLibrary takes
// the new folder the next time it connects.
bool CShelverDoc::SetBaseFolder(const CString& path)
{
    m_baseFolder = path;
    return data::WriteLibraryBaseFolderValue(path.View(), ProductKey().View());
}

// As with the base folder, the member and the profile change together and the result speaks of the
// profile alone. The folder itself is created by ReadSettings or OpenLibrary, not here.
bool CShelverDoc::SetContentsFolder(const CString& path)
{
    m_contentsFolder = path;
    return vx::CurrentProfile().WriteProfileStringW(u"Folder", u"ContentsFolder", path);
}

// Opening and closing ---------------------------------------------------------------------------

void CShelverDoc::OnCloseDocument()
{
    {
        // The inner block ends the wait cursor as soon as the library is closed, before the
        // clipboard is touched.
        CWaitCursor wait;
        CloseLibrary();
    }
    // Entries copied from this library are taken off the clipboard, so that nothing can be pasted
    // from a document that is gone. Content of other programs stays.
    COleDataObject clip;
    if (clip.AttachClipboard())
        ClearOwnClipboard(&clip);
    // Has to come last: the base class may delete the document here, after which no member can be
    // used.
    CDocument::OnCloseDocument();
}

// Connects, adds missing tables, builds the trees and then removes orphans. m_libraryOpen is set
// at the very end, so a return on the way leaves it 0: StoreFolderTrees then writes nothing, and a
// later call starts over.
void CShelverDoc::OpenLibrary()
{
    if (m_libraryOpen)
        return;
    CWaitCursor wait;
    ILibraryApp* app = Links().app;
    // An embedded run shows no message when opening fails and leaves the records of both tables as
    // they are.
    const bool embedded = app && app->IsEmbedded();
    m_contents.SetConverter(Links().converter);
    if (!m_contents.OpenContentsDatabase(m_baseFolder)) {
        // A damaged file has had its own message.
        if (!embedded && !m_contents.FoundDamaged())
            RtlMessageBoxId(kIdpOpenFailed, MB_OK);
        return;
    }
    ::CreateFolderTree(m_contentsFolder);
    // The trees and the purge below open these tables without creating them, so all four have to
    // exist by then. An existing table is not touched.
    if (!m_contents.TableExists(data::kContentsLibraryTable))
        m_contents.CreateContentsLibraryTable();
    if (!m_contents.TableExists(data::kContentsTransferTable))
        m_contents.CreateContentsTransferTable();
    if (!m_contents.TableExists(data::kFolderLibraryTable))
        m_contents.CreateFolderLibraryTable();
    if (!m_contents.TableExists(data::kFolderTransferTable))
        m_contents.CreateFolderTransferTable();
    BuildLibraryFolders();
    BuildDeletedFolder();
    if (IsTransferMode()) {
        if (!RebuildTransferFolders())
            return;
    }
    // The purge asks GetFolderPathById whether a record's folder exists, so the trees must be
    // built before it. Run earlier, it would take the records of stored folders for orphans and
    // delete them.
    if (!embedded) {
        PurgeOrphanRecords(data::kContentsLibraryTable, 0);
        PurgeOrphanRecords(data::kContentsTransferTable, 0);
    }
    UpdateDeletedState();
    m_libraryOpen = 1;
}

void CShelverDoc::CloseLibrary()
{
    // Has to run while the database is still connected, since it looks up each path in both
    // contents tables before it deletes a file.
    DeletePendingFiles();
    {
        // A close cut short leaves the trees as the last change stored them.
        StoreChange change(m_contents);
        // The single & makes all three calls run even when one fails; && would skip the rest and
        // leave their trees unfreed. The argument 1 asks for the trees to be freed after they are
        // written.
        const bool ok = SaveLibraryFolders(1) & StoreDeletedFolders(1) & SaveTransferFolders(1);
        change.End(ok);
    }
    m_contents.Disconnect();
    m_libraryOpen = 0;
}

// Compares addresses, not names or ids, so a user's folder that has the name of a root is not
// taken for one. DeleteFolder relies on it to refuse the roots.
bool CShelverDoc::IsFixedRoot(const FolderNode* node) const
{
    return node == &m_libraryRoot || node == &m_unclassifiedRoot || node == &m_deletedRoot || node == &m_findRoot ||
           node == &m_filterRoot || node == &m_transferRoot || node == &m_printerContentsRoot ||
           IsPrinterFolder(node) || IsPrinterConfigFolder(node) || IsPrinterBackupFolder(node);
}

namespace {

// Sets each root field the builders need but leaves the children alone, which is why they call
// DeleteSubfolders first. The parent becomes null, so a node that hangs below another root gets
// its parent afterwards.
void SetRoot(FolderNode& node, const CString& name, int id, int printerId = 0)
{
    node.parent = nullptr;
    node.name = name;
    node.folderId = id;
    node.attribute = 0;
    node.printerId = printerId;
}

} // namespace

// Frees the old tree before building, so pointers to folders below the unclassified root are
// invalid after a call. Each root is registered by path and id, since lookups such as
// GetFolderByPath depend on it.
bool CShelverDoc::BuildLibraryFolders()
{
    DeleteSubfolders(&m_libraryRoot);
    SetRoot(m_libraryRoot, vx::LoadStringOrEmpty(kIdsLibraryRoot), kIdLibraryRoot);
    RegisterFolderPath(&m_libraryRoot);
    SetRoot(m_filterRoot, kFilterName, kIdFilter);
    RegisterFolderPath(&m_filterRoot);
    const char16_t* filterNames[] = {kLblName, kCsvName, kBmpName};
    // The order of the names sets the ids: kIdLblFolder, then plus 1 for csv and plus 2 for bmp.
    // GetFolderItemCount picks its extensions by the same index, so both lists have to change
    // together.
    for (int i = 0; i < 3; ++i) {
        SetRoot(m_filterFolders[std::size_t(i)], filterNames[i], kIdLblFolder + i);
        // Set after SetRoot, which clears it, and before the path is registered.
        m_filterFolders[std::size_t(i)].parent = &m_filterRoot;
        RegisterFolderPath(&m_filterFolders[std::size_t(i)]);
    }
    SetRoot(m_unclassifiedRoot, kUnclassifiedName, kIdUnclassified);
    RegisterFolderPath(&m_unclassifiedRoot);
    SetRoot(m_findRoot, kFindName, kIdFind);
    RegisterFolderPath(&m_findRoot);
    if (!m_contents.OpenTable(data::kFolderLibraryTable, false))
        return false;
    // Rows are loaded for the unclassified root alone; the filter and find folders have no stored
    // subfolders.
    LoadFolderRecords(&m_unclassifiedRoot, kUnclassifiedName);
    m_contents.CloseRecordset();
    return true;
}

bool CShelverDoc::BuildDeletedFolder()
{
    DeleteSubfolders(&m_deletedRoot);
    SetRoot(m_deletedRoot, kDeletedName, kIdDeleted);
    SetFolderPathById(kIdDeleted, kDeletedName);
    // The same table is opened a second time because the first load ran through it.
    // LoadFolderRecords passes over the rows of other roots and keeps those below the deleted
    // folder.
    if (!m_contents.OpenTable(data::kFolderLibraryTable, false))
        return false;
    LoadFolderRecords(&m_deletedRoot, kDeletedName);
    m_contents.CloseRecordset();
    return true;
}

// Builds three roots for each listed printer and loads the stored folders of two of them, config
// and backup. The pc root gets no rows here; ResetPcFolder follows in RebuildTransferFolders.
bool CShelverDoc::BuildPrinterFolders()
{
    DeleteSubfolders(&m_transferRoot);
    SetRoot(m_transferRoot, kTransferRootName, kIdTransferRoot);
    RegisterFolderPath(&m_transferRoot);
    ITransferPrinters* printers = Links().printers;
    const std::vector<TransferPrinterEntry> list =
        printers ? printers->GetTransferPrinters() : std::vector<TransferPrinterEntry>();
    // Sets past the new count are emptied, so that no stale printer's folders stay reachable.
    for (int i = 0; i < m_printerSetCount; ++i) {
        DeleteSubfolders(&m_printerSets[i].pc);
        DeleteSubfolders(&m_printerSets[i].config);
        DeleteSubfolders(&m_printerSets[i].backup);
    }
    m_printerSetCount = 0;
    bool ok = true;
    for (const auto& printer : list) {
        if (m_printerSetCount >= kMaxPrinterSets)
            break;
        // The set is counted before it is loaded, so a set left half filled by a failure is still
        // emptied by the next call.
        PrinterFolderSet& set = m_printerSets[m_printerSetCount++];
        // Cut to 255 characters. PrinterFoldersFollowTransferPrinters cuts the same way before it
        // compares; otherwise a longer name would look like a changed printer each time.
        const CString name = printer.driverName.Left(255);
        const int id = printer.printerId;
        SetRoot(set.pc, kPcPrefix + name, kIdPrinterPc, id);
        RegisterFolderPath(&set.pc);
        // The config root of printer 5 gets kIdConfigBase + 5, while the backup roots of all
        // printers share kIdPrinterBackup. PurgeOrphanRecords knows the roots by these ids.
        SetRoot(set.config, kConfigPrefix + name, kIdConfigBase + id, id);
        RegisterFolderPath(&set.config);
        SetRoot(set.backup, kBackupPrefix + name, kIdPrinterBackup, id);
        // Opened anew for each of the two loads, because a load can run the recordset to its end.
        if (!m_contents.OpenTable(data::kFolderTransferTable, false)) {
            ok = false;
            break;
        }
        LoadFolderRecords(&set.config, set.config.name);
        m_contents.CloseRecordset();
        RegisterFolderPath(&set.backup);
        if (!m_contents.OpenTable(data::kFolderTransferTable, false)) {
            ok = false;
            break;
        }
        LoadFolderRecords(&set.backup, set.backup.name);
        m_contents.CloseRecordset();
    }
    // Set after a complete build. SaveTransferFolders writes nothing until then, so a failed first
    // build cannot replace the stored folders.
    if (ok)
        m_transferBuilt = true;
    return ok;
}

// The pc folder is reset only when the printer folders were built; a failure of either counts as a
// failure of the whole.
bool CShelverDoc::RebuildTransferFolders() { return BuildPrinterFolders() && ResetPcFolder(); }

// Tells whether the trees still match the printer list by count, name, id and order. The same
// printers in another order give false, since set i is compared with entry i. A list longer than
// kMaxPrinterSets is compared up to that limit.
bool CShelverDoc::PrinterFoldersFollowTransferPrinters()
{
    ITransferPrinters* printers = Links().printers;
    const std::vector<TransferPrinterEntry> list =
        printers ? printers->GetTransferPrinters() : std::vector<TransferPrinterEntry>();
    const size_t count = std::min(list.size(), size_t(kMaxPrinterSets));
    if (int(count) != m_printerSetCount)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const PrinterFolderSet& set = m_printerSets[i];
        if (set.config.name != kConfigPrefix + list[i].driverName.Left(255) || set.config.printerId != list[i].printerId)
            return false;
    }
    return true;
}

// Walks one shared cursor and depends on each folder's row standing directly before the rows below
// it. With the rows U\A, U\A\X, U\B, the call for U makes A, sees that the next row's parent is
// U\A and calls itself; that call makes X, meets U\B, whose parent is U, and returns without
// moving, so the outer loop goes on with B.
void CShelverDoc::LoadFolderRecords(FolderNode* root, const CString& parentPath)
{
    const CString parentFirst = FirstComponent(parentPath);
    while (!m_contents.IsEOF()) {
        Variant location;
        if (!m_contents.GetFieldValue(0, location) || location.vt() != VT_BSTR)
            return;
        const CString l(location.AsString());
        if (FirstComponent(l) != parentFirst) {
            // Rows of other roots are passed over.
            if (!m_contents.MoveNext())
                return;
            continue;
        }
        const int k = l.ReverseFind(u'\\');
        // A row of the same root but another parent ends this level. The cursor stays on it for
        // the caller, which has to judge it again.
        if (k < 0 || l.Left(k) != parentPath)
            return;
        Variant atr, prt, id;
        m_contents.GetFieldValue(1, atr);
        m_contents.GetFieldValue(2, prt);
        m_contents.GetFieldValue(3, id);
        if (!IsI4(atr) || !IsI4(prt) || !IsI4(id))
            return;
        const int folderId = int(id.AsInt64());
        // An id outside the table cannot be marked: such a row would share its id with a
        // new folder, so it is passed over with its subtree.
        if (folderId < 0 || folderId >= kFolderIdTableSize) {
            // The closing "\" keeps the skip to the subtree: below "U\A" it passes U\A\X but stops
            // at U\AB. The cursor then stands on the first row outside, so the outer loop
            // continues without another MoveNext.
            const CString below = l + u"\\";
            for (;;) {
                if (!m_contents.MoveNext() || m_contents.IsEOF())
                    return;
                Variant next;
                if (!m_contents.GetFieldValue(0, next) || next.vt() != VT_BSTR)
                    return;
                if (!StartsWith(CString(next.AsString()), below))
                    break;
            }
            continue;
        }
        auto* node = new FolderNode;
        node->parent = root;
        node->name = l.Mid(k + 1);
        node->attribute = int(atr.AsInt64());
        // Keeps the low 16 bits, the range in which printer ids are compared elsewhere; a stored
        // -1 becomes 65535.
        node->printerId = int(prt.AsInt64()) & 0xFFFF;
        node->folderId = folderId;
        // Without the mark a new folder could get this id, and the records of the two would mix.
        MarkFolderIdUsed(folderId);
        root->children.push_back(node);
        RegisterFolderPath(node);
        if (!m_contents.MoveNext())
            return;
        if (!m_contents.IsEOF()) {
            Variant next;
            if (!m_contents.GetFieldValue(0, next) || next.vt() != VT_BSTR)
                return;
            if (ParentOf(CString(next.AsString())) == l)
                LoadFolderRecords(node, l);
        }
    }
}

// Replaces the library folder table with the rows of the unclassified tree. With freeFlag 1 the
// tree is freed whether or not the write succeeded, so that value suits closing and not a save
// during work.
bool CShelverDoc::SaveLibraryFolders(int freeFlag)
{
    CWaitCursor wait;
    std::vector<FolderRow> rows;
    CollectFolderRows(&m_unclassifiedRoot, rows);
    const bool ok = m_contents.ReplaceFolderRows(data::kFolderLibraryTable, rows) != 0;
    if (freeFlag == 1)
        DeleteSubfolders(&m_unclassifiedRoot);
    return ok;
}

bool CShelverDoc::SaveTransferFolders(int freeFlag)
{
    // A run that never built the transfer side leaves the table as it was: rewriting it from
    // an empty list would drop every stored transfer folder, and the purge their records.
    if (!m_transferBuilt)
        return true;
    CWaitCursor wait;
    if (!m_contents.OpenTable(data::kFolderTransferTable, false))
        return false;
    // Rows of printers absent in this run are kept (their records keep their folders).
    ITransferPrinters* printers = Links().printers;
    if (!m_contents.MoveFirst()) {
        m_contents.CloseRecordset();
        return false;
    }
    const long n = m_contents.GetRecordCount();
    // The row count is taken before any deletion and bounds the loop. MoveNext follows a deletion
    // too, so the loop counts on the cursor keeping its place when its row is removed.
    for (long i = 0; i < n && !m_contents.IsEOF(); ++i) {
        Variant location;
        m_contents.GetFieldValue(0, location);
        bool listed = false;
        if (location.vt() == VT_BSTR) {
            const CString first = FirstComponent(CString(location.AsString()));
            for (int s = 0; s < m_printerSetCount && !listed; ++s)
                listed = first == m_printerSets[s].config.name || first == m_printerSets[s].backup.name;
        }
        bool ok = true;
        // Rows of the current printers go because their trees are written anew below. A row whose
        // location is not text cannot belong to any folder and goes too.
        if (listed || location.vt() != VT_BSTR)
            ok = m_contents.DeleteCurrent() != 0;
        if (!ok) {
            m_contents.CloseRecordset();
            return false;
        }
        m_contents.MoveNext();
    }
    (void)printers;
    bool ok = true;
    for (int s = 0; s < m_printerSetCount; ++s) {
        // The call stands before "&& ok", so the remaining trees are still written after one has
        // failed, and the failure is kept in the result.
        ok = StoreDeletedSubtree(m_contents, &m_printerSets[s].config) && ok;
        if (freeFlag == 1)
            DeleteSubfolders(&m_printerSets[s].config);
        ok = StoreDeletedSubtree(m_contents, &m_printerSets[s].backup) && ok;
        if (freeFlag == 1)
            DeleteSubfolders(&m_printerSets[s].backup);
    }
    m_contents.Update();
    m_contents.CloseRecordset();
    return ok;
}

// Called after each change of a folder. NewFolderNode, RenameFolder and MoveFolder take their
// change in memory back when it returns false, so trees and tables stay in step.
bool CShelverDoc::StoreFolderTrees()
{
    // Before the library is open the trees are not all built, and a read-only file keeps what
    // it holds: nothing is written, and nothing is refused.
    if (!m_libraryOpen || !m_contents.IsConnected() || m_contents.IsReadOnly())
        return true;
    StoreChange change(m_contents);
    if (change.Refused())
        return false;
    // Both trees go into one list because ReplaceFolderRows exchanges the content of the whole
    // table: a list without the deleted tree would lose its folders.
    std::vector<FolderRow> rows;
    CollectFolderRows(&m_unclassifiedRoot, rows);
    CollectFolderRows(&m_deletedRoot, rows);
    // The 0 keeps the trees in memory, as the document goes on using them.
    const bool ok = m_contents.ReplaceFolderRows(data::kFolderLibraryTable, rows) && SaveTransferFolders(0);
    return change.End(ok);
}

// Merging another contents file's folders -------------------------------------------------------

bool CShelverDoc::MergeFolderTables(const CString& filePath)
{
    if (!m_folderAccess.OpenReadOnly(filePath))
        return false;
    // Slot i will hold the id that folder i of the other file has here; 0 means that no folder was
    // mapped.
    std::fill(m_importIdMap.begin(), m_importIdMap.end(), 0);
    m_firstImported.Empty();
    if (!m_folderAccess.OpenTable(data::kFolderLibraryTable, false))
        return false;
    m_importedRoot.Empty();
    if (ConfirmStoredFolder())
        return false;
    m_folderAccess.MoveFirst();
    MergeFolderRecords(&m_unclassifiedRoot, kUnclassifiedName);
    m_folderAccess.CloseRecordset();
    if (!m_folderAccess.OpenTable(data::kFolderTransferTable, false))
        return false;
    if (ConfirmStoredFolder())
        return false;
    m_folderAccess.MoveFirst();
    // One pass reads the rows of one root, so the cursor goes back to the first row before each
    // config and backup tree.
    for (int s = 0; s < m_printerSetCount; ++s) {
        // Rows of other printers' folders are passed over, as the loader does.
        if (!MergeFolderRecords(&m_printerSets[s].config, m_printerSets[s].config.name))
            return false;
        m_folderAccess.MoveFirst();
        if (!MergeFolderRecords(&m_printerSets[s].backup, m_printerSets[s].backup.name))
            return false;
        m_folderAccess.MoveFirst();
    }
    return true;
}

// The same walk as LoadFolderRecords, over the other file's table, except that a folder already
// present by path is reused and not made again. Each row also notes which id here stands for its
// id there.
bool CShelverDoc::MergeFolderRecords(FolderNode* node, const CString& parentPath)
{
    const CString parentFirst = FirstComponent(parentPath);
    while (!m_folderAccess.IsEOF()) {
        Variant location, atr, prt, id;
        m_folderAccess.GetFieldValue(0, location);
        m_folderAccess.GetFieldValue(1, atr);
        m_folderAccess.GetFieldValue(2, prt);
        m_folderAccess.GetFieldValue(3, id);
        if (location.vt() != VT_BSTR || !IsI4(atr) || !IsI4(prt) || !IsI4(id))
            return false;
        const CString l(location.AsString());
        if (FirstComponent(l) != parentFirst) {
            if (!m_folderAccess.MoveNext())
                return false;
            continue;
        }
        int a = int(atr.AsInt64());
        bool exportedRoot = false;
        // An exported root carries kExportMark on top of its attribute: kExportMark + 2 gives
        // attribute 2 and sets the flag. Values outside the 65536 above the mark are plain
        // attributes.
        if (a - kExportMark >= 0 && a - kExportMark <= 65535) {
            a -= kExportMark;
            exportedRoot = true;
        }
        const int printerId = int(prt.AsInt64()) & 0xFFFF;
        // Attributes 2 and 3 mark folders of a printer's config and backup trees. Their printer
        // has to be among the current sets; comparing the config root is enough, since the roots
        // of a set share one printer id.
        if ((IsPrinterConfigFolder(node) && a == 2) || (IsPrinterBackupFolder(node) && a == 3)) {
            bool known = false;
            for (int s = 0; s < m_printerSetCount && !known; ++s)
                known = m_printerSets[s].config.printerId == printerId;
            if (!known) {
                RtlMessageBoxId(kIdpUnknownPrinter, MB_OK | MB_ICONERROR);
                return false;
            }
        }
        const int k = l.ReverseFind(u'\\');
        // A row without "\" is a root itself and passes. In a nested call false also marks the end
        // of a subtree: the caller ignores the result and goes on with the row under the cursor.
        if (k >= 0 && l.Left(k) != parentPath)
            return false;
        FolderNode* folder = GetFolderByPath(l);
        if (!folder) {
            // The id stored in the other file may belong to another folder here, so a new one is
            // allocated. m_importIdMap keeps the link between the two.
            const int newId = AllocateFolderId();
            if (newId < 0)
                return false;
            folder = new FolderNode;
            folder->parent = node;
            folder->name = l.Mid(k + 1);
            folder->attribute = a;
            folder->printerId = printerId;
            folder->folderId = newId;
            node->children.push_back(folder);
            RegisterFolderPath(folder);
        }
        if (exportedRoot)
            m_importedRoot = l;
        const int rowId = int(id.AsInt64());
        // An id outside the table has no slot; its folder is merged, but without a mapping.
        if (rowId >= 0 && rowId < kFolderIdTableSize)
            m_importIdMap[std::size_t(rowId)] = folder->folderId;
        // Keeps the smallest path in Compare's order: after "U\B" and then "U\A" it holds "U\A".
        if (m_firstImported.IsEmpty() || m_firstImported.Compare(l) > 0)
            m_firstImported = l;
        if (!m_folderAccess.MoveNext())
            return false;
        if (m_folderAccess.IsEOF())
            return true;
        Variant next;
        m_folderAccess.GetFieldValue(0, next);
        if (next.vt() != VT_BSTR)
            return false;
        if (ParentOf(CString(next.AsString())) == l)
            MergeFolderRecords(folder, l);
    }
    return true;
}

// Folder counts ---------------------------------------------------------------------------------

int CShelverDoc::GetFolderItemCount(FolderNode* node, bool withSubfolders)
{
    // The special nodes are answered first, without a folder of records. -1 means that a count
    // could not be had, as when the printer link is missing, while 0 is a real count or a node
    // that shows no files.
    if (!node)
        return 0;
    if (node == &m_findRoot)
        return int(m_foundList.size());
    if (node == &m_libraryRoot || node == &m_transferRoot || IsPrinterFolder(node))
        return 0;
    if (node == &m_printerContentsRoot) {
        ITransferPrinters* printers = Links().printers;
        return printers ? printers->GetPrinterFileList() : -1;
    }
    for (int i = 0; i < 3; ++i) {
        if (node != &m_filterFolders[std::size_t(i)])
            continue;
        if (!m_contents.OpenTable(data::kContentsLibraryTable, false))
            return -1;
        static const std::vector<const char16_t*> extensions[3] = {{u".lbl", u".lbx", u".tdx"}, {u".csv"}, {u".bmp"}};
        // Counts files, not records: one path filed in two folders counts once. The paths are
        // compared exactly, while the extension ignores case, so "a.BMP" matches ".bmp".
        std::set<std::u16string> seen;
        int count = 0;
        m_contents.MoveFirst();
        while (!m_contents.IsEOF()) {
            Variant folder, path;
            m_contents.GetFieldValue(0, folder);
            m_contents.GetFieldValue(1, path);
            // A record without a readable folder id still counts; just those known to lie in a
            // deleted folder are left out.
            if (path.vt() == VT_BSTR && !(IsI4(folder) && IsDeletedFolderId(int(folder.AsInt64())))) {
                const CString p(path.AsString());
                bool match = false;
                for (const char16_t* e : extensions[i]) {
                    const int n = int(std::char_traits<char16_t>::length(e));
                    match = match || (p.GetLength() >= n && p.Right(n).CompareNoCase(e) == 0);
                }
                if (match && seen.insert(std::u16string(p.View())).second)
                    ++count;
            }
            if (!m_contents.MoveNext())
                break;
        }
        m_contents.CloseRecordset();
        return count;
    }
    int count = 0;
    // A folder that cannot be opened adds 0, so the counts of its subfolders still come through.
    if (m_contents.OpenFolder(GetFolderPath(node), false)) {
        count = int(m_contents.GetRecordCount());
        m_contents.CloseRecordset();
    }
    if (withSubfolders)
        for (FolderNode* child : node->children)
            count += GetFolderItemCount(child, true);
    return count;
}

// Clipboard -------------------------------------------------------------------------------------

void CShelverDoc::ClearOwnClipboard(COleDataObject* data)
{
    // Keeps the clipboard when it offers neither of this document's own two formats. A null data
    // object skips the test, and the clipboard is emptied whatever it holds.
    if (data && !data->IsDataAvailable(m_fileFormat) && !data->IsDataAvailable(m_folderFormat))
        return;
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

} // namespace vx::contents
