// The database document: connecting by file kind or to a server, the editing-mode choice, the
// table open with its fallbacks, sorting, the remembered field edit and the notifications of
// the label window.
#include "vx/dbwindow/dbdoc.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/mergeclip.h"
#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/view.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using vx::data::Variant;
using namespace vx::dbwindow;

IMPLEMENT_DYNCREATE(CDBDoc, CDocument)
IMPLEMENT_DYNCREATE(CDBDocEx, CDBDoc)

namespace {

// Read-only as the file's attribute would say: no write permission for anybody, or none for us.
bool IsReadOnlyFile(const CString& path)
{
    const std::string native = vx::NativePath(path.View());
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        return true;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.c_str(), W_OK) != 0;
}

bool IsTextKind(const CString& kind) { return kind.CompareNoCase(u"csv") == 0 || kind.CompareNoCase(u"txt") == 0; }

// The file dialogs' folder kind of database files.
constexpr int kDatabaseFolderKind = 1;

// Largest database file the editable copy reads into memory.
constexpr size_t kMaxCopyBytes = size_t(2) << 30;

// Copies source to target through a temporary file beside the target, so that a failed copy
// leaves no half file and never damages what was there.
bool CopyDatabaseFile(const CString& source, const CString& target)
{
    std::string bytes;
    if (!vx::ReadWholeFile(vx::NativePath(source.View()), bytes, kMaxCopyBytes))
        return false;
    vx::AtomicFile out;
    return out.Open(vx::NativePath(target.View())) && out.Write(bytes) && out.Commit();
}

} // namespace

namespace vx::dbwindow {

CString LabelListTable()
{
    CString name = vx::LoadStringOrEmpty(IDS_LABELLIST_TABLE);
    return name.IsEmpty() ? CString(u"LabelList") : name;
}

void LabelListFields(CStringArray& names, CUIntArray& types)
{
    names.RemoveAll();
    types.RemoveAll();
    CString list = vx::LoadStringOrEmpty(IDS_LABELLIST_FIELDS);
    if (list.IsEmpty())
        list = u"Dátum,Cím,Szövegtest,Kód,Memo1,Memo2,Memo3,Memo4,Memo5,Memo6";
    int start = 0;
    for (int i = 0; i <= list.GetLength(); ++i) {
        if (i < list.GetLength() && list[i] != u',')
            continue;
        names.Add(list.Mid(start, i - start));
        types.Add(names.GetSize() == 1 ? 7 : 203);
        start = i + 1;
    }
}

} // namespace vx::dbwindow

// ---- CDBDoc

CDBDoc::CDBDoc()
{
    m_pCtl = new CDBCtl(this);
    m_pCtl->CreateObjects();
    ResetState();
    m_nMergeClipFormat = GetMergeClipboardFormat();
    // No Jet engine library exists here, so the version test never passes.
    DWORD ms = 0, ls = 0;
    m_bJetEngine = m_pCtl->GetJetVersion(ms, ls) &&
                   (HIWORD(ms) * 10000u + LOWORD(ms) > 40000u || HIWORD(ls) * 10000u + LOWORD(ls) >= 37140000u);
}

CDBDoc::~CDBDoc()
{
    if (m_pMerge && m_pMerge->GetDBDoc() == this)
        m_pMerge->SetDBDoc(nullptr);
    m_pCtl->CloseConnection();
    delete m_pCtl;
    m_pCtl = nullptr;
}

BOOL CDBDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    ResetState();
    return TRUE;
}

char* CDBDoc::ToMultiByte(const char16_t* text, int length)
{
    const std::u16string_view view(text ? text : u"", text ? size_t(length < 0 ? std::char_traits<char16_t>::length(text) : length) : 0);
    const std::string bytes = vx::ToAnsi(view);
    const size_t size = (bytes.size() + 2) * 4;
    char* out = new char[size];
    std::memset(out, 0, size);
    std::memcpy(out, bytes.data(), bytes.size());
    return out;
}

void CDBDoc::ResetState()
{
    for (DBFilterCondition& c : m_filterConditions)
        c = DBFilterCondition();
    ClearSortKeys();
    m_strTableName.Empty();
    m_strPath.Empty();
    m_strKind.Empty();
    m_strLastTable.Empty();
    m_nLastTableMode = 0;
    m_nTableMode = 0;
    m_nFormRangeStart = -1;
    m_nFormRangeEnd = 0;
    m_bFirstRowHoldsNames = TRUE;
    ForgetFieldEdit();
}

void CDBDoc::ClearSortKeys()
{
    for (int i = 0; i < 3; ++i) {
        m_sortKey[i].Empty();
        m_sortDir[i] = 0;
    }
}

BOOL CDBDoc::OpenTextFile(const CString& path, BOOL readOnly)
{
    if (!HasFileExtension(path)) {
        RtlAwareMessageBoxId(IDS_DB_NO_EXTENSION);
        return FALSE;
    }
    m_strLastTable.Empty();
    m_nLastTableMode = 0;
    m_strPath = path;
    m_strFileName = FileNamePart(path);
    m_strKind = FileExtension(path);
    for (short& d : m_sortDir)
        d = 0;
    m_nTableMode = 0;
    m_strTableName.Empty();
    if (!vx::IsExistingFile(path.View()))
        return FALSE;
    if (IsReadOnlyFile(path))
        readOnly = TRUE;
    if (!m_pCtl->Connect(path, m_strFileName, m_strKind, m_bFirstRowHoldsNames, readOnly)) {
        RtlAwareMessageBoxId(IDS_DB_CANNOT_OPEN_FILE);
        return FALSE;
    }
    // A text file is its own table.
    if (IsTextKind(m_strKind))
        m_strTableName = m_strFileName;
    return TRUE;
}

BOOL CDBDoc::GetDataFileName(CString& out)
{
    out = m_strFileName;
    return !out.IsEmpty();
}

BOOL CDBDoc::CanEdit()
{
    return m_pCtl->m_bConnected && m_strKind.CompareNoCase(u"csv") != 0 && m_strKind.CompareNoCase(u"xml") != 0;
}

int CDBDoc::GetTableKind(const CString& name)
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
            const int hash = catalog.ReverseFind(u'#');
            if (hash >= 0)
                catalog.SetAt(hash, u'.');
            if (catalog.CompareNoCase(name) == 0)
                return 1;
        } else if (catalog == name) {
            return 1;
        }
    }
    const BOOL access = m_strKind.CompareNoCase(u"mdb") == 0 || m_strKind.CompareNoCase(u"accdb") == 0;
    const CDBDocEx* ex = dynamic_cast<const CDBDocEx*>(this);
    if (!access && !(ex && !ex->m_strServerName.IsEmpty()))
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

BOOL CDBDoc::OpenTableOnce()
{
    if (m_strKind.CompareNoCase(u"xml") == 0)
        return m_pCtl->OpenCommandText(m_strPath);
    return m_pCtl->OpenTable(m_strTableName, m_sortKey[0], m_sortDir[0], m_sortKey[1], m_sortDir[1], m_sortKey[2],
                             m_sortDir[2], m_nTableMode == 1 ? 1 : 0, m_strFilter);
}

BOOL CDBDoc::OpenWithFallbacks()
{
    if (OpenTableOnce())
        return TRUE;
    if (m_strKind.CompareNoCase(u"xml") == 0)
        return FALSE;
    // A filter that no longer opens gives way to the last one that did.
    if (!m_strFilter.IsEmpty()) {
        m_strFilter = m_strLastGoodFilter;
        if (OpenTableOnce())
            return TRUE;
    }
    if (m_sortDir[0] || m_sortDir[1] || m_sortDir[2]) {
        ClearSortKeys();
        m_strFilter.Empty();
        if (OpenTableOnce())
            return TRUE;
    }
    return FALSE;
}

BOOL CDBDoc::OpenCurrentTable()
{
    ForgetFieldEdit();
    if (OpenWithFallbacks()) {
        m_strLastTable = m_strTableName;
        m_nLastTableMode = m_nTableMode;
        m_strLastGoodFilter = m_strFilter;
        return TRUE;
    }
    // The previous table comes back, but the request still failed.
    if (!m_strLastTable.IsEmpty() && m_strKind.CompareNoCase(u"xml") != 0) {
        ClearSortKeys();
        m_strFilter.Empty();
        m_strTableName = m_strLastTable;
        m_nTableMode = m_nLastTableMode;
        OpenTableOnce();
    }
    return FALSE;
}

BOOL CDBDoc::CloseAndReopen(BOOL clearAllOnFailure)
{
    if (m_strKind.CompareNoCase(u"xml") == 0)
        return m_pCtl->SortByField(m_sortKey[0], m_sortKey[1], m_sortKey[2], m_sortDir[0], m_sortDir[1], m_sortDir[2]);
    if (!m_pCtl->CloseRecordset()) {
        if (clearAllOnFailure) {
            ClearSortKeys();
        } else {
            m_sortDir[0] = 0;
            m_sortKey[0].Empty();
        }
        return FALSE;
    }
    return ReopenSorted();
}

BOOL CDBDoc::SortByField(int fieldIndex, BOOL descending)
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

BOOL CDBDoc::ReapplySort()
{
    if (!m_pCtl->m_bTableOpen)
        return FALSE;
    return CloseAndReopen(TRUE);
}

CWnd* CDBDoc::GetDBMainWnd() const { return m_pMerge ? m_pMerge->m_frame : nullptr; }

CView* CDBDoc::GetDBView() const
{
    // The grid view is the first view that is not the record form.
    for (CView* v : m_views)
        if (!dynamic_cast<CDBFormView*>(v))
            return v;
    return nullptr;
}

CDBFormView* CDBDoc::GetFormView() const
{
    for (CView* v : m_views)
        if (auto* form = dynamic_cast<CDBFormView*>(v))
            return form;
    return nullptr;
}

void CDBDoc::ApplyReadingDirection(BOOL rtl)
{
    for (CView* v : m_views) {
        if (auto* grid = dynamic_cast<CDBView*>(v))
            grid->SetRightToLeft(rtl, FALSE);
        else if (auto* form = dynamic_cast<CDBFormView*>(v))
            form->SetEditsRightToLeft(rtl);
    }
}

void CDBDoc::SendChanged(WPARAM how)
{
    CWnd* wnd = GetDBMainWnd();
    if (!wnd || !wnd->GetSafeHwnd())
        return;
    if (how == 0)
        wnd->SendMessage(VXM_DB_CHANGED, 0, reinterpret_cast<LPARAM>(this));
    else
        wnd->PostMessage(VXM_DB_CHANGED, how, reinterpret_cast<LPARAM>(this));
}

void CDBDoc::UpdateViews()
{
    if (!GetDBMainWnd())
        return;
    if (CDBFormView* form = GetFormView())
        form->RefreshFieldValues();
    SendChanged(0);
}

void CDBDoc::PostRefresh() { SendChanged(1); }

BOOL CDBDoc::CommitFormEdits()
{
    CDBFormView* form = GetFormView();
    if (!form)
        return FALSE;
    form->CommitModifiedEdits();
    return TRUE;
}

BOOL CDBDoc::AddRecord(const Variant& fieldNames, const Variant& values)
{
    if (!m_pCtl->AddRecord(fieldNames, values))
        return FALSE;
    PostRefresh();
    return TRUE;
}

BOOL CDBDoc::AddEmptyRecord()
{
    if (!m_pCtl->AddEmptyRecord())
        return FALSE;
    PostRefresh();
    return TRUE;
}

BOOL CDBDoc::CreateTable(const CString& table, const CStringArray& fieldNames, const CUIntArray& fieldTypes, BOOL)
{
    return m_pCtl->CreateTableWithWorkingColumns(table, fieldNames, fieldTypes);
}

int CDBDoc::FindAutoIncrementField()
{
    const long n = m_pCtl->GetFieldCount();
    for (long i = 0; i < n; ++i) {
        try {
            Variant v;
            m_pCtl->GetColumnProperty(v, u"Autoincrement", m_strTableName, i);
            if (v.vt() == VT_BOOL && v.AsBool())
                return int(i);
        } catch (const vx::data::ComError&) {
        }
    }
    return -1;
}

void CDBDoc::OnWillChangeField(const CString& fieldName) { RememberFieldEdit(fieldName); }

void CDBDoc::RememberFieldEdit(const CString& fieldName)
{
    Variant bookmark, value;
    if (!m_pCtl->GetBookmark(bookmark, FALSE))
        return;
    m_pCtl->GetFieldValueByName(fieldName, value, FALSE);
    m_savedBookmark = bookmark;
    m_savedValue = value;
    m_strEditedField = fieldName;
}

void CDBDoc::ForgetFieldEdit()
{
    m_strEditedField.Empty();
    m_savedBookmark = Variant();
}

void CDBDoc::UndoFieldEdit()
{
    if (m_savedBookmark.IsEmpty())
        return;
    const Variant bookmark = m_savedBookmark;
    const Variant value = m_savedValue;
    const CString field = m_strEditedField;
    m_pCtl->MoveFirst();
    m_pCtl->GoToBookmark(bookmark, FALSE);
    if (!field.IsEmpty()) {
        m_pCtl->SetFieldValueByName(field, value);
        ForgetFieldEdit();
        UpdateViews();
        return;
    }
    // A remembered record without a field is a new record: undoing it deletes it.
    if (CWnd* wnd = GetDBMainWnd(); wnd && wnd->GetSafeHwnd())
        wnd->SendMessage(WM_COMMAND, 11959);
}

// ---- CDBDocEx

CDBDocEx::CDBDocEx() = default;

CDBDocEx::CDBDocEx(CDBMerge* binding)
{
    m_pMerge = binding;
    m_dbMenu.LoadMenu(IDR_DATABASE_MENU);
}

int CDBDocEx::GetTableKind(const CString& name) { return CDBDoc::GetTableKind(name); }

BOOL CDBDocEx::CanEdit() { return CDBDoc::CanEdit() && !m_bLabelListMode; }

BOOL CDBDocEx::GetDataFileName(CString& out)
{
    if (m_bLabelListMode) {
        out = vx::LoadStringOrEmpty(IDS_LABELLIST_NAME);
        return TRUE;
    }
    return CDBDoc::GetDataFileName(out);
}

void CDBDocEx::UpdateViews()
{
    // The grid's current row follows the record position (record p is grid row p, after the
    // header row); a working copy has positions of its own.
    auto* view = dynamic_cast<CDBView*>(GetDBView());
    CDBGrid* grid = view ? view->GetGrid() : nullptr;
    if (grid && grid->IsBound() && !m_pCtl->HasWorkRecordset()) {
        const long p = long(GetAbsolutePosition());
        if (p >= 1 && p < grid->GetRows() && grid->GetRow() != p)
            grid->SetRow(p);
    }
    CDBDoc::UpdateViews();
}

BOOL CDBDocEx::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    static const UINT kAppFirst[] = {ID_EDIT_COPY, ID_EDIT_CUT,  ID_EDIT_PASTE, ID_EDIT_SELECT_ALL,
                                     ID_EDIT_UNDO, ID_NEXT_PANE, ID_PREV_PANE,  2355,
                                     11960,        11962,        11968};
    if (nCode == 0 || nCode == -1) {
        for (UINT id : kAppFirst)
            if (id == nID) {
                if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
                    return TRUE;
                break;
            }
    }
    return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDBDocEx::Connect(const CString& path, int mode, const CString& server, const CString& user,
                       const CString& password, BOOL integratedSecurity)
{
    CString workPath = path;
    CString kind;
    if (server.IsEmpty()) {
        if (!HasFileExtension(path)) {
            RtlAwareMessageBoxId(IDS_DB_NO_EXTENSION);
            return FALSE;
        }
        if (!vx::IsExistingFile(path.View()))
            return FALSE;
        if (IsReadOnlyFile(path))
            mode = 1;
        kind = FileExtension(path);
        if (mode == 2) {
            // The copy is asked for before anything of the document changes.
            const CString filter = vx::LoadStringOrEmpty(kind.CompareNoCase(u"xlsx") == 0 ? 11782 : 11776);
            CFileDialog dialog(FALSE, kind, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
            // It starts where database files were last chosen; without that memory, beside the source.
            CString folder = InitialFileFolder(kDatabaseFolderKind, CString());
            if (folder.IsEmpty())
                folder = FolderPart(path);
            dialog.m_ofn.lpstrInitialDir = folder;
            if (dialog.DoModal() != IDOK)
                return FALSE;
            const CString target = dialog.GetPathName();
            RememberFileFolder(kDatabaseFolderKind, target);
            if (target.CompareNoCase(path) == 0) {
                RtlAwareMessageBoxId(IDS_DB_BAD_FILE_NAME);
                return FALSE;
            }
            if (!CopyDatabaseFile(path, target)) {
                CString text = vx::LoadStringOrEmpty(IDS_DB_WRITE_FAILED);
                text.Replace(u"%s", FileNamePart(target));
                RtlAwareMessageBox(text);
                return FALSE;
            }
            workPath = target;
        }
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
    m_strLastTable.Empty();
    m_nLastTableMode = 0;
    for (short& d : m_sortDir)
        d = 0;
    m_nTableMode = 0;
    m_strTableName.Empty();
    if (!server.IsEmpty())
        return m_pCtl->ConnectSqlServer(server, user, password, path, integratedSecurity);
    if (!m_pCtl->Connect(m_strPath, m_strFileName, m_strKind, m_bFirstRowHoldsNames, mode == 1)) {
        RtlAwareMessageBoxId(IDS_DB_CANNOT_OPEN_FILE);
        return FALSE;
    }
    if (IsTextKind(m_strKind))
        m_strTableName = m_strFileName;
    return TRUE;
}

void CDBDocEx::ForgetFailedOpen()
{
    m_strLastTable.Empty();
    m_nLastTableMode = 0;
    m_strPath.Empty();
    m_strFileName.Empty();
    m_strKind.Empty();
    for (short& d : m_sortDir)
        d = 0;
    m_nTableMode = 0;
    m_strTableName.Empty();
    m_pCtl->CloseConnection();
}

BOOL CDBDocEx::OpenWithModeChoice(const CString& path, BOOL labelList, BOOL)
{
    if (!HasFileExtension(path))
        return FALSE;
    const BOOL editable = IsDatabaseFileWritable(path) && IsDialogResourcePresent(IDD_DB_MODE);
    int mode = labelList ? 0 : 1;
    if (editable && !labelList) {
        CDBModeDlg dialog(AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
        const CString ext = FileExtension(path);
        dialog.m_bHideCopyChoice = ext.CompareNoCase(u"xls") != 0 && ext.CompareNoCase(u"xlsx") != 0;
        if (dialog.DoModal() != IDOK) {
            ForgetFailedOpen();
            return FALSE;
        }
        mode = dialog.m_nMode;
    }
    if (!Connect(path, mode, CString(), CString(), CString(), TRUE)) {
        ForgetFailedOpen();
        return FALSE;
    }
    return TRUE;
}

BOOL CDBDocEx::OpenDatabaseFile(const CString& path, BOOL labelList)
{
    if (!labelList)
        return OpenWithModeChoice(path, FALSE, TRUE);
    if (!HasFileExtension(path))
        return FALSE;
    const bool exists = vx::IsExistingFile(path.View());
    const CString table = LabelListTable();
    BOOL ok = FALSE;
    if (exists) {
        ok = Connect(path, 0, CString(), CString(), CString(), TRUE);
        // A database without the label-list table gets it.
        if (ok && GetTableKind(table) != 1) {
            CStringArray names;
            CUIntArray types;
            LabelListFields(names, types);
            ok = CreateTable(table, names, types, TRUE) && Connect(path, 0, CString(), CString(), CString(), TRUE);
        }
    } else if (PrepareLabelList(path, table)) {
        ok = Connect(path, 0, CString(), CString(), CString(), TRUE);
    }
    if (!ok) {
        ForgetFailedOpen();
        return FALSE;
    }
    OfferOldLabelListImport();
    return TRUE;
}

BOOL CDBDocEx::OpenLabelListTableOnce()
{
    CStringArray names;
    CUIntArray types;
    LabelListFields(names, types);
    return m_pCtl->OpenLabelListTable(m_strTableName, names, m_sortKey[0], m_sortDir[0], m_sortKey[1], m_sortDir[1],
                                      m_sortKey[2], m_sortDir[2], m_strFilter);
}

BOOL CDBDocEx::OpenTableOnce()
{
    return m_bOpeningLabelList ? OpenLabelListTableOnce() : CDBDoc::OpenTableOnce();
}

BOOL CDBDocEx::OpenMergeTable(BOOL labelList)
{
    if (labelList)
        m_strTableName = LabelListTable();
    m_bOpeningLabelList = labelList;
    const BOOL ok = CDBDoc::OpenCurrentTable();
    m_bOpeningLabelList = FALSE;
    if (ok) {
        m_bLabelListMode = labelList;
        SendChanged(1);
    }
    return ok;
}
