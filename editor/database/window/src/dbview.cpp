// The grid view of the database pane and its commands.
#include "vx/dbwindow/dbview.h"

#include "vx/base/codepage.h"
#include "vx/base/locale.h"
#include "vx/base/profile.h"
#include "vx/data/adodefs.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbfilter.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbsearch.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/dbvalue.h"
#include "vx/merge/dbbinding.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/mergeclip.h"
#include "vx/document/userprofile.h"
#include "vx/print/printdc.h"
#include "vx/print/printers.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/cursor.h"
#include "vx/ui/frame.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

using vx::data::Variant;

IMPLEMENT_DYNCREATE(CDBView, CView)

namespace {
// System colours as the grid uses them.
constexpr long kButtonText = 0x000000;
// These are COLORREF values, ordered blue, green, red from the high byte down: 0xD77800 is blue
// 215, green 120, red 0.
constexpr long kHighlight = 0xD77800;
constexpr long kHighlightText = 0xFFFFFF;
constexpr long kWindow = 0xFFFFFF;
constexpr long kWindowText = 0x000000;
// Column 0 holds the check boxes and keeps this width; column 1 holds the record numbers and
// starts at kNumberWidth, which saved widths can replace.
constexpr long kCheckWidth = 256;
constexpr long kNumberWidth = 512;

// The place of "BkgrColor" in the user settings record.
constexpr size_t kBkgrColorSetting = 19;

const char16_t kLayoutSection[] = u"Layout Settings";
const char16_t kCellWidths[] = u"CellWidths";
// The place of "LabelListAutoWidth" in the user settings record, which is saved at exit and
// which the options change.
constexpr size_t kAutoWidthSetting = 30;

bool IsTextFieldType(long type)
{
    return type == adBSTR || type == adChar || type == adWChar || type == adVarChar || type == adVarWChar ||
           type == adLongVarChar || type == adLongVarWChar;
}

// Copies the bytes into a new movable block for the clipboard or a drag. The block starts zeroed,
// so the extra terminator bytes already form the closing null: 1 for ANSI, 2 for UTF-16, 0 for
// binary data. The UTF-16 text ab takes 4 + 2 = 6 bytes. The result is null when the allocation
// fails.
HGLOBAL TextBlock(const void* data, size_t bytes, size_t terminator)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, bytes + terminator);
    if (!block)
        return nullptr;
    if (void* p = GlobalLock(block)) {
        if (bytes)
            std::memcpy(p, data, bytes);
        GlobalUnlock(block);
    }
    return block;
}
} // namespace

namespace vx::dbwindow {

// Builds both texts in one pass over an inclusive range whose corners must be in order. Hidden
// columns leave neither text nor separator. Cells a"b and c become "a""b","c" in the CSV, and a"b,
// a tab and c in the other text. CSV rows are parted by CR LF, the others by LF.
void GridRangeTexts(const CDBGrid& grid, long row1, long col1, long row2, long col2, CString& csv, CString& tabs)
{
    csv.Empty();
    tabs.Empty();
    for (long r = row1; r <= row2; ++r) {
        if (r > row1) {
            csv += u"\r\n";
            tabs += u"\n";
        }
        // A flag, not a test of c == col1, decides on the separator, because the first column of
        // the range may be hidden.
        bool first = true;
        for (long c = col1; c <= col2; ++c) {
            if (grid.GetColHidden(c))
                continue;
            if (!first) {
                csv += u",";
                tabs += u"\t";
            }
            first = false;
            const CString text = grid.GetTextMatrix(r, c);
            // Inner quotes doubled, so that a reader of the CSV gets the cell back whole.
            CString quoted = text;
            quoted.Replace(u"\"", u"\"\"");
            csv += u"\"" + quoted + u"\"";
            tabs += text;
        }
    }
}

// Cuts text into lines and tab-separated fields, copying only the finished fields. Lines may end
// in LF or CR LF: a, tab, b, CR LF, c, CR LF gives {a, b} and {c}. An empty line in the middle
// gives one empty field, and an empty text gives one line with one empty field.
std::vector<std::vector<CString>> SplitPasteText(const CString& text, int maxChars)
{
    std::vector<std::vector<CString>> lines;
    const std::u16string_view all = text.View();
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(u'\n', start);
        const bool last = end == std::u16string_view::npos;
        if (last)
            end = all.size();
        std::u16string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        // A text ending in a line break has no line after it.
        if (last && line.empty() && !lines.empty())
            break;
        std::vector<CString> fields;
        std::size_t f = 0;
        while (true) {
            std::size_t tab = line.find(u'\t', f);
            const bool lastField = tab == std::u16string_view::npos;
            if (lastField)
                tab = line.size();
            std::u16string_view field = line.substr(f, tab - f);
            // Longer fields are cut to maxChars UTF-16 units, which must not be negative; the rest
            // is dropped, not moved into the next field.
            if (field.size() > std::size_t(maxChars))
                field = field.substr(0, std::size_t(maxChars));
            fields.emplace_back(field);
            if (lastField)
                break;
            f = tab + 1;
        }
        lines.push_back(std::move(fields));
        if (last)
            break;
        start = end + 1;
    }
    return lines;
}

namespace {
std::map<UINT, CString>& DroppedPaths()
{
    static std::map<UINT, CString> paths;
    return paths;
}
} // namespace

// A posted message carries a number but cannot own a string, so the path waits here until
// TakeDroppedPath fetches it. The first number is 0xC001; when the counter wraps to 0 it starts
// again at 0xC000, so 0 is not handed out.
UINT AddDroppedPath(const CString& path)
{
    static UINT next = 0xC000;
    if (++next == 0)
        next = 0xC000;
    DroppedPaths()[next] = path;
    return next;
}

// Fetching removes the entry, so a second call with the same number gives an empty path, as an
// unknown number does.
CString TakeDroppedPath(UINT atom)
{
    auto it = DroppedPaths().find(atom);
    if (it == DroppedPaths().end())
        return {};
    CString path = it->second;
    DroppedPaths().erase(it);
    return path;
}

} // namespace vx::dbwindow

// ---- the view

namespace {
// Drops on the grid go to its view.
class GridDropTarget : public COleDropTarget {
public:
    explicit GridDropTarget(CDBView& view) : view_(view) {}
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override
    {
        return view_.OnDragEnter(data, keys, point);
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override
    {
        return view_.OnDragOver(data, keys, point);
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override
    {
        return view_.OnDrop(data, effect, point);
    }

private:
    CDBView& view_;
};
} // namespace

CDBView::CDBView() = default;

CDBView::~CDBView()
{
    // Copied fields name this view's document, which goes with it.
    RemoveMergeFormatFromClipboard();
    // The drop registration is tied to the grid's window, so it is revoked before that window is
    // destroyed.
    if (m_pDropTarget)
        m_pDropTarget->Revoke();
    if (m_pGrid && m_pGrid->GetSafeHwnd())
        m_pGrid->DestroyWindow();
}

// Does by hand what a document template would do. The view joins the document first, since
// GetDBDoc needs it, then the window is created, then OnInitialUpdate fills the grid. Without a
// parent the window is a popup, because a child window needs one.
BOOL CDBView::CreateForDocument(CDBDoc* doc, CWnd* parent, const RECT& rect, UINT id)
{
    if (!doc)
        return FALSE;
    doc->AddView(this);
    const DWORD style = parent ? (WS_CHILD | WS_VISIBLE | WS_BORDER) : WS_POPUP;
    if (!Create(nullptr, nullptr, style, rect, parent, id))
        return FALSE;
    OnInitialUpdate();
    return TRUE;
}

CDBDoc* CDBView::GetDBDoc() const { return dynamic_cast<CDBDoc*>(GetDocument()); }

CDBCtl* CDBView::Ctl() const
{
    CDBDoc* doc = GetDBDoc();
    return doc ? doc->GetDBCtl() : nullptr;
}

BOOL CDBView::IsLabelListMode() const
{
    auto* doc = dynamic_cast<CDBDocEx*>(GetDocument());
    return doc && doc->IsLabelListMode();
}

BOOL CDBView::IsFilterSet() const
{
    CDBDoc* doc = GetDBDoc();
    return doc && !doc->GetFilter().IsEmpty();
}

void CDBView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    m_bInitialised = TRUE;
    CDBDoc* doc = GetDBDoc();
    if (doc && doc->IsTableOpen()) {
        ClearGrid();
        FillGrid();
        // The fill went to the first record; the labels show the binding's.
        CDBMerge* merge = doc->GetMergeBinding();
        CDBGrid* g = GetGrid();
        // Record n sits in grid row n, since row 0 is the header. Record 1 needs no move because
        // the fill left it current, and a number at or past GetRows has no row.
        const long record = merge ? long(merge->m_store.m_nCurrentRecord) : 0;
        // The recordset moves first; when the row change reaches OnGridRowColChange the positions
        // already agree, and it posts no refresh of the labels.
        if (g && Ctl() && record > 1 && record < g->GetRows() && Ctl()->MoveTo(record))
            g->SetRow(record);
    }
}

// Between the grid and something other than the form view, the selection colours and the database
// menu change. Between the grid and the form view FollowPaneSwitch decides, and if it refuses, the
// view counts as inactive. Both run only on a real change of state, so a repeated activation does
// not swap the menu twice.
void CDBView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CView* other = bActivate ? pDeactiveView : pActivateView;
    const BOOL changed = (bActivate ? TRUE : FALSE) != m_bActive;
    m_bActive = bActivate ? TRUE : FALSE;
    // The system's inactive-caption colours (3 and 19) show a selection that waits.
    constexpr COLORREF kInactiveCaption = 0xDBCDBF;
    constexpr COLORREF kInactiveCaptionText = 0x000000;
    if (changed && !dynamic_cast<CDBFormView*>(other)) {
        if (!bActivate)
            if (CDBGrid* g = GetGrid())
                g->SetSelectionColors(kInactiveCaption, kInactiveCaptionText);
        vx::dbwindow::SwapDatabaseMenu(this, bActivate, pDeactiveView, ID_DB_SHOW_GRID);
    } else if (changed && !vx::dbwindow::FollowPaneSwitch(this, bActivate, pDeactiveView)) {
        m_bActive = FALSE;
    }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (bActivate && m_bActive)
        if (CDBGrid* g = GetGrid())
            g->SetSelectionColors(COLORREF(kHighlight), COLORREF(kHighlightText));
}

LRESULT CDBView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && m_pGrid && m_pGrid->GetSafeHwnd()) {
        const LRESULT r = CView::WindowProc(message, wParam, lParam);
        CRect rc;
        GetClientRect(&rc);
        m_pGrid->MoveWindow(0, 0, rc.Width(), rc.Height());
        return r;
    }
    if (message == WM_CONTEXTMENU) {
        // Screen coordinates are signed: on a monitor left of the main one the low word 0xFFF6
        // means -10, not 65526. The pair -1, -1 marks a menu asked for by keyboard, which then
        // opens at the mouse pointer.
        POINT pt{short(LOWORD(DWORD_PTR(lParam))), short(HIWORD(DWORD_PTR(lParam)))};
        if (pt.x == -1 && pt.y == -1)
            GetCursorPos(&pt);
        ShowContextMenu(pt);
        return 0;
    }
    if (message == WM_KEYDOWN) {
        // Bit 1 is Shift and bit 2 is Ctrl, so both together give the 3 that the key handlers test
        // for.
        const int shift = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0);
        OnViewKeyDown(UINT(wParam), shift);
    }
    return CView::WindowProc(message, wParam, lParam);
}

// Shift+Enter in the cell editor is swallowed by zeroing the key, which is passed by reference.
void CDBView::OnGridKeyDownEdit(long, long, UINT& key, int shift)
{
    if (key == VK_RETURN && (shift & 1))
        key = 0;
}

// Ctrl+Enter arrives as the line feed character 10; it is passed on as 13, the character of plain
// Enter.
void CDBView::OnGridKeyPressEdit(long, long, UINT& key)
{
    if (key == 10)
        key = 13;
}

// Moves the current cell for keys that reach the view instead of the grid. Enter, Delete, F3
// (VK_F1 + 2) and Shift with Ctrl go to OnGridKeyDown, so both routes share one handler. Left and
// Right stop at the ends of a row, while Tab goes on to the neighbouring record.
void CDBView::OnViewKeyDown(UINT key, int shift)
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    if (!g)
        return;
    if ((shift & 3) == 3 || key == VK_RETURN || key == VK_DELETE || key == VK_F1 + 2) {
        OnGridKeyDown(key, shift);
        return;
    }
    // The visible data columns, in order.
    std::vector<long> cols;
    for (long c = 2; c < g->GetCols(); ++c)
        if (!g->GetColHidden(c))
            cols.push_back(c);
    const auto show = [g](long col) {
        g->SetCol(col);
        if (!g->GetColIsVisible(col))
            g->SetLeftCol(col);
    };
    const long row = g->GetRow(), col = g->GetCol();
    // The list is sorted, so both searches work even when the current column is not in it. With
    // columns 2, 4 and 5 listed and column 4 current, the neighbours are 5 and 2; with hidden
    // column 3 current they are 4 and 2.
    const auto next = std::upper_bound(cols.begin(), cols.end(), col);
    const auto prev = std::lower_bound(cols.begin(), cols.end(), col);
    switch (key) {
    case VK_LEFT:
        if (prev != cols.begin())
            show(*std::prev(prev));
        break;
    case VK_RIGHT:
        if (next != cols.end())
            show(*next);
        break;
    case VK_UP:
        if (row >= 2)
            g->SetRow(row - 1);
        break;
    case VK_DOWN:
        if (row < g->GetRows() - 1)
            g->SetRow(row + 1);
        break;
    // Tab after the last visible column goes to the first column of the next record, Shift+Tab
    // before the first one to the last column of the previous record. At the ends of the table
    // nothing moves. The empty list is ruled out first, because front and back need an element.
    case VK_TAB: {
        if (cols.empty())
            break;
        const long position = ctl ? ctl->GetAbsolutePosition() : row;
        if (shift & 1) {
            if (prev != cols.begin()) {
                show(*std::prev(prev));
            } else if (position >= 2 && row >= 2) {
                g->SetRow(row - 1);
                show(cols.back());
            }
        } else if (next != cols.end()) {
            show(*next);
        } else if (ctl && position < ctl->GetRecordCount() && row < g->GetRows() - 1) {
            g->SetRow(row + 1);
            show(cols.front());
        }
        break;
    }
    default:
        break;
    }
}

// Serves both passes of command routing, one to enable an item and one to run it. TRUE stops the
// routing here; commands not handled go to the base class. Row 0 is the header, so rows > 1 means
// at least one record.
BOOL CDBView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    CDBGrid* g = GetGrid();
    const long rows = g ? g->GetRows() : 0;
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        switch (nID) {
        case ID_EDIT_COPY: ui->Enable(!m_bEditing && rows > 1); return TRUE;
        case ID_DB_CHECK_ON: case ID_DB_CHECK_OFF: case ID_DB_CHECK_INVERT: case ID_DB_CHECK_ALL: case ID_DB_UNCHECK_ALL:
            ui->Enable(rows > 1);
            return TRUE;
        case ID_EDIT_SELECT_ALL: ui->Enable(rows > 1); return TRUE;
        case ID_EDIT_CUT: ui->Enable(CanCut()); return TRUE;
        case ID_EDIT_PASTE: ui->Enable(CanPaste()); return TRUE;
        case ID_EDIT_UNDO: ui->Enable(CanUndo()); return TRUE;
        case ID_DB_NEW_RECORD: ui->Enable(CanNewRecord()); return TRUE;
        case ID_DB_DELETE_RECORD: ui->Enable(CanDeleteRecord()); return TRUE;
        case ID_DB_INSERT_INTO_LAYOUT: ui->Enable(GetDBDoc() && GetDBDoc()->IsTableOpen()); return TRUE;
        // Print and print direct print the label: they go on to the label window.
        case ID_FILE_PRINT_PREVIEW: ui->Enable(FALSE); return TRUE;
        default: break;
        }
    } else if (nCode == CN_COMMAND && !pHandlerInfo) {
        // (With pHandlerInfo a menu only asks whether a handler exists: nothing runs.)
        switch (nID) {
        case ID_EDIT_COPY: OnEditCopy(); return TRUE;
        case ID_EDIT_PASTE: Paste(); return TRUE;
        case ID_EDIT_CUT: OnEditCut(); return TRUE;
        case ID_EDIT_SELECT_ALL: OnEditSelectAll(); return TRUE;
        case ID_EDIT_UNDO: OnEditUndo(); return TRUE;
        case ID_DB_NEW_RECORD: NewRecord(); return TRUE;
        case ID_DB_DELETE_RECORD: DeleteRecord(); return TRUE;
        case ID_DB_EXPORT: OnExport(); return TRUE;
        case ID_DB_INSERT_INTO_LAYOUT: OnInsertIntoLayout(); return TRUE;
        // The grid has no page view to preview in; the label's preview is not the grid's.
        case ID_FILE_PRINT_PREVIEW: return TRUE;
        case ID_DB_CHECK_ON: OnCheckOn(); return TRUE;
        case ID_DB_CHECK_OFF: OnCheckOff(); return TRUE;
        case ID_DB_CHECK_INVERT: OnCheckInvert(); return TRUE;
        case ID_DB_CHECK_ALL: OnCheckAll(); return TRUE;
        case ID_DB_UNCHECK_ALL: OnUncheckAll(); return TRUE;
        case ID_DB_SORT_ASCENDING: SortAscending(); return TRUE;
        case ID_DB_SORT_DESCENDING: SortDescending(); return TRUE;
        case ID_DB_SORT_DIALOG: SortDialog(); return TRUE;
        case ID_DB_SEARCH_COMMAND:
        case ID_DB_FIND_ACCEL: Search(); return TRUE;
        case ID_DB_FILTER_SETTINGS: FilterSettings(); return TRUE;
        case ID_DB_FILTER_TOGGLE:
            if (IsFilterSet())
                StopFilter();
            else
                FilterSettings();
            return TRUE;
        default: break;
        }
    }
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

DWORD CDBView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OnDragOver(pDataObject, dwKeyState, point);
}

DWORD CDBView::OnDragOver(COleDataObject* pDataObject, DWORD, CPoint)
{
    return pDataObject && pDataObject->IsDataAvailable(CF_HDROP) ? DROPEFFECT_LINK : DROPEFFECT_MOVE;
}

// Takes only the first of the dropped files and refuses an empty path or an unknown type with
// FALSE. The opening is posted, so the drop ends before the file is opened.
BOOL CDBView::OnDrop(COleDataObject* pDataObject, DWORD, CPoint)
{
    if (!pDataObject)
        return FALSE;
    HGLOBAL files = pDataObject->GetGlobalData(CF_HDROP);
    if (!files)
        return FALSE;
    char16_t buffer[1024] = {};
    const UINT length = DragQueryFileW(HDROP(files), 0, buffer, UINT(std::size(buffer)));
    GlobalFree(files);
    // The length is held to 1023 characters, the most the buffer can carry besides its closing
    // null.
    CString path(buffer, int(std::min<UINT>(length, UINT(std::size(buffer) - 1))));
    const int cr = path.Find(u'\r');
    if (cr >= 0)
        path = path.Left(cr);
    if (path.IsEmpty() || GetDatabaseFileType(path) < 0)
        return FALSE;
    // The label window that holds the pane opens it.
    CFrameWnd* pane = GetParentFrame();
    CFrameWnd* child = pane ? pane->GetParentFrame() : nullptr;
    CWnd* target = child ? static_cast<CWnd*>(child) : static_cast<CWnd*>(pane);
    if (!target)
        return FALSE;
    return target->PostMessage(VXM_DB_OPEN_DROPPED, vx::dbwindow::AddDroppedPath(path), 0);
}

// Creates the grid once; later calls return TRUE at once. The view needs its own window first, as
// the grid becomes its child. With testOnly the window is destroyed again and no member changes,
// so the call only answers whether a grid can be made.
BOOL CDBView::CreateGrid(BOOL testOnly)
{
    if (m_bGridCreated)
        return TRUE;
    auto grid = std::make_unique<CDBGrid>();
    CRect rc(0, 0, 0, 0);
    if (GetSafeHwnd())
        GetClientRect(&rc);
    if (!GetSafeHwnd() || !grid->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, this, IDC_DB_GRID)) {
        CString text;
        text.Format(vx::LoadStringOrEmpty(IDS_DB_GRID_MISSING), u"Vsflex7U.ocx");
        RtlAwareMessageBox(text, MB_OK);
        return FALSE;
    }
    if (testOnly) {
        grid->DestroyWindow();
        return TRUE;
    }
    m_pGrid = std::move(grid);
    m_pDropTarget = std::make_unique<GridDropTarget>(*this);
    m_pDropTarget->Register(m_pGrid.get());
    CDBGrid& g = *m_pGrid;
    g.SetEvents(this);
    g.SetRows(1);
    g.SetCols(1);
    g.SetEditable(0);
    g.SetSelectionMode(flexSelectionFree);
    // The formatter looks the database layer up on each call instead of keeping a pointer, so it
    // follows the document's current one.
    g.SetValueFormatter([this](const Variant& v) {
        CDBCtl* ctl = Ctl();
        return ctl ? ctl->FormatFieldValue(v, 0) : CString();
    });
    m_savedBack = kWindow;
    m_savedFore = kWindowText;
    g.SetTextMatrix(0, 0, u" ");
    m_bGridCreated = TRUE;
    if (GetRightToLeftMode())
        SetRightToLeft(TRUE, TRUE);
    SetBackgroundColor(COLORREF(vx::AppUserProfile().m_settings[kBkgrColorSetting]));
    return TRUE;
}

void CDBView::SetBackgroundColor(COLORREF color)
{
    if (CDBGrid* g = GetGrid())
        g->SetBackColorBkg(color);
}

BOOL CDBView::PrintGrid(const CString& name, BOOL, LPCWSTR printer, LPCWSTR output)
{
    CDBGrid* g = GetGrid();
    if (!g)
        return FALSE;
    std::u16string device = printer ? std::u16string(printer) : std::u16string();
    if (device.empty()) {
        const std::vector<vx::print::PrinterInfo> printers = vx::print::ListPrinters();
        // The first printer is a fallback until the default one is met: from A, B (default) and C
        // the loop takes A, replaces it with B and passes over C. With no printers the name stays
        // empty and printing is refused.
        for (const auto& p : printers)
            if (p.isDefault || device.empty())
                device = p.name;
    }
    CPrinterDC dc;
    if (device.empty() || !dc.CreateDC(device.c_str(), nullptr))
        return FALSE;
    CWaitCursor wait;
    return g->PrintGrid(dc, name.IsEmpty() ? CString(u"Vellix Database") : name, output) > 0;
}

namespace {
const char16_t kDatabaseSection[] = u"Database";
const char16_t kRtlMode[] = u"RTLMode";
// -1 until read from the profile.
int g_rightToLeft = -1;
// The search dialogs open now; while any is, no grid refreshes on its timer.
int g_openSearchDialogs = 0;
} // namespace

BOOL CDBView::IsLabelListAutoWidth() { return vx::AppUserProfile().m_settings[kAutoWidthSetting] != 0; }

BOOL CDBView::IsSearchOpen() { return g_openSearchDialogs > 0; }

// The profile is read once and the answer kept for the whole process, so a change must go through
// SetRightToLeftMode, which updates both.
BOOL CDBView::GetRightToLeftMode()
{
    if (g_rightToLeft < 0)
        g_rightToLeft = vx::CurrentProfile().GetProfileIntW(kDatabaseSection, kRtlMode, 0) != 0 ? 1 : 0;
    return g_rightToLeft != 0;
}

void CDBView::SetRightToLeftMode(BOOL rtl)
{
    g_rightToLeft = rtl ? 1 : 0;
    vx::CurrentProfile().WriteProfileInt(kDatabaseSection, kRtlMode, rtl ? 1 : 0);
}

// Turns this grid's reading direction and stores it as the mode for grids created later. An
// unchanged direction is skipped unless force is set. Right to left, text columns align right and
// number or date columns left; left to right, the data columns go back to the general alignment.
void CDBView::SetRightToLeft(BOOL rtl, BOOL force)
{
    CDBGrid* g = GetGrid();
    if (!g || (bool(g->GetRightToLeft()) == bool(rtl) && !force))
        return;
    SetRightToLeftMode(rtl);
    g->SetRightToLeft(rtl);
    CDBCtl* ctl = Ctl();
    for (long c = 2; c < g->GetCols(); ++c) {
        if (!rtl) {
            g->SetColAlignment(c, flexAlignGeneral);
            continue;
        }
        const long field = GetColumnField(c);
        const long type = field >= 0 && ctl ? ctl->GetFieldType(field) : 0;
        // In ADO's numbering adSmallInt to adDate, 2 to 7, covers the common number types,
        // currency and date; decimals and big integers lie outside and are named separately. A
        // hidden or unbound column has type 0 here and keeps its alignment.
        if (IsTextFieldType(type))
            g->SetColAlignment(c, flexAlignRightCenter);
        else if ((type >= adSmallInt && type <= adDate) || type == adDecimal || type == adBigInt)
            g->SetColAlignment(c, flexAlignLeftCenter);
    }
    if (g->GetRows() > 1 && g->GetCols() > 1)
        g->SetCell(flexcpAlignment, 1, 1, g->GetRows() - 1, 1, rtl ? flexAlignRightCenter : flexAlignLeftCenter);
}

// Rewrites column 1 for the rows as they stand now. The numbers are row positions, not stored
// data, so this must run again after rows come or go: five grid rows show 1 to 4. The grid must
// exist, as m_pGrid is used untested.
void CDBView::FormatRecordColumn()
{
    CDBGrid& g = *m_pGrid;
    const long rows = g.GetRows();
    if (rows < 2)
        return;
    const BOOL rtl = g.GetRightToLeft();
    g.SetCell(flexcpAlignment, 1, 1, rows - 1, 1, rtl ? flexAlignRightCenter : flexAlignLeftCenter);
    // The record numbers show in the highlight colour while a filter is set.
    g.SetCell(flexcpForeColor, 1, 1, rows - 1, 1, IsFilterSet() ? kHighlight : kButtonText);
    CString number;
    for (long r = 1; r < rows; ++r) {
        number.Format(u"%d", int(r));
        g.SetTextMatrix(r, 1, number);
    }
}

// Binds the document's recordset and sets up what binding does not give: check boxes, record
// numbers, widths and the field index of each column. FALSE means no grid or no open table; once
// drawing is off, both ways out turn it on again.
BOOL CDBView::FillGrid()
{
    if (!CreateGrid(FALSE))
        return FALSE;
    CDBGrid& g = *m_pGrid;
    g.SetRedraw(0);
    m_checkMarks.clear();
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    if (!doc || !ctl || !doc->IsTableOpen()) {
        g.SetRedraw(2);
        return FALSE;
    }
    g.SetEditable(ctl->IsReadOnly() ? 0 : 2);
    g.SetEditMaxLength(65535);
    // Two fixed columns exist before binding, so the recordset's fields come after them, from
    // column 2.
    g.SetCols(2);
    g.SetFixedCols(2);
    g.SetDataSource(ctl->m_pRecordset);
    g.SetColDataType(0, flexDTBoolean);
    g.SetTextMatrix(0, 0, u" ");
    // Each data column remembers its field index as column data. GetColumnField reads it back, so
    // use that method and not column minus 2.
    for (long c = 2; c < g.GetCols(); ++c)
        g.SetColData(c, g.GetBoundField(c));
    g.SetSelectionMode(flexSelectionFree);
    for (long c = 2; c < g.GetCols(); ++c)
        if (!g.GetColHidden(c)) {
            g.SetCol(c);
            break;
        }
    const long rows = g.GetRows();
    if (rows > 1) {
        g.SetRow(1);
        g.SetCell(flexcpChecked, 1, 0, rows - 1, 0, flexUnchecked);
    }
    FormatRecordColumn();
    g.SetColWidth(0, kCheckWidth);
    g.SetColWidth(1, kNumberWidth);
    FormatCurrencyColumns();
    // Comes after the fixed widths are set, because saved widths may give column 1 another one.
    RestoreColumnWidths();
    g.SetRedraw(2);
    m_strSearchText.Empty();
    return TRUE;
}

// Lets go of the recordset before emptying the cells. The methods that sort or reopen the table
// call this before the document changes the recordset, and FillGrid afterwards.
BOOL CDBView::ClearGrid()
{
    if (!m_pGrid)
        return FALSE;
    CWaitCursor wait;
    CDBGrid& g = *m_pGrid;
    g.SetDataSource(nullptr);
    g.Clear();
    g.SetRows(1);
    g.SetCols(1);
    m_checkMarks.clear();
    // The marker is forgotten too; otherwise HighlightCurrentCell would put the old table's saved
    // colours on a cell of the new one.
    m_highlightRow = m_highlightCol = 0;
    return TRUE;
}

// Two decimals give the format $,###.## and none gives $,###. If the locale cannot be read the
// buffer stays empty, which reads as 0 decimals.
void CDBView::FormatCurrencyColumns()
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    // As many decimals as the user's currency has ("$" stands for the user's currency sign).
    char16_t digits[10] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICURRDIGITS, digits, 10);
    const int decimals = std::atoi(vx::ToUtf8(digits).c_str());
    CString format = u"$,###";
    if (decimals > 0)
        format += u"." + CString(std::u16string(std::size_t(decimals), u'#').c_str());
    for (long c = 2; c < g->GetCols(); ++c)
        if (g->GetColDataType(c) == flexDTCurrency)
            g->SetColFormat(c, format);
}

// Translates a grid column into a field index through the column data set by FillGrid and
// RefreshData. Fixed, hidden and unbound columns and numbers out of range give -1, so a result
// below 0 means there is no field to work on.
long CDBView::GetColumnField(long col) const
{
    CDBGrid* g = GetGrid();
    if (!g || col < 2 || col >= g->GetCols() || g->GetColHidden(col))
        return -1;
    return g->GetBoundField(col) >= 0 ? g->GetColData(col) : -1;
}

long CDBView::GetCurrentFieldIndex() const
{
    CDBGrid* g = GetGrid();
    return g ? GetColumnField(g->GetCol()) : -1;
}

long CDBView::GetColSelFieldIndex() const
{
    CDBGrid* g = GetGrid();
    return g ? GetColumnField(g->GetColSel()) : -1;
}

// Compares the header texts exactly. The loop does not stop at a match, so with two columns of the
// same name the last becomes current; without a match nothing changes.
void CDBView::SelectColumnByName(const CString& name)
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    for (long c = 0; c < g->GetCols(); ++c)
        if (g->GetTextMatrix(0, c) == name)
            g->SetCol(c);
}

// The field must be 0 or more: -1 would match the first hidden or unbound column.
void CDBView::SelectColumnByField(long field)
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    for (long c = 2; c < g->GetCols(); ++c)
        if (GetColumnField(c) == field) {
            g->SetCol(c);
            return;
        }
}

BOOL CDBView::IsRecordChecked(long row) const
{
    CDBGrid* g = GetGrid();
    return g && g->GetCell(flexcpChecked, row, 0) == flexChecked;
}

void CDBView::SetRecordChecked(long row, BOOL checked)
{
    if (CDBGrid* g = GetGrid())
        g->SetCell(flexcpChecked, row, 0, row, 0, checked ? flexChecked : flexUnchecked);
}

long CDBView::CountCheckedRows() const
{
    CDBGrid* g = GetGrid();
    long n = 0;
    if (g)
        for (long r = 1; r < g->GetRows(); ++r)
            n += IsRecordChecked(r) ? 1 : 0;
    return n;
}

// Keeps the marks by record bookmark rather than by row, so they survive a refresh that shifts
// rows: if the record with bookmark 9 moves from row 5 to row 4, RestoreCheckMarks still finds it.
// Rows whose bookmark is not a double are left out.
void CDBView::SaveCheckMarks()
{
    CDBGrid* g = GetGrid();
    m_checkMarks.clear();
    if (!g)
        return;
    for (long r = 1; r < g->GetRows(); ++r) {
        const Variant bm = g->GetRowBookmark(r);
        if (bm.vt() == VT_R8)
            m_checkMarks[bm.AsDouble()] = short(g->GetCell(flexcpChecked, r, 0));
    }
}

// Writes a state into each row, so rows without a kept mark, such as new records, end up
// unchecked.
void CDBView::RestoreCheckMarks()
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    for (long r = 1; r < g->GetRows(); ++r) {
        const Variant bm = g->GetRowBookmark(r);
        short state = flexUnchecked;
        if (bm.vt() == VT_R8 && bm.AsDouble() > 0) {
            auto it = m_checkMarks.find(bm.AsDouble());
            if (it != m_checkMarks.end() && it->second >= 1)
                state = it->second;
        }
        g->SetCell(flexcpChecked, r, 0, r, 0, state);
    }
}

// The selection must run from row 1 down to the last row. Since at least three grid rows are asked
// for, a table with a single record gives FALSE.
BOOL CDBView::IsAllRowsSelected() const
{
    CDBGrid* g = GetGrid();
    return g && g->GetRow() == 1 && g->GetRowSel() == g->GetRows() - 1 && g->GetRows() >= 3;
}

// Shows the rows collected by RunSearch as a row selection, which needs list box mode because they
// need not be adjacent. With nothing found the grid returns to free selection. With check set
// their boxes are ticked, and those of other rows stay as they are.
void CDBView::SelectFoundRows(BOOL check)
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    if (m_foundRows.empty()) {
        g->SetSelectionMode(flexSelectionFree);
        return;
    }
    g->SetSelectionMode(flexSelectionListBox);
    for (long r : m_foundRows) {
        g->SetIsSelected(r, TRUE);
        if (check)
            SetRecordChecked(r, TRUE);
    }
}

std::vector<long> CDBView::GetColumnWidths() const
{
    CDBGrid* g = GetGrid();
    if (!g || g->GetCols() < 2)
        return {};
    std::vector<long> widths(std::size_t(g->GetCols()));
    widths[0] = kCheckWidth;
    for (long c = 1; c < g->GetCols(); ++c)
        widths[std::size_t(c)] = g->GetColWidth(c);
    return widths;
}

// Widths are taken over only when their number matches the columns exactly; column 0 gets its
// fixed width either way.
void CDBView::SetColumnWidths(const std::vector<long>& widths)
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    if (long(widths.size()) == g->GetCols())
        for (long c = 1; c < g->GetCols(); ++c)
            g->SetColWidth(c, widths[std::size_t(c)]);
    g->SetColWidth(0, kCheckWidth);
}

void CDBView::SaveColumnWidths()
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    // Automatic widths are switched off, because RestoreColumnWidths would otherwise size the
    // columns itself and pass over the saved text.
    vx::AppUserProfile().m_settings[kAutoWidthSetting] = 0;
    CString text;
    // The text starts with column 1: widths 512, 1200 and 900 of columns 1 to 3 are stored as
    // 512,1200,900.
    for (long c = 1; c < g->GetCols(); ++c) {
        CString w;
        w.Format(u"%d", int(g->GetColWidth(c)));
        text += (c > 1 ? u"," : u"") + w;
    }
    vx::CurrentProfile().WriteProfileStringW(kLayoutSection, kCellWidths, text);
}

// Sizes the columns automatically when the option is on or no table is open. Otherwise saved
// entries replace the current widths from column 1 on: with 512,1200 stored and four columns,
// columns 1 and 2 change and column 3 keeps its width. Surplus entries are ignored.
void CDBView::RestoreColumnWidths()
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    CDBDoc* doc = GetDBDoc();
    if (!doc || !doc->IsTableOpen() || IsLabelListAutoWidth()) {
        if (g->GetCols() - 1 < 2) {
            g->SetColWidth(0, kCheckWidth);
            return;
        }
        g->AutoSize(2, g->GetCols() - 1);
        g->SetColWidth(1, kNumberWidth);
        g->SetColWidth(0, kCheckWidth);
        return;
    }
    std::vector<long> widths = GetColumnWidths();
    const std::u16string stored = vx::CurrentProfile().GetProfileStringW(kLayoutSection, kCellWidths, u"");
    std::size_t start = 0;
    for (std::size_t i = 0; start <= stored.size() && i + 1 < widths.size(); ++i) {
        std::size_t comma = stored.find(u',', start);
        if (comma == std::u16string::npos)
            comma = stored.size();
        // Only an empty rest of the text ends the loop, as after a trailing comma or when nothing
        // is stored. An empty entry between two commas is read as width 0.
        if (comma == start && comma == stored.size())
            break;
        // Read as the ten-character buffer held it; not a number reads as 0.
        const std::string token = vx::ToUtf8(std::u16string_view(stored).substr(start, std::min<std::size_t>(comma - start, 9)));
        widths[i + 1] = std::atol(token.c_str());
        start = comma + 1;
    }
    SetColumnWidths(widths);
}

// Moves the marker: a picture in the record column and highlight colours on the data cell. The old
// cell must get its colours back before the new cell's are saved, as one pair of saved colours
// serves both. Columns 0 and 1 are not painted, so there is nothing to restore for them.
void CDBView::HighlightCurrentCell()
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    const long r = g->GetRow(), c = g->GetCol();
    if (r < 1)
        return;
    const BOOL rtl = g->GetRightToLeft();
    // The marker moves from the row left to the new one.
    if (m_highlightRow >= 1 && m_highlightRow < g->GetRows() && (m_highlightRow != r || m_highlightCol != c)) {
        if (m_highlightCol >= 2) {
            g->SetCell(flexcpForeColor, m_highlightRow, m_highlightCol, m_highlightRow, m_highlightCol, m_savedFore);
            g->SetCell(flexcpBackColor, m_highlightRow, m_highlightCol, m_highlightRow, m_highlightCol, m_savedBack);
        }
        if (m_highlightRow != r) {
            g->SetCell(flexcpCustomFormat, m_highlightRow, 1, m_highlightRow, 1, 0);
            g->SetCell(flexcpAlignment, m_highlightRow, 1, m_highlightRow, 1, rtl ? flexAlignRightCenter : flexAlignLeftCenter);
            g->SetCell(flexcpForeColor, m_highlightRow, 1, m_highlightRow, 1, IsFilterSet() ? kHighlight : kButtonText);
        }
    }
    g->SetCell(flexcpPictureAlignment, r, 1, r, 1, rtl ? 1 : 7);
    g->SetCell(flexcpPicture, r, 1, r, 1, 1);
    g->SetCell(flexcpAlignment, r, 1, r, 1, rtl ? flexAlignRightCenter : flexAlignLeftCenter);
    // Skipped when the marker is already on this cell: its colours are then the highlight itself,
    // and saving those would leave the cell highlighted after the marker moves on.
    if (c >= 2 && (r != m_highlightRow || c != m_highlightCol)) {
        m_savedFore = g->GetCell(flexcpForeColor, r, c);
        m_savedBack = g->GetCell(flexcpBackColor, r, c);
        g->SetCell(flexcpForeColor, r, c, r, c, kHighlightText);
        g->SetCell(flexcpBackColor, r, c, r, c, kHighlight);
    }
    m_highlightRow = r;
    m_highlightCol = c;
}

// A change of column alone, or a row the recordset already stands on, only moves the marker. The
// test of the positions keeps a move that began in the recordset from being sent back to it.
void CDBView::OnGridRowColChange()
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    // The recordset follows the grid's current row.
    if (g && ctl && g->GetRow() >= 1) {
        const Variant bm = g->GetRowBookmark(g->GetRow());
        if (!bm.IsEmpty() && ctl->GetAbsolutePosition() != g->GetRow() && ctl->GoToBookmark(bm, FALSE)) {
            // The labels show the new record and the pane's bar its number.
            CDBDoc* doc = GetDBDoc();
            doc->PostRefresh();
            if (auto* pane = dynamic_cast<CDBMainWnd*>(GetParentFrame()))
                pane->GetToolBar().RefreshTexts(doc);
        }
    }
    HighlightCurrentCell();
}

// Decides whether a cell may be edited. Fixed columns, a read-only table and fields that cannot be
// updated cancel it. Otherwise m_bEditing is set, which disables new, delete, copy, cut and paste
// meanwhile.
void CDBView::OnGridBeforeEdit(long row, long col, BOOL& cancel)
{
    CDBCtl* ctl = Ctl();
    // A record someone else deleted meanwhile is not edited but leaves the grid.
    if (ctl && ctl->IsCurrentRecordDeleted()) {
        cancel = TRUE;
        if (CDBGrid* g = GetGrid()) {
            g->RemoveItem(row);
            FormatRecordColumn();
            // The record now in the current row becomes the current one, so that the next
            // edit is of it.
            const Variant bm = g->GetRowBookmark(g->GetRow());
            if (!bm.IsEmpty())
                ctl->GoToBookmark(bm, FALSE);
            HighlightCurrentCell();
        }
        return;
    }
    if (!ctl || col < 2 || ctl->IsReadOnly()) {
        cancel = TRUE;
        return;
    }
    const long field = GetColumnField(col);
    if (field < 0 || ctl->IsFieldUpdatable(field) == 0)
        cancel = TRUE;
    else
        m_bEditing = TRUE;
}

// Only an empty entry is checked here; it passes when the field takes nulls, is boolean or allows
// an empty string.
void CDBView::OnGridValidateEdit(long, long col, const CString& text, BOOL& cancel)
{
    CDBCtl* ctl = Ctl();
    const long field = GetColumnField(col);
    if (!ctl || field < 0 || !text.IsEmpty())
        return;
    // An empty value for a field that takes no null.
    if (!(ctl->GetFieldColumnAttributes(field) & adColNullable) && ctl->GetFieldType(field) != adBoolean &&
        !ctl->AllowsZeroLength(ctl->GetFieldName(field))) {
        RtlAwareMessageBoxId(IDS_DB_FIELD_REQUIRED, MB_OK);
        m_bEditing = FALSE;
        cancel = TRUE;
    }
}

void CDBView::OnGridError(long number)
{
    RtlAwareMessageBoxId(number == 130 ? IDS_DB_TYPE_MISMATCH : IDS_DB_UNSUPPORTED, MB_OK);
}

// The mode is chosen before the grid acts on the press, so the same press already selects in it.
// Columns 0 and 1 of a record row select whole rows; data cells and the header select freely.
void CDBView::OnGridBeforeMouseDown(int button, int)
{
    CDBGrid* g = GetGrid();
    if (!g || button != 1)
        return;
    const long row = g->GetMouseRow(), col = g->GetMouseCol();
    long mode = g->GetSelectionMode();
    if (col >= 2)
        mode = flexSelectionFree;
    else if (row > 0)
        mode = flexSelectionListBox;
    else
        mode = flexSelectionFree;
    if (mode != g->GetSelectionMode())
        g->SetSelectionMode(mode);
}

// A left press on a data column's header is only noted, since a click, a double click and a drag
// start alike; OnHeaderRelease decides. A left press in column 0 of a record row flips its check
// box.
void CDBView::OnGridMouseDown(int button, int)
{
    CDBGrid* g = GetGrid();
    if (g && button == 2) {
        POINT pt{};
        GetCursorPos(&pt);
        ShowContextMenu(pt);
        return;
    }
    if (!g || button != 1)
        return;
    const long row = g->GetMouseRow(), col = g->GetMouseCol();
    if (row == 0 && col >= 2) {
        m_pressTick = vx::TimerClockNow();
        m_pressCol = col;
        return;
    }
    if (col == 0 && row >= 1) {
        const long state = g->GetCell(flexcpChecked, row, 0);
        g->SetCell(flexcpChecked, row, 0, row, 0, state == flexUnchecked ? flexChecked : flexUnchecked);
    }
}

// Repeated clicks on one header go from ascending to descending to unsorted: a stored direction of
// -1 leads to descending, 1 to ClearSort. A sort by another column or by several keys starts again
// with ascending. The release must be on the column that was pressed.
void CDBView::OnHeaderRelease(long col, int dx, int dy)
{
    CDBGrid* g = GetGrid();
    CDBDoc* doc = GetDBDoc();
    if (!g || !doc || col != m_pressCol || col < 2)
        return;
    // One press serves one release. StartFieldDrag resets this too, so a drag does not end in a
    // sort.
    m_pressCol = -1;
    const ULONGLONG held = vx::TimerClockNow() - m_pressTick;
    // A quick release is the first half of a double click, a moved one a drag.
    if (std::abs(dx) >= 2 || std::abs(dy) >= 2 || held <= kDBDoubleClickMilliseconds)
        return;
    // The sort commands work on the current column, so the clicked one is made current before the
    // command is posted.
    g->SetCol(col);
    CFrameWnd* frame = GetParentFrame();
    const CString name = g->GetTextMatrix(0, col);
    UINT command = ID_DB_SORT_ASCENDING;
    if (name == doc->m_sortKey[0] && doc->m_sortKey[1].IsEmpty() && doc->m_sortKey[2].IsEmpty()) {
        if (doc->m_sortDir[0] == -1)
            command = ID_DB_SORT_DESCENDING;
        else if (doc->m_sortDir[0] == 1) {
            ClearSort();
            return;
        }
    }
    if (frame)
        frame->PostMessage(WM_COMMAND, command, 0);
    else
        PostMessage(WM_COMMAND, command, 0);
}

// The tests run in order, so Shift with Ctrl wins over the keys below it. F3 (VK_F1 + 2) repeats
// the search, backwards with Shift.
void CDBView::OnGridKeyDown(UINT key, int shift)
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    if (!g)
        return;
    // Shift and Ctrl together set the reading direction of every grid: right to left with the
    // right Shift key.
    if ((shift & 3) == 3) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(VXM_DB_READING_DIRECTION_CHANGE, g->IsRightShiftDown() ? 1 : 0, 0);
        return;
    }
    if (key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN)) {
        g->SetSelectionMode(flexSelectionFree);
        return;
    }
    if (key == VK_DELETE && ctl && !ctl->IsReadOnly() && g->GetRows() > 1) {
        // Whole records are meant when rows are selected in list box mode or the selection runs
        // from column 2 to the last column; a smaller selection has its cells emptied instead.
        if (g->GetSelectionMode() == flexSelectionListBox || (g->GetCol() == 2 && g->GetColSel() == g->GetCols() - 1)) {
            if (CFrameWnd* frame = GetParentFrame())
                frame->SendMessage(WM_COMMAND, ID_DB_DELETE_RECORD, 0);
        } else {
            ClearSelectedCells();
        }
        return;
    }
    // Enter walks the records only while the cells are not edited in place.
    if (key == VK_RETURN && g->GetEditable() == 0) {
        g->SetSelectionMode(flexSelectionFree);
        const long row = g->GetRow();
        if (shift & 1) {
            if (row > 1)
                g->SetRow(row - 1);
        } else if (row < g->GetRows() - 1) {
            g->SetRow(row + 1);
        }
        return;
    }
    if (key == VK_F1 + 2) {
        g->SetSelectionMode(flexSelectionFree);
        FindNext((shift & 1) != 0);
    }
}

// Empties the selected cells that may be empty and leaves the others. The corners are put in order
// and the header row is cut off. A field is passed over when it is hidden, cannot be updated, or
// takes neither null nor an empty string.
void CDBView::ClearSelectedCells()
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    if (!g || !ctl)
        return;
    long row1, col1, row2, col2;
    g->GetSelection(row1, col1, row2, col2);
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    row1 = std::max(row1, 1L);
    g->SetRedraw(0);
    for (long c = std::max(col1, FirstEditableColumn()); c <= col2; ++c) {
        const long field = GetColumnField(c);
        // Only cells the user may write are emptied; read-only ones keep their values.
        if (field < 0 || ctl->IsFieldUpdatable(field) == 0)
            continue;
        const BOOL nullable = (ctl->GetFieldColumnAttributes(field) & adColNullable) != 0 ||
                              ctl->AllowsZeroLength(ctl->GetFieldName(field));
        if (!nullable)
            continue;
        // A refused write ends the work on this column, and the outer loop goes on with the next
        // one. Cells already empty are not written.
        for (long r = row1; r <= row2; ++r)
            if (!g->GetTextMatrix(r, c).IsEmpty() && !g->SetTextMatrix(r, c, u""))
                break;
    }
    g->SetRedraw(2);
}

// Offers the selection in several formats at once: tabbed text in ANSI and Unicode, CSV when there
// is more than one cell, and the columns as merge fields. The texts are what the grid shows, not
// raw field values. A selection that starts in the header row or column 0 is not copied.
void CDBView::OnEditCopy()
{
    CDBGrid* g = GetGrid();
    CDBDoc* doc = GetDBDoc();
    if (!g)
        return;
    CWaitCursor wait;
    long row1, col1, row2, col2;
    g->GetSelection(row1, col1, row2, col2);
    if (row1 < 1 || col1 < 1)
        return;
    if (row1 > row2 && row2 >= 1)
        std::swap(row1, row2);
    if (col1 > col2 && col2 >= 1)
        std::swap(col1, col2);
    if (g->GetSelectionMode() == flexSelectionListBox)
        col2 = g->GetCols() - 1;
    CString csv, tabs;
    vx::dbwindow::GridRangeTexts(*g, row1, col1, row2, col2, csv, tabs);
    COleDataSource source;
    if (!(col1 >= col2 && row1 >= row2)) {
        const std::string ansi = vx::ToAnsi(csv.View());
        source.CacheGlobalData(RegisterClipboardFormatW(u"csv"), TextBlock(ansi.data(), ansi.size(), 1));
    }
    if (!tabs.IsEmpty()) {
        const std::string ansi = vx::ToAnsi(tabs.View());
        source.CacheGlobalData(CF_TEXT, TextBlock(ansi.data(), ansi.size(), 1));
        source.CacheGlobalData(CF_UNICODETEXT,
                               TextBlock(tabs.GetString(), std::size_t(tabs.GetLength()) * sizeof(char16_t), 2));
    }
    (void)doc;
    AddMergeFields(col1, col2, source);
    source.SetClipboard();
}

// The clipboard cannot drop a single format, so the others are read into a new source that
// replaces the content. Without the merge format the clipboard is not touched. Formats that give
// no bytes are not carried over.
void CDBView::RemoveMergeFormatFromClipboard()
{
    const UINT merge = GetMergeClipboardFormat();
    if (!IsClipboardFormatAvailable(merge))
        return;
    COleDataObject data;
    if (!data.AttachClipboard())
        return;
    COleDataSource source;
    for (UINT format : GetClipboardFormats()) {
        std::vector<BYTE> bytes;
        if (format != merge && data.GetBytes(format, bytes))
            source.CacheGlobalData(format, TextBlock(bytes.data(), bytes.size(), 0));
    }
    source.SetClipboard();
}

// Adds name and type of each usable column between the two, given in either order. The record
// number in column 1 is no field, so the loop starts at 2; hidden and unbound columns are passed
// over.
void CDBView::AddMergeFields(long col1, long col2, COleDataSource& source)
{
    CDBDoc* doc = GetDBDoc();
    if (!doc || !Ctl())
        return;
    // The columns' fields as merge fields for the label view.
    CDBMergeList list;
    list.InitFromDBDoc(doc);
    for (long c = std::max(std::min(col1, col2), 2L); c <= std::max(col1, col2); ++c) {
        const long field = GetColumnField(c);
        if (field < 0)
            continue;
        DBFieldInfo info;
        Ctl()->GetFieldInfo(field, info);
        list.AddField(CDBMergeField(info.name, int(info.type)));
    }
    const std::string payload = WriteMergePayload(list);
    source.CacheGlobalData(GetMergeClipboardFormat(), TextBlock(payload.data(), payload.size(), 0));
}

// Starts only from the header row. A drag from inside the selection takes the whole selection, one
// from outside just the column under the mouse: with columns 3 to 5 selected, a drag on 4 takes
// three columns and one on 7 takes that column alone.
DWORD CDBView::StartFieldDrag()
{
    CDBGrid* g = GetGrid();
    if (!g || g->GetMouseRow() != 0 || g->GetMouseCol() < 1)
        return DROPEFFECT_NONE;
    m_pressCol = -1;
    long col1 = g->GetCol(), col2 = g->GetColSel();
    if (g->GetRows() < 2 || g->GetMouseCol() < std::min(col1, col2) || g->GetMouseCol() > std::max(col1, col2))
        col1 = col2 = g->GetMouseCol();
    COleDataSource source;
    AddMergeFields(col1, col2, source);
    return source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
}

void CDBView::Paste()
{
    COleDataObject data;
    if (!data.AttachClipboard())
        return;
    std::vector<BYTE> bytes;
    if (!data.GetBytes(CF_UNICODETEXT, bytes))
        return;
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    // The block can be larger than the text, so the string is cut at its first null; an odd last
    // byte was already dropped by the division.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    PasteText(CString(text.c_str()));
}

// Writes over existing cells and adds no records. In free selection the text is clipped to the
// selection, so one selected cell takes only the first field of the first line. In list box mode
// it starts at the upper selected row and the current column and is clipped to the grid.
void CDBView::PasteText(const CString& text)
{
    CDBGrid* g = GetGrid();
    if (!g || text.IsEmpty())
        return;
    const auto lines = vx::dbwindow::SplitPasteText(text, 65535);
    g->SetRedraw(0);
    if (g->GetSelectionMode() != flexSelectionListBox) {
        long row1, col1, row2, col2;
        g->GetSelection(row1, col1, row2, col2);
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = 0; j < lines[i].size(); ++j) {
                const long r = row1 + long(i), c = col1 + long(j);
                if (r <= row2 && c <= col2 && c >= FirstEditableColumn())
                    g->SetTextMatrix(r, c, lines[i][j]);
            }
    } else {
        long end = g->GetRowSel();
        if (end < 0)
            end = g->GetRow();
        long top = g->GetRow();
        if (end < top)
            top = end;
        const long col = g->GetCol();
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = 0; j < lines[i].size(); ++j) {
                const long r = top + long(i), c = col + long(j);
                if (r < g->GetRows() && c < g->GetCols() && c >= FirstEditableColumn())
                    g->SetTextMatrix(r, c, lines[i][j]);
            }
    }
    g->SetRedraw(2);
}

void CDBView::OnCheckAll()
{
    if (CDBGrid* g = GetGrid(); g && g->GetRows() > 1)
        g->SetCell(flexcpChecked, 1, 0, g->GetRows() - 1, 0, flexChecked);
}

void CDBView::OnUncheckAll()
{
    if (CDBGrid* g = GetGrid(); g && g->GetRows() > 1)
        g->SetCell(flexcpChecked, 1, 0, g->GetRows() - 1, 0, flexUnchecked);
}

// A how of 0 inverts each box, another value is stored as it is. In free selection several rows
// count only when the selection spans the visible data columns. With columns 2 to 6 visible the
// span is 4: a selection from 2 to 6 takes its rows, one from 3 to 5 just the current row.
void CDBView::CheckRows(short how)
{
    CDBGrid* g = GetGrid();
    if (!g || g->GetRows() < 2)
        return;
    std::vector<long> rows;
    if (g->GetSelectionMode() == flexSelectionListBox) {
        for (long r = 1; r < g->GetRows(); ++r)
            if (g->GetIsSelected(r))
                rows.push_back(r);
    } else {
        long first = -1, last = -1;
        for (long c = 2; c < g->GetCols(); ++c)
            if (!g->GetColHidden(c)) {
                if (first < 0)
                    first = c;
                last = c;
            }
        const long span = last - first;
        const long col = g->GetCol(), colSel = g->GetColSel();
        if (std::abs(col - colSel) < span || (col != first && colSel != first)) {
            rows.push_back(g->GetRow());
        } else {
            for (long r = std::min(g->GetRow(), g->GetRowSel()); r <= std::max(g->GetRow(), g->GetRowSel()); ++r)
                rows.push_back(r);
        }
    }
    for (long r : rows) {
        if (r < 1)
            continue;
        short state = how;
        if (how == 0)
            state = g->GetCell(flexcpChecked, r, 0) == flexChecked ? flexUnchecked : flexChecked;
        g->SetCell(flexcpChecked, r, 0, r, 0, state);
    }
}

// The field and the record place are noted first, because ClearGrid removes the columns they are
// read from. The grid lets go of the recordset before the document sorts, and is filled again
// afterwards.
void CDBView::SortByCurrent(BOOL descending)
{
    CDBDoc* doc = GetDBDoc();
    CDBGrid* g = GetGrid();
    const long field = GetCurrentFieldIndex();
    if (!doc || !g || field < 0)
        return;
    CWaitCursor wait;
    const RecordPlace place = NoteRecordPlace();
    ClearGrid();
    doc->SortByField(int(field), descending);
    if (doc->IsTableOpen())
        FillGrid();
    ReturnToRecordPlace(place);
}

// Without a usable counter value the name stays empty, which sends ReturnToRecordPlace to the
// first record. The column is noted even then.
CDBView::RecordPlace CDBView::NoteRecordPlace() const
{
    RecordPlace place;
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!doc || !ctl || !g)
        return place;
    place.col = g->GetCol();
    // The counter's value finds the record again in the new order; a bookmark would not.
    const int counter = doc->IsTableOpen() ? doc->FindAutoIncrementField() : -1;
    Variant value;
    if (counter >= 0 && !ctl->IsBOF() && !ctl->IsEOF() && ctl->GetFieldValue(counter, value, FALSE) &&
        !value.IsEmptyOrNull()) {
        place.counterName = ctl->GetFieldName(counter);
        place.counterValue = long(value.AsInt64());
    }
    return place;
}

// Brings back the column, then the record. A counter of 17 that stood in row 3 may now stand in
// row 40: the recordset moves there and the grid's row follows. A missing name, a value of 0 or
// less or a failed lookup leads to the first record.
void CDBView::ReturnToRecordPlace(const RecordPlace& place)
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!doc || !ctl || !g)
        return;
    if (g->GetCols() > 2 && place.col >= 2 && place.col < g->GetCols()) {
        g->SetCol(place.col);
        if (!g->GetColIsVisible(place.col))
            g->SetLeftCol(place.col);
    }
    if (!doc->IsTableOpen())
        return;
    if (place.counterName.IsEmpty() || place.counterValue <= 0 || !ctl->FindRecordByValue(place.counterName, place.counterValue))
        ctl->MoveFirst();
    // The grid follows the record.
    const long position = ctl->GetAbsolutePosition();
    if (position >= 1 && position < g->GetRows() && g->GetRow() != position)
        g->SetRow(position);
}

void CDBView::SortAscending() { SortByCurrent(FALSE); }
void CDBView::SortDescending() { SortByCurrent(TRUE); }

// Has the document open its table again, so a changed filter or sort takes effect. If the table
// does not open, the grid stays empty. A CDBDocEx document is reopened in the label list mode it
// had.
void CDBView::Reopen()
{
    CDBDoc* doc = GetDBDoc();
    if (!doc)
        return;
    ClearGrid();
    if (auto* ex = dynamic_cast<CDBDocEx*>(doc))
        ex->OpenMergeTable(ex->IsLabelListMode());
    else
        doc->OpenCurrentTable();
    if (doc->IsTableOpen())
        FillGrid();
    HighlightCurrentCell();
}

void CDBView::ClearSort()
{
    CDBDoc* doc = GetDBDoc();
    if (!doc)
        return;
    CWaitCursor wait;
    const RecordPlace place = NoteRecordPlace();
    doc->GetRecordSource()->ClearSortKeys();
    Reopen();
    ReturnToRecordPlace(place);
}

void CDBView::FilterSettings()
{
    CDBAutoFilterDlg dlg(this, GetDBDoc());
    if (dlg.DoModal() == IDOK)
        ApplyFilter(dlg.GetFilterText());
}

// The expression is stored in brackets as one unit, so a=1 OR b=2 becomes (a=1 OR b=2). An empty
// expression is stored as an empty filter, not as a pair of brackets, since IsFilterSet goes by
// emptiness.
void CDBView::ApplyFilter(const CString& expression)
{
    CDBDoc* doc = GetDBDoc();
    if (!doc)
        return;
    doc->SetFilter(expression.IsEmpty() ? CString() : u"(" + expression + u")");
    Reopen();
}

void CDBView::StopFilter()
{
    CDBDoc* doc = GetDBDoc();
    if (!doc)
        return;
    doc->SetFilter(CString());
    for (auto& c : doc->m_filterConditions)
        c = DBFilterCondition{};
    Reopen();
}

// Reads the rows again but keeps check marks, current cell and scroll position. Places are
// restored only while they exist: if row 10 was the last and one record is gone, GetRows is 10 and
// the old row is not set again. Drawing is turned on at the end, also when the caller had turned
// it off.
void CDBView::RefreshData()
{
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    g->SetRedraw(0);
    const long left = g->GetLeftCol(), top = g->GetTopRow(), row = g->GetRow(), col = g->GetCol();
    SaveCheckMarks();
    g->DataRefresh();
    // The columns can differ after the refresh, so their field indexes are stored anew for
    // GetColumnField.
    for (long c = 2; c < g->GetCols(); ++c)
        g->SetColData(c, g->GetBoundField(c));
    RestoreCheckMarks();
    FormatRecordColumn();
    g->SetColWidth(0, kCheckWidth);
    if (row < g->GetRows())
        g->SetRow(row);
    if (col < g->GetCols())
        g->SetCol(col);
    // Scrolling comes after the current cell is set, as setting it may scroll the grid.
    if (left < g->GetCols())
        g->SetLeftCol(left);
    if (top < g->GetRows())
        g->SetTopRow(top);
    g->SetRedraw(2);
}

// Runs one search step, or with collectAll lists the matching rows in m_foundRows without moving.
// m_lastFound carries the place from call to call; restart clears it, and so does a single search
// that finds nothing, which makes the next call begin afresh. range holds two corners as row,
// column, row, column, and null means the whole grid.
BOOL CDBView::RunSearch(BOOL backward, BOOL restart, BOOL collectAll, const long* range)
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    if (!g || !ctl || !ctl->m_bConnected || !ctl->m_bTableOpen || g->GetRows() < 2 || m_strSearchText.IsEmpty() ||
        (ctl->IsBOF() && ctl->IsEOF()))
        return FALSE;
    CWaitCursor wait;
    if (restart) {
        m_lastFound.Clear();
        m_foundRows.clear();
    }
    long firstRow = 1, lastRow = g->GetRows() - 1, firstCol = 2, lastCol = g->GetCols() - 1;
    if (range) {
        // The corners come in any order and are cut to the grid: 9, 4, 3, 2 means rows 3 to 9 and
        // columns 2 to 4.
        firstRow = std::max(1L, std::min(range[0], range[2]));
        lastRow = std::min(lastRow, std::max(range[0], range[2]));
        firstCol = std::max(2L, std::min(range[1], range[3]));
        lastCol = std::min(lastCol, std::max(range[1], range[3]));
    }
    CUIntArray fields;
    std::vector<long> types;
    int place = -1;
    for (long c = firstCol; c <= lastCol; ++c) {
        const long field = GetColumnField(c);
        // A column without a field is given the boolean type so that the next test skips it along
        // with the boolean fields.
        const long type = field >= 0 ? ctl->GetFieldType(field) : long(adBoolean);
        if (type == adBoolean)
            continue;
        // An index into the list of searched fields, not a grid column; it stays -1 if the current
        // column is not searched.
        if (c == g->GetCol())
            place = int(fields.GetSize());
        fields.Add(UINT(field));
        types.push_back(type);
    }
    if (fields.GetSize() == 0)
        return FALSE;
    // 1 whole values, each field as its type reads the text; 2 a number or date, every field's
    // shown value; 0 part of a text field.
    int mode = 0;
    if (m_bSearchWhole)
        mode = 1;
    else if (vx::dbwindow::IsNumericSearchText(m_strSearchText) && vx::dbwindow::HasNumericField(types))
        mode = 2;
    Variant start = collectAll ? Variant() : m_lastFound;
    // A re-query or another mode took the scan the last match was found on: start afresh.
    if (!start.IsEmptyOrNull() && ctl->m_nCloneState != mode + 1)
        start.Clear();
    // With fields 0, 2 and 3 searched and field 2 current, the cursor becomes 1. When the current
    // column is not among them, the last index is taken.
    const int lastField = int(fields.GetSize()) - 1;
    // On from the current column of the last match's record.
    int cursor = start.IsEmptyOrNull() ? -1 : (place >= 0 ? place : lastField);
    try {
        // The data layer counts in the grid's rows: the range's rows bound the search (backwards
        // from its upper end) and the rows found are listed as they are.
        Variant found;
        CUIntArray rowsFound;
        CUIntArray* collected = collectAll ? &rowsFound : nullptr;
        const BOOL hit =
            backward ? ctl->FindMatchingRecordsBackward(found, start, m_strSearchText, fields, cursor,
                                                        m_bSearchMatchCase, FALSE, lastRow, firstRow, nullptr,
                                                        collected, mode)
                     : ctl->FindMatchingRecords(found, start, m_strSearchText, fields, cursor, m_bSearchMatchCase,
                                                FALSE, firstRow, lastRow, nullptr, collected, mode);
        for (INT_PTR i = 0; i < rowsFound.GetSize(); ++i)
            m_foundRows.push_back(long(rowsFound[i]));
        if (hit && !found.IsEmptyOrNull() && !collectAll) {
            // The found record's row, to move the grid there.
            auto rows = ctl->m_pRecordset->Clone(adLockReadOnly);
            // The clone moves without moving the recordset itself. It needs the same filter,
            // otherwise its position would count records the grid does not show.
            rows->PutFilter(ctl->m_pRecordset->GetFilter());
            rows->PutBookmark(found);
            const long row = rows->GetAbsolutePosition();
            // By now cursor is the index of the field that matched.
            SelectColumnByField(long(fields[cursor]));
            // The grid's row moves the recordset, which tells the labels.
            g->SetRow(row);
            if (ctl->GetAbsolutePosition() != row)
                ctl->GoToBookmark(found, FALSE);
            g->ShowCell(row, g->GetCol());
            m_lastFound = found;
            return TRUE;
        }
    } catch (const vx::data::ComError& e) {
        ctl->ReportComError(e);
    }
    if (collectAll)
        return !m_foundRows.empty();
    m_lastFound.Clear();
    return FALSE;
}

BOOL CDBView::SearchFromDialog(BOOL restart, BOOL collectAll, const long* range)
{
    return RunSearch(FALSE, restart, collectAll, range);
}

// An empty search text or a closed table ends the call silently; a search that ran without a match
// shows the message. RunSearch has then forgotten the last match, so the next call starts over.
BOOL CDBView::FindNext(BOOL backward)
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    if (!g || !ctl || !ctl->m_bConnected || !ctl->m_bTableOpen || m_strSearchText.IsEmpty() ||
        (ctl->IsBOF() && ctl->IsEOF()))
        return FALSE;
    if (RunSearch(backward, FALSE, FALSE, nullptr))
        return TRUE;
    RtlAwareMessageBoxId(IDS_DB_SEARCH_DONE, MB_OK);
    return FALSE;
}

void CDBView::Search()
{
    CDBGrid* g = GetGrid();
    CDBDoc* doc = GetDBDoc();
    if (!g || !doc || !doc->IsTableOpen() || g->GetRows() < 2)
        return;
    // The refresh would move the rows under the dialog's found record and painted rows.
    struct OpenSearch {
        // A count rather than a flag: with two dialogs open, closing one still holds the refreshes
        // back. The destructor lowers it on each way out.
        OpenSearch() { ++g_openSearchDialogs; }
        ~OpenSearch() { --g_openSearchDialogs; }
    } searching;
    CDBSearchDlg dlg(this);
    dlg.DoModal();
}

void CDBView::SortDialog()
{
    CDBDoc* doc = GetDBDoc();
    CDBGrid* g = GetGrid();
    if (!doc || !g)
        return;
    CDBSortDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    ClearGrid();
    doc->ReapplySort();
    if (doc->IsTableOpen())
        FillGrid();
    if (g->GetCols() > 2)
        g->SetCol(2);
}

// ---- records, cut, select all, undo, export and the context menu

namespace {
// The grid's selection with its corners in order.
void OrderedSelection(const CDBGrid& g, long& row1, long& col1, long& row2, long& col2)
{
    g.GetSelection(row1, col1, row2, col2);
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
}

void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}
} // namespace

BOOL CDBView::CanNewRecord() const
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    return doc && ctl && doc->IsTableOpen() && !m_bEditing && !ctl->IsReadOnly();
}

BOOL CDBView::CanDeleteRecord() const
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    return doc && ctl && doc->IsTableOpen() && !m_bEditing && !ctl->IsReadOnly() && ctl->GetRecordCount() > 0;
}

// Supplies values just for the fields that need one: a zero byte for binary data, an empty text
// where allowed, otherwise the default or the user's answer. Cancelling a question ends the method
// before anything is written. With a counter ID, a required Name and a nullable Note outside the
// primary key, only Name is filled.
void CDBView::NewRecord()
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!g || !CanNewRecord())
        return;
    SaveCheckMarks();
    // A copy is needed because RefreshData replaces m_checkMarks with the marks it finds in the
    // rows after the insertion.
    const auto saved = m_checkMarks;
    vx::data::VariantArray fields, values;
    const long count = ctl->GetFieldCount();
    for (long i = 0; i < count; ++i) {
        const CString name = ctl->GetFieldName(i);
        const BOOL nullable = (ctl->GetFieldColumnAttributes(i) & adColNullable) != 0;
        // Fields that may stay empty, and counters, are left to the engine.
        if ((nullable && !ctl->IsPrimaryKeyField(doc->m_strTableName, name)) || ctl->IsAutoIncrementField(name))
            continue;
        const long type = ctl->GetFieldType(i);
        Variant value;
        if (type == adLongVarBinary) {
            value = Variant::Bytes({0});
        } else if (IsTextFieldType(type) && ctl->AllowsZeroLength(name)) {
            // Our engine lets every column take an empty text; only text fields get one.
            value = Variant(u"");
        } else {
            value = ctl->GetColumnDefault(doc->m_strTableName, name);
            if (type == adBoolean && value.vt() != VT_BOOL) {
                value = Variant(false);
            } else if (value.IsEmpty() || value.IsNull()) {
                CDBAddNewDlg ask(this);
                ask.m_strFieldName = name;
                if (ask.DoModal() != IDOK)
                    return;
                value = Variant(ask.m_strValue.Left(65535).GetString());
            }
        }
        // Fields go by index, and both arrays grow together, so that entry n of one belongs to
        // entry n of the other.
        fields.push_back(Variant(std::int32_t(i)));
        values.push_back(value);
    }
    const BOOL added = fields.empty() ? doc->AddEmptyRecord()
                                      : doc->AddRecord(Variant::Array(std::move(fields)), Variant::Array(std::move(values)));
    if (added) {
        // Undo of a new record deletes it.
        doc->RememberFieldEdit(CString());
        doc->NotifyLabelListChanged(1);
    }
    g->SetSelectionMode(flexSelectionFree);
    RefreshData();
    m_checkMarks = saved;
    RestoreCheckMarks();
}

// Deletes the rows selected in list box mode, or all rows when a free selection runs from the
// first data cell to the last, or else the current record. currentOnly forces the last case. The
// document is notified only after a successful deletion, and refreshing the grid is left to the
// caller.
BOOL CDBView::DeleteSelectedRecords(BOOL currentOnly)
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!doc || !ctl || !g)
        return FALSE;
    CWaitCursor wait;
    CUIntArray rows;
    if (!currentOnly && g->GetSelectionMode() == flexSelectionListBox) {
        for (long r = 1; r < g->GetRows(); ++r)
            if (g->GetIsSelected(r))
                rows.Add(UINT(r));
    }
    BOOL deleted = FALSE;
    if (rows.GetSize() > 0) {
        deleted = ctl->DeleteRecords(rows);
    } else if (g->GetRow() > 0 && g->GetCol() > 0) {
        if (!currentOnly && g->GetRow() == 1 && g->GetCol() == 2 && g->GetRowSel() == g->GetRows() - 1 &&
            g->GetColSel() == g->GetCols() - 1) {
            for (long r = 1; r < g->GetRows(); ++r)
                rows.Add(UINT(r));
            deleted = ctl->DeleteRecords(rows);
        } else {
            deleted = ctl->DeleteCurrentRecord();
        }
    }
    if (deleted)
        doc->NotifyLabelListChanged(2);
    return deleted;
}

void CDBView::DeleteRecord()
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!doc || !ctl || !g)
        return;
    if (RtlAwareMessageBoxId(IDS_DB_DELETE_RECORD, MB_YESNO) != IDYES)
        return;
    g->SetRedraw(0);
    if (!ctl->IsReadOnly()) {
        Variant bookmark;
        // Taken before the deletion so that a failed one can return to the record.
        ctl->GetBookmark(bookmark, FALSE);
        if (DeleteSelectedRecords(FALSE)) {
            // The remembered edit may belong to a deleted record, so undo must no longer reach it.
            doc->ForgetFieldEdit();
            // The next record, or the previous one after the last.
            if (ctl->GetRecordCount() > 0) {
                ctl->MoveNext();
                if (ctl->IsEOF())
                    ctl->MovePrev();
            }
        } else if (!bookmark.IsEmpty()) {
            ctl->GoToBookmark(bookmark, FALSE);
        }
    }
    if (g->GetCol() > 1)
        g->SetColSel(g->GetCol());
    g->SetSelectionMode(flexSelectionFree);
    RefreshData();
    g->SetRedraw(2);
}

// Stricter than paste: exactly one filled data cell, in a field that takes nulls and is no part of
// the primary key, since cutting leaves the cell empty.
BOOL CDBView::CanCut() const
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!doc || !ctl || !g || ctl->IsReadOnly() || m_bEditing || g->GetRow() <= 0 || g->GetCol() <= 1)
        return FALSE;
    long row1, col1, row2, col2;
    OrderedSelection(*g, row1, col1, row2, col2);
    if (row1 != row2 || col1 != col2 || col1 < 2)
        return FALSE;
    const long field = GetColumnField(col1);
    return field >= 0 && ctl->IsFieldUpdatable(field) == 1 && (ctl->GetFieldColumnAttributes(field) & adColNullable) != 0 &&
           !ctl->IsPrimaryKeyField(doc->m_strTableName, ctl->GetFieldName(field)) &&
           !g->GetTextMatrix(row1, col1).IsEmpty();
}

// Windows offers CF_TEXT whenever Unicode text is on the clipboard, so this test also covers the
// Unicode text that Paste reads.
BOOL CDBView::CanPaste() const
{
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!ctl || !g || !IsClipboardFormatAvailable(CF_TEXT) || g->GetRows() <= 1 || ctl->IsReadOnly() || m_bEditing ||
        g->GetRow() < 1 || g->GetCol() < 2)
        return FALSE;
    const long col = std::min(g->GetCol(), g->GetColSel());
    if (col < 2)
        return FALSE;
    const long field = GetColumnField(col);
    return field >= 0 && ctl->IsFieldUpdatable(field) != 0;
}

void CDBView::OnEditCut()
{
    EmptyTheClipboard();
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    if (!g || !ctl || g->GetRow() <= 0 || g->GetCol() <= 0)
        return;
    CWaitCursor wait;
    long row1, col1, row2, col2;
    OrderedSelection(*g, row1, col1, row2, col2);
    if (row1 != row2 || col1 != col2)
        return;
    const long field = GetColumnField(col1);
    const CString text = g->GetTextMatrix(row1, col1);
    if (field < 0 || ctl->IsFieldUpdatable(field) != 1 || text.IsEmpty())
        return;
    COleDataSource source;
    const std::string ansi = vx::ToAnsi(text.View());
    source.CacheGlobalData(CF_TEXT, TextBlock(ansi.data(), ansi.size(), 1));
    source.CacheGlobalData(CF_UNICODETEXT, TextBlock(text.GetString(), std::size_t(text.GetLength()) * sizeof(char16_t), 2));
    // The text goes to the clipboard before the cell is emptied.
    source.SetClipboard();
    g->SetTextMatrix(row1, col1, u"");
}

void CDBView::OnEditSelectAll()
{
    CDBGrid* g = GetGrid();
    if (!g || (g->GetRows() < 2 && g->GetCols() < 3))
        return;
    g->SetSelectionMode(flexSelectionListBox);
    for (long r = 1; r < g->GetRows(); ++r)
        g->SetIsSelected(r, TRUE);
}

BOOL CDBView::CanUndo() const
{
    CDBDoc* doc = GetDBDoc();
    return doc && doc->HasPendingEdit();
}

// An empty field name marks a new record, as NewRecord stores it. Undoing a field edit refreshes
// the grid and makes the column of that field current.
void CDBView::OnEditUndo()
{
    CDBDoc* doc = GetDBDoc();
    CDBGrid* g = GetGrid();
    if (!doc || !doc->HasPendingEdit())
        return;
    const CString field = doc->m_strEditedField;
    if (field.IsEmpty()) {
        // A new record: the document has the label window delete it.
        doc->UndoFieldEdit();
        return;
    }
    if (g)
        g->SetRedraw(0);
    doc->UndoFieldEdit();
    if (g) {
        RefreshData();
        SelectColumnByName(field);
        g->SetRedraw(2);
    }
}

void CDBView::OnExport()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_DB_MAIN_EXPORT, 0);
}

// Hands the columns to the merge binding for export. selectionOnly narrows the columns, and only
// when the selection runs over all rows. Hidden and unbound columns are left out.
BOOL CDBView::ExportRecords(const CString& path, BOOL selectionOnly, BOOL unicode)
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!g || !ctl || !merge)
        return FALSE;
    long first = 2, last = g->GetCols() - 1;
    if (selectionOnly && IsAllRowsSelected()) {
        first = std::min(g->GetCol(), g->GetColSel());
        last = std::max(g->GetCol(), g->GetColSel());
    }
    // owned keeps the field objects alive while fields passes plain pointers to them, so it must
    // outlive the export call.
    std::vector<std::unique_ptr<CDBMergeField>> owned;
    std::vector<CDBMergeField*> fields;
    for (long c = std::max(first, 2L); c <= last; ++c) {
        if (!ExportsColumn(c))
            continue;
        const long field = GetColumnField(c);
        if (field < 0)
            continue;
        owned.push_back(std::make_unique<CDBMergeField>(ctl->GetFieldName(field).GetString(), int(ctl->GetFieldType(field))));
        fields.push_back(owned.back().get());
    }
    return merge->ExportRecords(path, &fields, FALSE, unicode);
}

void CDBView::OnInsertIntoLayout()
{
    CFrameWnd* pane = GetParentFrame();
    CFrameWnd* child = pane ? pane->GetParentFrame() : nullptr;
    if (child)
        child->PostMessage(WM_COMMAND, ID_DB_INSERT_FIELD, 0);
}

// The row is capped, so with 20 records row 21 shows 20/20. Without a database layer, or with a
// negative count, the total is 0.
CString CDBView::ScrollTipText(long row) const
{
    CDBCtl* ctl = Ctl();
    const long count = ctl ? std::max(0L, ctl->GetRecordCount()) : 0;
    CString text;
    text.Format(u"%s:%d/%d", vx::LoadStringOrEmpty(IDS_DB_RECORD_WORD).GetString(), int(std::min(row, count)), int(count));
    return text;
}

void CDBView::ShowContextMenu(POINT screen)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_DB_CONTEXT_MENU))
        return;
    if (CMenu* popup = menu.GetSubMenu(0)) {
        popup->CheckMenuRadioItem(ID_DB_SHOW_GRID, ID_DB_SHOW_FORM, ID_DB_SHOW_GRID, MF_BYCOMMAND);
        // The frame owns the menu, so its commands are routed from there; the view stands in when
        // it has no frame.
        CFrameWnd* owner = GetParentFrame();
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y,
                              owner ? static_cast<CWnd*>(owner) : static_cast<CWnd*>(this));
    }
    menu.DestroyMenu();
}

// ---- the table choice

BOOL CDBView::ChooseTable(BOOL) { return ChooseTableOf(FALSE); }

// Lets the user pick a table on the open sheet. Table name and mode are noted first, so that a
// cancel can put them back if the sheet changed them. With no sheet registered, RunOpenSheet
// answers IDCANCEL and the cancel path runs. serverToo also admits a document with a server name
// whose kind holds no tables.
BOOL CDBView::ChooseTableOf(BOOL serverToo)
{
    auto* doc = dynamic_cast<CDBDocEx*>(GetDBDoc());
    CDBCtl* ctl = Ctl();
    if (!doc || !ctl || !ctl->m_bConnected)
        return FALSE;
    if (!vx::dbwindow::KindHoldsTables(doc->m_strKind) && !(serverToo && !doc->GetServerName().IsEmpty()))
        return FALSE;
    const CString table = doc->m_strTableName;
    const int mode = doc->m_nTableMode;
    CDBGrid* g = GetGrid();
    if (vx::dbwindow::RunOpenSheet(doc, 1) == IDOK) {
        // The table page opened the chosen table in the document.
        if (!g || doc->m_strTableName != table || !g->IsBound()) {
            ClearGrid();
            if (doc->IsTableOpen())
                FillGrid();
            g = GetGrid();
        }
        if (g && g->GetCols() > 2)
            g->SetCol(2);
        // Copied merge fields name the columns of the table shown before.
        RemoveMergeFormatFromClipboard();
        RestoreColumnWidths();
        return TRUE;
    }
    if (doc->m_strTableName != table || !doc->IsTableOpen()) {
        ClearGrid();
        doc->m_strTableName = table;
        doc->m_nTableMode = mode;
        if (doc->OpenCurrentTable())
            FillGrid();
    } else if (g && !g->IsBound()) {
        FillGrid();
    }
    g = GetGrid();
    if (g && g->GetCols() < 2)
        g->SetCol(0);
    return FALSE;
}

// ---- reloading from the source

void CDBView::ReloadFromSource()
{
    CDBDoc* doc = GetDBDoc();
    // Only an initialised view whose table is closed loads here; an open table is left alone.
    if (!m_bInitialised || !doc || doc->IsTableOpen())
        return;
    ClearGrid();
    CDBCtl* ctl = Ctl();
    if (!ctl || !ctl->m_bConnected)
        return;
    if (vx::dbwindow::KindHoldsTables(doc->m_strKind)) {
        ChooseTable(TRUE);
        return;
    }
    if (!vx::dbwindow::IsTextSourceKind(doc->m_strKind))
        return;
    CString kind = doc->m_strKind;
    kind.MakeLower();
    // The comparison works on a lower-case copy, so XML in capitals matches too and the document's
    // kind keeps its spelling.
    if (kind == u"xml")
        doc->m_strTableName = u"XMLfile";
    RemoveMergeFormatFromClipboard();
    // The old filter may name fields that the newly opened source does not have, so it is dropped
    // before the table opens.
    doc->SetFilter(CString());
    if (doc->OpenCurrentTable() && FillGrid())
        RestoreColumnWidths();
}
