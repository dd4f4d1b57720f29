// The crop-area dialog and the photo-enhancement chooser of the image page. Both work on the
// page's working copy of the picture.
#include "vx/objects/photodlg.h"

#include "vx/document/frameservices.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/imgeffect.h"
#include "vx/ui/capture.h"
#include "vx/ui/ctl.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"

#include "celldraw.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

enum : int {
    kPreview = 20170,
    kInstruction = 20171,
    kCells = 20241,
};

// Half of kHandleSize, so that a press anywhere on a drawn handle takes hold of it; change the two
// together.
constexpr int kHandleReach = 4;
constexpr int kHandleSize = 8;

// Halves go away from zero: 0.5 becomes 1 and -0.5 becomes -1.
int Round(double v) { return int(std::lround(v)); }

void Normalize(RECT& r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

// All four edges count as inside, so a corner lying exactly on the picture's edge is accepted.
bool Within(const RECT& r, LONG x, LONG y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// A picture as a 24-bit QImage; null when the bytes give none.
QImage PictureImage(const CBitmapObj* picture)
{
    if (!picture || picture->m_image.empty())
        return {};
    vx::Dib dib;
    if (dib.ReadBmpFile(picture->m_image.data(), picture->m_image.size()) != vx::DibError::None)
        return {};
    return dib.ToImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<BYTE> ToBmp(const QImage& image) { return vx::Dib::FromImage(image, 24).ToBmpFile(); }

// Draws a BMP file image at (x, y) in its own size.
void DrawBmp(CDC* dc, const std::vector<BYTE>& bmp, int x, int y)
{
    // Both headers must be present before the casts below read them; an empty buffer also ends
    // here and draws nothing.
    if (bmp.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))
        return;
    const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(bmp.data());
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bmp.data() + sizeof(BITMAPFILEHEADER));
    if (file->bfOffBits >= bmp.size())
        return;
    // A negative height marks a bitmap stored top row first, so the size to draw is its absolute
    // value.
    const int w = info->bmiHeader.biWidth, h = std::abs(info->bmiHeader.biHeight);
    StretchDIBits(dc, x, y, w, h, 0, 0, w, h, bmp.data() + file->bfOffBits, info, DIB_RGB_COLORS, SRCCOPY);
}

} // namespace

// ---- the crop-area arithmetic ----

void CropArea::Fit(const RECT& preview, SIZE image, const RECT& crop)
{
    m_image = image;
    const int w = preview.right - preview.left, h = preview.bottom - preview.top;
    // A tenth of the preview stays free on each side, and the cap of 1.0 keeps small pictures from
    // being enlarged. A 400 by 300 picture in a 200 by 200 preview has 160 by 160 to fill: the
    // scale is 0.4, and it shows as 160 by 120 at (20, 40).
    const int availW = w - 2 * (w / 10), availH = h - 2 * (h / 10);
    double scale = 1;
    if (image.cx > 0 && image.cy > 0)
        scale = std::min({double(availW) / image.cx, double(availH) / image.cy, 1.0});
    m_scaleX = m_scaleY = scale;
    const int dw = Round(image.cx * scale), dh = Round(image.cy * scale);
    m_picture.left = preview.left + (w - dw) / 2;
    m_picture.top = preview.top + (h - dh) / 2;
    m_picture.right = m_picture.left + dw;
    m_picture.bottom = m_picture.top + dh;
    // The crop comes in image pixels and is kept in preview pixels: at scale 0.4 with the picture
    // at 20, a left edge of 100 becomes 60. It is put in order before clamping, so the later code
    // can rely on an ordered crop within the picture.
    RECT c{Round(crop.left * m_scaleX) + m_picture.left, Round(crop.top * m_scaleY) + m_picture.top,
           Round(crop.right * m_scaleX) + m_picture.left, Round(crop.bottom * m_scaleY) + m_picture.top};
    Normalize(c);
    c.left = std::clamp(c.left, m_picture.left, m_picture.right);
    c.right = std::clamp(c.right, m_picture.left, m_picture.right);
    c.top = std::clamp(c.top, m_picture.top, m_picture.bottom);
    c.bottom = std::clamp(c.bottom, m_picture.top, m_picture.bottom);
    m_crop = c;
    m_mode = 0;
    m_changed = false;
}

int CropArea::HitTest(POINT p) const
{
    // 1 is the top left corner, 2 the bottom right, 3 the inside and 0 nothing. The corners come
    // first, since half of each handle zone overlaps the inside; on a tiny crop where the zones
    // overlap, the top left one wins.
    if (std::abs(p.x - m_crop.left) <= kHandleReach && std::abs(p.y - m_crop.top) <= kHandleReach)
        return 1;
    if (std::abs(p.x - m_crop.right) <= kHandleReach && std::abs(p.y - m_crop.bottom) <= kHandleReach)
        return 2;
    if (p.x >= m_crop.left && p.x < m_crop.right && p.y >= m_crop.top && p.y < m_crop.bottom)
        return 3;
    return 0;
}

void CropArea::Begin(int mode, POINT p)
{
    m_mode = mode;
    // Drag works from this starting crop and not from its own last result, so rounding does not
    // add up during a drag. The offsets keep a corner from jumping to the pointer when it was
    // pressed a few pixels off.
    m_start = m_crop;
    m_down = p;
    m_offset1 = POINT{m_crop.left - p.x, m_crop.top - p.y};
    m_offset2 = POINT{m_crop.right - p.x, m_crop.bottom - p.y};
}

void CropArea::Drag(POINT p, bool shift)
{
    if (m_mode == 0)
        return;
    const RECT& pic = m_picture;
    RECT r = m_start;
    if (m_mode == 3) {
        int dx = p.x - m_down.x, dy = p.y - m_down.y;
        // Shift holds the move to the axis with the larger distance; on a tie it is the horizontal
        // one.
        if (shift) {
            if (std::abs(dx) >= std::abs(dy))
                dy = 0;
            else
                dx = 0;
        }
        // The crop keeps its size and is shifted back if it passes an edge: with the picture
        // ending at 180, a crop from 100 to 170 moved by 30 reaches 200 and is put at 110 to 180.
        OffsetRect(&r, dx, dy);
        // Pushed back inside the displayed picture.
        if (r.right > pic.right)
            OffsetRect(&r, pic.right - r.right, 0);
        if (r.left < pic.left)
            OffsetRect(&r, pic.left - r.left, 0);
        if (r.bottom > pic.bottom)
            OffsetRect(&r, 0, pic.bottom - r.bottom);
        if (r.top < pic.top)
            OffsetRect(&r, 0, pic.top - r.top);
    } else {
        // The corner opposite the dragged one stays where it was at the press. Without Shift the
        // dragged corner simply follows the pointer, clamped to the picture.
        const POINT& offset = m_mode == 1 ? m_offset1 : m_offset2;
        const POINT fixed = m_mode == 1 ? POINT{m_start.right, m_start.bottom} : POINT{m_start.left, m_start.top};
        POINT corner{std::clamp(p.x + offset.x, pic.left, pic.right), std::clamp(p.y + offset.y, pic.top, pic.bottom)};
        const int startW = m_start.right - m_start.left, startH = m_start.bottom - m_start.top;
        // Shift keeps the proportions of the starting crop, which needs a width and height to
        // divide by; an empty starting crop is dragged freely.
        if (shift && startW > 0 && startH > 0) {
            const POINT m{p.x + offset.x, p.y + offset.y};
            // The signs tell on which side of the fixed corner the pointer is, so the crop can be
            // pulled across it. At zero distance the dragged corner keeps its original side: left
            // and up for mode 1, right and down for mode 2.
            const int sx = (m.x - fixed.x) < 0 || (m.x == fixed.x && m_mode == 1) ? -1 : 1;
            const int sy = (m.y - fixed.y) < 0 || (m.y == fixed.y && m_mode == 1) ? -1 : 1;
            auto cornerFor = [&](double f) {
                return POINT{fixed.x + sx * Round(startW * f), fixed.y + sy * Round(startH * f)};
            };
            // Each axis proposes a growth factor. With an 80 by 60 crop fixed at (20, 40) and the
            // pointer at (140, 70), fx is 1.5 and fy 0.5; both corners lie in the picture, so 1.5
            // wins and the corner lands on (140, 130).
            const double fx = std::abs(double(m.x - fixed.x)) / startW;
            const double fy = std::abs(double(m.y - fixed.y)) / startH;
            // Rounding can put a scaled corner one pixel beyond the edge, so a pixel of slack is
            // allowed in these tests.
            RECT grown = pic;
            InflateRect(&grown, 1, 1);
            const POINT cx = cornerFor(fx), cy = cornerFor(fy);
            double f;
            if (Within(grown, cx.x, cx.y) && Within(grown, cy.x, cy.y)) {
                f = std::max(fx, fy);
            } else {
                // If either proposal leaves the picture, the crop grows to the edge it meets
                // first. In a picture from (20, 40) to (180, 160), a 60 by 60 crop fixed at the
                // top left would need height 160 to reach the right edge, so the bottom edge
                // decides: factor 2, corner (140, 160).
                const double edgeX = std::abs(double((sx < 0 ? pic.left : pic.right) - fixed.x)) / startW;
                const POINT ex = cornerFor(edgeX);
                if (Within(grown, ex.x, ex.y))
                    f = edgeX;
                else
                    f = std::abs(double((sy < 0 ? pic.top : pic.bottom) - fixed.y)) / startH;
            }
            corner = cornerFor(f);
        }
        if (m_mode == 1)
            r = RECT{corner.x, corner.y, fixed.x, fixed.y};
        else
            r = RECT{fixed.x, fixed.y, corner.x, corner.y};
    }
    // A corner pulled past the fixed one gives a reversed rectangle, which is put in order here.
    // The mode need not change, as the next Drag starts from m_start again.
    Normalize(r);
    m_crop = r;
    m_changed = true;
}

RECT CropArea::ImageRect(bool rightToLeft) const
{
    const int dw = m_picture.right - m_picture.left, dh = m_picture.bottom - m_picture.top;
    // Dividing by the displayed size instead of using the scale makes the picture's right and
    // bottom edges map exactly to the image size, even though the displayed size was rounded. With
    // 160 shown for 400, 40 pixels in is image column 100.
    auto toX = [&](LONG x) { return dw > 0 ? Round(double(x - m_picture.left) * m_image.cx / dw) : 0; };
    auto toY = [&](LONG y) { return dh > 0 ? Round(double(y - m_picture.top) * m_image.cy / dh) : 0; };
    RECT r{toX(m_crop.left), toY(m_crop.top), toX(m_crop.right), toY(m_crop.bottom)};
    // A side that rounds to nothing becomes 0 to 1, so the result is at least one pixel wide and
    // high.
    if (r.right - r.left < 1) {
        r.left = 0;
        r.right = 1;
    }
    if (r.bottom - r.top < 1) {
        r.top = 0;
        r.bottom = 1;
    }
    // Mirrors the columns about the image width: in a 400 wide image, 100 to 250 becomes 150 to
    // 300. Left is computed first because the next line overwrites the right edge it is taken
    // from.
    if (rightToLeft) {
        const LONG left = m_image.cx - r.right;
        r.right = m_image.cx - r.left;
        r.left = left;
    }
    return r;
}

// ---- the crop-area dialog ----

IMPLEMENT_DYNAMIC(CCropView, CWnd)

BEGIN_MESSAGE_MAP(CCropView, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CCropView::CreateFromDlgItem(CWnd* dialog, int placeholderId)
{
    // The view takes over the placeholder's place, border, extended style and id. The placeholder
    // is destroyed only once the view exists, so a failure leaves the dialog's control in place.
    CWnd* placeholder = dialog ? dialog->GetDlgItem(placeholderId) : nullptr;
    if (!placeholder)
        return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    const DWORD style = (placeholder->GetStyle() & WS_BORDER) | WS_VISIBLE | WS_CHILD;
    if (!CreateEx(placeholder->GetExStyle(), nullptr, nullptr, style, rect, dialog, UINT(placeholderId)))
        return FALSE;
    placeholder->DestroyWindow();
    return TRUE;
}

// The view keeps no crop state: painting and mouse input go straight to m_owner, which must be set
// before the window gets messages.
void CCropView::OnPaint()
{
    CPaintDC dc(GetWidget());
    m_owner->PaintView(dc);
}

void CCropView::OnLButtonDown(UINT, CPoint point) { m_owner->ViewButtonDown(point); }
void CCropView::OnMouseMove(UINT flags, CPoint point) { m_owner->ViewMouseMove(flags, point); }
void CCropView::OnLButtonUp(UINT flags, CPoint point) { m_owner->ViewButtonUp(flags, point); }

IMPLEMENT_DYNAMIC(CImageClip, CDialogHelp)

CImageClip::CImageClip(CWnd* parent, CBitmapObj* picture) : CDialogHelp(20101, parent), m_picture(picture) {}

RECT CImageClip::PreviewRect() const
{
    CRect r;
    if (m_view.GetSafeHwnd())
        m_view.GetClientRect(&r);
    return r;
}

bool CImageClip::RightToLeft() const { return (GetExStyle() & WS_EX_LAYOUTRTL) != 0; }

POINT CImageClip::ToPreview(CPoint point) const
{
    if (!RightToLeft())
        return point;
    // Mirrors the point within the preview, so the crop arithmetic need not know about reading
    // direction: in a preview from 0 to 200, x = 30 becomes 170.
    const RECT r = PreviewRect();
    return POINT{r.left + r.right - point.x, point.y};
}

UINT CImageClip::CursorFor(int mode) const
{
    switch (mode) {
    case 1:
    case 2:
        // Mirroring turns the line between the two draggable corners to the other diagonal, so the
        // cursor turns with it.
        return RightToLeft() ? IDC_SIZENESW : IDC_SIZENWSE;
    case 3:
        return IDC_SIZEALL;
    default:
        return IDC_ARROW;
    }
}

BOOL CImageClip::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    SetDlgItemText(kInstruction, vx::LoadStringOrEmpty(20617));
    const QImage image = m_picture && m_picture->HasBitmap() ? PictureImage(m_picture) : QImage();
    // The picture is tested first, so the view is not created when there is nothing to crop.
    // Either failure closes the dialog as cancelled.
    if (image.isNull() || !m_view.CreateFromDlgItem(this, kPreview)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // A picture never cropped before starts with all of it marked.
    RECT crop = m_picture->m_trimRect;
    if (crop.right <= crop.left || crop.bottom <= crop.top)
        crop = RECT{0, 0, image.width(), image.height()};
    // Needs the view's client area, so it has to come after the view's creation.
    m_area.Fit(PreviewRect(), SIZE{image.width(), image.height()}, crop);
    const int dw = m_area.m_picture.right - m_area.m_picture.left;
    const int dh = m_area.m_picture.bottom - m_area.m_picture.top;
    // A very narrow picture can round to no width: 1 by 4000 pixels in a space 160 high has scale
    // 0.04 and would be 0 wide. There is nothing to mark then, and scaling to that size is
    // avoided.
    if (dw <= 0 || dh <= 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Both pictures are scaled once to the displayed size, so each repaint during a drag only
    // copies pixels.
    QImage plain = image.scaled(dw, dh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The veil: every other pixel white, a checkered mesh over the picture.
    QImage veiled = plain;
    // scanLine() detaches the copy from the shared pixels, so the plain picture is not veiled with
    // it.
    for (int y = 0; y < veiled.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(veiled.scanLine(y));
        for (int x = (y & 1); x < veiled.width(); x += 2)
            row[x] = qRgb(255, 255, 255);
    }
    m_plain = ToBmp(plain);
    m_veiled = ToBmp(veiled);
    return TRUE;
}

void CImageClip::ViewButtonDown(CPoint point)
{
    const POINT p = ToPreview(point);
    const int mode = m_area.HitTest(p);
    if (mode == 0)
        return;
    m_area.Begin(mode, p);
    // Capture keeps the moves and the release coming when the pointer leaves the view during a
    // drag.
    SetCapture(m_view.m_hWnd);
}

void CImageClip::ViewMouseMove(UINT flags, CPoint point)
{
    // Without a drag, a move only changes the cursor to show what a press at this point would take
    // hold of.
    if (m_area.m_mode == 0) {
        SetCursor(LoadCursor(nullptr, CursorFor(m_area.HitTest(ToPreview(point)))));
        return;
    }
    m_area.Drag(ToPreview(point), (flags & MK_SHIFT) != 0);
    m_changed = TRUE;
    m_view.Invalidate(FALSE);
}

void CImageClip::ViewButtonUp(UINT flags, CPoint point)
{
    if (m_area.m_mode == 0)
        return;
    // The release point counts as the last move and must be applied before End(), as Drag ignores
    // calls without a mode. A press and release without movement still marks the crop as changed.
    m_area.Drag(ToPreview(point), (flags & MK_SHIFT) != 0);
    m_area.End();
    m_changed = TRUE;
    ReleaseCapture();
    m_view.Invalidate(FALSE);
}

void CImageClip::OnOK()
{
    // An untouched crop is not written back, because the way through preview pixels and back could
    // shift it by rounding.
    if (m_changed && m_picture)
        m_picture->m_trimRect = m_area.ImageRect(RightToLeft());
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    CDialogHelp::OnOK();
}

void CImageClip::OnCancel()
{
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    CDialogHelp::OnCancel();
}

void CImageClip::PaintView(CDC& dc)
{
    const RECT area = PreviewRect();
    // The order makes the effect: the background, the whole veiled picture, then the plain picture
    // clipped to the crop, so that only the part to be kept looks clear.
    dc.FillSolidRect(&area, VxGetSysColor(15) /* the dialog face */);
    if (m_veiled.empty())
        return;
    // Drawn mirrored in a right-to-left dialog, as the mouse is mirrored.
    const RECT& pic = m_area.m_picture;
    RECT c = m_area.m_crop;
    int picLeft = pic.left;
    if (RightToLeft()) {
        const LONG w = area.right;
        // Only the positions are mirrored; the picture itself is drawn the right way round. With a
        // width of 200, a crop from 60 to 100 is drawn at 100 to 140.
        picLeft = w - pic.right;
        c = RECT{w - m_area.m_crop.right, c.top, w - m_area.m_crop.left, c.bottom};
    }
    const int saved = dc.SaveDC();
    DrawBmp(&dc, m_veiled, picLeft, pic.top);
    CRgn shape;
    // Shape 0 is the plain rectangle. It also serves when the region for another shape cannot be
    // made, so the crop still shows.
    const BOOL shaped = m_picture->m_trimShape != 0 &&
                        m_picture->CreateTrimRegion(shape, c.left, c.top, c.right - c.left, c.bottom - c.top);
    if (shaped)
        dc.SelectClipRgn(&shape, RGN_AND);
    else
        dc.IntersectClipRect(&c);
    DrawBmp(&dc, m_plain, picLeft, pic.top);
    // Lifts the clip before the outline and the handles are drawn, since they extend beyond the
    // crop's edge.
    dc.RestoreDC(saved);
    if (m_area.m_mode != 0) {
        // While dragging only the outline shows, inverted so that it reads on any picture.
        CPen pen(PS_SOLID, 2, 0x000000);
        const int outline = dc.SaveDC();
        dc.SelectObject(&pen);
        dc.SelectStockObject(NULL_BRUSH);
        dc.SetROP2(R2_NOT);
        dc.Rectangle(c.left, c.top, c.right, c.bottom);
        dc.RestoreDC(outline);
        return;
    }
    // A black square with a white middle stays visible on dark and light pictures alike.
    for (POINT corner : {POINT{c.left, c.top}, POINT{c.right, c.bottom}}) {
        const RECT handle{corner.x - kHandleSize / 2, corner.y - kHandleSize / 2, corner.x + kHandleSize / 2,
                          corner.y + kHandleSize / 2};
        dc.FillSolidRect(&handle, 0x000000);
        const RECT inner{handle.left + 1, handle.top + 1, handle.right - 1, handle.bottom - 1};
        dc.FillSolidRect(&inner, 0xFFFFFF);
    }
}

// ---- the photo-enhancement chooser ----

IMPLEMENT_DYNAMIC(CImagePhotoDlg, CDialogHelp)

CImagePhotoDlg::CImagePhotoDlg(CWnd* parent, CBitmapObj* picture) : CDialogHelp(20104, parent), m_picture(picture)
{
}

BOOL CImagePhotoDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // Only the text after the last line break is the name to show; a string without one is used
    // whole.
    CString name = vx::LoadStringOrEmpty(VX_EFFECT_PHOTO);
    if (const int nl = name.ReverseFind(u'\n'); nl >= 0)
        name = name.Mid(nl + 1);
    CString caption;
    GetWindowText(caption);
    CString title;
    // The dialog's own caption serves as the format string, and the effect's name is put into it.
    title.Format(caption, name.GetString());
    SetWindowText(title);
    m_grid.CreateFromDlgItem(this, kCells);
    if (m_grid.GetSafeHwnd()) {
        m_grid.SetCellCount(kVariants, 3, 3, TRUE);
        // A choice from before is selected again; -1, meaning none, leaves the grid's selection as
        // it is.
        if (m_choice >= 0 && m_choice < kVariants)
            m_grid.SelectCell(m_choice);
    }
    return TRUE;
}

BOOL CImagePhotoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (int(LOWORD(wParam)) == kCells && HIWORD(wParam) == LBN_DBLCLK) {
        OnOK();
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

void CImagePhotoDlg::OnOK()
{
    // The choice is kept only if it is a real variant, so -1 tells the caller that nothing was
    // selected.
    const int selected = m_grid.GetSafeHwnd() ? m_grid.GetSelectedCell() : -1;
    m_choice = selected >= 0 && selected < kVariants ? selected : -1;
    CDialogHelp::OnOK();
}

BOOL CImagePhotoDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (vx::objdraw::DrawGridCell(message, wParam, lParam, pResult, kCells, [this](VXDRAWITEM* item) { DrawCell(item); }))
        return TRUE;
    return CDialogHelp::OnWndMsg(message, wParam, lParam, pResult);
}

std::vector<BYTE> CImagePhotoDlg::CellPicture(int variant, SIZE cell)
{
    if (variant < 0 || variant >= kVariants || cell.cx <= 0 || cell.cy <= 0)
        return {};
    // The thumbnail is made once, for the first cell size asked.
    if (m_thumbnail.empty()) {
        const QImage image = PictureImage(m_picture);
        if (image.isNull())
            return {};
        // Fits the picture into the cell with its proportions kept, and unlike the crop preview
        // may enlarge it: 400 by 300 in an 80 by 80 cell gives 0.2 and 80 by 60. The minimum of 1
        // keeps very narrow pictures from vanishing.
        const double scale = std::min(double(cell.cx) / image.width(), double(cell.cy) / image.height());
        const int w = std::max(1, Round(image.width() * scale)), h = std::max(1, Round(image.height() * scale));
        m_thumbnail = ToBmp(image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_thumbSize = SIZE{w, h};
        // Sized together with the thumbnail, so the indexing below is valid whenever a thumbnail
        // exists.
        m_cells.assign(kVariants, {});
    }
    std::vector<BYTE>& out = m_cells[std::size_t(variant)];
    // Each variant is corrected at its first drawing and then kept. After a failure the entry
    // stays empty, so the next drawing tries again.
    if (out.empty()) {
        PhotoParams params;
        if (!InitPhotoParams(variant, &params))
            return {};
        std::size_t size = 0;
        BYTE* corrected = PhotoCorrect(m_thumbnail.data(), m_thumbnail.size(), params, false, &size);
        if (!corrected)
            return {};
        // PhotoCorrect hands over an array that this method must free, so the bytes are copied and
        // the array deleted.
        out.assign(corrected, corrected + size);
        delete[] corrected;
    }
    return out;
}

void CImagePhotoDlg::DrawCell(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    CDC* dc = item->pDC;
    m_grid.OnDrawCell(item);
    CRect r(item->rcItem);
    r.DeflateRect(3, 3);
    dc->FillSolidRect(&r, MultiCellSysColor(MultiCellColor::kWindow));
    const std::vector<BYTE> bmp = CellPicture(int(item->itemID), SIZE{r.Width(), r.Height()});
    if (bmp.empty())
        return;
    // The thumbnail's size is known only after CellPicture has run, so the centring has to follow
    // it.
    const int x = r.left + (r.Width() - m_thumbSize.cx) / 2, y = r.top + (r.Height() - m_thumbSize.cy) / 2;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&r);
    CRgn shape;
    // The region is combined with the cell's clip, so a trimmed picture shows its shape and still
    // stays within the cell. If no region can be made, the whole thumbnail is drawn.
    if (m_picture && m_picture->m_trimming && m_picture->CreateTrimRegion(shape, x, y, m_thumbSize.cx, m_thumbSize.cy))
        dc->SelectClipRgn(&shape, RGN_AND);
    DrawBmp(dc, bmp, x, y);
    dc->RestoreDC(saved);
}
