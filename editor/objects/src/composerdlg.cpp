// The picture composer's page.
#include "vx/objects/composerdlg.h"

#include "celldraw.h"
#include "vx/document/propsheetobj.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>

#include <algorithm>

namespace {

enum : int {
    kCategories = 23120,
    kCategoryName = 23121,
    kPreview = 23122,
    kRandom = 23131,
};
// Label, bar, position text, chooser button of parts 1 and 2.
constexpr int kRow[2][4] = {{23123, 23124, 23125, 23126}, {23127, 23128, 23129, 23130}};

// Null when the control is missing or not a slider. The part indexes kRow unchecked, so it must be
// 0 or 1.
CSliderCtrl* Bar(const CWnd* page, int part) { return DYNAMIC_DOWNCAST(CSliderCtrl, page->GetDlgItem(kRow[part][1])); }

} // namespace

IMPLEMENT_DYNAMIC(CPictDlg, CPropertyPageHelp)

BEGIN_MESSAGE_MAP(CPictDlg, CPropertyPageHelp)
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPictDlg::CPictDlg() : CPropertyPageHelp(23100) {}

// The category is clamped before the icons and the list are built, and SetCategory fills the
// controls before the list gets its selection.
BOOL CPictDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    vx::StartPictRandom();
    if (CWnd* preview = GetDlgItem(kPreview)) {
        // Square, of an even side.
        CRect r;
        preview->GetWindowRect(&r);
        ScreenToClient(&r);
        // Rounds the shorter side up to an even number: 101 gives (101 + 1) / 2 * 2 = 102, while
        // 100 stays 100.
        const int side = (std::min(r.Width(), r.Height()) + 1) / 2 * 2;
        preview->MoveWindow(r.left, r.top, side, side);
        m_preview = RECT{r.left, r.top, r.left + side, r.top + side};
    }
    // The picture's own rectangle starts at 0, 0. OnPaint moves the origin to the preview's
    // corner, so the two must keep the same size.
    m_pict.m_rect = RECT{0, 0, m_preview.right - m_preview.left, m_preview.bottom - m_preview.top};
    m_pict.m_category = std::clamp(m_pict.m_category, 0, VX_PICT_CATEGORIES - 1);
    MakeCategoryIcons();
    if (auto* list = DYNAMIC_DOWNCAST(CListCtrl, GetDlgItem(kCategories))) {
        if (m_icons.GetSafeHandle())
            list->SetImageList(&m_icons, LVSIL_SMALL);
        // The item index is the category number, and the image index too. OnNotify and OnRandom
        // use the index as the category, so items must stay in this order.
        for (int c = 0; c < VX_PICT_CATEGORIES; ++c)
            list->InsertItem(c, vx::LoadStringOrEmpty(PictCategory(c).nameId), c);
    }
    SetCategory(m_pict.m_category);
    if (auto* list = DYNAMIC_DOWNCAST(CListCtrl, GetDlgItem(kCategories))) {
        list->SetItemState(m_pict.m_category, LVIS_SELECTED, LVIS_SELECTED);
        list->EnsureVisible(m_pict.m_category, FALSE);
    }
    return TRUE;
}

// Builds the image list once: a list that already has a handle is kept, and a failed Create leaves
// the items without icons. On a right-to-left page the icons are flipped before they are added.
void CPictDlg::MakeCategoryIcons()
{
    // Each category shows its own first designs, drawn large and scaled down smoothly.
    constexpr int kIcon = 16, kDrawn = 64;
    if (m_icons.GetSafeHandle() || !m_icons.Create(kIcon, kIcon, ILC_COLOR24 | ILC_MASK, 0, VX_PICT_CATEGORIES))
        return;
    const bool mirrored = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    for (int c = 0; c < VX_PICT_CATEGORIES; ++c) {
        CPictObj sample(RECT{0, 0, kDrawn, kDrawn});
        sample.m_category = c;
        const PictCategoryInfo& info = PictCategory(c);
        // Takes the lowest design of each part but at least 1, because DrawCell uses 0 for a part
        // that is to be left out.
        for (int part = 0; part < info.partCount; ++part)
            sample.m_values[part] = std::max<int>(1, PictPart(info.parts[part]).lowest);
        sample.m_logBrush.lbColor = RGB(0, 0, 0);
        QImage drawn(kDrawn, kDrawn, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            // The DC paints straight into the image, so it is let go before the image is read for
            // scaling.
            CDC dc;
            dc.AttachImage(&drawn);
            sample.Draw(&dc, 0x8000);
            dc.DeleteDC();
        }
        QImage icon = drawn.scaled(kIcon, kIcon, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mirrored)
            icon = icon.mirrored(true, false);
        HICON handle = vx::CreateIconFromImage(icon);
        if (handle) {
            // The list gets the icon first; the handle still belongs to this function and is
            // destroyed here.
            m_icons.Add(handle);
            DestroyIcon(handle);
        }
    }
}

// Finds the part under a point in page coordinates, or -1 for none or for an empty preview. The
// parts are tried from last to first, so where boxes overlap the later part wins.
int CPictDlg::PartAt(POINT point) const
{
    const CRect preview(m_preview);
    if (preview.IsRectEmpty())
        return -1;
    const PictCategoryInfo& c = PictCategory(m_pict.m_category);
    for (int part = c.partCount - 1; part >= 0; --part) {
        // The placement holds left, top, right and bottom in 55ths of the preview. With a preview
        // 110 wide, a left of 11 lies MulDiv(11, 110, 55) = 22 to the right of its edge.
        const std::int32_t* g = PictPart(c.parts[part]).placement;
        const CRect box(preview.left + MulDiv(g[0], preview.Width(), 55), preview.top + MulDiv(g[1], preview.Height(), 55),
                        preview.left + MulDiv(g[2], preview.Width(), 55), preview.top + MulDiv(g[3], preview.Height(), 55));
        if (box.PtInRect(point))
            return part;
    }
    return -1;
}

void CPictDlg::OnLButtonDblClk(UINT, CPoint point)
{
    const int part = PartAt(point);
    if (part >= 0)
        ChoosePart(part);
}

// Takes the colors from the sheet's color page at every activation, so that a change made there
// shows in the preview. Without a CVxObjProperty as sheet or parent, the picture keeps what it
// has.
BOOL CPictDlg::OnSetActive()
{
    const BOOL ok = CPropertyPageHelp::OnSetActive();
    if (auto* sheet = DYNAMIC_DOWNCAST(CVxObjProperty, GetSheet() ? GetSheet() : GetParent())) {
        m_pict.InitColorPage(&sheet->m_colorPage, TRUE);
        Redraw();
    }
    return ok;
}

// List selection, random choice and start-up all end here. It stores the category first, since
// ShowPart looks up its ranges through m_pict.m_category, then shows the control rows the category
// uses and hides the others.
void CPictDlg::SetCategory(int category)
{
    m_pict.m_category = std::clamp(category, 0, VX_PICT_CATEGORIES - 1);
    const PictCategoryInfo& c = PictCategory(m_pict.m_category);
    SetDlgItemText(kCategoryName, u"\"" + vx::LoadStringOrEmpty(c.nameId) + u"\"");
    for (int part = 0; part < 2; ++part) {
        for (int id : kRow[part])
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(part < c.partCount ? SW_SHOW : SW_HIDE);
        if (part < c.partCount)
            ShowPart(part);
    }
    Redraw();
}

// Brings the stored value into the range of the current category and writes it back. A value of 40
// in a part that ends at 25 becomes 25, and stays 25 if the user returns to the former category.
void CPictDlg::ShowPart(int part)
{
    const PictPartInfo& row = PictPart(PictCategory(m_pict.m_category).parts[part]);
    m_pict.m_values[part] = std::clamp(m_pict.m_values[part], int(row.lowest), int(row.highest));
    if (CSliderCtrl* bar = Bar(this, part)) {
        // The range goes in before the position, because a slider limits a new position to the
        // range it has at that moment.
        bar->SetRange(row.lowest, row.highest);
        bar->SetLineSize(1);
        bar->SetPageSize(5);
        bar->SetPos(m_pict.m_values[part]);
    }
    SetDlgItemText(kRow[part][0], vx::LoadStringOrEmpty(row.labelId));
    CString position;
    position.Format(vx::LoadStringOrEmpty(303), m_pict.m_values[part], int(row.highest));
    SetDlgItemText(kRow[part][2], position);
}

// The value may lie outside the range, since ShowPart clamps it: the chooser returns one less than
// the lowest when no cell is selected, and that becomes the lowest here. A part the category lacks
// is ignored.
void CPictDlg::SetPartValue(int part, int value)
{
    const PictCategoryInfo& c = PictCategory(m_pict.m_category);
    if (part < 0 || part >= c.partCount)
        return;
    m_pict.m_values[part] = value;
    ShowPart(part);
    Redraw();
}

// RandomChoice changes m_pict directly, so the controls have to be brought up to date afterwards.
// When the category stays the same, the SetCategory at the end does that for the new values.
void CPictDlg::OnRandom(BOOL newCategory)
{
    const int before = m_pict.m_category;
    m_pict.RandomChoice(newCategory);
    const int after = m_pict.m_category;
    if (newCategory && after != before) {
        // The list's selection change applies the category.
        m_pict.m_category = before;
        // With the old category back in place, selecting the item sends LVN_ITEMCHANGED, and
        // OnNotify calls SetCategory.
        if (auto* list = DYNAMIC_DOWNCAST(CListCtrl, GetDlgItem(kCategories))) {
            list->SetItemState(after, LVIS_SELECTED, LVIS_SELECTED);
            list->EnsureVisible(after, FALSE);
        }
        // Covers the cases where no notification came, such as a missing list or an item that was
        // selected already.
        if (m_pict.m_category != after)
            SetCategory(after);
        return;
    }
    SetCategory(m_pict.m_category);
}

void CPictDlg::ChoosePart(int part)
{
    if (part < 0 || part >= PictCategory(m_pict.m_category).partCount)
        return;
    // The chooser works on a copy of the picture, so leaving it by anything but OK changes nothing
    // on the page.
    CPictView chooser(m_pict, part, this);
    if (chooser.DoModal() == IDOK)
        SetPartValue(part, chooser.m_value);
}

BOOL CPictDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    for (int part = 0; part < 2; ++part)
        if (int(LOWORD(wParam)) == kRow[part][3] && HIWORD(wParam) == BN_CLICKED) {
            ChoosePart(part);
            return TRUE;
        }
    if (int(LOWORD(wParam)) == kRandom && HIWORD(wParam) == BN_CLICKED) {
        // GetKeyState is negative while the key is down: with Shift held, the button may pick
        // another category as well.
        OnRandom(GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE);
        return TRUE;
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

// A new selection reports both the item that loses it and the one that gains it; the test of old
// and new state lets just the second through. Other item changes also end here with TRUE and don't
// reach the base class.
BOOL CPictDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && int(hdr->idFrom) == kCategories && hdr->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // A selection change, not a focus change.
        if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED) && change->iItem >= 0)
            SetCategory(change->iItem);
        return TRUE;
    }
    return CPropertyPageHelp::OnNotify(wParam, lParam, pResult);
}

// Reads the position from the slider instead of the message arguments. Without the test of bar, a
// null pointer would match a slider that Bar could not find.
void CPictDlg::OnHScroll(UINT, UINT, CWnd* bar)
{
    for (int part = 0; part < 2; ++part)
        if (bar && bar == Bar(this, part))
            SetPartValue(part, Bar(this, part)->GetPos());
}

// No erase is asked for, because OnPaint fills the whole preview with white itself.
void CPictDlg::Redraw()
{
    if (m_hWnd)
        InvalidateRect(&m_preview, FALSE);
}

void CPictDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    CRect area(m_preview);
    if (area.IsRectEmpty())
        return;
    CBrush white;
    if (white.CreateSolidBrush(RGB(255, 255, 255)))
        dc.FillRect(&area, &white);
    const int saved = dc.SaveDC();
    // The clip comes before the new origin, as area is in page coordinates; after the move the
    // same numbers would clip a shifted rectangle.
    dc.IntersectClipRect(&area);
    dc.SetViewportOrg(area.left, area.top);
    m_pict.Draw(&dc, 0x8000);
    dc.RestoreDC(saved);
}

// ---- the part chooser -----------------------------------------------------------------------

BOOL& vx::PictShowWithOtherParts()
{
    // One setting for all choosers, kept until the program ends. It is handed out by reference so
    // that the check box can write it.
    static BOOL on = TRUE;
    return on;
}

namespace {
constexpr int kCells = 23150;
constexpr int kWithOthers = 23151;
} // namespace

IMPLEMENT_DYNAMIC(CPictView, CDialogHelp)

CPictView::CPictView(const CPictObj& picture, int part, CWnd* parent) : CDialogHelp(23101, parent), m_part(part)
{
    // Copies the common object data through the base class, then the category and the four values
    // one by one.
    static_cast<CVxObj&>(m_pict) = picture;
    m_pict.m_category = picture.m_category;
    std::copy(std::begin(picture.m_values), std::end(picture.m_values), m_pict.m_values);
    m_value = m_pict.m_values[std::clamp(part, 0, 3)];
}

BOOL CPictView::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    const PictCategoryInfo& c = PictCategory(m_pict.m_category);
    const PictPartInfo& row = PictPart(c.parts[std::clamp(m_part, 0, c.partCount - 1)]);
    CString caption;
    // The dialog's caption serves as a format string, into which the category's name is put.
    GetWindowText(caption);
    CString title;
    title.Format(caption, vx::LoadStringOrEmpty(c.nameId).GetString());
    SetWindowText(title);
    if (m_grid.CreateFromDlgItem(this, kCells)) {
        // One cell for each value, with cell 0 standing for the lowest: a range of 1 to 20 gives
        // 20 cells, and value 3 selects cell 2. DrawCell and OnOK count the same way.
        m_grid.SetCellCount(row.highest - row.lowest + 1, 5, 4, TRUE);
        m_grid.SelectCell(m_value - row.lowest);
    }
    CheckDlgButton(kWithOthers, vx::PictShowWithOtherParts() ? 1 : 0);
    // With a single part there are no others to show, so the check box is hidden.
    if (c.partCount < 2)
        if (CWnd* box = GetDlgItem(kWithOthers))
            box->ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CPictView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    if (id == kWithOthers && HIWORD(wParam) == BN_CLICKED) {
        vx::PictShowWithOtherParts() = IsDlgButtonChecked(kWithOthers) ? TRUE : FALSE;
        if (m_grid.GetSafeHwnd())
            m_grid.Invalidate();
        return TRUE;
    }
    if (id == kCells && HIWORD(wParam) == 2) { // a double-click on a cell
        OnOK();
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

BOOL CPictView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // DrawGridCell sees every message first and calls DrawCell for the items of the grid; what it
    // does not handle goes on to the base class.
    if (vx::objdraw::DrawGridCell(message, wParam, lParam, pResult, kCells, [this](VXDRAWITEM* item) { DrawCell(item); }))
        return TRUE;
    return CDialogHelp::OnWndMsg(message, wParam, lParam, pResult);
}

void CPictView::DrawCell(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    // Runs first, so that the picture lies on top of what the grid draws.
    m_grid.OnDrawCell(item);
    const PictCategoryInfo& c = PictCategory(m_pict.m_category);
    const PictPartInfo& row = PictPart(c.parts[std::clamp(m_part, 0, c.partCount - 1)]);
    CPictObj cell(item->rcItem);
    static_cast<CVxObj&>(cell) = m_pict;
    cell.m_rect = item->rcItem;
    cell.m_category = m_pict.m_category;
    for (int i = 0; i < 4; ++i)
        cell.m_values[i] = vx::PictShowWithOtherParts() ? m_pict.m_values[i] : 0;
    // Set after the loop, so the part being chosen appears even when the others are switched off
    // to 0. With a lowest of 1, item 4 shows value 5.
    cell.m_values[m_part] = row.lowest + int(item->itemID);
    cell.m_logBrush.lbColor = item->pDC->GetTextColor();
    const int saved = item->pDC->SaveDC();
    item->pDC->IntersectClipRect(&item->rcItem);
    cell.Draw(item->pDC, 0x8000);
    item->pDC->RestoreDC(saved);
}

// Stores the result before the base class closes the dialog, since ChoosePart reads m_value when
// DoModal returns. Without a valid selection it is one below the lowest, which SetPartValue
// clamps.
void CPictView::OnOK()
{
    const PictCategoryInfo& c = PictCategory(m_pict.m_category);
    const PictPartInfo& row = PictPart(c.parts[std::clamp(m_part, 0, c.partCount - 1)]);
    const int selected = m_grid.GetSafeHwnd() ? m_grid.GetSelectedCell() : -1;
    m_value = selected >= 0 && selected < m_grid.GetCellCount() ? row.lowest + selected : row.lowest - 1;
    CDialogHelp::OnOK();
}
