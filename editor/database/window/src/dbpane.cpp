// The database pane and its bar.
#include "vx/dbwindow/dbpane.h"

#include "vx/base/profile.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbeditjoint.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/dbwindowhost.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <algorithm>
#include <iterator>

namespace vx::dbwindow {

namespace {
// Shows a label's database as a grid or a form under a button bar, and keeps the list of recent
// databases in the profile. CreatePane builds the bar and both views over one document, SwitchView
// swaps the views, and the CDBMainWnd methods beginning with Can decide what is offered. Commands
// arrive in CDBMainWnd::OnCmdMsg, which acts on the document, its control or the grid; record
// moves and filter changes then refresh the counter and name on the bar. Changes from elsewhere
// come in as VXM_DB_CHANGED or through the functions that InstallDatabaseViewLinks registers.
const char16_t kRecentSection[] = u"Recent File List Database";
// Entry names count from 1, so index 0 is stored as "1"; the older form of the same slot is
// "File1".
CString EntryName(int i)
{
    CString name;
    name.Format(u"%d", i + 1);
    return name;
}
// Entries written by earlier versions, read when the current name is missing.
CString OldEntryName(int i)
{
    CString name;
    name.Format(u"File%d", i + 1);
    return name;
}
} // namespace

// Empty slots are skipped, so the result can be shorter than count and a path's place in it need
// not match its slot number.
std::vector<CString> ReadRecentDatabases(int count)
{
    std::vector<CString> list;
    for (int i = 0; i < count; ++i) {
        CString path(vx::CurrentProfile().GetProfileStringW(kRecentSection, EntryName(i), u"").c_str());
        if (path.IsEmpty())
            path = CString(vx::CurrentProfile().GetProfileStringW(kRecentSection, OldEntryName(i), u"").c_str());
        if (!path.IsEmpty())
            list.push_back(path);
    }
    return list;
}

// Puts the path in front and drops any other spelling of it that differs only in case. With a, b,
// c stored and a count of 3, adding B gives B, a, c, and adding d gives d, a, b.
void AddRecentDatabase(const CString& path, int count)
{
    if (path.IsEmpty() || count <= 0)
        return;
    // The whole list has to be read before the loop below starts, because that loop overwrites the
    // new names and deletes the old ones.
    std::vector<CString> list = ReadRecentDatabases(count);
    std::erase_if(list, [&](const CString& p) { return p.CompareNoCase(path) == 0; });
    list.insert(list.begin(), path);
    if (int(list.size()) > count)
        list.resize(std::size_t(count));
    // The loop runs over all slots, not just the filled ones: a null value deletes the entry, so
    // nothing stale stays behind a list that became shorter.
    for (int i = 0; i < count; ++i) {
        vx::CurrentProfile().WriteProfileStringW(kRecentSection, EntryName(i),
                                                 i < int(list.size()) ? list[std::size_t(i)].GetString() : nullptr);
        // The list now lives under the new names; an old entry left behind would come back.
        vx::CurrentProfile().WriteProfileStringW(kRecentSection, OldEntryName(i), nullptr);
    }
}

namespace {
// While this is null, AttachButtons makes no buttons. CreatePane ignores that result, so the maker
// has to be set before a pane is created.
BarButtonMaker g_barButtonMaker = nullptr;
} // namespace

void SetBarButtonMaker(BarButtonMaker maker) { g_barButtonMaker = maker; }
bool HasBarButtonMaker() { return g_barButtonMaker != nullptr; }

// Grid and form are reached by separate routes, the grid through the document and the form through
// the window that hosts the pane. A null or foreign argument only skips its own half, since the
// casts then give null.
void RefreshDatabaseViews(CDocument* dbDoc, BOOL labelList, CFrameWnd* window)
{
    auto* doc = dynamic_cast<CDBDoc*>(dbDoc);
    if (auto* grid = doc ? dynamic_cast<CDBViewEx*>(doc->GetDBView()) : nullptr)
        grid->ClearSortFilterAndReload(labelList);
    // The label window's lower row holds the pane, its grid view's frame.
    auto* host = dynamic_cast<IVxDatabaseWindow*>(window);
    CView* shown = host ? host->GetDatabaseView() : nullptr;
    if (auto* pane = shown ? dynamic_cast<CDBMainWnd*>(shown->GetParentFrame()) : nullptr)
        pane->RefreshFormView();
}

void SetDatabaseGridColor(CDocument* dbDoc, COLORREF color)
{
    auto* doc = dynamic_cast<CDBDoc*>(dbDoc);
    if (auto* grid = doc ? dynamic_cast<CDBView*>(doc->GetDBView()) : nullptr)
        grid->SetBackgroundColor(color);
}

namespace {
// Returns -1 when there is no grid to export from, 0 when the export failed and 1 when it
// succeeded, so a caller can tell a missing view from a failure.
int ExportThroughGrid(CDocument* dbDoc, LPCTSTR path, BOOL selectionOnly, BOOL unicode)
{
    auto* doc = dynamic_cast<CDBDoc*>(dbDoc);
    auto* grid = doc ? dynamic_cast<CDBView*>(doc->GetDBView()) : nullptr;
    if (!grid || !grid->GetGrid())
        return -1;
    return grid->ExportRecords(CString(path), selectionOnly, unicode) ? 1 : 0;
}
} // namespace

void InstallDatabaseViewLinks()
{
    SetDatabaseViewRefresher(&RefreshDatabaseViews);
    SetDatabaseGridColorSetter(&SetDatabaseGridColor);
    SetDatabaseViewExporter(&ExportThroughGrid);
}

} // namespace vx::dbwindow

// Record 3 of 10 reads "3/10", or "10/3" for a right-to-left counter. Negative numbers are shown
// as 0.
CString CDBToolBar::CounterText(int current, int count, BOOL rightToLeft)
{
    int first = rightToLeft ? count : current;
    int second = rightToLeft ? current : count;
    CString text;
    text.Format(u"%d/%d", first < 0 ? 0 : first, second < 0 ? 0 : second);
    return text;
}

// Brings counter and name in line with the document. Without a document or its control both texts
// are emptied; with a control but a closed table the counter reads 0/0 and the name stays.
void CDBToolBar::RefreshTexts(CDBDoc* doc)
{
    // The buttons' tips come from their strings, as on the editor's other bars.
    EnableControlToolTips(this, TRUE);
    CWnd* counter = GetDlgItem(int(IDC_DB_PANE_COUNTER));
    CWnd* name = GetDlgItem(int(IDC_DB_PANE_NAME));
    if (!doc || !doc->GetDBCtl()) {
        m_nCurrentRecord = m_nRecordCount = 0;
        if (counter)
            counter->SetWindowText(u"");
        if (name)
            name->SetWindowText(u"");
        return;
    }
    m_nRecordCount = doc->IsTableOpen() ? doc->GetRecordCount() : 0;
    m_nCurrentRecord = doc->IsTableOpen() ? doc->GetAbsolutePosition() : 0;
    // The reading direction is taken from the counter control itself, not from the bar.
    if (counter)
        counter->SetWindowText(CounterText(m_nCurrentRecord, m_nRecordCount, (counter->GetExStyle() & WS_EX_LAYOUTRTL) != 0));
    if (name) {
        auto* ex = dynamic_cast<CDBDocEx*>(doc);
        name->SetWindowText(ex && ex->IsLabelListMode() ? vx::LoadStringOrEmpty(IDS_LABELLIST_NAME) : doc->m_strFileName);
    }
}

namespace {
// The glossy face with its outline.
constexpr WORD kBarButtonFlags = 2;
// The bar's buttons over the cells of bitmap 8003. Change database (11903) has a picture but
// no place on the bar.
vx::dbwindow::BarButton g_barButtons[] = {
    {ID_DB_FIRST_RECORD, 0, kBarButtonFlags},   {ID_DB_PREV_RECORD, 1, kBarButtonFlags},
    {ID_DB_NEXT_RECORD, 2, kBarButtonFlags},    {ID_DB_LAST_RECORD, 3, kBarButtonFlags},
    {ID_DB_SHOW_GRID, 4, kBarButtonFlags},      {ID_DB_SHOW_FORM, 5, kBarButtonFlags},
    {ID_DB_SORT_ASCENDING, 6, kBarButtonFlags}, {ID_DB_SORT_DESCENDING, 7, kBarButtonFlags},
    {ID_DB_SEARCH, 8, kBarButtonFlags},         {ID_DB_FILTER_TOGGLE, 9, kBarButtonFlags},
    {11903, 10, kBarButtonFlags},
};
constexpr int kBarButtonCount = int(std::size(g_barButtons));
// The button table is shared by all bars, so the swap outlives the bar that made it. ButtonImage
// reports the swapped pictures from then on.
bool g_recordArrowsSwapped = false;

} // namespace

BOOL CDBToolBar::AttachButtons()
{
    // The arrows point the way the records run.
    if ((GetExStyle() & WS_EX_LAYOUTRTL) && !g_recordArrowsSwapped) {
        g_recordArrowsSwapped = true;
        // Images 0, 1, 2, 3 become 3, 2, 1, 0, so the first-record button takes the picture of the
        // last-record one. This relies on the four record commands standing first in the table, in
        // that order.
        for (int i = 0; i < 4; ++i)
            g_barButtons[i].image = WORD(3 - i);
    }
    if (!vx::dbwindow::g_barButtonMaker)
        return FALSE;
    m_buttons = vx::dbwindow::g_barButtonMaker(this, g_barButtons, kBarButtonCount, IDB_DB_PANE_BUTTONS,
                                               kBarButtonCount);
    return m_buttons != nullptr;
}

// Gives the bitmap cell of a command, or -1 for a command that is not in the table.
int CDBToolBar::ButtonImage(UINT id)
{
    for (const auto& b : g_barButtons)
        if (b.id == id)
            return b.image;
    return -1;
}

// Works out one button's state from the pane that the bar is docked in. It needs both a grid view
// and a document; lacking either, it empties and disables the whole bar.
void CDBToolBar::OnUpdateButton(CCmdUI* pCmdUI)
{
    auto* pane = dynamic_cast<CDBMainWnd*>(GetDockingFrame());
    CDBDocEx* doc = pane && pane->GetGridView() ? pane->GetDocument() : nullptr;
    if (!doc) {
        // OnCmdMsg does not send the record arrows' updates here, so every button in the table is
        // disabled directly and not only the one being asked about.
        for (const auto& b : g_barButtons)
            if (CWnd* w = GetDlgItem(int(b.id)))
                w->EnableWindow(FALSE);
        pCmdUI->Enable(FALSE);
        for (UINT id : {IDC_DB_PANE_COUNTER, IDC_DB_PANE_NAME})
            if (CWnd* w = GetDlgItem(int(id))) {
                CString text;
                w->GetWindowText(text);
                // Updates come again and again, so the text is set only when there is something to
                // clear.
                if (!text.IsEmpty())
                    w->SetWindowText(u"");
            }
        return;
    }
    const UINT id = pCmdUI->m_nID;
    // An open table is the basic condition. The cases below can only narrow it, apart from the
    // check marks they set.
    BOOL enable = doc->IsTableOpen();
    switch (id) {
    case ID_DB_SHOW_GRID:
    case ID_DB_SHOW_FORM: {
        // View 1 is the form and view 0 the grid, so exactly one of the two buttons counts as
        // pressed.
        const int pressed = pane->GetCurrentView() == (id == ID_DB_SHOW_FORM ? 1 : 0) ? 1 : 0;
        CWnd* button = pCmdUI->m_pOther;
        // The check is set only when the button reports a different state; without a button to
        // ask, it is set each time.
        if (!button || int(button->SendMessage(BM_GETCHECK)) != pressed)
            pCmdUI->SetCheck(pressed);
        break;
    }
    case ID_DB_SEARCH: enable = enable && pane->CanSearch(); break;
    case ID_DB_SORT_ASCENDING:
    case ID_DB_SORT_DESCENDING: enable = enable && pane->CanSort(id); break;
    case ID_DB_FILTER_TOGGLE:
        enable = enable && doc->m_nTableMode != 1;
        // The button looks pressed as long as the document has a filter, even where table mode 1
        // disables it.
        pCmdUI->SetCheck(doc->GetFilter().IsEmpty() ? 0 : 1);
        break;
    default: break;
    }
    pCmdUI->Enable(enable);
}

BOOL CDBToolBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // MFC routes WM_NOTIFY through here with the message in the high word of nCode and the
    // notification code in the low word. Only 16 bits of the code survive, hence the masks on the
    // TTN constants in the comparisons.
    if (HIWORD(DWORD(nCode)) == WM_NOTIFY && pExtra) {
        const UINT code = LOWORD(DWORD(nCode));
        if (code == (TTN_NEEDTEXTW & 0xFFFF) || code == (TTN_NEEDTEXTA & 0xFFFF)) {
            auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
            return OnToolTipNeedText(notify->pNMHDR, notify->pResult);
        }
        // The tip went: the status bar no longer tells what the button does.
        if (code == (TTN_POP & 0xFFFF)) {
            vx::SetMainFrameStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE).GetString());
            return TRUE;
        }
    }
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        switch (nID) {
        case ID_DB_SEARCH:
        case ID_DB_SHOW_GRID:
        case ID_DB_SHOW_FORM:
        case ID_DB_SORT_ASCENDING:
        case ID_DB_SORT_DESCENDING:
        case ID_DB_FILTER_TOGGLE: OnUpdateButton(static_cast<CCmdUI*>(pExtra)); return TRUE;
        default: break;
        }
    }
    return CDialogBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Builds the frame, then the bar, the grid and the form. A failure of the frame, bar or grid fails
// the whole pane. A null document does too, but only after the frame and bar have been created.
BOOL CDBMainWnd::CreatePane(CWnd* parent, const RECT& rect, CDBDocEx* doc)
{
    m_pDoc = doc;
    if (!Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, AFX_IDW_PANE_FIRST + 1))
        return FALSE;
    if (!m_wndToolBar.Create(this, IDD_DB_PANE_BAR, CBRS_ALIGN_TOP, ID_DB_PANE_BAR))
        return FALSE;
    m_wndToolBar.AttachButtons();
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    if (!doc)
        return FALSE;
    CRect area;
    GetClientRect(&area);
    m_pGridView = new CDBViewEx;
    if (!m_pGridView->CreateForDocument(doc, this, area, ID_DB_GRID_VIEW)) {
        m_pGridView = nullptr;
        return FALSE;
    }
    AddToClient(m_pGridView);
    m_pFormView = new CDBFormView;
    // The form is optional: if it cannot be created, the pane goes on with the grid alone and
    // SwitchView refuses view 1.
    if (m_pFormView->CreateForDocument(doc, this, area)) {
        m_pFormView->SetDlgCtrlID(int(ID_DB_FORM_VIEW));
        // Both views are created over the same area, so the form has to start hidden.
        m_pFormView->ShowWindow(SW_HIDE);
        AddToClient(m_pFormView);
        m_pFormView->SetGridView(m_pGridView);
    } else {
        m_pFormView = nullptr;
    }
    m_nCurrentView = 0;
    // The label view stays active until the user turns to the grid.
    SetActiveView(m_pGridView, FALSE);
    RecalcLayout();
    m_wndToolBar.RefreshTexts(doc);
    return TRUE;
}

// Returns the view now shown. It returns null and changes nothing when the number is not 0 or 1 or
// when one of the two views is missing, so callers can test the result before they touch the form.
CView* CDBMainWnd::SwitchView(int view)
{
    CView* views[2] = {static_cast<CView*>(m_pGridView), m_pFormView};
    if (view < 0 || view > 1 || !views[m_nCurrentView] || !views[view])
        return nullptr;
    // Asking for the view already shown succeeds without swapping ids or moving the focus.
    if (view == m_nCurrentView)
        return views[view];
    CView* old = views[m_nCurrentView];
    CView* now = views[view];
    // The shown view always carries the first id.
    const int oldId = old->GetDlgCtrlID();
    old->SetDlgCtrlID(now->GetDlgCtrlID());
    now->SetDlgCtrlID(oldId);
    old->ShowWindow(SW_HIDE);
    now->ShowWindow(SW_SHOW);
    SetActiveView(now);
    m_nCurrentView = view;
    RecalcLayout();
    now->Invalidate();
    return now;
}

// Edits still pending in the form are committed on the way out, and the grid is then redrawn
// because its cells may show the fields just changed.
void CDBMainWnd::ShowRecordView()
{
    if (m_nCurrentView != 1)
        return;
    SwitchView(0);
    if (m_pFormView)
        m_pFormView->CommitModifiedEdits();
    if (m_pGridView)
        m_pGridView->Invalidate();
}

// Stores the range of fields for the form in the document first, then switches, and rebuilds the
// form only if the switch worked. The form is rebuilt on each such switch, so it need not be kept
// current while hidden.
void CDBMainWnd::ShowFormView()
{
    if (m_nCurrentView != 0 || !m_pGridView || !m_pDoc)
        return;
    if (CDBGrid* g = m_pGridView->GetGrid(); g && m_pGridView->IsAllRowsSelected()) {
        // The grid's first two columns hold no fields.
        m_pDoc->m_nFormRangeStart = int(std::min(g->GetCol(), g->GetColSel()) - 2);
        // A selection can be dragged either way, so the two ends are sorted. Columns 6 back to 4
        // give the fields 2 to 4, counted from 0.
        m_pDoc->m_nFormRangeEnd = int(std::max(g->GetCol(), g->GetColSel()) - 2);
    } else {
        // A start of -1 means no range. The end keeps its old value, so the start has to be tested
        // first.
        m_pDoc->m_nFormRangeStart = -1;
    }
    if (!SwitchView(1))
        return;
    if (m_pFormView) {
        m_pFormView->RebuildForm(m_pDoc->IsLabelListMode());
        m_pFormView->Invalidate();
    }
}

// Does nothing while the grid is shown, since ShowFormView rebuilds the form anyway.
void CDBMainWnd::RefreshFormView()
{
    if (m_nCurrentView != 1 || !m_pFormView || !m_pDoc)
        return;
    m_pFormView->RebuildForm(m_pDoc->IsLabelListMode());
    m_pFormView->Invalidate();
}

namespace {
// The file dialogs' kind of database files.
constexpr int kDatabaseFileKind = 1;
// The commands the label window leaves to the pane.
constexpr UINT kFirstPaneCommand = 11940;
// Both ends belong to the range. OnCmdMsg answers the question for a handler from these two
// numbers alone, so a new pane command outside them would be reported as having none.
constexpr UINT kLastPaneCommand = 11980;
} // namespace

// Returns TRUE only when the dialog was confirmed. Without a label document bound to the database
// there is nothing to edit.
BOOL CDBMainWnd::EditJoinedFields()
{
    CDBMerge* merge = m_pDoc ? m_pDoc->GetMergeBinding() : nullptr;
    CVxDoc* label = merge ? merge->m_document : nullptr;
    if (!label)
        return FALSE;
    CDBEditJointDlg dialog(this);
    dialog.SetLabelDocument(label);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // The objects' joined fields take the new definitions.
    merge->LinkJointFields();
    label->RebindMergeObjects();
    // Only the notices to the bars depend on the frame services; the label's views are redrawn
    // either way.
    if (IVxFrameServices* frame = vx::FrameServices()) {
        frame->PostToPropertyBars(PBM_DATABASE, 0x8000, 1);
        frame->PostToObjectDock(VXM_SIDEBAR_RELOAD, 1, 0);
    }
    label->UpdateAllViews(nullptr);
    return TRUE;
}

BOOL CDBMainWnd::CanNavigate(UINT command) const
{
    // Handed-over records are walked in the binding, not in the list the pane shows.
    if (auto* merge = m_pDoc ? dynamic_cast<const CDBMergeEx*>(m_pDoc->GetMergeBinding()) : nullptr;
        merge && merge->GetSourceKind() == 2) {
        // A negative position counts as 0. Back moves are then off, and forward moves are on as
        // soon as there is one record.
        const int current = std::max(0, merge->GetCurrentPosition());
        switch (command) {
        case ID_DB_FIRST_RECORD:
        case ID_DB_PREV_RECORD: return current > 1;
        case ID_DB_NEXT_RECORD:
        case ID_DB_LAST_RECORD: return current < merge->GetRecordCount();
        default: return FALSE;
        }
    }
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    if (!ctl || !ctl->m_bTableOpen)
        return FALSE;
    // On record 1 of 5 the back commands are off and the forward ones on; on record 5 it is the
    // other way round. The BOF and EOF flags can refuse a move even where the numbers would allow
    // it.
    const long position = ctl->GetAbsolutePosition();
    switch (command) {
    case ID_DB_FIRST_RECORD:
    case ID_DB_PREV_RECORD:
        return position > 1 && !ctl->IsBOF();
    case ID_DB_NEXT_RECORD:
    case ID_DB_LAST_RECORD:
        return position < ctl->GetRecordCount() && !ctl->IsEOF();
    default:
        return FALSE;
    }
}

void CDBMainWnd::Navigate(UINT command)
{
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    if (!ctl || !ctl->m_bTableOpen)
        return;
    // Kept so that the label is refreshed only when the record really changed, not after a press
    // that led nowhere.
    const long before = ctl->GetAbsolutePosition();
    switch (command) {
    case ID_DB_FIRST_RECORD: ctl->MoveFirst(); break;
    case ID_DB_PREV_RECORD:
        // Checked again because a step back from the first record would leave the table; the
        // next-record case guards the other end in the same way.
        if (CanNavigate(command))
            ctl->MovePrev();
        break;
    case ID_DB_NEXT_RECORD:
        if (CanNavigate(command))
            ctl->MoveNext();
        break;
    case ID_DB_LAST_RECORD: ctl->MoveLast(); break;
    default: return;
    }
    RefreshFromDocument();
    // The label shows the record the bar now counts.
    if (ctl->GetAbsolutePosition() != before)
        m_pDoc->PostRefresh();
}

// Carries the control's current record over to whatever the pane shows: the grid row, the form's
// fields if the form is in front, and the bar's texts. Navigate calls it after a move and
// WindowProc when a change is announced.
void CDBMainWnd::RefreshFromDocument()
{
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    if (m_pGridView && ctl && ctl->m_bTableOpen)
        if (CDBGrid* g = m_pGridView->GetGrid()) {
            const long position = ctl->GetAbsolutePosition();
            // The row number equals the record position, with row 0 left out. In a grid of 11 rows
            // the positions 1 to 10 are followed, and others leave the current row alone.
            if (position >= 1 && position < g->GetRows() && position != g->GetRow()) {
                g->SetRow(position);
                g->ShowCell(position, g->GetCol());
            }
        }
    if (m_pFormView && m_nCurrentView == 1)
        m_pFormView->RefreshFieldValues();
    m_wndToolBar.RefreshTexts(m_pDoc);
}

// Compacting needs a local database file: a table open for writing, no server name, kind mdb or
// idx in any case, and a file that can be written to.
BOOL CDBMainWnd::CanCompact() const
{
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    if (!ctl || !ctl->m_bTableOpen || ctl->IsReadOnly() || !m_pDoc->GetServerName().IsEmpty())
        return FALSE;
    const CString& kind = m_pDoc->m_strKind;
    return (kind.CompareNoCase(u"mdb") == 0 || kind.CompareNoCase(u"idx") == 0) && IsDatabaseFileWritable(m_pDoc->m_strPath);
}

BOOL CDBMainWnd::CanSearch() const
{
    return m_pGridView && m_pDoc && m_pDoc->IsTableOpen() && m_pDoc->GetRecordCount() >= 1;
}

// Sorting is offered only from the grid view, as it refers to the grid's current column. XML
// sources and table mode 1 are ruled out, and fewer than two records leave nothing to put in
// order.
BOOL CDBMainWnd::CanSort(UINT command) const
{
    if (m_nCurrentView != 0 || !m_pGridView || !m_pDoc || !m_pDoc->IsTableOpen())
        return FALSE;
    if (m_pDoc->m_strKind.CompareNoCase(u"xml") == 0 || m_pDoc->m_nTableMode == 1)
        return FALSE;
    const long field = m_pGridView->GetCurrentFieldIndex();
    if (field < 0 || m_pDoc->GetRecordCount() < 2)
        return FALSE;
    // The engine-version flag is not asked: every engine behind the access object here sorts.
    if (command == ID_DB_SORT_DIALOG)
        return TRUE;
    // The one-key commands also depend on the type of the current field. The sort dialog returned
    // before this point, because it filters its own list of fields by the same masks.
    const DWORD mask = m_pDoc->IsLabelListMode() ? VX_FIELDS_LONG_TEXT : VX_FIELDS_TEXT;
    return IsFieldTypeAllowed(mask, m_pDoc->GetDBCtl()->GetFieldType(field));
}

// One object with a non-empty rectangle on the bound label is enough, even with no records.
// Otherwise the open table must hold at least one record.
BOOL CDBMainWnd::CanExport() const
{
    CDBMerge* merge = m_pDoc ? m_pDoc->GetMergeBinding() : nullptr;
    if (CVxObjList* list = merge && merge->m_document ? merge->m_document->GetObjectList() : nullptr)
        for (POSITION pos = list->GetHeadPosition(); pos;)
            if (CVxObj* obj = list->GetNextObj(pos); obj && !::IsRectEmpty(&obj->m_rect))
                return TRUE;
    return m_pDoc && m_pDoc->IsTableOpen() && m_pDoc->GetRecordCount() >= 1;
}

BOOL CDBMainWnd::CanImport() const
{
    CDBCtl* ctl = m_pDoc ? m_pDoc->GetDBCtl() : nullptr;
    return ctl && ctl->m_bTableOpen && !ctl->IsReadOnly() && m_pDoc->m_nTableMode == 0;
}

// Returns TRUE only if at least one record was added; a cancelled wizard and an import of nothing
// both give FALSE.
BOOL CDBMainWnd::ImportTextFile(const CString& path)
{
    if (!CanImport())
        return FALSE;
    vx::dbwindow::ImportChoice choice;
    if (!vx::dbwindow::RunImportWizard(m_pDoc, path, choice))
        return FALSE;
    // The filter is stopped and the grid emptied before records are added. It is filled again
    // afterwards whatever the import returned, or it would stay blank.
    if (m_pGridView) {
        m_pGridView->StopFilter();
        m_pGridView->ClearGrid();
    }
    // The path comes from the wizard's choice, not from the argument that only started the wizard.
    const int added = m_pDoc->ImportTextFile(choice.path, wchar_t(choice.separator), choice.firstRowHoldsNames);
    if (m_pGridView)
        m_pGridView->FillGrid();
    m_wndToolBar.RefreshTexts(m_pDoc);
    return added > 0;
}

// FALSE means one thing only: the database could not be opened again. A command that is not
// available or a question answered with no returns TRUE, because the caller closes the database on
// FALSE.
BOOL CDBMainWnd::CompactAndRepair()
{
    if (!CanCompact())
        return TRUE;
    CDBCtl* ctl = m_pDoc->GetDBCtl();
    const BOOL labelList = m_pDoc->IsLabelListMode();
    CString question;
    question.Format(vx::LoadStringOrEmpty(IDS_DB_COMPACT_QUESTION),
                    labelList ? vx::LoadStringOrEmpty(IDS_LABELLIST_NAME).GetString() : m_pDoc->m_strFileName.GetString());
    if (RtlAwareMessageBox(question, MB_YESNO) != IDYES)
        return TRUE;
    // The grid is emptied and pending form edits are committed while the old connection is still
    // open.
    if (m_pGridView)
        m_pGridView->ClearGrid();
    if (m_pFormView)
        m_pFormView->CommitModifiedEdits();
    // Table name, sort keys, mode and filter are held in locals across the reopening and put back
    // before OpenMergeTable, so the table opens with the settings it had. The path is a copy too,
    // so the call to Connect does not depend on the document's own member.
    const CString table = m_pDoc->m_strTableName;
    CString keys[3];
    short dirs[3];
    for (int i = 0; i < 3; ++i) {
        keys[i] = m_pDoc->m_sortKey[i];
        dirs[i] = m_pDoc->m_sortDir[i];
    }
    const int mode = m_pDoc->m_nTableMode;
    const CString filter = m_pDoc->GetFilter();
    const CString path = m_pDoc->m_strPath;
    if (labelList)
        ctl->MarkAllTemporary();
    ctl->CompactDatabase(path);
    if (!m_pDoc->Connect(path, 0, u"", u"", u"", TRUE)) {
        // The label window takes the database away; the bars show none from now on.
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->PostToPropertyBars(PBM_DATABASE, 0x8000, -1);
        return FALSE;
    }
    m_pDoc->m_strTableName = table;
    for (int i = 0; i < 3; ++i) {
        m_pDoc->m_sortKey[i] = keys[i];
        m_pDoc->m_sortDir[i] = dirs[i];
    }
    m_pDoc->m_nTableMode = mode;
    m_pDoc->SetFilter(filter);
    m_pDoc->OpenMergeTable(labelList);
    // The grid was emptied above and is filled only from an open table. The pane then returns to
    // the grid, even if the form was in front.
    if (m_pDoc->IsTableOpen() && m_pGridView) {
        m_pGridView->FillGrid();
        SwitchView(0);
    }
    m_wndToolBar.RefreshTexts(m_pDoc);
    return TRUE;
}

// The order of the tests matters. The question for a handler is answered first, so that it cannot
// run a command; then come the pane's own commands, and what is left goes to the grid or the base
// class.
BOOL CDBMainWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A menu item that no update handler enabled only asks whether a handler exists: the pane's
    // commands have one, and none may run for the question.
    if (nCode == CN_COMMAND && pHandlerInfo)
        return nID >= kFirstPaneCommand && nID <= kLastPaneCommand;
    // Relies on the four record commands having consecutive numbers from first to last.
    if (nID >= ID_DB_FIRST_RECORD && nID <= ID_DB_LAST_RECORD) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(CanNavigate(nID));
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            Navigate(nID);
            return TRUE;
        }
    }
    if (nID == ID_DB_SHOW_GRID || nID == ID_DB_SHOW_FORM) {
        const int view = nID == ID_DB_SHOW_GRID ? 0 : 1;
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            ui->Enable(m_pDoc && m_pDoc->IsTableOpen());
            ui->SetCheck(m_nCurrentView == view);
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            if (view == 0)
                ShowRecordView();
            else
                ShowFormView();
            return TRUE;
        }
    }
    if (nID == ID_DB_COMPACT) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(CanCompact());
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            // A failed reopen leaves the label without its database, as when the label window
            // routes the command; the pane is gone afterwards.
            if (!CompactAndRepair())
                if (auto* window = dynamic_cast<IVxDatabaseWindow*>(GetParentFrame()))
                    window->CloseDatabase();
            // CloseDatabase may have destroyed this pane, so nothing after it may use a member.
            return TRUE;
        }
    }
    if (nID == ID_DB_IMPORT) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(CanImport());
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            // The command tests the condition itself and does not count on an update having
            // disabled the menu item before.
            if (!CanImport())
                return TRUE;
            const CString filter = vx::LoadStringOrEmpty(11777) + vx::LoadStringOrEmpty(11779) + u"|";
            CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter, this);
            // The dialog starts where the last database file was chosen.
            const CString folder = vx::dbwindow::InitialFileFolder(kDatabaseFileKind, CString());
            // lpstrInitialDir only points into the folder string, which therefore has to live
            // until DoModal returns.
            if (!folder.IsEmpty())
                dialog.m_ofn.lpstrInitialDir = folder.GetString();
            if (dialog.DoModal() == IDOK) {
                vx::dbwindow::RememberFileFolder(kDatabaseFileKind, dialog.GetPathName());
                ImportTextFile(dialog.GetPathName());
            }
            return TRUE;
        }
    }
    // For searching, sorting and exporting only the enabled state is settled here. Their commands
    // fall through to the grid or the base class below.
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        switch (nID) {
        case ID_DB_SEARCH: ui->Enable(CanSearch()); return TRUE;
        case ID_DB_SORT_DIALOG:
        case ID_DB_SORT_ASCENDING:
        case ID_DB_SORT_DESCENDING: ui->Enable(CanSort(nID)); return TRUE;
        case ID_DB_EXPORT: ui->Enable(CanExport()); return TRUE;
        default: break;
        }
    }
    // No update handler: the joined fields are always offered.
    if (nID == ID_DB_JOINED_FIELDS && nCode == CN_COMMAND) {
        EditJoinedFields();
        return TRUE;
    }
    if (nID == ID_DB_FILTER_SETTINGS || nID == ID_DB_STOP_FILTER || nID == ID_DB_FILTER_TOGGLE) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            const BOOL filtered = m_pDoc && !m_pDoc->GetFilter().IsEmpty();
            // Filter settings and the toggle are ruled out in table mode 1, while stopping a
            // filter only needs a grid and a filter that is set.
            const BOOL notQuery = m_pGridView && m_pDoc && m_pDoc->m_nTableMode != 1;
            if (nID == ID_DB_FILTER_SETTINGS)
                ui->Enable(notQuery);
            else if (nID == ID_DB_STOP_FILTER)
                ui->Enable(m_pGridView && filtered);
            else {
                ui->Enable(notQuery && m_pDoc->IsTableOpen());
                ui->SetCheck(filtered ? 1 : 0);
            }
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            if (m_pGridView && m_pDoc) {
                // The toggle works both ways: with a filter set it removes it, and without one it
                // opens the settings, just as the settings command does.
                const BOOL stop = nID == ID_DB_STOP_FILTER || (nID == ID_DB_FILTER_TOGGLE && !m_pDoc->GetFilter().IsEmpty());
                if (stop)
                    m_pGridView->StopFilter();
                else
                    m_pGridView->FilterSettings();
                // The filtered table may hold other records and a form built for the old ones.
                RefreshFormView();
                m_wndToolBar.RefreshTexts(m_pDoc);
            }
            return TRUE;
        }
    }
    // The bar's other commands go to the grid even while the form is shown.
    if (m_pGridView && m_nCurrentView == 1 && m_pGridView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The base frame offers the command to the active view first, which is how the grid gets its
    // commands while it is the active one.
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// VXM_DB_CHANGED is answered here and goes no further; the pane then catches up with the record
// the control stands on.
LRESULT CDBMainWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == VXM_DB_CHANGED) {
        RefreshFromDocument();
        return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}
