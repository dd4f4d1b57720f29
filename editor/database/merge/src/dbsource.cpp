// The binding's record source: connecting by file kind or to a server, the connect-mode
// question, the table open with its fallbacks, sorting and the label list's file.
#include "vx/merge/dbsource.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbpath.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx::merge;

namespace {

// Resource ids of the messages shown here. kIdsWriteFailed is loaded as text first, because
// Connect puts the target's file name in place of its %s; the others go to the message box by id.
constexpr UINT kIdsCannotOpenFile = 602;
constexpr UINT kIdsWriteFailed = 11757;
constexpr UINT kIdsNoExtension = 11758;
constexpr UINT kIdsBadFileName = 61696;

// Largest database file the editable copy reads into memory.
constexpr size_t kMaxCopyBytes = size_t(2) << 30;

// Takes both slash kinds. The -1 for a bare name matters: callers add 1, so Mid(0) yields the
// whole name and Left(0) an empty folder.
int LastSeparator(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (path[i] == u'/' || path[i] == u'\\')
            return i;
    return -1;
}

// Read-only as the file's attribute would say: no write permission for anybody, or none for us.
bool IsReadOnlyFile(const CString& path)
{
    const std::string native = vx::NativePath(path.View());
    struct stat st {};
    // A file that can't be examined counts as read-only, so the doubtful case never leads to a
    // writable open.
    if (::stat(native.c_str(), &st) != 0)
        return true;
    // Both tests are needed: access() can grant writing to a privileged user although no write bit
    // is set, and a write bit may belong to somebody else.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.c_str(), W_OK) != 0;
}

bool IsTextKind(const CString& kind) { return kind.CompareNoCase(u"csv") == 0 || kind.CompareNoCase(u"txt") == 0; }

// Copies source to target through a temporary file beside the target, so that a failed copy
// leaves no half file and never damages what was there.
bool CopyDatabaseFile(const CString& source, const CString& target)
{
    // The whole file passes through memory, with kMaxCopyBytes (2 GiB) as the limit given to the
    // read. The target changes only at Commit, so a failed Open or Write leaves it as it was.
    std::string bytes;
    if (!vx::ReadWholeFile(vx::NativePath(source.View()), bytes, kMaxCopyBytes))
        return false;
    vx::AtomicFile out;
    return out.Open(vx::NativePath(target.View())) && out.Write(bytes) && out.Commit();
}

// The label list's fields: a date and nine long texts.
void LabelListColumns(CStringArray& names, CUIntArray& types)
{
    // Names and types run in parallel: index 0 is the date with type 7, every later index a long
    // text with type 203. A new field name therefore becomes a long text unless this loop changes.
    GetLabelListFieldNames(names);
    types.RemoveAll();
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        types.Add(i == 0 ? 7 : 203);
}

} // namespace

namespace vx::merge {

// For "data/a.csv" the last separator is at 4, so this gives "a.csv" and FolderPart gives "data/",
// with the separator kept.
CString FileNamePart(const CString& path) { return path.Mid(LastSeparator(path) + 1); }

CString FolderPart(const CString& path) { return path.Left(LastSeparator(path) + 1); }

// Only the file name is searched, so a dot in a folder name doesn't count. The last dot decides:
// "a.b.csv" gives "csv". The result has no dot and keeps its case, which is why kinds are compared
// with CompareNoCase.
CString FileExtension(const CString& path)
{
    const CString name = FileNamePart(path);
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

// True for "name." as well, where FileExtension returns an empty string.
BOOL HasFileExtension(const CString& path) { return FileNamePart(path).Find(u'.') >= 0; }

} // namespace vx::merge

CDBSource::CDBSource() : m_pCtl(new CDBCtl(this)) { m_pCtl->CreateObjects(); }

CDBSource::~CDBSource()
{
    // The connection is closed while the control still exists; the source owns the control and
    // deletes it here.
    m_pCtl->CloseConnection();
    delete m_pCtl;
}

// Null and duplicates are ignored, so an observer hears each event once. The list holds plain
// pointers that are never deleted here, so an observer must remove itself before it is destroyed.
void CDBSource::AddObserver(IVxDBSourceObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CDBSource::RemoveObserver(IVxDBSourceObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

template <class F>
void CDBSource::Tell(F f)
{
    // An observer may go while it hears: each is told from a copy.
    const std::vector<IVxDBSourceObserver*> observers = m_observers;
    // The live list is searched before each call, so an observer removed by an earlier one in the
    // same round is skipped. One added during the round is first told in the next.
    for (IVxDBSourceObserver* o : observers)
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            f(o);
}

void CDBSource::OnWillChangeField(const CString& fieldName)
{
    Tell([&](IVxDBSourceObserver* o) { o->OnSourceWillChangeField(fieldName); });
}

void CDBSource::LabelListRecordsAdded()
{
    Tell([](IVxDBSourceObserver* o) { o->OnSourceLabelListRecordsAdded(); });
}

// Key and direction belong together: 1 is descending, -1 ascending and 0 no sort on that key.
void CDBSource::ClearSortKeys()
{
    for (int i = 0; i < 3; ++i) {
        m_sortKey[i].Empty();
        m_sortDir[i] = 0;
    }
}

void CDBSource::ResetTableState()
{
    ForgetTables();
    ClearSortKeys();
    m_strPath.Empty();
    m_strKind.Empty();
    m_bFirstRowHoldsNames = TRUE;
}

// Goes back to the state without a source, filters included. The observers and m_bMergeTables are
// left alone.
void CDBSource::ResetState()
{
    ResetTableState();
    m_strFileName.Empty();
    m_strFilter.Empty();
    m_strLastGoodFilter.Empty();
    m_strServerName.Empty();
    m_bIntegratedSecurity = TRUE;
    m_bLabelListMode = FALSE;
}

void CDBSource::Close()
{
    m_pCtl->CloseConnection();
    ResetState();
}

// Clearing m_strLastTable also means that OpenPlainTable has no earlier table to return to, which
// is needed once the source changes. Only the sort directions are reset here; key names and the
// filter stay.
void CDBSource::ForgetTables()
{
    m_strLastTable.Empty();
    m_nLastTableMode = 0;
    for (short& d : m_sortDir)
        d = 0;
    m_nTableMode = 0;
    m_strTableName.Empty();
}

BOOL CDBSource::OpenTextFile(const CString& path, BOOL readOnly)
{
    if (!HasFileExtension(path)) {
        RtlAwareMessageBoxId(kIdsNoExtension);
        return FALSE;
    }
    ForgetTables();
    m_strPath = path;
    m_strFileName = FileNamePart(path);
    m_strKind = FileExtension(path);
    if (!vx::IsExistingFile(path.View()))
        return FALSE;
    // The file can only tighten the caller's choice: readOnly is raised to TRUE, never lowered.
    if (IsReadOnlyFile(path))
        readOnly = TRUE;
    if (!m_pCtl->Connect(path, m_strFileName, m_strKind, m_bFirstRowHoldsNames, readOnly)) {
        RtlAwareMessageBoxId(kIdsCannotOpenFile);
        return FALSE;
    }
    // A text file is its own table.
    if (IsTextKind(m_strKind))
        m_strTableName = m_strFileName;
    return TRUE;
}

// Returns 1 for a table, 2 for a query or view and 0 if the name isn't found. Text sources compare
// without regard to case, the others exactly.
int CDBSource::GetTableKind(const CString& name)
{
    const BOOL text = IsTextKind(m_strKind);
    const long tables = m_pCtl->GetTableCount();
    for (long i = 0; i < tables; ++i) {
        CString catalog = m_pCtl->GetTableName(i);
        if (catalog.IsEmpty())
            continue;
        if (text) {
            // The text driver lists data.csv as data#csv.
            if (catalog.CompareNoCase(name) == 0)
                return 1;
            // Only the last # is turned into a dot: "my#data#csv" becomes "my#data.csv". The
            // unchanged name was already compared above.
            const int hash = catalog.ReverseFind(u'#');
            if (hash >= 0)
                catalog.SetAt(hash, u'.');
            if (catalog.CompareNoCase(name) == 0)
                return 1;
        } else if (catalog == name) {
            return 1;
        }
    }
    // Queries and views are looked up only for Access files and server connections; for other
    // kinds the answer is final here.
    const BOOL access = m_strKind.CompareNoCase(u"mdb") == 0 || m_strKind.CompareNoCase(u"accdb") == 0;
    if (!access && m_strServerName.IsEmpty())
        return 0;
    const long queries = m_pCtl->GetQueryCount();
    for (long i = 0; i < queries; ++i)
        if (m_pCtl->GetQueryName(i) == name)
            return 2;
    CStringArray views;
    m_pCtl->GetViewNames(views);
    for (INT_PTR i = 0; i < views.GetSize(); ++i)
        if (views[i] == name)
            return 2;
    return 0;
}

// One attempt with the members as they stand, without changing them. The label list is checked
// first; an xml source is opened by its path, so table name, sort and filter play no part in it.
BOOL CDBSource::OpenTableOnce(BOOL labelList)
{
    if (labelList) {
        CStringArray names;
        CUIntArray types;
        LabelListColumns(names, types);
        return m_pCtl->OpenLabelListTable(m_strTableName, names, m_sortKey[0], m_sortDir[0], m_sortKey[1],
                                          m_sortDir[1], m_sortKey[2], m_sortDir[2], m_strFilter);
    }
    if (m_strKind.CompareNoCase(u"xml") == 0)
        return m_pCtl->OpenCommandText(m_strPath);
    return m_pCtl->OpenTable(m_strTableName, m_sortKey[0], m_sortDir[0], m_sortKey[1], m_sortDir[1], m_sortKey[2],
                             m_sortDir[2], m_nTableMode == 1 ? 1 : 0, m_strFilter);
}

// Tries at most three times: as asked, then with the last good filter and the same sort, then with
// neither sort nor filter. The last step is skipped if no sort direction is set. The members are
// changed along the way, so after success they describe what was really opened.
BOOL CDBSource::OpenWithFallbacks(BOOL labelList)
{
    if (OpenTableOnce(labelList))
        return TRUE;
    if (m_strKind.CompareNoCase(u"xml") == 0)
        return FALSE;
    // A filter that no longer opens gives way to the last one that did.
    if (!m_strFilter.IsEmpty()) {
        m_strFilter = m_strLastGoodFilter;
        if (OpenTableOnce(labelList))
            return TRUE;
    }
    if (m_sortDir[0] || m_sortDir[1] || m_sortDir[2]) {
        ClearSortKeys();
        m_strFilter.Empty();
        if (OpenTableOnce(labelList))
            return TRUE;
    }
    return FALSE;
}

BOOL CDBSource::OpenPlainTable(BOOL labelList)
{
    Tell([](IVxDBSourceObserver* o) { o->OnSourceWillOpenTable(); });
    if (OpenWithFallbacks(labelList)) {
        // Recorded only after success, and after the fallbacks had their say, so these values are
        // known to open.
        m_strLastTable = m_strTableName;
        m_nLastTableMode = m_nTableMode;
        m_strLastGoodFilter = m_strFilter;
        return TRUE;
    }
    // The previous table comes back, but the request still failed.
    if (!m_strLastTable.IsEmpty() && m_strKind.CompareNoCase(u"xml") != 0) {
        // Sort and filter belonged to the failed request, so the earlier table returns without
        // them. The result of this open is ignored because the caller gets FALSE either way.
        ClearSortKeys();
        m_strFilter.Empty();
        m_strTableName = m_strLastTable;
        m_nTableMode = m_nLastTableMode;
        OpenTableOnce(labelList);
    }
    return FALSE;
}

BOOL CDBSource::OpenMergeTable(BOOL labelList)
{
    if (labelList)
        m_strTableName = GetLabelListTableName();
    const BOOL ok = OpenPlainTable(labelList);
    if (ok) {
        // The mode is set before the observers are told, so one that asks during the call sees the
        // new mode. A failed open leaves the old mode.
        m_bLabelListMode = labelList;
        Tell([](IVxDBSourceObserver* o) { o->OnSourceTableOpened(); });
    }
    return ok;
}

BOOL CDBSource::CloseAndReopen(BOOL clearAllOnFailure)
{
    // An xml source is sorted through the control without being closed and opened again.
    if (m_strKind.CompareNoCase(u"xml") == 0)
        return m_pCtl->SortByField(m_sortKey[0], m_sortKey[1], m_sortKey[2], m_sortDir[0], m_sortDir[1], m_sortDir[2]);
    if (!m_pCtl->CloseRecordset()) {
        // The sort that couldn't be applied is dropped. SortByField passes FALSE, since it has
        // already emptied the second and third keys; ReapplySort may have three in use and passes
        // TRUE.
        if (clearAllOnFailure) {
            ClearSortKeys();
        } else {
            m_sortDir[0] = 0;
            m_sortKey[0].Empty();
        }
        return FALSE;
    }
    // The label list keeps its mode.
    return m_bMergeTables ? OpenMergeTable(m_bLabelListMode) : OpenPlainTable(FALSE);
}

// Makes the field the only sort key and reopens the table, as the sort is part of the open call.
// With no table open, the keys stay untouched.
BOOL CDBSource::SortByField(int fieldIndex, BOOL descending)
{
    if (!m_pCtl->m_bTableOpen)
        return FALSE;
    m_sortDir[1] = m_sortDir[2] = 0;
    m_sortKey[1].Empty();
    m_sortKey[2].Empty();
    m_sortDir[0] = descending ? 1 : -1;
    m_sortKey[0] = m_pCtl->GetFieldName(fieldIndex);
    if (m_sortKey[0].IsEmpty()) {
        // A key without a name is no key.
        m_sortDir[0] = 0;
        return FALSE;
    }
    return CloseAndReopen(FALSE);
}

BOOL CDBSource::ReapplySort()
{
    if (!m_pCtl->m_bTableOpen)
        return FALSE;
    return CloseAndReopen(TRUE);
}

// Mode 1 opens read-only, mode 2 works on a copy the user names, and other modes open the file
// itself. With a server name, path isn't checked as a file but handed to ConnectSqlServer, and
// mode is not used.
BOOL CDBSource::Connect(const CString& path, int mode, const CString& server, const CString& user,
                        const CString& password, BOOL integratedSecurity)
{
    CString workPath = path;
    CString kind;
    if (server.IsEmpty()) {
        if (!HasFileExtension(path)) {
            RtlAwareMessageBoxId(kIdsNoExtension);
            return FALSE;
        }
        if (!vx::IsExistingFile(path.View()))
            return FALSE;
        // This comes before the test for mode 2, so a read-only file is opened read-only and no
        // copy is asked for.
        if (IsReadOnlyFile(path))
            mode = 1;
        kind = FileExtension(path);
        if (mode == 2) {
            // The copy is asked for before anything of the source changes.
            IVxDBPrompts* prompts = vx::GetDBPrompts();
            CString target;
            if (!prompts || !prompts->AskCopyTarget(path, target))
                return FALSE;
            // Compared without regard to case, so a target that differs from the source only in
            // case is refused too.
            if (target.CompareNoCase(path) == 0) {
                RtlAwareMessageBoxId(kIdsBadFileName);
                return FALSE;
            }
            if (!CopyDatabaseFile(path, target)) {
                CString text = vx::LoadStringOrEmpty(kIdsWriteFailed);
                text.Replace(u"%s", FileNamePart(target));
                RtlAwareMessageBox(text);
                return FALSE;
            }
            workPath = target;
        }
        // Every earlier return leaves the members of the previous source as they were. The kind
        // comes from the original path, even if the copy was given another extension.
        m_strServerName.Empty();
        m_bIntegratedSecurity = TRUE;
        m_strPath = workPath;
        m_strFileName = FileNamePart(workPath);
        m_strKind = kind;
    } else {
        m_strKind.Empty();
        m_strPath = path;
        m_strFileName = path;
        m_strServerName = server;
        m_bIntegratedSecurity = integratedSecurity;
    }
    // Must run before the table name is set below, because it empties m_strTableName.
    ForgetTables();
    if (!server.IsEmpty())
        return m_pCtl->ConnectSqlServer(server, user, password, path, integratedSecurity);
    if (!m_pCtl->Connect(m_strPath, m_strFileName, m_strKind, m_bFirstRowHoldsNames, mode == 1)) {
        RtlAwareMessageBoxId(kIdsCannotOpenFile);
        return FALSE;
    }
    if (IsTextKind(m_strKind))
        m_strTableName = m_strFileName;
    return TRUE;
}

void CDBSource::ForgetFailedOpen()
{
    ForgetTables();
    m_strPath.Empty();
    m_strFileName.Empty();
    m_strKind.Empty();
    m_pCtl->CloseConnection();
}

int CDBSource::ChooseConnectMode(const CString& path, BYTE openMode)
{
    IVxDBPrompts* prompts = vx::GetDBPrompts();
    // With nobody to ask, the file is opened read-only. A negative answer makes OpenWithModeChoice
    // give up.
    return prompts ? prompts->ChooseConnectMode(path, openMode) : 1;
}

BOOL CDBSource::OpenWithModeChoice(const CString& path, BOOL labelList)
{
    if (!HasFileExtension(path))
        return FALSE;
    // The label list skips the question and asks for mode 0, since a read-only or copied list
    // would not do for adding records.
    const int mode = labelList ? 0 : ChooseConnectMode(path, 0);
    if (mode < 0 || !Connect(path, mode, CString(), CString(), CString(), TRUE)) {
        ForgetFailedOpen();
        return FALSE;
    }
    return TRUE;
}

BOOL CDBSource::PrepareLabelList(const CString& path, const CString& table)
{
    const CString folder = FolderPart(path);
    // A bare file name has an empty folder part, so there is nothing to create. The outcome isn't
    // checked here; CreateDatabase's result decides.
    if (!folder.IsEmpty())
        vx::CreateFolderTree(folder.View());
    CStringArray names;
    CUIntArray types;
    LabelListColumns(names, types);
    return m_pCtl->CreateDatabase(path, table, names, types);
}

BOOL CDBSource::ConnectLabelList(const CString& path)
{
    if (!HasFileExtension(path))
        return FALSE;
    const CString table = GetLabelListTableName();
    BOOL ok = FALSE;
    if (vx::IsExistingFile(path.View())) {
        ok = Connect(path, 0, CString(), CString(), CString(), TRUE);
        // A database without the label-list table gets it.
        if (ok && GetTableKind(table) != 1) {
            CStringArray names;
            CUIntArray types;
            LabelListColumns(names, types);
            ok = m_pCtl->CreateTableWithWorkingColumns(table, names, types) &&
                 Connect(path, 0, CString(), CString(), CString(), TRUE);
        }
    } else if (PrepareLabelList(path, table)) {
        ok = Connect(path, 0, CString(), CString(), CString(), TRUE);
    }
    if (!ok)
        ForgetFailedOpen();
    return ok;
}

BOOL CDBSource::ConnectSource(const CString& path, int mode, const CString& server, const CString& user,
                              const CString& password, BOOL integratedSecurity, BOOL labelList)
{
    // For the label list, mode, server and login are ignored. Its mode flag isn't set here but in
    // OpenMergeTable, once the table has opened; an ordinary source clears the flag before
    // connecting.
    if (labelList) {
        if (!ConnectLabelList(path))
            return FALSE;
        Tell([](IVxDBSourceObserver* o) { o->OnSourceLabelListConnected(); });
        return TRUE;
    }
    m_bLabelListMode = FALSE;
    return Connect(path, mode, server, user, password, integratedSecurity);
}
