// The grid view of the label list and of spreadsheets (CDBViewEx): its refresh timer, the
// spreadsheet fill, sorting, filters and paste, the label list's and the spreadsheet's record
// rules, the table choice and reloads; the rules that outlive a refresh: row heights and check
// marks kept by the list's index, the widest automatic column, and the warning the user may
// silence.
#include "vx/dbwindow/dbview.h"

#include "vx/base/collections.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbfiles.h"
#include "vx/dbwindow/dbfilter.h"
#include "vx/dbwindow/dbformview.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/document/userprofile.h"
#include "vx/merge/dbctl.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

#include <algorithm>

using vx::data::Variant;

// Lays the rules of the label list and of spreadsheets over the general grid view, mostly by
// working before and after the CDBView method of the same name. FillGrid takes one of two paths: a
// writable spreadsheet is shown through a data source held in the view, other tables are filled by
// the base class. A successful fill and RefreshData both end in FormatAfterDataRefresh, which
// limits automatic widths and puts row heights back. m_bXlsSource records the path taken and turns
// off the timed refresh and the base class's check marks. m_bKeepHeightsOff tells RefreshData not
// to store the heights on screen. ReloadFromSource expects the table to be closed.
IMPLEMENT_DYNCREATE(CDBViewEx, CDBView)

namespace {

// Shared by all views; while it is null, ConfirmLosingCheckMarks shows the message box instead.
vx::dbwindow::CheckMarkQuestion g_checkMarkQuestion = nullptr;

// The place of "LabelListHeight" (text lines per row) in the user settings record.
constexpr size_t kLabelListHeightSetting = 29;
// A row's height above its text lines.
constexpr long kRowMargin = 45;
// The grid's twips per pixel (96 pixels an inch).
constexpr long kTwipsPerPixel = 15;

long LabelListLines()
{
    // A stored 0 or a negative number counts as one line, since ApplyRowHeights multiplies by this
    // value and 0 would leave a row with nothing but its margin.
    const long lines = long(vx::AppUserProfile().m_settings[kLabelListHeightSetting]);
    return lines >= 1 ? lines : 1;
}

} // namespace

namespace vx::dbwindow {
void SetCheckMarkQuestion(CheckMarkQuestion ask) { g_checkMarkQuestion = ask; }
bool HasCheckMarkQuestion() { return g_checkMarkQuestion != nullptr; }
} // namespace vx::dbwindow

// Returns TRUE without asking when no row is checked or the warning has been silenced. An answer
// other than IDYES counts as a refusal, and the callers then leave the grid untouched.
BOOL CDBViewEx::ConfirmLosingCheckMarks()
{
    if (CountCheckedRows() == 0 || vx::IsMessageSuppressed(IDS_DB_CHECKS_LOST))
        return TRUE;
    const int answer = g_checkMarkQuestion ? g_checkMarkQuestion(IDS_DB_CHECKS_LOST)
                                           : RtlAwareMessageBoxId(IDS_DB_CHECKS_LOST, MB_YESNO);
    return answer == IDYES;
}

void CDBViewEx::SaveRowHeights()
{
    CDBGrid* g = GetGrid();
    if (!g || !IsLabelListMode())
        return;
    // The vector is indexed by row number, so slot 0 belongs to the heading row and stays 0. The
    // max keeps a negative row count from turning into a huge size.
    m_rowHeights.assign(std::size_t(std::max(g->GetRows(), 0L)), 0);
    for (long r = 1; r < g->GetRows(); ++r)
        m_rowHeights[std::size_t(r)] = g->GetRowHeight(r);
}

// With reset the stored heights are dropped and the rows get the list's standard height. Without
// it a row keeps its stored height, and rows beyond the stored ones, such as newly added records,
// get the standard one.
void CDBViewEx::ApplyRowHeights(BOOL reset)
{
    CDBGrid* g = GetGrid();
    if (g && IsLabelListMode()) {
        // A height of -1 returns the heading row to the grid's default, which is then measured as
        // the height of one text line plus margin.
        g->SetRowHeight(0, -1);
        // The margin counts once, however many lines there are: a default of 255 with 3 lines
        // gives (255 - 45) * 3 + 45 = 675 twips.
        const long h = (g->GetRowHeight(0) - kRowMargin) * LabelListLines() + kRowMargin;
        const long saved = reset ? 0 : long(m_rowHeights.size());
        for (long r = 1; r < g->GetRows(); ++r)
            g->SetRowHeight(r, r < saved ? m_rowHeights[std::size_t(r)] : h);
    }
    if (reset)
        m_rowHeights.clear();
}

// Keys the marks by the value in the index column, so they can find their records again after the
// rows change places. If two rows share an index value, the later row's mark is the one kept. The
// old marks are dropped even when the column cannot be read.
void CDBViewEx::SaveCheckMarksByIndex()
{
    m_checksByIndex.clear();
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    CUIntArray index;
    if (!g || !ctl || !ctl->GetIndexColumnValues(index))
        return;
    // Record n is row n.
    for (INT_PTR n = 0; n < index.GetSize() && n + 1 < g->GetRows(); ++n)
        m_checksByIndex[index[n]] = IsRecordChecked(long(n + 1)) ? 1 : 0;
}

// Counterpart of SaveCheckMarksByIndex. A row whose index value was not stored, or that lies
// beyond the values read, becomes unchecked; if the column cannot be read at all, the marks on
// screen stay as they are.
void CDBViewEx::RestoreCheckMarksByIndex()
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    CUIntArray index;
    if (!g || !ctl || !ctl->GetIndexColumnValues(index))
        return;
    for (long r = 1; r < g->GetRows(); ++r) {
        BOOL checked = FALSE;
        if (r - 1 < index.GetSize()) {
            const auto it = m_checksByIndex.find(index[r - 1]);
            checked = it != m_checksByIndex.end() && it->second != 0;
        }
        SetRecordChecked(r, checked);
    }
}

void CDBViewEx::LimitAutoWidth()
{
    CDBGrid* g = GetGrid();
    if (!g || !g->GetSafeHwnd())
        return;
    CRect rc;
    g->GetWindowRect(&rc);
    QStyle* style = QApplication::style();
    const long scrollBar = style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // Window pixels become twips before the first column's width, already in twips, is taken off.
    // A window 800 pixels wide with a 17 pixel scroll bar leaves (800 - 34 - 6) * 15 = 11400, less
    // 256 for the first column: 11144.
    const long usable = (rc.Width() - 2 * scrollBar - 6) * kTwipsPerPixel - g->GetColWidth(0);
    // A window too narrow to leave room keeps the earlier limit.
    if (usable > 0)
        g->SetAutoSizeMaxWidth(usable);
}

void CDBViewEx::FormatAfterDataRefresh()
{
    CDBGrid* g = GetGrid();
    // Without a current record row nothing is shown to size.
    if (!m_bInitialised || !g || g->GetRow() < 1)
        return;
    LimitAutoWidth();
    ApplyRowHeights(FALSE);
    // From here on the heights on screen match the rows shown, so RefreshData may store them
    // again. SortDialog also reads this flag to learn whether the formatting took place.
    m_bKeepHeightsOff = FALSE;
}

void CDBViewEx::RestoreFrameMenu() { vx::dbwindow::RestoreLabelMenu(this); }

// ---- CDBViewEx

void CDBViewEx::OnInitialUpdate()
{
    CDBView::OnInitialUpdate();
    SetTimer(IDT_DB_REFRESH, kDBRefreshMilliseconds);
}

LRESULT CDBViewEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == IDT_DB_REFRESH)
        OnRefreshTimer();
    // The timer is stopped before the base class handles the destruction, while the window handle
    // is still valid.
    if (message == WM_DESTROY)
        KillTimer(IDT_DB_REFRESH);
    return CDBView::WindowProc(message, wParam, lParam);
}

// A tick that falls into an edit or an open search is simply skipped, so the rows do not change
// under the user; the next tick tries again.
void CDBViewEx::OnRefreshTimer()
{
    CDBDoc* doc = GetDBDoc();
    // A grid fed by the spreadsheet source reads its records as they are shown anyway.
    if (m_bInitialised && !m_bEditing && !m_bXlsSource && !IsSearchOpen() && doc && doc->IsTableOpen() && GetGrid()) {
        SaveRowHeights();
        RefreshData();
    }
}

CDBViewEx::~CDBViewEx()
{
    // The grid must not ask the source once it is gone.
    if (m_pGrid && m_pGrid->GetFlexDataSource() == &m_xls)
        m_pGrid->SetFlexDataSource(nullptr);
}

BOOL CDBViewEx::IsWritableSpreadsheet() const
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    if (!doc || !ctl || ctl->IsReadOnly())
        return FALSE;
    return doc->m_strKind.CompareNoCase(u"xls") == 0 || doc->m_strKind.CompareNoCase(u"xlsx") == 0;
}

// Relies on the caller having checked IsWritableSpreadsheet, which makes sure of the document and
// the control used here. Returns FALSE if the grid cannot be created or no table is open, in both
// cases before redrawing is turned off.
BOOL CDBViewEx::FillFromSpreadsheet()
{
    if (!CreateGrid(FALSE))
        return FALSE;
    // The source keeps its own check marks; the view's by bookmark are not used.
    m_checkMarks.clear();
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    if (!doc->IsTableOpen())
        return FALSE;
    CDBGrid& g = *m_pGrid;
    // Redrawing stays off until the SetRedraw(2) near the end. A new early return in between would
    // leave the grid frozen.
    g.SetRedraw(0);
    g.SetEditable(2);
    g.SetCols(2);
    g.SetFixedCols(2);
    g.SetEditMaxLength(1700);
    g.SetColDataType(0, flexDTBoolean);
    m_xls.SetDocument(doc);
    m_xls.Attach(ctl->m_pRecordset);
    void* dual = nullptr;
    if (m_xls.QueryInterface(IID_IVSFlexDataSource, &dual) == S_OK) {
        g.SetFlexDataSource(static_cast<IVSFlexDataSource*>(dual));
        // Gives back the reference that QueryInterface added. The source is a member of the view,
        // so its lifetime does not depend on the count; from here on dual serves only as a sign
        // that the source was attached.
        m_xls.Release();
    }
    m_bXlsSource = TRUE;
    g.SetTextMatrix(0, 0, u" ");
    for (long c = 2; c < g.GetCols(); ++c) {
        g.SetColData(c, g.GetBoundField(c));
        // The two leading columns hold no fields, so grid column 2 shows field 0 and column 5
        // shows field 3. Currency has a type number of its own in the grid and is translated;
        // other types pass unchanged.
        const long type = ctl->GetFieldType(c - 2);
        g.SetColDataType(c, type == adCurrency ? flexDTCurrency : type);
    }
    g.SetSelectionMode(flexSelectionFree);
    FillValueLists();
    FormatCurrencyColumns();
    if (g.GetCols() > 2)
        g.SetCol(2);
    // Row 0 is the heading, so the first record becomes current. FormatAfterDataRefresh does
    // nothing while the current row is below 1.
    if (g.GetRows() > 1)
        g.SetRow(1);
    FormatRecordColumn();
    if (dual) {
        RestoreColumnWidths();
        g.SetColWidth(0, 256);
        g.SetColWidth(1, 512);
    }
    if (GetRightToLeftMode())
        SetRightToLeft(TRUE, TRUE);
    g.SetRedraw(2);
    m_strSearchText.Empty();
    return TRUE;
}

// Once the grid is empty the spreadsheet path no longer applies, so the base class's check marks
// and the timed refresh work again for the next table.
BOOL CDBViewEx::ClearGrid()
{
    const BOOL cleared = CDBView::ClearGrid();
    m_bXlsSource = FALSE;
    return cleared;
}

void CDBViewEx::SaveCheckMarks()
{
    if (!m_bXlsSource)
        CDBView::SaveCheckMarks();
}

void CDBViewEx::RestoreCheckMarks()
{
    if (!m_bXlsSource)
        CDBView::RestoreCheckMarks();
}

void CDBViewEx::HighlightCurrentCell()
{
    CDBGrid* g = GetGrid();
    CDBCtl* ctl = Ctl();
    if (m_bXlsSource && g && ctl && g->GetRow() > 0) {
        const long row = g->GetRow();
        // Grid rows and record positions both count from 1 here, so the row number is the position
        // to move to. Moving to another cell in the same row causes no new refresh of the
        // document.
        if (ctl->GetAbsolutePosition() != row && ctl->MoveTo(row)) {
            // The labels show the new record and the pane's bar its number.
            CDBDoc* doc = GetDBDoc();
            doc->PostRefresh();
            if (auto* pane = dynamic_cast<CDBMainWnd*>(GetParentFrame()))
                pane->GetToolBar().RefreshTexts(doc);
        }
        g->ShowCell(row, g->GetCol());
    }
    CDBView::HighlightCurrentCell();
}

BOOL CDBViewEx::FillGrid()
{
    // Until the new rows are formatted, the heights on screen do not belong to them, so a
    // RefreshData in between must not store them.
    m_bKeepHeightsOff = TRUE;
    if (IsWritableSpreadsheet()) {
        const BOOL filled = FillFromSpreadsheet();
        if (filled)
            FormatAfterDataRefresh();
        return filled;
    }
    const BOOL ok = CDBView::FillGrid();
    if (CDBGrid* g = GetGrid()) {
        // PasteText cuts a single-cell paste at the same two limits; change them together.
        g->SetEditMaxLength(IsLabelListMode() ? 1700 : 65535);
        // The label list's two working columns are not shown.
        if (ok && IsLabelListMode() && g->GetCols() > 4) {
            g->SetColHidden(g->GetCols() - 1, TRUE);
            g->SetColHidden(g->GetCols() - 2, TRUE);
        }
    }
    if (ok) {
        FillValueLists();
        if (GetRightToLeftMode())
            SetRightToLeft(TRUE, TRUE);
        FormatAfterDataRefresh();
    }
    return ok;
}

void CDBViewEx::RefreshData()
{
    // The heights must be read before the base class refreshes the rows, and
    // FormatAfterDataRefresh puts them back afterwards.
    if (!m_bKeepHeightsOff)
        SaveRowHeights();
    CDBView::RefreshData();
    FillValueLists();
    FormatAfterDataRefresh();
}

void CDBViewEx::FillValueLists()
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!doc || !ctl || !g)
        return;
    // A field that takes the values of another table's column offers them, in order, and
    // still takes a typed value.
    for (long c = 2; c < g->GetCols(); ++c) {
        const long field = GetColumnField(c);
        if (field < 0 || ctl->IsFieldUpdatable(field) != 2) {
            // An empty list also removes one left on this column by an earlier table.
            g->SetColComboList(c, CString());
            continue;
        }
        CStringArray values;
        ctl->GetColumnValues(doc->m_strTableName, ctl->GetFieldName(field), values);
        std::vector<CString> sorted(values.GetData(), values.GetData() + values.GetSize());
        std::sort(sorted.begin(), sorted.end(), [](const CString& a, const CString& b) { return a.Compare(b.GetString()) < 0; });
        CString list;
        // The leading bar is what makes the grid's list accept typed text: the values b and a
        // become "|a|b". Without it the user could only pick from the list.
        for (const CString& v : sorted)
            list += u"|" + v;
        g->SetColComboList(c, list);
    }
}

void CDBViewEx::RestoreColumnWidths()
{
    // The stored widths belong to the label list; other tables are sized automatically.
    if (IsLabelListMode() && !IsLabelListAutoWidth()) {
        CDBView::RestoreColumnWidths();
        return;
    }
    CDBGrid* g = GetGrid();
    if (!g)
        return;
    // The limit has to be set before AutoSize, which obeys it. The two leading columns are outside
    // the automatic sizing and get fixed widths afterwards.
    LimitAutoWidth();
    if (g->GetCols() > 2)
        g->AutoSize(2, g->GetCols() - 1);
    if (g->GetCols() > 1)
        g->SetColWidth(1, 512);
    g->SetColWidth(0, 256);
}

void CDBViewEx::SaveColumnWidths()
{
    if (IsLabelListMode())
        CDBView::SaveColumnWidths();
}

void CDBViewEx::SortAscending()
{
    if (ConfirmLosingCheckMarks())
        CDBView::SortAscending();
}

void CDBViewEx::SortDescending()
{
    if (ConfirmLosingCheckMarks())
        CDBView::SortDescending();
}

void CDBViewEx::ClearSort()
{
    if (ConfirmLosingCheckMarks())
        CDBView::ClearSort();
}

void CDBViewEx::SortDialog()
{
    if (!ConfirmLosingCheckMarks())
        return;
    // The rows show other records once re-sorted: they start again at the list's height.
    m_bKeepHeightsOff = TRUE;
    // The stored heights are set aside so that a refresh inside the dialog finds none and gives
    // the rows the standard height. If the flag is still set afterwards, no formatting took place,
    // and the old heights are put back.
    std::vector<long> saved;
    saved.swap(m_rowHeights);
    CDBView::SortDialog();
    if (m_bKeepHeightsOff)
        m_rowHeights.swap(saved);
}

void CDBViewEx::FilterSettings()
{
    if (!ConfirmLosingCheckMarks())
        return;
    CDBAutoFilterDlg dlg(this, GetDBDoc());
    if (dlg.DoModal() == IDOK)
        CDBViewEx::ApplyFilter(dlg.GetFilterText());
}

// The widths are read before the base class applies the filter and set again afterwards, so
// filtering does not change the columns. This method does not ask about check marks;
// FilterSettings does that before opening its dialog.
void CDBViewEx::ApplyFilter(const CString& expression)
{
    const std::vector<long> widths = GetColumnWidths();
    CDBView::ApplyFilter(expression);
    SetColumnWidths(widths);
}

void CDBViewEx::StopFilter()
{
    if (!ConfirmLosingCheckMarks())
        return;
    const std::vector<long> widths = GetColumnWidths();
    CDBView::StopFilter();
    SetColumnWidths(widths);
}

void CDBViewEx::Paste()
{
    COleDataObject data;
    if (!data.AttachClipboard())
        return;
    std::vector<BYTE> bytes;
    std::u16string text;
    if (data.GetBytes(CF_UNICODETEXT, bytes)) {
        // Two bytes make one character; an odd last byte is dropped.
        text.assign(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    } else if (data.GetBytes(CF_TEXT, bytes)) {
        text = vx::FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        return;
    }
    // A clipboard block can be longer than its text, so the text ends at the first null: "ab", a
    // null and two stray characters give "ab".
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    PasteText(CString(text.c_str()));
}

void CDBViewEx::PasteText(const CString& text)
{
    CDBGrid* g = GetGrid();
    if (!g || text.IsEmpty())
        return;
    const int limit = IsLabelListMode() ? 1700 : 65535;
    long row1, col1, row2, col2;
    g->GetSelection(row1, col1, row2, col2);
    // In list box mode whole rows are selected, so even a selection of one cell goes to the base
    // class.
    if (g->GetSelectionMode() != flexSelectionListBox && row1 == row2 && col1 == col2) {
        // A single cell takes the whole text, line breaks and tabs included.
        if (row1 >= 1 && col1 >= FirstEditableColumn())
            g->SetTextMatrix(row1, col1, text.GetLength() > limit ? text.Left(limit) : text);
        return;
    }
    CDBView::PasteText(text);
}

void CDBViewEx::OnGridBeforeEdit(long row, long col, BOOL& cancel)
{
    // The base first: a record deleted elsewhere leaves the grid whichever column was edited.
    CDBView::OnGridBeforeEdit(row, col, cancel);
    // Column 2 of the label list cannot be edited. m_bEditing is cleared along with the refusal,
    // because OnRefreshTimer would otherwise go on skipping its refreshes.
    if (!cancel && IsLabelListMode() && col == 2) {
        cancel = TRUE;
        m_bEditing = FALSE;
    }
}

// ---- CDBViewEx: the label list's and the spreadsheet's record rules

BOOL CDBViewEx::CanNewRecord() const
{
    CDBDoc* doc = GetDBDoc();
    // The base class is asked first, and the document is read only once it has agreed.
    return CDBView::CanNewRecord() && doc->m_nTableMode != 1;
}

BOOL CDBViewEx::CanDeleteRecord() const
{
    CDBDoc* doc = GetDBDoc();
    if (!CDBView::CanDeleteRecord() || doc->m_nTableMode == 1)
        return FALSE;
    CString kind = doc->m_strKind;
    kind.MakeLower();
    return kind != u"xls" && kind != u"xlsx";
}

BOOL CDBViewEx::CanCut() const
{
    CDBGrid* g = GetGrid();
    // The smaller of the two columns is the left edge, whichever way the user dragged: from column
    // 5 back to column 2 gives 2, and the cut is refused because it would touch a column before 3.
    return CDBView::CanCut() && !(IsLabelListMode() && g && std::min(g->GetCol(), g->GetColSel()) < 3);
}

void CDBViewEx::NewRecord()
{
    CDBDoc* doc = GetDBDoc();
    CDBCtl* ctl = Ctl();
    CDBGrid* g = GetGrid();
    if (!doc || !ctl || !g || !doc->IsTableOpen())
        return;
    if (!IsLabelListMode()) {
        CDBView::NewRecord();
        if (m_bXlsSource) {
            // A spreadsheet row cannot be taken back: the new record is no edit to undo.
            g->SetRows(ctl->GetRecordCount() + 1);
            if (g->GetRows() > 1)
                g->SetRow(g->GetRows() - 1);
            doc->ForgetFieldEdit();
        }
        return;
    }
    // A label-list record starts with today's date and stays temporary until it is saved.
    SaveCheckMarks();
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // A DATE holds the day as a whole number and the time as a fraction, 15:00 being .625, so
    // clearing the time leaves a plain date.
    now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
    DATE today = 0;
    SystemTimeToVariantTime(&now, &today);
    if (doc->AddRecord(Variant::Array({Variant(std::int32_t(0))}), Variant::Array({Variant::Date(today)}))) {
        ctl->SetFieldValueByName(u"Temporary", Variant(std::int32_t(1)));
        doc->RememberFieldEdit(CString());
        doc->NotifyLabelListChanged(1);
    }
    // The refresh runs even if no record was added. The marks saved before the addition are put
    // back last, on the refreshed rows.
    RefreshData();
    g->SetSelectionMode(flexSelectionFree);
    RestoreCheckMarks();
}

void CDBViewEx::DeleteRecord()
{
    // The refresh inside saves the marks again after the rows moved: keep the first ones.
    SaveCheckMarks();
    const auto saved = m_checkMarks;
    CDBView::DeleteRecord();
    m_checkMarks = saved;
    RestoreCheckMarks();
}

BOOL CDBViewEx::ExportsColumn(long col) const
{
    CDBGrid* g = GetGrid();
    return !(IsLabelListMode() && g && col >= g->GetCols() - 2);
}

// The argument is ignored.
BOOL CDBViewEx::ChooseTable(BOOL) { return ChooseTableOf(TRUE); }

void CDBViewEx::ReloadFromSource() { ReloadFromSource(IsLabelListMode()); }

// Does nothing while a table is open. Otherwise the grid is emptied first, so it stays empty if
// the source is not connected or the kind cannot be opened. A source that holds tables asks for
// one through ChooseTable; the label list and text sources are opened directly.
void CDBViewEx::ReloadFromSource(BOOL labelList)
{
    auto* doc = dynamic_cast<CDBDocEx*>(GetDBDoc());
    if (!m_bInitialised || !doc || doc->IsTableOpen())
        return;
    ClearGrid();
    CDBCtl* ctl = Ctl();
    if (!ctl || !ctl->m_bConnected)
        return;
    if (!labelList && vx::dbwindow::KindHoldsTables(doc->m_strKind)) {
        if (ChooseTable(TRUE))
            ApplyRowHeights(TRUE);
        return;
    }
    if (!labelList && !vx::dbwindow::IsTextSourceKind(doc->m_strKind))
        return;
    CString kind = doc->m_strKind;
    kind.MakeLower();
    // An XML source gets this fixed table name before it is opened, with no choice offered.
    if (kind == u"xml")
        doc->m_strTableName = u"XMLfile";
    RemoveMergeFormatFromClipboard();
    doc->SetFilter(CString());
    if (doc->OpenMergeTable(labelList) && FillGrid())
        ApplyRowHeights(TRUE);
}

void CDBViewEx::ClearSortFilterAndReload(BOOL labelList)
{
    auto* doc = dynamic_cast<CDBDocEx*>(GetDBDoc());
    CDBCtl* ctl = Ctl();
    if (!doc || !ctl)
        return;
    // The recordset is closed first because ReloadFromSource returns at once while a table is
    // open. The sort keys are cleared before the reload so that the table is not opened in the old
    // order.
    ctl->CloseRecordset();
    doc->GetRecordSource()->ClearSortKeys();
    ReloadFromSource(labelList);
}
