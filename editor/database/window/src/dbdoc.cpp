// The database document: the source it shows and hears of, the remembered field edit and the
// notifications of the label window.
#include "vx/dbwindow/dbdoc.h"

#include "vx/base/codepage.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbgrid.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/mergeclip.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/ui/view.h"

#include <cstring>

using vx::data::Variant;
using namespace vx::dbwindow;

IMPLEMENT_DYNCREATE(CDBDoc, CDocument)
IMPLEMENT_DYNCREATE(CDBDocEx, CDBDoc)

namespace {

// A source of the document's own, opening plain tables or the editor's merge tables.
std::shared_ptr<CDBSource> OwnSource(BOOL mergeTables)
{
    auto source = std::make_shared<CDBSource>();
    source->m_bMergeTables = mergeTables;
    return source;
}

} // namespace

// ---- CDBDoc

CDBDoc::CDBDoc() : CDBDoc(OwnSource(FALSE)) {}

// Builds on a source that may be open already and shared with others. The later initializers read
// m_source because the parameter is null once it has been moved from, so m_source has to stay
// declared ahead of the members filled from it.
CDBDoc::CDBDoc(std::shared_ptr<CDBSource> source)
    : m_source(std::move(source)), m_pCtl(m_source->m_pCtl), m_strFileName(m_source->m_strFileName),
      m_nTableMode(m_source->m_nTableMode), m_sortKey(m_source->m_sortKey), m_sortDir(m_source->m_sortDir),
      m_strTableName(m_source->m_strTableName), m_strPath(m_source->m_strPath), m_strKind(m_source->m_strKind),
      m_bFirstRowHoldsNames(m_source->m_bFirstRowHoldsNames), m_strFilter(m_source->m_strFilter)
{
    m_source->AddObserver(this);
    // No ResetState here: a source the binding opened keeps its table.
    m_nMergeClipFormat = GetMergeClipboardFormat();
    // No Jet engine library exists here, so the version test never passes.
    DWORD ms = 0, ls = 0;
    // A failed GetJetVersion gives FALSE. Each half is high word * 10000 + low word: ms 4.0 gives
    // 40000, which is not enough by itself, so ls must reach 3714.0 (37140000); ms 4.1 gives 40001
    // and passes alone.
    m_bJetEngine = m_pCtl->GetJetVersion(ms, ls) &&
                   (HIWORD(ms) * 10000u + LOWORD(ms) > 40000u || HIWORD(ls) * 10000u + LOWORD(ls) >= 37140000u);
}

CDBDoc::~CDBDoc()
{
    // Off the observer list first, so that the source cannot call a document that is being
    // destroyed, not even from Close below.
    m_source->RemoveObserver(this);
    // Another document may have taken this one's place in the binding, so the entry is cleared
    // only if it is still this one.
    if (m_pMerge && m_pMerge->GetDBDoc() == this)
        m_pMerge->SetDBDoc(nullptr);
    // The connection goes with the document unless the binding still merges from the source.
    if (!m_pMerge || m_pMerge->GetSource() != m_source.get())
        m_source->Close();
}

BOOL CDBDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    ResetState();
    return TRUE;
}

// Gives the ANSI bytes in a new[] buffer that the caller has to free with delete[]. A negative
// length measures the text up to its terminator; null text counts as empty.
char* CDBDoc::ToMultiByte(const char16_t* text, int length)
{
    const std::u16string_view view(text ? text : u"", text ? size_t(length < 0 ? std::char_traits<char16_t>::length(text) : length) : 0);
    const std::string bytes = vx::ToAnsi(view);
    // Zero filled with room to spare, so the text is terminated even when empty: 3 bytes get (3 +
    // 2) * 4 = 20, none get 8.
    const size_t size = (bytes.size() + 2) * 4;
    char* out = new char[size];
    std::memset(out, 0, size);
    std::memcpy(out, bytes.data(), bytes.size());
    return out;
}

// Resets the document's share (filter conditions, form range, remembered edit) together with the
// source's table state, so that neither outlives the other.
void CDBDoc::ResetState()
{
    for (DBFilterCondition& c : m_filterConditions)
        c = DBFilterCondition();
    m_source->ResetTableState();
    m_nFormRangeStart = -1;
    m_nFormRangeEnd = 0;
    ForgetFieldEdit();
}

BOOL CDBDoc::GetDataFileName(CString& out)
{
    out = m_strFileName;
    return !out.IsEmpty();
}

// Needs an open connection and refuses the csv and xml kinds in any letter case. The connect mode
// is not looked at here.
BOOL CDBDoc::CanEdit()
{
    return m_pCtl->m_bConnected && m_strKind.CompareNoCase(u"csv") != 0 && m_strKind.CompareNoCase(u"xml") != 0;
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

// A how of 0 is sent, so the frame has handled the change when this returns; other values are
// posted and handled later from the message queue. Both carry the document in lParam. Without a
// binding or a created window nothing goes out.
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
    // The form takes the new values before the frame hears of the change, because SendChanged(0)
    // is handled at once.
    if (CDBFormView* form = GetFormView())
        form->RefreshFieldValues();
    SendChanged(0);
}

void CDBDoc::PostRefresh() { SendChanged(1); }

void CDBDoc::ShowTableOpenedElsewhere()
{
    auto* view = dynamic_cast<CDBView*>(GetDBView());
    CDBGrid* grid = view ? view->GetGrid() : nullptr;
    // Refills only a grid that has a data source already. A grid that is not null implies a view
    // that is not null, so view needs no test of its own.
    if (grid && grid->GetDataSource())
        view->FillGrid();
}

// The result tells whether there is a form view, not whether any edit was modified.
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
    // Posted, not sent, so the caller gets its result before the frame reacts; a refused record
    // tells nobody.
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

// Asks each column in turn and gives the zero-based index of the first that answers with a true
// boolean, or -1. A column whose property raises ComError counts as a no and the search goes on.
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

// Bookmark and value are fetched into locals and stored only afterwards, so undo gets a bookmark,
// value and name that belong together. Without a bookmark the edit remembered earlier stays.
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

// An empty bookmark is what UndoFieldEdit takes for nothing to undo. The old value may stay, since
// it is not used without a bookmark.
void CDBDoc::ForgetFieldEdit()
{
    m_strEditedField.Empty();
    m_savedBookmark = Variant();
}

void CDBDoc::UndoFieldEdit()
{
    if (m_savedBookmark.IsEmpty())
        return;
    // Copies, because a change notice arriving during the move or the write runs
    // RememberFieldEdit, which overwrites the members.
    const Variant bookmark = m_savedBookmark;
    const Variant value = m_savedValue;
    const CString field = m_strEditedField;
    m_pCtl->MoveFirst();
    m_pCtl->GoToBookmark(bookmark, FALSE);
    if (!field.IsEmpty()) {
        m_pCtl->SetFieldValueByName(field, value);
        // Forgotten after the write, so that anything remembered while the old value was put back
        // goes too and a second undo does nothing.
        ForgetFieldEdit();
        UpdateViews();
        return;
    }
    // A remembered record without a field is a new record: undoing it deletes it.
    if (CWnd* wnd = GetDBMainWnd(); wnd && wnd->GetSafeHwnd())
        wnd->SendMessage(WM_COMMAND, 11959);
}

// ---- CDBDocEx

CDBDocEx::CDBDocEx() : CDBDocEx(OwnSource(TRUE)) {}

CDBDocEx::CDBDocEx(std::shared_ptr<CDBSource> source)
    : CDBDoc(std::move(source)), m_strServerName(GetRecordSource()->m_strServerName),
      m_bLabelListMode(GetRecordSource()->m_bLabelListMode)
{
}

// A null binding gives the document a merge-table source of its own. The delegated constructor
// runs first, so m_pMerge is set on a document that already observes its source.
CDBDocEx::CDBDocEx(CDBMerge* binding) : CDBDocEx(binding ? binding->SharedRecordSource() : OwnSource(TRUE))
{
    m_pMerge = binding;
    m_dbMenu.LoadMenu(IDR_DATABASE_MENU);
}

BOOL CDBDocEx::CanEdit() { return CDBDoc::CanEdit() && !m_bLabelListMode; }

BOOL CDBDocEx::GetDataFileName(CString& out)
{
    // The label list goes by a resource string instead of its file path, and the answer is TRUE
    // whatever the string lookup gives.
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
        // With 5 records the grid has 6 rows, so positions 1 to 5 qualify; 0, negative and too
        // large ones leave the row alone. A row that is already current is not set again.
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
    // Code 0 is the command itself and -1 its update request, so the application comes first both
    // in running these ids and in enabling them.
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

// An ordinary file goes through the mode question, a label list straight to the source. The import
// offer comes only once the list is connected, and its outcome does not change the TRUE.
BOOL CDBDocEx::OpenDatabaseFile(const CString& path, BOOL labelList)
{
    if (!labelList)
        return OpenWithModeChoice(path, FALSE);
    if (!GetRecordSource()->ConnectLabelList(path))
        return FALSE;
    OfferOldLabelListImport();
    return TRUE;
}

void CDBDocEx::OnSourceTableOpened()
{
    // While m_asking is set the grid is left as it is, but the frame still gets its posted notice.
    if (!m_asking)
        ShowTableOpenedElsewhere();
    SendChanged(1);
}

void CDBDocEx::OnSourceLabelListRecordsAdded()
{
    // An edit remembered before the records came in can no longer be undone after this.
    // LabelListRecordsAdded takes the same two steps for the binding.
    ForgetFieldEdit();
    NotifyLabelListChanged(1);
}
