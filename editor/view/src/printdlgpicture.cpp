// The label print dialog's cut picture: how the checked options cut the tape, from the
// resource library's picture strips.
#include "vx/view/printdlg.h"

#include "vx/document/layoutpage.h"
#include "vx/document/objdraw.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/ctl.h"

namespace {

constexpr int kOptions = 5144;
constexpr int kPicture = 5145;
// Bit tested in the checked options' combined item data; when set, the mirrored strip is
// preferred.
constexpr DWORD kMirror = 4;
constexpr int kPictureHeight = 100;

CSize PixelSize(const CBitmap& bitmap)
{
    BITMAP bm{};
    return bitmap.GetBitmap(&bm) ? CSize(bm.bmWidth, bm.bmHeight) : CSize(0, 0);
}

} // namespace

namespace vx {

// Stretches one cell of a horizontal strip over the target. Cells count from 0 and the whole cell
// must lie inside the bitmap: index 2 with a width of 50 reads columns 100 to 149, so the strip
// must be at least 150 wide. A null DC, an empty target or an unreadable bitmap gives FALSE before
// anything is drawn.
BOOL DrawBitmapStripCell(CDC* dc, const CBitmap& strip, int index, int cellWidth, const RECT& target)
{
    const CSize size = PixelSize(strip);
    const int w = int(target.right - target.left), h = int(target.bottom - target.top);
    if (!dc || index < 0 || cellWidth <= 0 || (index + 1) * cellWidth > size.cx || size.cy <= 0 || w <= 0 || h <= 0)
        return FALSE;
    CDC source;
    if (!source.CreateCompatibleDC(dc))
        return FALSE;
    // SelectObject takes a non-const pointer, hence the cast. The old bitmap goes back in before
    // the memory DC is destroyed, so the strip is free to be selected again.
    CBitmap* old = source.SelectObject(const_cast<CBitmap*>(&strip));
    dc->SetStretchBltMode(COLORONCOLOR);
    const BOOL drawn = dc->StretchBlt(int(target.left), int(target.top), w, h, &source, index * cellWidth, 0, cellWidth,
                                      int(size.cy), SRCCOPY);
    source.SelectObject(old);
    return drawn;
}

} // namespace vx

// Recomputes the picture from the list's present selection, with 0 in m_cutPicture meaning none.
void CPrintDlgLabel::ShowOutputPicture()
{
    CWnd* picture = GetDlgItem(kPicture);
    auto* list = static_cast<CListBox*>(GetDlgItem(kOptions));
    const int before = m_cutPicture;
    const BOOL mirrorBefore = m_cutPictureMirror;
    m_cutPicture = 0;
    m_cutPictureMirror = FALSE;
    if (!m_cutStripsLoaded) {
        // Set before loading, so a strip that fails to load stays null and is not tried again on
        // each call.
        m_cutStripsLoaded = TRUE;
        auto load = [](UINT id) {
            auto bitmap = std::make_unique<CBitmap>();
            return LoadResourceBitmap(*bitmap, id) ? std::move(bitmap) : nullptr;
        };
        m_cutStrip = load(VX_IDB_CUT_PICTURES);
        m_cutStripMirror = load(VX_IDB_CUT_PICTURES_MIRROR);
    }
    if (picture && list && m_sheet && m_sheet->IsTapeMedia()) {
        DWORD checked = 0;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetSel(i) > 0)
                checked |= DWORD(list->GetItemData(i));
        const int* table = vx::GetOutputPictureTable(m_sheet->GetPrinterId(), TRUE, (m_sheet->m_options & 0x20) != 0);
        const int index = vx::FindOutputPicture(table, checked);
        // Without a mirrored strip the plain one is used, and the flag stays FALSE so that drawing
        // picks the same strip.
        const BOOL mirror = (checked & kMirror) && m_cutStripMirror;
        const CBitmap* strip = mirror ? m_cutStripMirror.get() : m_cutStrip.get();
        // A picture the strip lacks is not shown, as a failed drawing.
        if (index >= 1 && strip && (index + 1) * VX_CUT_PICTURE_CELL <= PixelSize(*strip).cx) {
            m_cutPicture = index;
            m_cutPictureMirror = mirror;
        }
    }
    if (picture)
        picture->ShowWindow(m_cutPicture ? SW_SHOW : SW_HIDE);
    // Repainting is skipped just when there was no picture before and there is none now.
    if (m_hWnd && (before != m_cutPicture || mirrorBefore != m_cutPictureMirror || m_cutPicture)) {
        const CRect r = OutputPictureRect();
        InvalidateRect(&r, TRUE);
    }
}

// Gives client coordinates: left, top and width come from the control, the height is fixed. Empty
// when the control is missing.
CRect CPrintDlgLabel::OutputPictureRect()
{
    CWnd* picture = GetDlgItem(kPicture);
    if (!picture)
        return CRect();
    CRect r;
    picture->GetWindowRect(&r);
    ScreenToClient(&r);
    r.bottom = r.top + kPictureHeight;
    return r;
}

BOOL CPrintDlgLabel::DrawOutputPicture(CDC* dc)
{
    const CBitmap* strip = m_cutPictureMirror ? m_cutStripMirror.get() : m_cutStrip.get();
    if (!m_cutPicture || !strip)
        return FALSE;
    return vx::DrawBitmapStripCell(dc, *strip, m_cutPicture, VX_CUT_PICTURE_CELL, OutputPictureRect());
}

void CPrintDlgLabel::OnPaint()
{
    // Built even when there is nothing to draw, because CPaintDC validates the update region;
    // without it WM_PAINT would keep coming.
    CPaintDC dc(GetWidget());
    DrawOutputPicture(&dc);
}
