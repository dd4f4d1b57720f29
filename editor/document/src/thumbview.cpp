/*
 * A child window that shows a document's page and reports clicks on it to its parent. Painting and
 * hit testing both set up their context with PrepareDC, so a clicked pixel is turned back into
 * sheet coordinates by the mapping the page was drawn with. A click stores the object it hits in
 * m_object, which painting then frames and notifications carry.
 */
#include "vx/document/thumbview.h"

#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/document/frameservices.h"

#include <QtGui/QImage>

#include <algorithm>
#include <cstdint>

namespace {
// The work-area colour behind the page.
constexpr int kColorAppWorkspace = 12;
} // namespace

IMPLEMENT_DYNAMIC(CLayoutView, CWnd)

BEGIN_MESSAGE_MAP(CLayoutView, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CLayoutView::CreateFromDlgItem(CWnd* dialog, int placeholderId, UINT flags)
{
    CWnd* placeholder = dialog ? dialog->GetDlgItem(placeholderId) : nullptr;
    if (!placeholder)
        return FALSE;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    if (flags & VX_LAYOUTVIEW_SQUARE) {
        // Rounds the shorter side up to an even number: 99 becomes 100, and 100 goes to 101 and
        // back to 100.
        int side = std::min(rect.Width(), rect.Height()) + 1;
        side -= side & 1;
        rect.right = rect.left + side;
        rect.bottom = rect.top + side;
    }
    m_flags = flags;
    if (!CreateEx(placeholder->GetExStyle(), nullptr, nullptr, placeholder->GetStyle() | WS_CHILD, rect, dialog,
                  UINT(placeholderId)))
        return FALSE;
    // The view takes the placeholder's place in the tab order.
    SetWindowPos(placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Destroyed last, since SetWindowPos needs it as the window to follow and a failed create must
    // leave the dialog as it was.
    placeholder->DestroyWindow();
    return TRUE;
}

void CLayoutView::PrepareDC(CDC* dc, RECT* drawingOut)
{
    if (!dc || !m_document)
        return;
    CRect sheet, drawing;
    m_document->CalcSheetRect(&sheet, &drawing, TRUE);
    if (drawingOut)
        *drawingOut = drawing;
    CRect client;
    GetClientRect(&client);
    const int64_t width = std::max<int64_t>(1, client.Width() - m_border);
    const int64_t height = std::max<int64_t>(1, client.Height() - m_border);
    const int64_t sw = std::max<int64_t>(1, sheet.Width());
    const int64_t sh = std::max<int64_t>(1, sheet.Height());
    // A zoom of 1 is a marker, not a scale. It is replaced by the document's own scale, which
    // stays in m_zoom for later calls.
    if (m_zoom == 1)
        m_zoom = m_document->GetPrinterToScreenScale();
    int64_t vx = 0, vy = 0;
    if (m_zoom > 0) {
        // Zoom counts in thousandths. At 96 dots per inch, 1000 maps 720 logical units to 96
        // pixels and 500 maps them to 48. A zoom of 0 or less fits the sheet into the window
        // instead.
        vx = int64_t(dc->GetDeviceCaps(LOGPIXELSX)) * m_zoom / 1000;
        vy = int64_t(dc->GetDeviceCaps(LOGPIXELSY)) * m_zoom / 1000;
    } else {
        vx = vy = std::min(width * 720 / sw, height * 720 / sh);
    }
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    dc->SetViewportExt(int(std::max<int64_t>(1, vx)), int(std::max<int64_t>(1, vy)));
    SIZE extent{sheet.Width(), sheet.Height()};
    dc->LPtoDP(&extent);
    // A sheet larger than the window starts at its left and top edge instead of being cut on both
    // sides.
    const int x = int(std::max<int64_t>(0, (int64_t(client.Width()) - extent.cx) / 2));
    const int y = int(std::max<int64_t>(0, (int64_t(client.Height()) - extent.cy) / 2));
    // The sheet's own corner lands on the computed origin.
    POINT corner{sheet.left, sheet.top};
    // The origin is cleared first, or the corner would be measured with the old origin added in.
    dc->SetViewportOrg(0, 0);
    dc->LPtoDP(&corner, 1);
    dc->SetViewportOrg(x - corner.x, y - corner.y);
}

void CLayoutView::OnPaint()
{
    CPaintDC screen(GetWidget());
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    // Drawn off screen first, so the page never flickers.
    QImage buffer(client.Width(), client.Height(), QImage::Format_RGB32);
    {
        CDC memory;
        memory.AttachImage(&buffer);
        // A new QImage has undefined pixels, so the whole buffer must be filled before the page is
        // drawn.
        memory.FillSolidRect(&client, VxGetSysColor(kColorAppWorkspace));
        if (m_document) {
            PrepareDC(&memory);
            m_document->DrawPageThumbnail(&memory, nullptr, VX_DRAW_DEFAULT, 0);
            if (m_highlight && m_object) {
                CPen pen(PS_DOT, 1, 0);
                CPen* oldPen = memory.SelectObject(&pen);
                CGdiObject* oldBrush = memory.SelectStockObject(NULL_BRUSH);
                // PrepareDC's mapping is still in force, so the object's rectangle can be given in
                // sheet units.
                memory.Rectangle(&m_object->m_rect);
                // The pen is a local, so it must be out of the context before it is destroyed.
                memory.SelectObject(oldPen);
                if (auto* brush = dynamic_cast<CBrush*>(oldBrush))
                    memory.SelectObject(brush);
            }
        }
        CDC source;
        source.AttachImage(&buffer);
        screen.BitBlt(0, 0, client.Width(), client.Height(), &source, 0, 0, SRCCOPY);
    }
}

// Without a document PrepareDC sets no mapping, so callers check m_document first.
CPoint CLayoutView::ToModel(CPoint client)
{
    CClientDC dc(GetWidget());
    PrepareDC(&dc);
    POINT p = client;
    dc.DPtoLP(&p, 1);
    return CPoint(p);
}

void CLayoutView::OnLButtonDown(UINT, CPoint point)
{
    if (!m_document)
        return;
    const CPoint model = ToModel(point);
    CVxObj* hit = nullptr;
    // The current object is passed as already visited, so repeated clicks can step through objects
    // lying on each other. If that finds nothing, the plain hit test decides.
    if (m_object) {
        CVxObjList previous;
        previous.AddTail(m_object);
        hit = m_document->FindNextObjectAt(model, &previous, FALSE);
        previous.RemoveAll();
    }
    if (!hit)
        hit = m_document->HitTestObjects(model);
    // A miss stores null, and the parent is still notified, with a null object.
    m_object = hit;
    Invalidate(FALSE);
    Notify(VX_LVN_CLICK, model);
}

void CLayoutView::OnLButtonDblClk(UINT, CPoint point)
{
    if (m_document)
        Notify(VX_LVN_DBLCLK, ToModel(point));
}

void CLayoutView::Notify(int code, CPoint model)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    NMLAYOUTVIEW note{};
    note.hdr.hwndFrom = GetSafeHwnd();
    note.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    note.hdr.code = UINT(code);
    note.object = m_object;
    note.point = model;
    // The call is synchronous and the structure lives on this stack, so the parent must not keep
    // the pointer.
    parent->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&note));
}
