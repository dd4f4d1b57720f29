// The record form: rows made from the template's samples, the current record's values shown by
// field type, values written back field by field, and the keyboard walk through the fields.
#include "vx/dbwindow/dbformview.h"

#include "vx/data/adodefs.h"
#include "vx/gdi/dc.h"
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/ui/app.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/cursor.h"
#include "vx/ui/doc.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/splitter.h"

#include <cstring>

#include <QtGui/QFontMetrics>
#include <QtWidgets/QWidget>

using vx::data::Variant;

// Lays a label, an edit, a combo and a check box for each field into one row, and shows the input
// control that suits the field. CaptureSamples must succeed before BuildFieldControls can make
// rows, and RefreshFieldValues then fills them from the current record. Typing marks a row as
// modified, and the text is written back when the edit loses focus or before the form moves to
// another record. Keys become messages the form posts to itself, carrying field numbers that are
// looked up again in m_rows. Child windows are moved by hand after each scroll, so scrolling from
// code goes through ScrollFormTo. The last part keeps the frame's menu and active view in step
// with the pane.
IMPLEMENT_DYNCREATE(CDBFormView, CScrollView)

namespace {

constexpr int kScrollBarWidth = 16;
// Right-aligned text in an edit.
constexpr DWORD kExRight = 0x00001000;
// Longest text, in characters, that a commit writes in label list mode; kTextLimit applies
// otherwise.
constexpr int kLabelListLimit = 1700;
constexpr int kTextLimit = 65535;

RECT Offset(RECT r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Returns the control only if it really is a T; otherwise the result is null and nothing is left
// behind. The caller owns the object.
template <class T>
std::unique_ptr<T> MakeControl(const char16_t* cls, const CString& text, DWORD style, DWORD exStyle, const RECT& rect,
                               CWnd* parent, UINT id)
{
    CWnd* w = vx::CreateTemplateControl(cls, text, style, exStyle, rect, parent, id);
    auto* typed = dynamic_cast<T*>(w);
    if (!typed) {
        if (w) {
            // The window is closed before its object is deleted, so no live window is left without
            // one.
            w->DestroyWindow();
            delete w;
        }
        return nullptr;
    }
    return std::unique_ptr<T>(typed);
}

// The label window the form stands in: the nearest MDI child among its frames, or null.
CMDIChildWnd* LabelChildFrame(const CWnd* wnd)
{
    for (CFrameWnd* f = wnd->GetParentFrame(); f; f = f->GetParentFrame())
        if (auto* child = dynamic_cast<CMDIChildWnd*>(f))
            return child;
    return nullptr;
}

CFrameWnd* MainFrame()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CFrameWnd*>(app->m_pMainWnd) : nullptr;
}

// The menu the label windows share (their template's), or null.
HMENU LabelMenu()
{
    CWinApp* app = AfxGetApp();
    // The template list is tested for being empty first, because front() on an empty list is
    // undefined.
    if (!app || !app->m_pDocManager || app->m_pDocManager->GetTemplates().empty())
        return nullptr;
    return static_cast<HMENU>(app->m_pDocManager->GetTemplates().front()->m_hMenuShared);
}

// Shows the menu for the label window (its child menu), or in the main frame without one.
void ShowFrameMenu(const CWnd* wnd, HMENU menu)
{
    // Without a menu the present one stays, which also covers LabelMenu returning null.
    if (!menu)
        return;
    if (CMDIChildWnd* child = LabelChildFrame(wnd))
        child->SetChildMenu(menu);
    else if (CFrameWnd* main = MainFrame())
        main->SetMenu(menu);
}

} // namespace

CDBFormView::CDBFormView() = default;

// Closes the controls' windows while the row objects still exist.
CDBFormView::~CDBFormView() { DestroyFieldControls(); }

CDBDoc* CDBFormView::GetDBDocument() const { return dynamic_cast<CDBDoc*>(GetDocument()); }

// Ends with OnInitialUpdate because the samples dialog is created as a child of this view and
// needs its window.
BOOL CDBFormView::CreateForDocument(CDBDoc* doc, CWnd* parent, const RECT& rect)
{
    if (!doc)
        return FALSE;
    doc->AddView(this);
    const DWORD style = parent ? (WS_CHILD | WS_VISIBLE) : WS_POPUP;
    if (!Create(nullptr, nullptr, style, rect, parent, AFX_IDW_PANE_FIRST))
        return FALSE;
    OnInitialUpdate();
    return TRUE;
}

void CDBFormView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    // The flag stays set when the samples could not be taken. BuildFieldControls makes nothing
    // while it is set, and the next initial update tries again.
    if (m_bFirstUpdate && CaptureSamples())
        m_bFirstUpdate = FALSE;
}

// Creates the template dialog only to measure it: styles and places are copied from its controls,
// which are then hidden and disabled. One missing control fails the whole capture.
BOOL CDBFormView::CaptureSamples()
{
    auto samples = std::make_unique<CDialog>();
    if (!samples->Create(IDD_DB_FORM, this))
        return FALSE;
    auto take = [&](UINT id, Sample& s) {
        CWnd* w = samples->GetDlgItem(int(id));
        if (!w)
            return false;
        s.style = w->GetStyle();
        s.exStyle = w->GetExStyle();
        w->GetWindowRect(&s.rect);
        // Places are kept in this view's client coordinates, the ones in which the rows are later
        // created.
        ScreenToClient(&s.rect);
        w->ShowWindow(SW_HIDE);
        w->EnableWindow(FALSE);
        return true;
    };
    Sample second;
    if (!take(IDC_FORM_LABEL1, m_labelSample) || !take(IDC_FORM_EDIT, m_editSample) ||
        !take(IDC_FORM_LABEL2, second) || !take(IDC_FORM_CHECK, m_checkSample) || !take(IDC_FORM_COMBO, m_comboSample))
        return FALSE;
    // The second label serves only to give the distance between rows: tops at 8 and 32 make a
    // pitch of 24.
    m_nPitch = second.rect.top - m_labelSample.rect.top;
    samples->ShowWindow(SW_HIDE);
    m_samples = std::move(samples);
    return TRUE;
}

void CDBFormView::SetGridView(CView* grid)
{
    m_pGridView = grid;
    // Painting stays off until RebuildForm turns it on again, so a form that has not been filled
    // is not drawn.
    SendMessage(WM_SETREDRAW, FALSE);
}

// The order matters: old rows go first because building appends to m_rows, the reading direction
// needs the new edits, and the values come last, when each row can choose its visible control.
void CDBFormView::RebuildForm(BOOL labelList)
{
    SendMessage(WM_SETREDRAW, FALSE);
    DestroyFieldControls();
    BuildFieldControls(labelList);
    // The edits read in the direction every database grid reads in.
    SetEditsRightToLeft(CDBView::GetRightToLeftMode());
    RefreshFieldValues();
    SendMessage(WM_SETREDRAW, TRUE);
}

CString CDBFormView::LabelText(const CString& name, int row, int width) const
{
    // Rows 0 to 25 get the letters A to Z, and later rows share Z; OnFocusFieldByKey walks through
    // those.
    const char16_t key = row < 26 ? char16_t(u'A' + row) : u'Z';
    const QWidget* widget = GetWidget();
    const QFontMetrics metrics(widget ? widget->font() : QFont());
    const BOOL rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    return BuildFieldLabel(name, key, width, rtl, [&](const CString& text) {
        CString shown = text;
        // The ampersand marks the key and is not drawn, so it must not count in the measured
        // width.
        shown.Remove(u'&');
        return metrics.horizontalAdvance(QString::fromUtf16(shown.View().data(), qsizetype(shown.GetLength())));
    });
}

// A grid of 12 columns gives 10 fields, or 8 for the label list. With no grid, or one of two
// columns or fewer, the count comes from the recordset.
long CDBFormView::FieldColumnCount(BOOL labelList) const
{
    auto* view = dynamic_cast<CDBView*>(m_pGridView);
    const CDBGrid* grid = view ? view->GetGrid() : nullptr;
    CDBDoc* doc = GetDBDocument();
    // Two leading grid columns (check, record number); the label list's two working fields last.
    long fields = grid && grid->GetCols() > 2 ? grid->GetCols() - 2 : (doc ? doc->GetDBCtl()->GetFieldCount() : 0);
    return labelList ? fields - 2 : fields;
}

// Maps a field of the form to its index in the recordset through the data of its grid column.
// Field 3 looks at column 5, and if that holds 7, recordset field 7 is used. Without a matching
// column, or with negative data, the number is used as it is. Calls on the recordset need this
// index, while rows and messages carry the form's own number.
int CDBFormView::RecordsetField(int field) const
{
    auto* view = dynamic_cast<CDBView*>(m_pGridView);
    const CDBGrid* grid = view ? view->GetGrid() : nullptr;
    if (!grid || field < 0 || field + 2 >= grid->GetCols())
        return field;
    const long data = grid->GetColData(field + 2);
    return data >= 0 ? int(data) : field;
}

void CDBFormView::BuildFieldControls(BOOL labelList)
{
    CDBDoc* doc = GetDBDocument();
    if (!doc || !doc->IsTableOpen() || m_bFirstUpdate)
        return;
    CDBCtl* ctl = doc->GetDBCtl();
    m_bLabelList = labelList;
    // Row places are computed for an unscrolled form; with a scroll offset left over, new controls
    // would land in the wrong place.
    ScrollFormTo(POINT{0, 0});
    // The fields: all of them (the label list without its two working columns), or the range.
    const long fields = FieldColumnCount(labelList);
    int first = 0, last = int(fields) - 1;
    // A start of -1 means no range. The ends may come in either order, and the last is cut to the
    // fields there are: start 7 and end 3 with 6 fields give fields 3 to 5.
    if (doc->m_nFormRangeStart != -1) {
        first = std::min(doc->m_nFormRangeStart, doc->m_nFormRangeEnd);
        last = std::max(doc->m_nFormRangeStart, doc->m_nFormRangeEnd);
        last = std::min(last, int(fields) - 1);
    }
    // A range that begins past the last field would give a negative count; it becomes 0 and no
    // rows are made.
    const int n = std::max(0, last - first + 1);
    if (n == 0)
        return;

    RECT view{};
    GetClientRect(&view);
    RECT edit = m_editSample.rect;
    // Edits stretch to the view's right edge but never start from less than the template's. With a
    // view of 600 and a sample ending at 200, the edit ends at 600 - 16 - 8 = 576.
    edit.right = std::max(view.right, edit.right) - kScrollBarWidth - 8;
    const int editHeight = edit.bottom - edit.top;
    RECT label = m_labelSample.rect;
    const int width = view.right - view.left - kScrollBarWidth - 8;
    const int tall = labelList ? 2 * editHeight : 0;
    // The label list adds room for its taller row. Five rows with a pitch of 24, an edit height of
    // 20 and a label top of 8 need 4 * 24 + 60 + 8 = 164; an ordinary form needs 5 * 24 + 8 = 128.
    const int height = labelList ? (n - 1) * m_nPitch + 3 * editHeight + m_labelSample.rect.top : n * m_nPitch + 8;
    SetScrollSizes(MM_TEXT, SIZE{width, height});
    const BOOL readOnly = ctl->IsReadOnly();

    // Height added by the tall row so far; it pushes down the rows after it.
    int extra = 0;
    for (int k = 0; k < n; ++k) {
        const int f = first + k;
        Row row;
        row.field = f;
        const int dy = k * m_nPitch + extra;
        // The test is on the field number, not the row, so a range that leaves out field 2 has no
        // tall row.
        const bool body = labelList && f == 2;
        RECT labelRect = Offset(label, 0, dy);
        RECT editRect = Offset(edit, 0, dy);
        if (body) {
            labelRect.bottom += tall;
            editRect.bottom += tall;
        }
        RECT comboRect = editRect;
        // The height of a combo box window includes its dropped list, hence nine edit heights.
        comboRect.bottom = comboRect.top + 9 * editHeight;
        RECT checkRect{m_labelSample.rect.left, editRect.top, m_checkSample.rect.right, editRect.bottom};
        if (labelList) {
            // In the label list the check box has no text of its own and starts at its sample's
            // place, leaving the label free. Otherwise it starts at the label's left edge and
            // carries the text itself.
            checkRect.left = m_checkSample.rect.left;
        }
        // Labels take the first n ids, then each row takes two. With n = 3 the labels have offsets
        // 0 to 2, row 0 has 3 and 4, row 1 has 5 and 6. The combo shares the edit's id, so
        // notifications are told apart by window handle.
        const UINT editId = IDC_FORM_FIRST_ROW + UINT(n + 2 * k);
        const DWORD group = k == 0 ? WS_GROUP : 0;
        const int field = RecordsetField(f);
        const CString name = ctl->GetFieldName(field);
        const CString text = LabelText(name, k, labelRect.right - labelRect.left);

        row.label = MakeControl<CStatic>(u"Static", text, m_labelSample.style | WS_VISIBLE, m_labelSample.exStyle,
                                         labelRect, this, IDC_FORM_FIRST_ROW + UINT(k));
        const BOOL updatable = ctl->IsFieldUpdatable(field) != 0;
        DWORD editStyle = (m_editSample.style | group | WS_VISIBLE) & ~WS_DISABLED;
        // In the label list only field 0 is made read-only here; RefreshFieldValues later decides
        // again from the recordset's state.
        if (labelList ? f == 0 : (readOnly || !updatable))
            editStyle |= ES_READONLY;
        row.edit = MakeControl<CEdit>(u"Edit", CString(), editStyle, m_editSample.exStyle, editRect, this, editId);
        // Combo and check box start hidden; RefreshFieldValues shows one of them where the field
        // calls for it.
        row.combo = MakeControl<CComboBox>(u"ComboBox", CString(), (m_comboSample.style | group) & ~WS_VISIBLE,
                                           m_comboSample.exStyle, comboRect, this, editId);
        // Button types are values, not single bits, so the old type is masked out before the new
        // one is set. A plain BS_CHECKBOX does not change its mark when clicked.
        DWORD checkStyle = (m_checkSample.style | group) & ~(BS_TYPEMASK | WS_VISIBLE);
        checkStyle |= (!readOnly && updatable) ? BS_AUTOCHECKBOX : BS_CHECKBOX;
        row.check = MakeControl<CButton>(u"Button", labelList ? CString() : text, checkStyle, m_checkSample.exStyle,
                                         checkRect, this, editId + 1);
        // Added after the tall row is placed, so only the rows below it shift.
        if (body)
            extra += tall;
        m_rows.push_back(std::move(row));
    }
    m_bControlsBuilt = TRUE;
    FocusFirstField();
}

// Pointers from GetEdit and the other getters are invalid after this. It can be called again with
// no rows left.
void CDBFormView::DestroyFieldControls()
{
    for (Row& row : m_rows) {
        for (CWnd* w : {static_cast<CWnd*>(row.label.get()), static_cast<CWnd*>(row.edit.get()),
                        static_cast<CWnd*>(row.check.get()), static_cast<CWnd*>(row.combo.get())})
            if (w && w->GetSafeHwnd())
                w->DestroyWindow();
    }
    m_rows.clear();
    m_bControlsBuilt = FALSE;
    m_nFocusRow = -1;
}

// Chooses the visible control of each row and fills it from the current record. FALSE means that
// nothing is shown: no open table, no rows, or rows that no longer fit the table.
BOOL CDBFormView::RefreshFieldValues()
{
    CDBDoc* doc = GetDBDocument();
    if (!doc || !doc->IsTableOpen() || !m_bControlsBuilt)
        return FALSE;
    CDBCtl* ctl = doc->GetDBCtl();
    const long columns = FieldColumnCount(m_bLabelList);
    // A form built for more fields than the table now has shows nothing until rebuilt.
    if (long(m_rows.size()) > columns) {
        DestroyFieldControls();
        return FALSE;
    }
    const BOOL work = ctl->HasWorkRecordset();
    const BOOL writable = !ctl->IsReadOnly();
    const long records = ctl->GetRecordCount();
    // Setting a text raises EN_CHANGE just as typing does; the flag keeps WindowProc from marking
    // these rows as modified.
    m_bFilling = TRUE;
    for (Row& row : m_rows) {
        const int f = row.field;
        const int field = RecordsetField(f);
        Variant value;
        CString text;
        // A value that cannot be read leaves the text empty, so the row shows blank rather than
        // the previous record's value.
        if (ctl->GetFieldValue(field, value, work))
            text = ctl->FormatFieldValue(value, 0);
        const long type = ctl->GetFieldType(field);
        const int updatable = ctl->IsFieldUpdatable(field);
        // The three input controls lie over one another, so a hidden one also loses drawing and
        // input. FocusRow depends on this: the enabled control is the visible one.
        auto show = [](CWnd* w, BOOL on) {
            if (!w)
                return;
            w->SendMessage(WM_SETREDRAW, on);
            w->ShowWindow(on ? SW_SHOW : SW_HIDE);
            w->EnableWindow(on);
        };
        if (type == adBoolean) {
            show(row.edit.get(), FALSE);
            show(row.combo.get(), FALSE);
            show(row.check.get(), TRUE);
            // Comes after show, which has just enabled the box; without a record or the right to
            // write it must be disabled again.
            row.check->EnableWindow(writable && updatable && records > 0);
            // A value that is not a Boolean, such as Null, shows as unchecked.
            row.check->SetCheck(value.vt() == VT_BOOL && value.AsBool() ? BST_CHECKED : BST_UNCHECKED);
            row.editEnabled = FALSE;
        } else if (updatable == 2) {
            show(row.edit.get(), FALSE);
            show(row.check.get(), FALSE);
            show(row.combo.get(), TRUE);
            row.combo->ResetContent();
            CStringArray values;
            ctl->GetColumnValues(doc->GetTableName(), ctl->GetFieldName(field), values);
            for (INT_PTR i = 0; i < values.GetSize(); ++i)
                row.combo->AddString(values[i]);
            const int at = row.combo->FindStringExact(-1, text);
            // A value missing from the list selects the first entry. This only changes the
            // display; nothing is written until the user makes a choice.
            row.combo->SetCurSel(at >= 0 ? at : 0);
            row.editEnabled = FALSE;
        } else {
            show(row.check.get(), FALSE);
            show(row.combo.get(), FALSE);
            show(row.edit.get(), TRUE);
            // The limit binds what the user types, not SetWindowText, so the shown text is cut
            // separately.
            row.edit->SetLimitText(type == adLongVarChar || type == adLongVarWChar ? 2000 : 255);
            const CString shown = text.Left(2000);
            row.edit->SetWindowText(shown);
            // Kept so that OnCommitEdit can put this text back when a change is refused.
            row.shownText = shown;
            row.modified = FALSE;
            const BOOL editable = (!m_bLabelList || f != 0) && writable && updatable && records > 0;
            // An edit that may not be changed becomes read-only, not disabled, so it can still
            // take the focus and have its text copied.
            row.edit->SetReadOnly(!editable);
            row.editEnabled = TRUE;
        }
    }
    m_bFilling = FALSE;
    // Showing and hiding controls can lose the focus, so it is put back on the current field,
    // provided that field uses an edit.
    const int focus = RowOfField(m_nCurrentField);
    if (focus >= 0 && m_rows[size_t(focus)].editEnabled)
        FocusRow(focus, FALSE);
    return TRUE;
}

void CDBFormView::CommitModifiedEdits()
{
    for (Row& row : m_rows) {
        if (!row.modified)
            continue;
        // Cleared before the commit because OnCommitEdit may open a message box. That takes the
        // focus from the edit, and the EN_KILLFOCUS handler must not commit the same row again.
        row.modified = FALSE;
        OnCommitEdit(row.field);
        row.modified = FALSE;
    }
}

void CDBFormView::SetEditsRightToLeft(BOOL on)
{
    // ModifyStyleEx takes the styles to remove first and those to add second, so the two arguments
    // swap roles with the direction.
    for (Row& row : m_rows)
        if (row.edit)
            row.edit->ModifyStyleEx(on ? 0 : (WS_EX_RTLREADING | kExRight), on ? (WS_EX_RTLREADING | kExRight) : 0);
}

// Row and field differ when the form shows a range: starting at field 3, row 0 is field 3. A row
// outside the form gives -1.
int CDBFormView::GetFieldOfRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].field : -1;
}
// The control still belongs to its row, so the pointer must not be deleted or kept across a
// rebuild.
CStatic* CDBFormView::GetLabel(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].label.get() : nullptr;
}
// Null for a row outside the form, so FocusedEdit may pass m_nFocusRow even when it is -1.
CEdit* CDBFormView::GetEdit(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].edit.get() : nullptr;
}
CButton* CDBFormView::GetCheck(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].check.get() : nullptr;
}
CComboBox* CDBFormView::GetCombo(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].combo.get() : nullptr;
}
BOOL CDBFormView::IsEditModified(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].modified;
}

// Gives -1 for a field the form does not show; callers use that to ignore messages about fields
// that have gone.
int CDBFormView::RowOfField(int field) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].field == field)
            return int(i);
    return -1;
}

int CDBFormView::RowOfControl(HWND hwnd) const
{
    // A control without a window also reports a null handle and would match; menu commands arrive
    // with exactly such a handle.
    if (!hwnd)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& r = m_rows[i];
        if ((r.edit && r.edit->GetSafeHwnd() == hwnd) || (r.check && r.check->GetSafeHwnd() == hwnd) ||
            (r.combo && r.combo->GetSafeHwnd() == hwnd))
            return int(i);
    }
    return -1;
}

// Makes the row current even when no control can take the focus, for instance a combo while
// allowCombo is FALSE.
void CDBFormView::FocusRow(int row, BOOL allowCombo)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    Row& r = m_rows[size_t(row)];
    CWnd* target = nullptr;
    if (r.edit && r.edit->IsWindowEnabled())
        target = r.edit.get();
    else if (r.check && r.check->IsWindowEnabled())
        target = r.check.get();
    else if (allowCombo && r.combo && r.combo->IsWindowEnabled())
        target = r.combo.get();
    // Set before SetFocus, which raises EN_SETFOCUS at once, so handlers already see the new row.
    m_nFocusRow = row;
    m_nCurrentField = r.field;
    if (target)
        target->SetFocus();
}

void CDBFormView::FocusFirstField()
{
    if (m_rows.empty())
        return;
    FocusRow(0, TRUE);
}

void CDBFormView::FocusLastField()
{
    if (m_rows.empty())
        return;
    FocusRow(int(m_rows.size()) - 1, FALSE);
}

// Kind 1 only records where the focus has gone; otherwise the focus moves one row on or back,
// crossing to a neighbouring record at the ends.
void CDBFormView::OnNavigateField(int kind, int field, BOOL backward)
{
    if (kind == 1) {
        m_nCurrentField = field;
        m_nFocusRow = RowOfField(field);
        return;
    }
    const int row = RowOfField(field);
    if (row < 0)
        return;
    CDBDoc* doc = GetDBDocument();
    CDBCtl* ctl = doc ? doc->GetDBCtl() : nullptr;
    if (!backward) {
        if (row + 1 < int(m_rows.size())) {
            FocusRow(row + 1, TRUE);
            return;
        }
        // From the last field to the next record; the last record keeps its place.
        if (ctl && ctl->GetAbsolutePosition() < ctl->GetRecordCount()) {
            // Pending text has to be written before the move, or it would go into the next record.
            CommitModifiedEdits();
            ctl->MoveNext();
            RefreshFieldValues();
        }
        FocusFirstField();
        return;
    }
    if (row > 0) {
        FocusRow(row - 1, TRUE);
        return;
    }
    // Positions count from 1, so from 2 on there is a record before this one. On the first record
    // the focus just wraps to the last field.
    if (ctl && ctl->GetAbsolutePosition() >= 2) {
        CommitModifiedEdits();
        ctl->MovePrev();
        RefreshFieldValues();
    }
    FocusLastField();
}

// With 30 rows, Z pressed in row 3 goes to row 25, then to 26 and on to 29, and from there back to
// 25. A letter beyond the last row does nothing.
void CDBFormView::OnFocusFieldByKey(int currentField, int letter)
{
    if (letter < 'A' || letter > 'Z')
        return;
    int row = letter - 'A';
    const int current = RowOfField(currentField);
    // Z is the key of the 26th row and every later one: it walks on from there.
    if (letter == 'Z' && current >= 25) {
        row = current + 1;
        if (row >= int(m_rows.size()))
            row = 25;
    }
    if (row >= int(m_rows.size()))
        return;
    FocusRow(row, FALSE);
}

// Writes one edit's text to the recordset. If it is refused, the edit gets back the last text
// shown or accepted.
void CDBFormView::OnCommitEdit(int field)
{
    const int r = RowOfField(field);
    CDBDoc* doc = GetDBDocument();
    if (r < 0 || !doc || !m_rows[size_t(r)].edit)
        return;
    Row& row = m_rows[size_t(r)];
    CDBCtl* ctl = doc->GetDBCtl();
    CString text;
    row.edit->GetWindowText(text);
    auto restore = [&] {
        // Restoring the text is not typing, so the flag keeps EN_CHANGE from marking the row
        // again.
        m_bFilling = TRUE;
        row.edit->SetWindowText(row.shownText);
        m_bFilling = FALSE;
        row.modified = FALSE;
    };
    const int column = RecordsetField(field);
    Variant value;
    if (text.IsEmpty()) {
        // A nullable column skips this and receives the value as it was constructed. Other columns
        // accept an empty text only if they are text columns that allow zero length; the rest show
        // the message.
        if (!(ctl->GetFieldColumnAttributes(column) & adColNullable)) {
            // Only a text column can hold a text of no characters.
            const long type = ctl->GetFieldType(column);
            const bool text = type == adBSTR || type == adChar || type == adWChar || type == adVarChar ||
                              type == adVarWChar || type == adLongVarChar || type == adLongVarWChar;
            if (text && ctl->AllowsZeroLength(ctl->GetFieldName(column))) {
                value = Variant::Bstr(u"");
            } else {
                RtlAwareMessageBoxId(IDS_DB_FIELD_REQUIRED);
                restore();
                return;
            }
        }
    } else {
        const auto* ex = dynamic_cast<CDBDocEx*>(doc);
        const int limit = ex && ex->IsLabelListMode() ? kLabelListLimit : kTextLimit;
        value = Variant::Bstr(text.Left(limit).Str());
    }
    if (!ctl->SetFieldValue(column, value, FALSE)) {
        restore();
        return;
    }
    // From here on, a refused later change goes back to this text.
    row.shownText = text;
}

void CDBFormView::OnCommitCombo(int field)
{
    const int r = RowOfField(field);
    CDBDoc* doc = GetDBDocument();
    if (r < 0 || !doc || !m_rows[size_t(r)].combo)
        return;
    CComboBox* combo = m_rows[size_t(r)].combo.get();
    CString text;
    if (combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), text);
    // No selection, or an empty entry, writes nothing and leaves the field as it was.
    if (text.IsEmpty())
        return;
    const auto* ex = dynamic_cast<CDBDocEx*>(doc);
    const int limit = ex && ex->IsLabelListMode() ? kLabelListLimit : kTextLimit;
    doc->GetDBCtl()->SetFieldValue(RecordsetField(field), Variant::Bstr(text.Left(limit).Str()), FALSE);
}

void CDBFormView::OnCommitCheck(int field)
{
    const int r = RowOfField(field);
    CDBDoc* doc = GetDBDocument();
    if (r < 0 || !doc || !m_rows[size_t(r)].check)
        return;
    CButton* check = m_rows[size_t(r)].check.get();
    const bool on = check->GetCheck() == BST_CHECKED;
    // The click has already changed the mark, so a refused write turns it back.
    if (!doc->GetDBCtl()->SetFieldValue(RecordsetField(field), Variant::Bool(on), FALSE))
        check->SetCheck(on ? BST_UNCHECKED : BST_CHECKED);
}

BOOL CDBFormView::PreTranslateMessage(MSG* pMsg)
{
    const int row = RowOfControl(pMsg->hwnd);
    if (row >= 0) {
        // Messages carry the field, not the row: they are posted and handled later, when the rows
        // may have been rebuilt.
        const int field = m_rows[size_t(row)].field;
        CEdit* edit = m_rows[size_t(row)].edit.get();
        if (pMsg->message == WM_KEYDOWN && edit && edit->GetSafeHwnd() == pMsg->hwnd && GetKeyState(VK_CONTROL) < 0) {
            // Ctrl with the left or the right Shift key sets the reading direction; the two keys
            // are told apart by their scan codes.
            const UINT scan = UINT(HIWORD(DWORD(pMsg->lParam))) & 0xFF;
            if (pMsg->wParam == VK_SHIFT && (scan == 0x2A || scan == 0x36)) {
                if (CWnd* main = AfxGetMainWnd())
                    main->SendMessage(VXM_DB_READING_DIRECTION_CHANGE, scan == 0x36 ? 1 : 0, 0);
                return TRUE;
            }
            // Other keys with Ctrl do not reach an enabled edit; the windows above the form
            // still see them, so the frames' shortcuts keep working.
            if (edit->IsWindowEnabled()) {
                // Each parent window gets the key in turn. If none takes it, it still ends here,
                // so Ctrl with Tab or Enter does not move through the fields of an enabled edit.
                for (CWnd* w = GetParent(); w; w = w->GetParent())
                    if (w->PreTranslateMessage(pMsg))
                        return TRUE;
                return TRUE;
            }
        }
        if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_TAB || pMsg->wParam == VK_RETURN)) {
            // Tab and Enter both go to the next field, or back with Shift. WindowProc reads 2 as
            // backward and 0 as forward.
            PostMessage(VXM_FORM_NAVIGATE, GetKeyState(VK_SHIFT) < 0 ? 2 : 0, field);
            return TRUE;
        }
        // Virtual key codes of letters equal their capital ASCII codes, so the code can be passed
        // on as the letter.
        if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam >= 'A' && pMsg->wParam <= 'Z') {
            PostMessage(VXM_FORM_FOCUS_BY_KEY, WPARAM(field), LPARAM(pMsg->wParam));
            return TRUE;
        }
    }
    return CScrollView::PreTranslateMessage(pMsg);
}

LRESULT CDBFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case VXM_FORM_FOCUS_BY_KEY:
        OnFocusFieldByKey(int(wParam), int(lParam));
        return 0;
    case VXM_FORM_NAVIGATE:
        // One parameter carries both choices: 0 moves forward, 1 records the focus and 2 moves
        // backward.
        OnNavigateField(wParam == 1 ? 1 : 0, int(lParam), wParam == 2);
        return 0;
    case VXM_FORM_COMMIT_EDIT:
        OnCommitEdit(int(wParam));
        return 0;
    case VXM_FORM_COMMIT_CHECK:
        OnCommitCheck(int(wParam));
        return 0;
    case VXM_FORM_COMMIT_COMBO:
        OnCommitCombo(int(wParam));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_SIZE: {
        // A resize can clamp the position as well.
        const CPoint before = GetDeviceScrollPosition();
        // The base class may scroll less than asked, so the rows follow the measured change. A
        // position going from 0 to 24 moves them up by 24.
        const LRESULT result = CScrollView::WindowProc(message, wParam, lParam);
        const CPoint after = GetDeviceScrollPosition();
        MoveRowsBy(before.x - after.x, before.y - after.y);
        return result;
    }
    case WM_CONTEXTMENU: {
        // The casts to short keep the sign, since screen coordinates are negative on a monitor
        // left of or above the main one.
        POINT pt{short(LOWORD(DWORD(lParam))), short(HIWORD(DWORD(lParam)))};
        // From the keyboard the menu opens where the mouse is.
        if (pt.x == -1 && pt.y == -1)
            ::GetCursorPos(&pt);
        ShowContextMenu(pt);
        return 0;
    }
    case WM_COMMAND: {
        // Only notifications from a row's input controls are handled here; others, menu commands
        // included, go to the base class.
        const int row = RowOfControl(reinterpret_cast<HWND>(lParam));
        if (row < 0)
            break;
        Row& r = m_rows[size_t(row)];
        const UINT code = HIWORD(wParam);
        const HWND from = reinterpret_cast<HWND>(lParam);
        if (r.edit && r.edit->GetSafeHwnd() == from) {
            if (code == EN_CHANGE && !m_bFilling)
                r.modified = TRUE;
            else if (code == EN_SETFOCUS) {
                ScrollEditIntoView(row);
                // Posted, so the current field is recorded only after the focus change has
                // finished.
                PostMessage(VXM_FORM_NAVIGATE, 1, r.field);
            }
            else if (code == EN_KILLFOCUS && r.modified) {
                // Sent, not posted, so the text is written before anything else can move to
                // another record.
                SendMessage(VXM_FORM_COMMIT_EDIT, WPARAM(r.field), lParam);
                r.modified = FALSE;
            }
            return 0;
        }
        if (r.check && r.check->GetSafeHwnd() == from && code == BN_CLICKED) {
            SendMessage(VXM_FORM_COMMIT_CHECK, WPARAM(r.field), lParam);
            return 0;
        }
        if (r.combo && r.combo->GetSafeHwnd() == from && code == CBN_SELCHANGE && !m_bFilling) {
            SendMessage(VXM_FORM_COMMIT_COMBO, WPARAM(r.field), lParam);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return CScrollView::WindowProc(message, wParam, lParam);
}

// Scrolls only as far as needed and only vertically: an edit ending at 420 in a view of 400 moves
// the form by 20. The top edge is tested first.
void CDBFormView::ScrollEditIntoView(int row)
{
    CEdit* edit = GetEdit(row);
    if (!edit || !edit->GetSafeHwnd())
        return;
    RECT r{}, client{};
    edit->GetWindowRect(&r);
    ScreenToClient(&r);
    GetClientRect(&client);
    const CPoint pos = GetScrollPosition();
    if (r.top < client.top)
        ScrollFormTo(POINT{pos.x, pos.y - (client.top - r.top)});
    else if (r.bottom > client.bottom)
        ScrollFormTo(POINT{pos.x, pos.y + (r.bottom - client.bottom)});
}

void CDBFormView::ScrollFormTo(POINT pt)
{
    const CPoint before = GetDeviceScrollPosition();
    ScrollToPosition(pt);
    // Read back because the scroll can stop at the form's edge; the rows must move by the real
    // distance, not the requested one.
    const CPoint after = GetDeviceScrollPosition();
    MoveRowsBy(before.x - after.x, before.y - after.y);
}

// Keeps the controls in step with the scroll position. They move without repainting, and one
// Invalidate at the end draws the form once.
void CDBFormView::MoveRowsBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (Row& row : m_rows) {
        for (CWnd* w : {static_cast<CWnd*>(row.label.get()), static_cast<CWnd*>(row.edit.get()),
                        static_cast<CWnd*>(row.check.get()), static_cast<CWnd*>(row.combo.get())}) {
            if (!w || !w->GetSafeHwnd())
                continue;
            RECT r{};
            w->GetWindowRect(&r);
            ScreenToClient(&r);
            w->MoveWindow(r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, FALSE);
        }
    }
    Invalidate(FALSE);
}

void CDBFormView::ShowContextMenu(POINT screen)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_DB_CONTEXT_MENU))
        return;
    if (CMenu* popup = menu.GetSubMenu(0)) {
        popup->RemoveMenu(ID_EDIT_CUT, MF_BYCOMMAND);
        popup->RemoveMenu(ID_EDIT_PASTE, MF_BYCOMMAND);
        // The form is the view on show, so its entry gets the mark in the range from grid to form.
        popup->CheckMenuRadioItem(ID_DB_SHOW_GRID, ID_DB_SHOW_FORM, ID_DB_SHOW_FORM, MF_BYCOMMAND);
        CFrameWnd* main = MainFrame();
        // The main frame receives the chosen command when there is one; otherwise this view does.
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, main ? static_cast<CWnd*>(main) : this);
    }
    menu.DestroyMenu();
}

namespace vx::dbwindow {

// Puts the database menu in the frame when a database view becomes active and the label menu back
// when it gives way. The view must not be null.
void SwapDatabaseMenu(CView* view, BOOL activate, CView* deactivated, UINT checkedView)
{
    auto* doc = dynamic_cast<CDBDocEx*>(view->GetDocument());
    if (activate) {
        // An object active in place in the label view is closed before the menu changes.
        // The label view is the one that gave way, or the label window's active view.
        CMDIChildWnd* child = LabelChildFrame(view);
        // The view that gave way is tried first, then the active one. Database views are passed
        // over, and at most one label view is told to close its object.
        for (CView* label : {deactivated, child ? child->GetActiveView() : nullptr}) {
            if (label && label != view && !dynamic_cast<CDBView*>(label) && !dynamic_cast<CDBFormView*>(label)) {
                label->SendMessage(WM_COMMAND, ID_CLOSE_IN_PLACE_ITEM);
                break;
            }
        }
        if (doc && doc->m_dbMenu.GetSafeHmenu()) {
            doc->m_dbMenu.CheckMenuRadioItem(ID_DB_SHOW_GRID, ID_DB_SHOW_FORM, checkedView, MF_BYCOMMAND);
            ShowFrameMenu(view, doc->m_dbMenu.GetSafeHmenu());
        }
        // The label window's active view, so that a click on the label view deactivates it.
        if (child)
            child->SetActiveView(view);
        else if (CFrameWnd* frame = view->GetParentFrame())
            frame->SetActiveView(view);
    } else {
        ShowFrameMenu(view, LabelMenu());
    }
    if (CFrameWnd* main = MainFrame())
        main->DrawMenuBar();
}

// FALSE means that the activation does not count, and OnActivateView then clears m_bActive so the
// next one is seen as a change. TRUE covers giving way, having no label window and being its
// active view already.
BOOL FollowPaneSwitch(CView* view, BOOL activate, CView* deactivated)
{
    CMDIChildWnd* child = activate ? LabelChildFrame(view) : nullptr;
    if (!child || child->GetActiveView() == view)
        return TRUE;
    // Between the pane's two views the label window's active view moves along, its menu
    // staying; a pane that was not active stays so.
    if (!deactivated || deactivated == view || child->GetActiveView() != deactivated)
        return FALSE;
    child->SetActiveView(view);
    return TRUE;
}

// Shows the label menu without touching any active view.
void RestoreLabelMenu(CView* view)
{
    ShowFrameMenu(view, LabelMenu());
    if (CFrameWnd* main = MainFrame())
        main->DrawMenuBar();
}

} // namespace vx::dbwindow

void CDBMainWnd::ActivateCurrentView()
{
    CView* view = m_nCurrentView == 1 ? static_cast<CView*>(m_pFormView) : m_pGridView;
    // The chosen view may not have been created yet; the active views then stay as they are.
    if (!view || !view->GetSafeHwnd())
        return;
    SetActiveView(view);
    if (CMDIChildWnd* child = LabelChildFrame(this))
        child->SetActiveView(view);
}

void CDBFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CView* other = bActivate ? pDeactiveView : pActivateView;
    const BOOL changed = (bActivate ? TRUE : FALSE) != m_bActive;
    // Stored before the menu is swapped, because that sets the active view and can lead back here;
    // the nested call then finds no change and does not swap again.
    m_bActive = bActivate ? TRUE : FALSE;
    // Between the two views of the pane the database menu stays.
    if (changed && !dynamic_cast<CDBViewEx*>(other))
        vx::dbwindow::SwapDatabaseMenu(this, bActivate, pDeactiveView, ID_DB_SHOW_FORM);
    else if (changed && !vx::dbwindow::FollowPaneSwitch(this, bActivate, pDeactiveView))
        m_bActive = FALSE;
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

// Finds the edit that a copy applies to. Focus on a check box or combo gives null, while focus
// outside the rows falls back to the row that last had it.
CEdit* CDBFormView::FocusedEdit(CString* selection) const
{
    CEdit* edit = nullptr;
    const CWnd* focus = CWnd::GetFocus();
    const int row = focus ? RowOfControl(focus->GetSafeHwnd()) : -1;
    if (row >= 0)
        edit = focus == GetEdit(row) ? GetEdit(row) : nullptr;
    else
        edit = GetEdit(m_nFocusRow);
    // A hidden edit belongs to a row that shows a check box or combo, so its text must not be
    // offered.
    if (!edit || !edit->GetSafeHwnd() || !edit->IsWindowVisible())
        return nullptr;
    if (selection) {
        int start = 0, end = 0;
        edit->GetSel(start, end);
        CString text;
        edit->GetWindowText(text);
        *selection = end > start ? text.Mid(start, end - start) : CString();
    }
    return edit;
}

void CDBFormView::OnEditCopy()
{
    CString text;
    // Leaves before the clipboard is opened, so copying without a selection keeps what it holds.
    if (!FocusedEdit(&text) || text.IsEmpty())
        return;
    if (!::OpenClipboard(GetSafeHwnd()))
        return;
    ::EmptyClipboard();
    const size_t bytes = size_t(text.GetLength()) * sizeof(char16_t);
    // The extra zeroed character ends the text, as CF_UNICODETEXT requires: three characters take
    // 6 bytes plus 2. Once SetClipboardData accepts the block, the system owns it, so it is not
    // freed here.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes + sizeof(char16_t))) {
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, text.GetString(), bytes);
            GlobalUnlock(block);
        }
        ::SetClipboardData(CF_UNICODETEXT, block);
    }
    ::CloseClipboard();
}

BOOL CDBFormView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nID == ID_EDIT_COPY) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            CString text;
            // Uses the same test as OnEditCopy, so the command is enabled exactly when it would
            // copy something.
            static_cast<CCmdUI*>(pExtra)->Enable(FocusedEdit(&text) && !text.IsEmpty());
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            OnEditCopy();
            return TRUE;
        }
    }
    if (nID == ID_NEXT_PANE || nID == ID_PREV_PANE) {
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
            static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
            return TRUE;
        }
        if (nCode == CN_COMMAND) {
            // The label window's main splitter holds the pane in its lower row.
            for (CWnd* w = GetParent(); w; w = w->GetParent())
                if (auto* splitter = dynamic_cast<CSplitterWnd*>(w)) {
                    // The argument is TRUE for going backward. The walk stops at the nearest
                    // splitter above the form.
                    splitter->ActivateNext(nID == ID_PREV_PANE);
                    break;
                }
            return TRUE;
        }
    }
    // Inserting into the layout is the grid's command, whichever view is shown.
    if (nID == ID_DB_INSERT_INTO_LAYOUT && (nCode == CN_UPDATE_COMMAND_UI || nCode == CN_COMMAND)) {
        if (auto* grid = dynamic_cast<CDBView*>(m_pGridView))
            return grid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        // Without a grid the command is disabled and still reported as handled, so it goes no
        // further.
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra)
            static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
        return TRUE;
    }
    return CScrollView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
