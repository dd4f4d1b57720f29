// The montage page.
#include "vx/objects/montagedlg.h"

#include "celldraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/capture.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Ids of the page's own controls. The code finds them with GetDlgItem, so they have to match the
// ids in the page's dialog template.
enum : int {
    kFaceType = 22570,
    kPart = 22571,
    kMenuButton = 22572,
    kVariant = 22574,
    kVariantText = 22575,
    kListButton = 22576,
    kQuickFormat = 22577,
    kSampleCaption = 22578,
    kSample = 22579,
};

// Menu command ids. Within a First/Last range the ids are consecutive and the value is the id
// minus the first one: 36312 is shape 2, smaller. Adding or reordering an entry changes the stored
// value.
enum : UINT {
    kShapeFirst = 36310, // normal, bigger, smaller, wider, taller
    kShapeLast = 36314,
    kAgeFirst = 36300,
    kAgeLast = 36304,
    kVariantList = 36320,
    kTogether = 36321,
    kBrightFirst = 36331,
    kBrightLast = 36334,
    kSunburnFirst = 36341,
    kSunburnLast = 36344,
};

// Null when the control is absent or isn't a slider, so callers test the result before using it.
CSliderCtrl* VariantBar(const CWnd* page) { return DYNAMIC_DOWNCAST(CSliderCtrl, page->GetDlgItem(kVariant)); }

} // namespace

// One setting for the whole program run, on at first. It is returned by reference, so callers
// change it by assigning to the call. The page and the variant list both read it, which keeps the
// list's previews in step with what the page will apply.
BOOL& vx::MontageRightAndLeftTogether()
{
    static BOOL on = TRUE;
    return on;
}

// Kept like the setting above, so the variant list opens with the check box as it was last left.
BOOL& vx::MontageShowWithOtherParts()
{
    static BOOL on = TRUE;
    return on;
}

IMPLEMENT_DYNAMIC(CMontageDlg, CPropertyPageHelp)

BEGIN_MESSAGE_MAP(CMontageDlg, CPropertyPageHelp)
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CMontageDlg::CMontageDlg() : CPropertyPageHelp(22550) {}

BOOL CMontageDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    if (CWnd* sample = GetDlgItem(kSample)) {
        // Square, of an even side.
        CRect r;
        sample->GetWindowRect(&r);
        ScreenToClient(&r);
        // Rounds the shorter side up to an even number: 121 gives 122, and 120 stays 120.
        const int side = (std::min(r.Width(), r.Height()) + 1) / 2 * 2;
        sample->MoveWindow(r.left, r.top, side, side);
        // The same square in the page's client coordinates. Painting, hit testing and the
        // conversion of drags all rely on it, so it must follow the sample control.
        m_montage.m_rect = RECT{r.left, r.top, r.left + side, r.top + side};
    }
    if (auto* types = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFaceType))) {
        // One string holds all the labels, separated by bars. Empty pieces are skipped: "A||B"
        // adds two entries, at 0 and 1. The position in the list is used directly as the face
        // type, so the order of the labels matters.
        const CString labels = vx::LoadStringOrEmpty(22856);
        for (int start = 0; start < labels.GetLength();) {
            int bar = labels.Find(u'|', start);
            if (bar < 0)
                bar = labels.GetLength();
            if (bar > start)
                types->AddString(labels.Mid(start, bar - start));
            start = bar + 1;
        }
        types->SetCurSel(m_montage.m_face.faceType);
    }
    // Parts are added in index order, because the selected position is later taken as the part
    // number.
    if (auto* parts = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kPart)))
        for (int p = 0; p < VX_MONTAGE_PARTS; ++p)
            parts->AddString(vx::LoadStringOrEmpty(MontagePart(p).nameId));
    SetCurrentPart(0);
    return TRUE;
}

// Makes a part the current one, whether it was picked in the list, clicked in the sample or set by
// code. Out-of-range numbers are clamped, so m_part can always index the variants.
void CMontageDlg::SetCurrentPart(int part)
{
    m_part = std::clamp(part, 0, VX_MONTAGE_PARTS - 1);
    if (auto* parts = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kPart)))
        parts->SetCurSel(m_part);
    if (CSliderCtrl* bar = VariantBar(this)) {
        const MontagePartInfo& info = MontagePart(m_part);
        // The range goes in before ShowVariant sets the position, since a slider limits its
        // position to the range it has at that moment.
        bar->SetRange(info.lowest, info.highest);
        bar->SetLineSize(1);
        bar->SetPageSize(5);
    }
    ShowVariant();
}

// Brings the slider and the text beside it in line with the face. The value is read from the face,
// not passed in, so it shows what the montage really holds.
void CMontageDlg::ShowVariant()
{
    const int v = m_montage.m_face.variants[m_part];
    if (CSliderCtrl* bar = VariantBar(this))
        bar->SetPos(v);
    CString text;
    text.Format(vx::LoadStringOrEmpty(303), v, MontagePart(m_part).highest);
    SetDlgItemText(kVariantText, text);
}

// The common route for the slider and the variant list. With the together setting on, the montage
// is told to treat the partner part as well.
void CMontageDlg::SetVariant(int variant)
{
    m_montage.SetVariant(m_part, variant, vx::MontageRightAndLeftTogether());
    ShowVariant();
    Redraw();
}

BOOL CMontageDlg::OnSetActive()
{
    const BOOL ok = CPropertyPageHelp::OnSetActive();
    // The montage takes its colours from the sheet's colour page, and that is repeated on each
    // activation. The parent window stands in when GetSheet gives nothing.
    if (auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, GetSheet() ? GetSheet() : GetParent())) {
        m_montage.InitColorPage(&sheet->m_colorPage, TRUE);
        Redraw();
    }
    return ok;
}

void CMontageDlg::Redraw()
{
    // Only the sample square is invalidated, without erasing, because OnPaint fills it with white
    // itself. Before the window exists there is nothing to do.
    if (m_hWnd)
        InvalidateRect(&m_montage.m_rect, FALSE);
}

// Returns the part under a client point, or -1. The draw order is walked backwards, so where boxes
// overlap the part drawn last, on top, wins. The test uses the whole box, not the visible strokes.
int CMontageDlg::PartAt(CPoint point) const
{
    for (int i = VX_MONTAGE_PARTS - 1; i >= 0; --i) {
        const int part = kMontageDrawOrder[i];
        // A part with variant 0 or less can't be hit, so a click goes through to whatever lies
        // below it.
        if (m_montage.m_face.variants[part] <= 0)
            continue;
        const RECT box = m_montage.GetPartBox(part);
        if (PtInRect(&box, point))
            return part;
    }
    return -1;
}

// Sets the check marks and greying from the current part and face just before the menu opens, so
// m_part must already be the part the menu is for.
void CMontageDlg::UpdatePartMenu(CMenu* menu) const
{
    if (!menu)
        return;
    const BOOL shapes = (MontagePart(m_part).flags & VX_PART_SHAPES) != 0;
    const int current = m_montage.GetPartShape(m_part);
    for (UINT id = kShapeFirst; id <= kShapeLast; ++id) {
        menu->EnableMenuItem(id, shapes ? MF_ENABLED : MF_GRAYED);
        menu->CheckMenuItem(id, shapes && int(id - kShapeFirst) == current ? MF_CHECKED : MF_UNCHECKED);
    }
    for (UINT id = kAgeFirst; id <= kAgeLast; ++id)
        menu->CheckMenuItem(id, int(id - kAgeFirst) == m_montage.m_face.effects[2] ? MF_CHECKED : MF_UNCHECKED);
    menu->CheckMenuItem(kTogether, vx::MontageRightAndLeftTogether() ? MF_CHECKED : MF_UNCHECKED);
}

void CMontageDlg::OpenPartMenu(CPoint screen)
{
    CMenu bar;
    if (!bar.LoadMenu(80))
        return;
    CMenu* popup = bar.GetSubMenu(0);
    if (!popup)
        return;
    // The popup belongs to the local menu, which has to stay alive until TrackPopupMenu returns.
    UpdatePartMenu(popup);
    // The command is carried out before the menu's caller goes on.
    const UINT chosen = UINT(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, this));
    // Zero means the menu was dismissed. Otherwise the id goes through OnCommand with a
    // notification code of 0, the same route as any other menu command.
    if (chosen)
        SendMessage(WM_COMMAND, WPARAM(chosen), 0);
}

BOOL CMontageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    const BOOL together = vx::MontageRightAndLeftTogether();
    const int partner = MontagePart(m_part).partner;
    if (id == UINT(kFaceType) && code == CBN_SELCHANGE) {
        if (auto* types = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFaceType)); types && types->GetCurSel() >= 0) {
            // The type is stored first, because the default boxes are loaded from the face alone.
            m_montage.m_face.faceType = types->GetCurSel();
            MontageLoadDefaultBoxes(m_montage.m_face);
            Redraw();
        }
        return TRUE;
    }
    if (id == UINT(kPart) && code == CBN_SELCHANGE) {
        if (auto* parts = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kPart)); parts && parts->GetCurSel() >= 0)
            SetCurrentPart(parts->GetCurSel());
        return TRUE;
    }
    if (id == UINT(kMenuButton) && code == BN_CLICKED) {
        // The menu opens at the button's lower left corner, in screen coordinates.
        RECT r{};
        if (CWnd* button = GetDlgItem(kMenuButton))
            button->GetWindowRect(&r);
        OpenPartMenu(CPoint(r.left, r.bottom));
        return TRUE;
    }
    if (id >= kShapeFirst && id <= kShapeLast) {
        // The flag is tested here too, since greying the menu entry doesn't stop the command from
        // arriving another way. The partner gets the same shape when the two are kept together.
        if (MontagePart(m_part).flags & VX_PART_SHAPES) {
            m_montage.ApplyPartShape(m_part, int(id - kShapeFirst));
            if (together && partner >= 0)
                m_montage.ApplyPartShape(partner, int(id - kShapeFirst));
            Redraw();
        }
        return TRUE;
    }
    if (id >= kAgeFirst && id <= kAgeLast) {
        m_montage.m_face.effects[2] = int(id - kAgeFirst);
        Redraw();
        return TRUE;
    }
    if (id >= kBrightFirst && id <= kBrightLast) {
        m_montage.m_face.effects[0] = int(id - kBrightFirst);
        Redraw();
        return TRUE;
    }
    if (id >= kSunburnFirst && id <= kSunburnLast) {
        m_montage.m_face.effects[1] = int(id - kSunburnFirst);
        Redraw();
        return TRUE;
    }
    if (id == kTogether) {
        vx::MontageRightAndLeftTogether() = !together;
        return TRUE;
    }
    if (id == kVariantList || (id == UINT(kListButton) && code == BN_CLICKED)) {
        OpenVariantList();
        return TRUE;
    }
    if (id == UINT(kQuickFormat) && code == BN_CLICKED) {
        RunQuickFormat();
        return TRUE;
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

// Yes and No both open the wizard and differ only in the flag it receives; Cancel stops here. The
// wizard has a montage of its own, and its style is copied back only after OK.
void CMontageDlg::RunQuickFormat()
{
    const int answer = AfxMessageBox(22850, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return;
    CMontageFormat wizard(m_montage, answer == IDYES, this);
    if (wizard.DoModal() != IDOK)
        return;
    m_montage.CopyStyleFrom(&wizard.m_montage, 0x80000000);
    // The face type may have changed in the wizard, so the list is set again, and the page starts
    // over at part 0 to refresh the slider and text.
    if (auto* types = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFaceType)))
        types->SetCurSel(m_montage.m_face.faceType);
    SetCurrentPart(0);
    Redraw();
}

void CMontageDlg::OpenVariantList()
{
    CMontageView list(m_montage, m_part, this);
    if (list.DoModal() == IDOK)
        SetVariant(list.m_variant);
}

// The scroll code and position arguments are ignored and the slider is asked instead, so dragging,
// arrows and paging all work alike.
void CMontageDlg::OnHScroll(UINT, UINT, CWnd* bar)
{
    if (bar && bar == VariantBar(this))
        SetVariant(VariantBar(this)->GetPos());
}

// Turns the mouse position into a movement from the drag's start, after the limits. Shift
// straightens it: (30, -20) becomes (20, -20), a diagonal, as 30 is less than twice 20; (30, 10)
// becomes (30, 0). Below 9 pixels it is never diagonal, so (6, 5) becomes (6, 0).
CPoint CMontageDlg::Constrain(UINT flags, CPoint point) const
{
    int dx = point.x - m_dragStart.x, dy = point.y - m_dragStart.y;
    if (flags & MK_SHIFT) {
        const int ax = std::abs(dx), ay = std::abs(dy);
        const int larger = std::max(ax, ay), smaller = std::min(ax, ay);
        if (larger < 2 * smaller && larger >= 9) {
            dx = dx < 0 ? -smaller : smaller;
            dy = dy < 0 ? -smaller : smaller;
        } else if (ax >= ay) {
            dy = 0;
        } else {
            dx = 0;
        }
    }
    // Some parts can't move, or move only up and down. Holding Ctrl lifts these limits. They are
    // applied after Shift, so a diagonal movement of a vertical part keeps its shortened vertical
    // share.
    if (!(flags & MK_CONTROL) && m_dragPart >= 0) {
        const UINT partFlags = MontagePart(m_dragPart).flags;
        if (partFlags & VX_PART_FIXED)
            dx = dy = 0;
        else if (partFlags & VX_PART_VERTICAL)
            dx = 0;
    }
    return CPoint(dx, dy);
}

void CMontageDlg::OnLButtonDown(UINT, CPoint point)
{
    const int part = PartAt(point);
    if (part < 0)
        return;
    SetCurrentPart(part);
    m_dragPart = part;
    m_dragStart = point;
    m_focus = CRect(m_montage.GetPartBox(part));
    // Capture keeps the movements and the button release coming here even when the pointer leaves
    // the page.
    SetCapture(m_hWnd);
}

void CMontageDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (m_dragPart < 0)
        return;
    const CPoint d = Constrain(flags, point);
    // The outline is worked out from the unmoved box and the whole movement so far, so no rounding
    // or constraint builds up. The montage itself changes only on release.
    CRect focus(m_montage.GetPartBox(m_dragPart));
    focus.OffsetRect(d.x, d.y);
    m_focus = focus;
    Redraw();
}

void CMontageDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_dragPart < 0)
        return;
    const int part = m_dragPart;
    // Must come before m_dragPart is cleared, because Constrain looks up the part's limits through
    // it.
    const CPoint d = Constrain(flags, point);
    m_dragPart = -1;
    ReleaseCapture();
    // A movement within half the double-click rectangle is a click.
    if (std::abs(d.x) < GetSystemMetrics(SM_CXDOUBLECLK) / 2 && std::abs(d.y) < GetSystemMetrics(SM_CYDOUBLECLK) / 2)
        return;
    // The movement in design units: a part dragged straight keeps its other coordinate.
    const CRect sample(m_montage.m_rect);
    // At least 1, so the conversion never divides by zero.
    const int side = std::max(1, std::min(sample.Width(), sample.Height()));
    const CRect before(m_montage.m_face.boxes[part]);
    m_montage.MovePart(part, MulDiv(d.x, VX_MONTAGE_DESIGN, side), MulDiv(d.y, VX_MONTAGE_DESIGN, side));
    const CRect after(m_montage.m_face.boxes[part]);
    const int partner = MontagePart(part).partner;
    // The partner mirrors the distance the part really moved, read from its box before and after,
    // not the distance asked for. If the left edge goes from 40 to 46, the partner moves 6 to the
    // left; the vertical movement is the same for both.
    if (vx::MontageRightAndLeftTogether() && partner >= 0)
        m_montage.MovePart(partner, -(after.left - before.left), after.top - before.top);
    Redraw();
}

void CMontageDlg::OnRButtonDown(UINT, CPoint point)
{
    const int part = PartAt(point);
    if (part < 0)
        return;
    // The menu acts on m_part, so the part under the pointer becomes current first.
    SetCurrentPart(part);
    CPoint screen = point;
    ClientToScreen(&screen);
    OpenPartMenu(screen);
}

// On a part this opens its variant list. No drag is begun here, so the button release that follows
// finds m_dragPart at -1 and does nothing.
void CMontageDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    const int part = PartAt(point);
    if (part < 0) {
        CRect caption;
        if (CWnd* label = GetDlgItem(kSampleCaption)) {
            label->GetWindowRect(&caption);
            ScreenToClient(&caption);
        }
        if (!m_creditsRunning && caption.PtInRect(point) && MontageCreditsWanted(m_montage.m_face, flags))
            StartCredits();
        return;
    }
    SetCurrentPart(part);
    OpenVariantList();
}

void CMontageDlg::StartCredits()
{
    // A fresh object, so the credits begin from the start.
    m_credits = CMontageCredits();
    m_creditsRunning = TRUE;
    SetTimer(CMontageCredits::kTimer, CMontageCredits::kInterval);
    SetWindowText(u"** R&D Staff **");
    // The ticks work on the page's own montage, so OK and the quick format stay disabled while
    // they run.
    if (CPropertySheet* sheet = GetSheet())
        if (CWnd* ok = sheet->GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
    if (CWnd* quick = GetDlgItem(kQuickFormat))
        quick->EnableWindow(FALSE);
}

void CMontageDlg::OnTimer(UINT_PTR id)
{
    if (id != CMontageCredits::kTimer || !m_creditsRunning) {
        CPropertyPageHelp::OnTimer(id);
        return;
    }
    CString caption;
    if (!m_credits.Tick(m_montage, caption)) {
        // Tick returning false ends the run. The timer is stopped and the flag cleared before the
        // sheet is cancelled, so no further tick is handled while it closes.
        KillTimer(CMontageCredits::kTimer);
        m_creditsRunning = FALSE;
        if (CPropertySheet* sheet = GetSheet())
            sheet->PressButton(PSBTN_CANCEL);
        return;
    }
    // An empty caption means no change, and the previous text stays.
    if (!caption.IsEmpty())
        SetDlgItemText(kSampleCaption, caption);
    Redraw();
}

void CMontageDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    CRect area(m_montage.m_rect);
    if (area.IsRectEmpty())
        return;
    CBrush white;
    if (white.CreateSolidBrush(RGB(255, 255, 255)))
        dc.FillRect(&area, &white);
    // The clip keeps parts from spilling out of the square, and is undone before the outline is
    // drawn.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(&area);
    m_montage.Draw(&dc, 0x8000);
    dc.RestoreDC(saved);
    if (m_dragPart >= 0) {
        // The dragged part's outline, inverted.
        const CRect f(m_focus);
        // Four strips one pixel wide. The side strips leave out the top and bottom rows, because a
        // corner inverted twice would return to its old colour.
        for (const RECT& edge : {RECT{f.left, f.top, f.right, f.top + 1}, RECT{f.left, f.bottom - 1, f.right, f.bottom},
                                 RECT{f.left, f.top + 1, f.left + 1, f.bottom - 1},
                                 RECT{f.right - 1, f.top + 1, f.right, f.bottom - 1}})
            dc.InvertRect(&edge);
    }
}

// ---- the part-variant list ------------------------------------------------------------------

namespace {
constexpr int kCells = 22596;
constexpr int kWithOthers = 22597;
// Columns and rows for each part, in part order, used when the list shows the part alone.
constexpr int kGrid[VX_MONTAGE_PARTS][2] = {{5, 2}, {5, 2}, {5, 4}, {4, 5}, {4, 5}, {4, 5}, {5, 3},
                                            {5, 3}, {5, 4}, {4, 5}, {5, 4}, {4, 4}, {5, 4}};
} // namespace

void MontagePartGrid(int part, int& columns, int& rows)
{
    part = std::clamp(part, 0, VX_MONTAGE_PARTS - 1);
    columns = kGrid[part][0];
    rows = kGrid[part][1];
}

IMPLEMENT_DYNAMIC(CMontageView, CDialogHelp)

CMontageView::CMontageView(const CMontageObj& montage, int part, CWnd* parent)
    : CDialogHelp(22552, parent), m_part(std::clamp(part, 0, VX_MONTAGE_PARTS - 1))
{
    // The list works on its own copy of the base object and the face, so Cancel leaves the page's
    // montage untouched.
    static_cast<CVxObj&>(m_montage) = montage;
    m_montage.m_face = montage.m_face;
    m_variant = m_montage.m_face.variants[m_part];
}

BOOL CMontageView::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    CString caption;
    GetWindowText(caption);
    CString title;
    // The caption from the dialog template serves as a format string, and the part's name is put
    // into it.
    title.Format(caption, vx::LoadStringOrEmpty(MontagePart(m_part).nameId).GetString());
    SetWindowText(title);
    m_grid.CreateFromDlgItem(this, kCells);
    CheckDlgButton(kWithOthers, vx::MontageShowWithOtherParts() ? 1 : 0);
    FillGrid();
    return TRUE;
}

// Lays out one cell for each variant, cell 0 being the lowest. With variants 1 to 12 there are 12
// cells, and variant 3 is cell 2; DrawCell and OnOK convert back the same way.
void CMontageView::FillGrid()
{
    if (!m_grid.GetSafeHwnd())
        return;
    const MontagePartInfo& info = MontagePart(m_part);
    int columns = 5, rows = 3;
    if (!vx::MontageShowWithOtherParts()) {
        MontagePartGrid(m_part, columns, rows);
        // Half as many rows again as the table gives, rounded down: 2 becomes 3, and 3 becomes 4.
        rows = rows * 3 / 2;
    }
    m_grid.SetCellCount(info.highest - info.lowest + 1, columns, rows, TRUE);
    m_grid.SelectCell(m_variant - info.lowest);
    m_grid.Invalidate();
}

BOOL CMontageView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    if (id == kWithOthers && HIWORD(wParam) == BN_CLICKED) {
        // The setting is stored before refilling, as both the grid's layout and the drawing of its
        // cells depend on it.
        vx::MontageShowWithOtherParts() = IsDlgButtonChecked(kWithOthers) ? TRUE : FALSE;
        FillGrid();
        return TRUE;
    }
    if (id == kCells && HIWORD(wParam) == 2) { // a double-click on a cell
        OnOK();
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

BOOL CMontageView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Grid drawing messages are answered by DrawCell; everything else goes on to the base class.
    if (vx::objdraw::DrawGridCell(message, wParam, lParam, pResult, kCells, [this](VXDRAWITEM* item) { DrawCell(item); }))
        return TRUE;
    return CDialogHelp::OnWndMsg(message, wParam, lParam, pResult);
}

void CMontageView::DrawCell(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    // The grid draws its own part of the cell first, so that the face lies over it.
    m_grid.OnDrawCell(item);
    CMontageObj cell(item->rcItem);
    static_cast<CVxObj&>(cell) = m_montage;
    cell.m_rect = item->rcItem;
    cell.m_face = m_montage.m_face;
    const int variant = MontagePart(m_part).lowest + int(item->itemID);
    // Each cell changes a temporary montage, never m_montage, and follows the together setting as
    // the page will.
    cell.SetVariant(m_part, variant, vx::MontageRightAndLeftTogether());
    const int saved = item->pDC->SaveDC();
    item->pDC->IntersectClipRect(&item->rcItem);
    if (vx::MontageShowWithOtherParts())
        cell.Draw(item->pDC, 0x8000);
    else
        cell.DrawSinglePart(item->pDC, m_part, 0x8000);
    item->pDC->RestoreDC(saved);
}

void CMontageView::OnOK()
{
    const int selected = m_grid.GetSafeHwnd() ? m_grid.GetSelectedCell() : -1;
    // With no cell selected m_variant keeps its value, so the page simply sets that variant again.
    if (selected >= 0)
        m_variant = MontagePart(m_part).lowest + selected;
    CDialogHelp::OnOK();
}
