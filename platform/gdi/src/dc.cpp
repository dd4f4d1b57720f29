/*
 * Implements the GDI device context on Qt: one CDC draws into an image, a widget, a selected
 * bitmap, a PDF or a printer. The Attach and Create functions call Detach first, which finishes
 * the old target, and then set the device, resolution and page size that mapping and capabilities
 * read. Attributes live in m_s, which SaveDC and RestoreDC copy whole. Changes of clip, layout or
 * bitmap call EndDraw first, so an open painter does not go on with old settings. On paged devices
 * one painter spans the document, and recorded pictures are played into it before the page
 * changes.
 */
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainterPath>
#include <QtGui/QPdfWriter>
#include <QtGui/QPicture>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Not owned, and null until SetTextBackend is called; the backend has to outlive its use here.
vx::TextBackend* g_text = nullptr;

// Shows what a DC drew outside the paint event: painted first at every paint of the widget,
// so the widget's own painting lies above it. Owned by the widget.
class WidgetOverlay : public QObject {
public:
    explicit WidgetOverlay(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    static WidgetOverlay* Of(QWidget* w, bool create)
    {
        // A plain scan with dynamic_cast, because the class has no Q_OBJECT and so cannot be found
        // by its own type through Qt's meta-object system. It keeps one overlay per widget.
        for (QObject* c : w->children())
            if (auto* o = dynamic_cast<WidgetOverlay*>(c)) return o;
        return create ? new WidgetOverlay(w) : nullptr;
    }
    QImage image;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::Paint && obj == parent() && !image.isNull()) {
            // The painter lives in this inner block so that it has ended before the widget's own
            // paint handler opens one; a widget takes one painter at a time.
            QPainter p(static_cast<QWidget*>(obj));
            p.drawImage(0, 0, image);
        }
        // False lets the event go on to the widget, which would otherwise not paint itself.
        return false;
    }
};

}  // namespace

void vx::SetTextBackend(TextBackend* backend) { g_text = backend; }

void vx::SetWidgetLayoutRtl(QWidget* widget, bool rtl)
{
    // Kept as a dynamic property, so it lives and dies with the widget. WidgetLayoutRtl reads it
    // under the same name, and a widget without it counts as left to right.
    if (widget)
        widget->setProperty("vxLayoutRtl", rtl);
}

bool vx::WidgetLayoutRtl(const QWidget* widget)
{
    return widget && widget->property("vxLayoutRtl").toBool();
}
vx::TextBackend* vx::GetTextBackend() { return g_text; }

// Combines pen and destination bit by bit over all 32 bits, so the top byte changes too: R2_BLACK
// clears it and R2_WHITE sets it. With R2_XORPEN, drawing the same pen twice restores the
// destination: 0x0F ^ 0xFF is 0xF0, and 0xF0 ^ 0xFF is 0x0F again.
DWORD vx::EvalRop2(int rop2, DWORD p, DWORD d)
{
    switch (rop2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_COPYPEN: return p;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return 0xFFFFFFFF;
    default: return p;
    }
}

CDC::CDC() : m_path(std::make_unique<QPainterPath>())
{
    m_s.pen = static_cast<CPen*>(CGdiObject::GetStockObject(BLACK_PEN));
    m_s.brush = static_cast<CBrush*>(CGdiObject::GetStockObject(WHITE_BRUSH));
    m_s.font = static_cast<CFont*>(CGdiObject::GetStockObject(SYSTEM_FONT));
}

CDC::~CDC() { Detach(); }

// Closes the current painter and then plays what was recorded. The painter has to end first, as it
// may be the one still open on the pending picture.
void CDC::EndDraw()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
    FlushPending();
}

// Opens the one painter that stays active for the whole document, since ending it would end the
// print job or PDF. m_document is set only after begin succeeds, so a failed start can be tried
// again.
bool CDC::BeginDocument()
{
    if (m_document) {
        return true;
    }
    auto doc = std::make_unique<QPainter>();
    if (!doc->begin(m_device)) {
        return false;
    }
    m_document = std::move(doc);
    return true;
}

// Returns false only when a painter is still open on the recorded picture and force is not set. A
// true result does not promise output: without an active document the picture is dropped.
bool CDC::FlushPending(bool force)
{
    // Whatever comes next is drawn in the document's own state again.
    if (m_documentLent) {
        m_documentLent = false;
        m_document->restore();
    }
    if (!m_pending) {
        return true;
    }
    if (m_pending->paintingActive()) {
        // A drawing is still open on it: the device stays busy as a device does, unless the
        // page or the document ends, which must not lose what it drew.
        if (!force) {
            return false;
        }
        if (QPaintEngine* e = m_pending->paintEngine(); e && e->painter()) {
            e->painter()->end();
        }
    }
    // Taken out of the member before it is played, so it cannot be played twice.
    std::unique_ptr<QPicture> pic = std::move(m_pending);
    if (!m_document || !m_document->isActive()) {
        return true;
    }
    // Playing scales the picture from the default resolution to the device's; undo that so
    // that the recorded device pixels stay device pixels.
    const QPicture plain;
    m_document->save();
    // With a picture at 96 dpi and a device at 1200, drawPicture enlarges by 12.5 and this scale
    // of 0.08 cancels it: a point recorded at pixel 300 lands on pixel 300.
    m_document->scale(double(plain.logicalDpiX()) / m_device->logicalDpiX(),
                      double(plain.logicalDpiY()) / m_device->logicalDpiY());
    m_document->drawPicture(0, 0, *pic);
    m_document->restore();
    return true;
}

BOOL CDC::NewPage()
{
    if (!Paged()) {
        return FALSE;
    }
    EndDraw();
    // EndDraw leaves a picture alone while a foreign painter is open on it, so the forced flush
    // follows. Both must come before newPage, or the drawing would land on the next page.
    FlushPending(true);
    // The document must be running before newPage, which fails without an active painter.
    if (!BeginDocument() || !static_cast<QPagedPaintDevice*>(m_device)->newPage()) {
        return FALSE;
    }
    // The device may have been given another page size or resolution for this page.
    m_dpiX = m_dpiY = m_pdf ? m_pdf->resolution() : m_printer->resolution();
    ReadPageGeometry();
    return TRUE;
}

// Finishes the output and lets go of the target. The attributes in m_s, the saved states and
// m_printing stay, so a DC attached again keeps its pen, mapping and clip. An attached image,
// widget or device must still be alive at this point.
void CDC::Detach()
{
    EndDraw();
    FlushPending(true);
    if (m_document) {
        m_document->end();
        m_document.reset();
    }
    if (m_widget && m_widgetImage) {
        // The copy drawn outside the paint event becomes the widget's overlay, replacing the
        // earlier one as a whole; update() then asks for the paint that shows it.
        WidgetOverlay::Of(m_widget, true)->image = std::move(*m_widgetImage);
        m_widget->update();
    }
    m_widgetImage.reset();
    // Comes before m_defaultBitmap is released, because m_bitmap may point to that very bitmap.
    vx::SyncDibSectionToBits(m_bitmap);
    m_image = nullptr;
    m_device = nullptr;
    m_pdf = nullptr;
    m_printer = nullptr;
    m_widget = nullptr;
    m_bitmap = nullptr;
    m_defaultBitmap.reset();
    m_bandOrg = CPoint(0, 0);
    m_offX = m_offY = 0;
    m_fullW = m_fullH = 0;
    m_technology = DT_RASDISPLAY;
}

BOOL CDC::DeleteDC()
{
    Detach();
    return TRUE;
}

BOOL CDC::AttachImage(QImage* image, int dpiX, int dpiY)
{
    // Arguments are checked before Detach, so a refused call leaves the present target attached. A
    // zero resolution would later be a divisor in GetDeviceCaps.
    if (!image || image->isNull() || dpiX <= 0 || dpiY <= 0) {
        return FALSE;
    }
    Detach();
    // Converts the caller's own image in place, so its format may differ after the call. It
    // follows Detach because a painter of this DC could still be open on the same image.
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied) {
        *image = image->convertToFormat(QImage::Format_RGB32);
    }
    m_image = image;
    m_device = image;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_pageW = image->width();
    m_pageH = image->height();
    return TRUE;
}

BOOL CDC::AttachWidget(QWidget* widget)
{
    // Inside the paint event the widget itself is the device and m_image stays null; outside it
    // m_image points to the copy, which Detach hands to the overlay.
    if (!widget) {
        return FALSE;
    }
    Detach();
    m_widget = widget;
    m_device = widget;
    if (!widget->testAttribute(Qt::WA_WState_InPaintEvent)) {
        // Qt paints a widget only in its paint event: draw into a copy of its pixels.
        m_widgetImage = std::make_unique<QImage>(widget->grab().toImage().convertToFormat(QImage::Format_RGB32));
        if (m_widgetImage->isNull()) {
            // At least one pixel each way, since a QImage with a zero side is null and could not
            // be painted on.
            m_widgetImage = std::make_unique<QImage>(std::max(1, widget->width()), std::max(1, widget->height()),
                                                     QImage::Format_RGB32);
            m_widgetImage->fill(Qt::white);
        }
        m_image = m_widgetImage.get();
        m_device = m_image;
    }
    m_dpiX = widget->logicalDpiX();
    m_dpiY = widget->logicalDpiY();
    m_pageW = widget->width();
    m_pageH = widget->height();
    return TRUE;
}

BOOL CDC::AttachPdfWriter(QPdfWriter* writer)
{
    if (!writer) {
        return FALSE;
    }
    Detach();
    // AttachPaged sets m_printing and Detach does not clear it, so the old value is kept here for
    // the failure path.
    const bool printing = m_printing;
    m_pdf = writer;
    AttachPaged(writer, writer->resolution());
    // The writer opens its output when its document begins: begin it now, so that a writer
    // whose file cannot be made is refused here rather than drawn into unseen.
    if (!BeginDocument()) {
        Detach();
        m_printing = printing;
        return FALSE;
    }
    return TRUE;
}

BOOL CDC::AttachPrinter(QPrinter* printer)
{
    if (!printer) {
        return FALSE;
    }
    Detach();
    m_printer = printer;
    // Unlike the PDF writer, the document is not begun here; a printer that cannot start is
    // noticed at the later BeginDocument call, as in NewPage.
    AttachPaged(printer, printer->resolution());
    return TRUE;
}

void CDC::AttachPaged(QPagedPaintDevice* device, int dpi)
{
    m_device = device;
    // Must be set before ReadPageGeometry, which converts the page layout to pixels with m_dpiX.
    m_dpiX = m_dpiY = dpi;
    ReadPageGeometry();
    m_technology = DT_RASPRINTER;
    m_printing = true;
}

// Works only with a paged device attached, as the cast is unchecked. On a sheet 2480 pixels wide
// with margins of 100 left and 150 right, m_pageW is 2230, m_offX 100 and m_fullW 2480.
void CDC::ReadPageGeometry()
{
    const QPageLayout layout = static_cast<QPagedPaintDevice*>(m_device)->pageLayout();
    const QRect full = layout.fullRectPixels(m_dpiX);
    const QRect paint = layout.paintRectPixels(m_dpiX);
    m_pageW = paint.width();
    m_pageH = paint.height();
    m_fullW = full.width();
    m_fullH = full.height();
    m_offX = paint.left() - full.left();
    m_offY = paint.top() - full.top();
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    // Has to come first: SelectObject refuses a bitmap while a widget, PDF or printer is attached.
    Detach();
    if (dc) {
        m_dpiX = dc->m_dpiX;
        m_dpiY = dc->m_dpiY;
    }
    m_defaultBitmap = std::make_unique<CBitmap>();
    // A memory DC starts with a 1 x 1 monochrome bitmap, so its page is one pixel until the caller
    // selects a real one.
    m_defaultBitmap->CreateBitmap(1, 1, 1, 1, nullptr);
    SelectObject(m_defaultBitmap.get());
    return TRUE;
}

BOOL CDC::CreateBandDC(CDC* pageDC, QImage* image, const RECT& band)
{
    if (!pageDC || !AttachImage(image, pageDC->m_dpiX, pageDC->m_dpiY)) {
        return FALSE;
    }
    // Set after AttachImage, whose Detach clears the origin and whose page size is that of the
    // band. The fields below restore the whole page's geometry, so mapping and capabilities give
    // the same answers as on the page DC.
    m_bandOrg = CPoint(band.left, band.top);
    m_pageW = pageDC->m_pageW;
    m_pageH = pageDC->m_pageH;
    m_offX = pageDC->m_offX;
    m_offY = pageDC->m_offY;
    m_fullW = pageDC->m_fullW;
    m_fullH = pageDC->m_fullH;
    m_technology = pageDC->m_technology;
    m_printing = pageDC->m_printing;
    // Copies the attributes, including the clip and the pointers to pen, brush and font; those
    // objects are shared with the page DC and must outlive both.
    m_s = pageDC->m_s;
    return TRUE;
}

CRect CDC::GetDeviceRect() const
{
    if (m_image) {
        // In page coordinates: a band image 250 pixels high with its origin at y 500 covers 500 to
        // 750. The size comes from the image, not from the band rectangle given to CreateBandDC.
        return CRect(m_bandOrg.x, m_bandOrg.y, m_bandOrg.x + m_image->width(), m_bandOrg.y + m_image->height());
    }
    return CRect(0, 0, m_pageW, m_pageH);
}

int CDC::GetDeviceCaps(int index) const
{
    const int bpp = m_bitmap ? m_bitmap->m_bpp : 32;
    switch (index) {
    case TECHNOLOGY: return m_technology;
    case HORZRES: return m_pageW;
    case VERTRES: return m_pageH;
    // Millimetres from pixels, 25.4 to the inch, with both sides times ten to stay in integers:
    // 960 pixels at 96 dpi give 960 * 254 / 960 = 254.
    case HORZSIZE: return MulDiv(m_pageW, 254, m_dpiX * 10);
    case VERTSIZE: return MulDiv(m_pageH, 254, m_dpiY * 10);
    case LOGPIXELSX: return m_dpiX;
    case LOGPIXELSY: return m_dpiY;
    // Uneven margins: the sheet is the device's whole page, not the printable size plus twice the offset.
    case PHYSICALWIDTH: return m_technology == DT_RASPRINTER ? (m_fullW ? m_fullW : m_pageW + 2 * m_offX) : 0;
    case PHYSICALHEIGHT: return m_technology == DT_RASPRINTER ? (m_fullH ? m_fullH : m_pageH + 2 * m_offY) : 0;
    case PHYSICALOFFSETX: return m_technology == DT_RASPRINTER ? m_offX : 0;
    case PHYSICALOFFSETY: return m_technology == DT_RASPRINTER ? m_offY : 0;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMCOLORS: return bpp == 1 ? 2 : (bpp == 8 ? 256 : -1);
    case RASTERCAPS: {
        int caps = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        if (m_technology == DT_RASPRINTER) caps |= RC_BANDING | RC_SCALING;
        if (bpp == 8) caps |= RC_PALETTE;
        return caps;
    }
    default: return 0;
    }
}

// ---- mapping

int CDC::SetMapMode(int mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        return 0;
    }
    const int old = m_s.mapMode;
    // Stored before the switch, because FixIsotropic does nothing unless the mode is already
    // MM_ISOTROPIC.
    m_s.mapMode = mode;
    const int lpx = m_dpiX, lpy = m_dpiY;
    switch (mode) {
    case MM_TEXT: m_s.winExt = CSize(1, 1); m_s.vpExt = CSize(1, 1); break;
    // The window extent is the number of units in an inch and the viewport extent the pixels in an
    // inch: at 300 dpi, 254 units become 300 pixels. The negative y extent makes y grow upwards,
    // as in the other fixed-unit modes below.
    case MM_LOMETRIC: m_s.winExt = CSize(254, 254); m_s.vpExt = CSize(lpx, -lpy); break;
    case MM_HIMETRIC: m_s.winExt = CSize(2540, 2540); m_s.vpExt = CSize(lpx, -lpy); break;
    case MM_LOENGLISH: m_s.winExt = CSize(100, 100); m_s.vpExt = CSize(lpx, -lpy); break;
    case MM_HIENGLISH: m_s.winExt = CSize(1000, 1000); m_s.vpExt = CSize(lpx, -lpy); break;
    case MM_TWIPS: m_s.winExt = CSize(1440, 1440); m_s.vpExt = CSize(lpx, -lpy); break;
    case MM_ISOTROPIC:
        // Keeps the current extents when coming from anisotropic, like the classic switch.
        if (old != MM_ANISOTROPIC) {
            m_s.winExt = CSize(1, 1);
            m_s.vpExt = CSize(1, 1);
        }
        FixIsotropic();
        break;
    case MM_ANISOTROPIC:
        // Coming from a fixed-unit mode the extents stay, so the scale carries on until the caller
        // changes it.
        if (old == MM_TEXT) {
            m_s.winExt = CSize(1, 1);
            m_s.vpExt = CSize(1, 1);
        }
        break;
    }
    return old;
}

void CDC::FixIsotropic()
{
    if (m_s.mapMode != MM_ISOTROPIC || m_s.winExt.cx == 0 || m_s.winExt.cy == 0) {
        return;
    }
    // Logical units get the same physical size both ways: the larger viewport extent shrinks.
    const long long wx = std::llabs(m_s.winExt.cx), wy = std::llabs(m_s.winExt.cy);
    const long long vx = std::llabs(m_s.vpExt.cx), vy = std::llabs(m_s.vpExt.cy);
    // Physical size of a unit: v / (w * dpi); compare vx * wy * lpy with vy * wx * lpx.
    const long long xs = vx * wy * m_dpiY;
    // Cross products avoid fractions. With a window of 100 x 100, a viewport of 400 x 200 and
    // equal resolutions, x has twice the scale of y, and the viewport becomes 200 x 200. The signs
    // are put back afterwards, so the axis directions survive.
    const long long ys = vy * wx * m_dpiX;
    if (xs > ys) {
        const int nx = MulDiv(int(vy), int(wx * m_dpiX), int(wy * m_dpiY));
        m_s.vpExt.cx = m_s.vpExt.cx < 0 ? -nx : nx;
    } else if (ys > xs) {
        const int ny = MulDiv(int(vx), int(wy * m_dpiY), int(wx * m_dpiX));
        m_s.vpExt.cy = m_s.vpExt.cy < 0 ? -ny : ny;
    }
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    const CPoint old = m_s.winOrg;
    m_s.winOrg = CPoint(x, y);
    return old;
}

CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
    const CPoint old = m_s.winOrg;
    m_s.winOrg.Offset(dx, dy);
    return old;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    const CSize old = m_s.winExt;
    // Ignored in the fixed modes and for a zero extent, which LPtoDP would divide by. The old
    // extent is returned either way, so the result does not tell whether the new one was taken.
    if ((m_s.mapMode == MM_ISOTROPIC || m_s.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        m_s.winExt = CSize(cx, cy);
        FixIsotropic();
    }
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    const CPoint old = m_s.vpOrg;
    m_s.vpOrg = CPoint(x, y);
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    const CPoint old = m_s.vpOrg;
    m_s.vpOrg.Offset(dx, dy);
    return old;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    const CSize old = m_s.vpExt;
    if ((m_s.mapMode == MM_ISOTROPIC || m_s.mapMode == MM_ANISOTROPIC) && cx != 0 && cy != 0) {
        m_s.vpExt = CSize(cx, cy);
        // Shrinking is permanent, so in MM_ISOTROPIC set the window extent first. From 1 x 1
        // extents at equal resolutions, window 200 x 100 and then viewport 400 x 200 keeps 400 x
        // 200; the other order ends at 200 x 100.
        FixIsotropic();
    }
    return old;
}

CSize CDC::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    const CSize old = m_s.vpExt;
    if (xDenom != 0 && yDenom != 0) {
        // Goes through SetViewportExt, so the mode check, the refusal of a zero result and the
        // isotropic fix apply here too.
        SetViewportExt(MulDiv(old.cx, xNum, xDenom), MulDiv(old.cy, yNum, yDenom));
    }
    return old;
}

CSize CDC::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    const CSize old = m_s.winExt;
    if (xDenom != 0 && yDenom != 0) {
        SetWindowExt(MulDiv(old.cx, xNum, xDenom), MulDiv(old.cy, yNum, yDenom));
    }
    return old;
}

void CDC::LPtoDP(POINT* pts, int count) const
{
    for (int i = 0; pts && i < count; ++i) {
        // Subtracts the window origin, scales with rounding and adds the viewport origin. In
        // MM_LOMETRIC at 300 dpi with zero origins, (127, -254) becomes (150, 300). Right-to-left
        // mirroring is not part of this step.
        pts[i].x = MulDiv(pts[i].x - m_s.winOrg.x, m_s.vpExt.cx, m_s.winExt.cx) + m_s.vpOrg.x;
        pts[i].y = MulDiv(pts[i].y - m_s.winOrg.y, m_s.vpExt.cy, m_s.winExt.cy) + m_s.vpOrg.y;
    }
}

void CDC::DPtoLP(POINT* pts, int count) const
{
    for (int i = 0; pts && i < count; ++i) {
        // The inverse of LPtoDP, but only up to rounding: at 300 pixels to 254 units, pixels 3 and
        // 4 both give 3.
        pts[i].x = MulDiv(pts[i].x - m_s.vpOrg.x, m_s.winExt.cx, m_s.vpExt.cx) + m_s.winOrg.x;
        pts[i].y = MulDiv(pts[i].y - m_s.vpOrg.y, m_s.winExt.cy, m_s.vpExt.cy) + m_s.winOrg.y;
    }
}

void CDC::LPtoDP(SIZE* sz) const
{
    if (sz) {
        // Sizes ignore the origins and come out positive, even where the y axis points up.
        sz->cx = std::abs(MulDiv(sz->cx, m_s.vpExt.cx, m_s.winExt.cx));
        sz->cy = std::abs(MulDiv(sz->cy, m_s.vpExt.cy, m_s.winExt.cy));
    }
}

void CDC::DPtoLP(SIZE* sz) const
{
    if (sz) {
        sz->cx = std::abs(MulDiv(sz->cx, m_s.winExt.cx, m_s.vpExt.cx));
        sz->cy = std::abs(MulDiv(sz->cy, m_s.winExt.cy, m_s.vpExt.cy));
    }
}

QPoint CDC::ToDev(int x, int y) const
{
    POINT p{x, y};
    LPtoDP(&p);
    return QPoint(p.x, p.y);
}

double CDC::ScaleX() const
{
    return m_s.winExt.cx ? std::abs(double(m_s.vpExt.cx) / m_s.winExt.cx) : 1.0;
}

// ---- layout

DWORD CDC::SetLayout(DWORD layout)
{
    if (layout & ~(LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED))
        return VX_LAYOUT_ERROR;
    // Ends the open painter before the layout changes, as a painter keeps the transform it was set
    // up with.
    EndDraw();
    const DWORD old = m_s.layout;
    m_s.layout = layout;
    return old;
}

QRect CDC::MirrorRect(const QRect& r) const
{
    // Pixel x goes to width - 1 - x, so the edges l and r go to width - r and width - l.
    return QRect(m_pageW - r.left() - r.width(), r.top(), r.width(), r.height());
}

QRegion CDC::MirrorRegion(const QRegion& r) const
{
    QRegion out;
    for (const QRect& part : r)
        out += MirrorRect(part);
    return out;
}

void CDC::ApplyLayout(QPainter& p) const
{
    if (m_unmirroredDraw)
        return;
    // Shifted text gets a translation in place of the mirroring, so its glyphs are not drawn
    // reversed.
    if (m_textShifted) {
        p.translate(m_textShift, 0);
    } else if (Mirrored()) {
        // A little short of the width: a pixel centre on an edge (where a one-pixel line starts
        // or ends) falls to the same side of the edge as it does unmirrored.
        p.translate(m_pageW - 1.0 / 32, 0);
        // On a page 100 wide, the pixel centre 10.5 goes to 89.46875, inside pixel 89, which is
        // 100 - 1 - 10.
        p.scale(-1, 1);
    }
}

// ---- states

int CDC::SaveDC()
{
    // Saves the attributes only; the target, its resolution and the selected bitmap are not part
    // of m_s.
    m_saved.push_back(m_s);
    return int(m_saved.size());
}

BOOL CDC::RestoreDC(int saved)
{
    const int n = int(m_saved.size());
    // Positive values name a level as returned by SaveDC, negative ones count back from the
    // latest: with three saved, -1 is level 3 and -3 is level 1. Zero is refused.
    const int level = saved < 0 ? n + 1 + saved : saved;
    if (level < 1 || level > n) {
        return FALSE;
    }
    EndDraw();
    m_s = m_saved[std::size_t(level - 1)];
    // Drops the restored level and those above it, so each can be restored once.
    m_saved.resize(std::size_t(level - 1));
    return TRUE;
}

// ---- clipping

int CDC::SelectClipRgn(CRgn* rgn, int mode)
{
    EndDraw();
    if (!rgn) {
        if (mode != RGN_COPY) {
            return ERROR;
        }
        // Without the flag the whole device is visible. An empty region with the flag set is the
        // opposite: nothing is.
        m_s.clipped = false;
        m_s.clip = QRegion();
        return SIMPLEREGION;
    }
    // With no clip set, the modes that combine regions start from the whole device area, so
    // RGN_DIFF cuts a hole in it.
    const QRegion cur = m_s.clipped ? m_s.clip : QRegion(GetDeviceRect().left, GetDeviceRect().top,
                                                          GetDeviceRect().Width(), GetDeviceRect().Height());
    // The stored clip is in physical pixels, already mirrored. Callers therefore pass regions in
    // unmirrored device coordinates, as IntersectClipRect and ExcludeClipRect do with ToDev.
    const QRegion given = Mirrored() ? MirrorRegion(rgn->m_region) : rgn->m_region;
    switch (mode) {
    case RGN_COPY: m_s.clip = given; break;
    case RGN_AND: m_s.clip = cur.intersected(given); break;
    case RGN_OR: m_s.clip = cur.united(given); break;
    case RGN_XOR: m_s.clip = cur.xored(given); break;
    case RGN_DIFF: m_s.clip = cur.subtracted(given); break;
    default: return ERROR;
    }
    m_s.clipped = true;
    return vx::RegionKind(m_s.clip);
}

int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    const QPoint a = ToDev(l, t), c = ToDev(r, b);
    CRgn rg;
    rg.CreateRectRgn(a.x(), a.y(), c.x(), c.y());
    return SelectClipRgn(&rg, m_s.clipped ? RGN_AND : RGN_COPY);
}

int CDC::ExcludeClipRect(int l, int t, int r, int b)
{
    const QPoint a = ToDev(l, t), c = ToDev(r, b);
    CRgn rg;
    rg.CreateRectRgn(a.x(), a.y(), c.x(), c.y());
    return SelectClipRgn(&rg, RGN_DIFF);
}

int CDC::GetClipBox(RECT* rc) const
{
    if (!rc) {
        return ERROR;
    }
    QRegion vis(QRect(GetDeviceRect().left, GetDeviceRect().top, GetDeviceRect().Width(), GetDeviceRect().Height()));
    if (m_s.clipped) {
        vis = vis.intersected(m_s.clip);
    }
    if (Mirrored()) {
        // Undoes the mirroring of the stored clip, so the box is in the same coordinates that the
        // caller draws in.
        vis = MirrorRegion(vis);
    }
    const QRect b = vis.boundingRect();
    // Uses left plus width, because QRect::right() is the last pixel inside while a RECT ends one
    // past it.
    POINT pts[2] = {{b.left(), b.top()}, {b.left() + b.width(), b.top() + b.height()}};
    if (vis.isEmpty()) {
        pts[0] = pts[1] = POINT{};
    }
    // Where y points up, the mapped top is larger than the bottom, hence the min and max below.
    DPtoLP(pts, 2);
    *rc = RECT{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y),
               std::max(pts[0].x, pts[1].x), std::max(pts[0].y, pts[1].y)};
    return vx::RegionKind(vis);
}

BOOL CDC::PtVisible(int x, int y) const
{
    QPoint p = ToDev(x, y);
    if (Mirrored()) {
        // Moves the point to its physical pixel, where the clip and the device area are held: on a
        // page 100 wide, x 0 is tested at 99.
        p.setX(m_pageW - 1 - p.x());
    }
    if (!GetDeviceRect().PtInRect(CPoint(p.x(), p.y()))) {
        return FALSE;
    }
    return !m_s.clipped || m_s.clip.contains(p) ? TRUE : FALSE;
}

// ---- objects and attributes

CPen* CDC::SelectObject(CPen* pen)
{
    // Null changes nothing and returns the current pen, so it serves as a query; brush and font
    // behave alike. Only the pointer is kept, so the pen must live until it is deselected and no
    // saved state holds it.
    CPen* old = m_s.pen;
    if (pen) m_s.pen = pen;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = m_s.brush;
    if (brush) m_s.brush = brush;
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = m_s.font;
    if (font) m_s.font = font;
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Null is returned for a refusal, and also for a first selection that succeeds with no bitmap
    // selected before, so the result alone does not tell them apart.
    if (!bitmap || bitmap->m_image.isNull() || m_pdf || m_printer || m_widget) {
        return nullptr;
    }
    EndDraw();
    CBitmap* old = m_bitmap;
    // Both syncs are skipped when the same bitmap is selected again; otherwise the old bitmap is
    // synced before the new one takes its place.
    if (old != bitmap) {
        vx::SyncDibSectionToBits(old);
        vx::SyncDibSectionToImage(bitmap);
    }
    m_bitmap = bitmap;
    m_image = &bitmap->m_image;
    m_device = m_image;
    m_pageW = m_image->width();
    m_pageH = m_image->height();
    // The old clip was made for another bitmap's area, so the new one starts unclipped.
    m_s.clipped = false;
    m_s.clip = QRegion();
    return old;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    CGdiObject* o = CGdiObject::GetStockObject(index);
    if (!o) return nullptr;
    // The kind decides the cast and so the overload. Kinds without a case, such as a palette,
    // return null and select nothing.
    switch (o->GetKind()) {
    case CGdiObject::Kind::Pen: return SelectObject(static_cast<CPen*>(o));
    case CGdiObject::Kind::Brush: return SelectObject(static_cast<CBrush*>(o));
    case CGdiObject::Kind::Font: return SelectObject(static_cast<CFont*>(o));
    default: return nullptr;
    }
}

// Only the 24 colour bits are kept, here and for the text colour, so flags in the top byte are
// dropped and do not show in the value returned later.
COLORREF CDC::SetBkColor(COLORREF c) { const COLORREF o = m_s.bkColor; m_s.bkColor = c & 0xFFFFFF; return o; }
COLORREF CDC::SetTextColor(COLORREF c) { const COLORREF o = m_s.textColor; m_s.textColor = c & 0xFFFFFF; return o; }
int CDC::SetBkMode(int mode)
{
    // The valid modes start at 1, here and in the setters below, so a result of 0 can only mean
    // that the value was refused.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    const int o = m_s.bkMode; m_s.bkMode = mode; return o;
}
int CDC::SetROP2(int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    const int o = m_s.rop2; m_s.rop2 = mode; return o;
}
int CDC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING) return 0;
    const int o = m_s.polyFillMode; m_s.polyFillMode = mode; return o;
}
int CDC::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int o = m_s.stretchMode; m_s.stretchMode = mode; return o;
}
int CDC::SetArcDirection(int dir)
{
    if (dir != AD_CLOCKWISE && dir != AD_COUNTERCLOCKWISE) return 0;
    const int o = m_s.arcDirection; m_s.arcDirection = dir; return o;
}
UINT CDC::SetTextAlign(UINT align) { const UINT o = m_s.textAlign; m_s.textAlign = align; return o; }
CPoint CDC::SetBrushOrg(int x, int y) { const CPoint o = m_s.brushOrg; m_s.brushOrg = CPoint(x, y); return o; }

// ---- palettes

CPalette* CDC::SelectPalette(CPalette* palette, BOOL)
{
    CPalette* old = GetCurrentPalette();
    // Null leaves the selection alone and returns null, unlike the pen, brush and font overloads,
    // which return the current object.
    if (!palette) return nullptr;
    m_s.palette = palette;
    return old;
}

CPalette* CDC::GetCurrentPalette() const
{
    // Falls back to the stock palette while none is selected, so SelectPalette can return that one
    // as the old palette.
    return m_s.palette ? m_s.palette : static_cast<CPalette*>(CGdiObject::GetStockObject(DEFAULT_PALETTE));
}

UINT CDC::RealizePalette()
{
    // Only bitmaps of up to 8 bits a pixel use a palette. The result is the entry count capped at
    // 256; no pixel or palette entry is changed.
    if (!m_bitmap || m_bitmap->m_bpp > 8) return 0;
    return UINT(std::min(256, GetCurrentPalette()->GetEntryCount()));
}
