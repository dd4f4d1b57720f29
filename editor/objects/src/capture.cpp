/*
 * Lets the user pick a rectangle from a still picture of the desktop and keeps it as an image.
 * DoCapture hides the editor through the hooks, copies the screen into a snapshot with a black
 * margin, shows that in a topmost window and pumps events until Finish sets an outcome. OnWndMsg
 * turns mouse and key messages into steps of m_state: 0 waits for the first corner, 1 stretches
 * the rectangle. The magnifier reads the same snapshot through a plain pointer, so it must be
 * unloaded before the snapshot is freed.
 */
#include "vx/objects/capture.h"

#include "packeddib.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// When set, this stands in for the real screens, and TakeSnapshot then treats the whole picture as
// a single monitor.
vx::ScreenSnapshotSource g_source;
// Either hook may be empty, so each is tested before it is called.
vx::CaptureFrameHooks g_hooks;
bool g_captureActive = false;

CPoint PointOf(LPARAM lParam)
{
    // The halves go through short to keep their sign: with the mouse captured, points left of or
    // above the window arrive, and 0xFFFF has to become -1 and not 65535.
    return CPoint(int(short(LOWORD(DWORD_PTR(lParam)))), int(short(HIWORD(DWORD_PTR(lParam)))));
}

constexpr UINT kCaptureCursor = 67;
constexpr int kLensRadius = 42, kRimRadius = 46, kTab = 26;
constexpr QRgb kRim = 0x404040;

bool InCircle(int x, int y, int radius)
{
    const int c = CLoupe::kSize / 2, dx = x - c, dy = y - c;
    return dx * dx + dy * dy <= radius * radius;
}

// The tab pointing at the cursor: a triangle in the magnifier's corner nearest to it.
bool InTab(int x, int y, int corner)
{
    const int n = CLoupe::kSize - 1;
    // Bit 0 of the corner mirrors x and bit 1 mirrors y, so 0 is top left, 1 top right, 2 bottom
    // left and 3 bottom right. One test then serves all four; along the edge the tab covers 26
    // pixels, tx from 0 to 25.
    const int tx = (corner & 1) ? n - x : x, ty = (corner & 2) ? n - y : y;
    return tx + ty < kTab;
}

} // namespace

CLoupe::CLoupe() = default;
CLoupe::~CLoupe() = default;

// Prepares the masks and frames for all four corners once, which leaves Compose with plain AND and
// OR per pixel. The source is not copied and has to stay alive until Unload.
void CLoupe::Load(const QImage* source)
{
    m_source = source;
    m_size = CSize(kSize, kSize);
    m_lensMask = std::make_unique<QImage>(kSize, kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            m_lensMask->setPixel(x, y, InCircle(x, y, kLensRadius) ? 0xFFFFFFFFu : 0xFF000000u);
    for (int corner = 0; corner < 4; ++corner) {
        // The mask keeps the screen (white) outside the frame; the frame is the rim and tab.
        m_masks[corner] = std::make_unique<QImage>(kSize, kSize, QImage::Format_RGB32);
        m_frames[corner] = std::make_unique<QImage>(kSize, kSize, QImage::Format_RGB32);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool covered = InCircle(x, y, kRimRadius) || InTab(x, y, corner);
                // The lens circle is taken out even where the tab runs into it, so the tab cannot
                // cover the enlarged picture.
                const bool rim = covered && !InCircle(x, y, kLensRadius);
                m_masks[corner]->setPixel(x, y, covered ? 0xFF000000u : 0xFFFFFFFFu);
                m_frames[corner]->setPixel(x, y, rim ? (0xFF000000u | kRim) : 0xFF000000u);
            }
    }
}

void CLoupe::Unload()
{
    m_source = nullptr;
    m_lensMask.reset();
    for (int corner = 0; corner < 4; ++corner) {
        m_frames[corner].reset();
        m_masks[corner].reset();
    }
}

// Position and cursor are in snapshot coordinates without the margin, which is added here for
// reading. A null image comes back when nothing is loaded or the corner is outside 0 to 3.
QImage CLoupe::Compose(CPoint position, CPoint cursor, int corner) const
{
    if (!IsLoaded() || corner < 0 || corner > 3)
        return QImage();
    const int m = CCaptWnd::kMargin;
    // What lies under the magnifier, cut by the corner's mask, with its frame added.
    QImage out = m_source->copy(position.x + m, position.y + m, kSize, kSize).convertToFormat(QImage::Format_RGB32);
    // The source square centred on the cursor, three times enlarged.
    QImage lens = m_source->copy(cursor.x - 16 + m, cursor.y - 16 + m, 33, 33)
                      .convertToFormat(QImage::Format_RGB32)
                      .scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const int c = kSize / 2;
    for (int i = 0; i < kSize; ++i)
        for (int line : {c - 2, c + 2}) {
            // XOR inverts the pixel, which keeps the cross lines visible on light and dark ground.
            // Where two lines cross, the pixel is inverted twice and shows its own colour again.
            lens.setPixel(line, i, lens.pixel(line, i) ^ 0xFFFFFFu);
            lens.setPixel(i, line, lens.pixel(i, line) ^ 0xFFFFFFu);
        }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The mask blackens everything under the magnifier's shape, so OR can then put in the
            // rim and, below, the lens without mixing in screen colours.
            QRgb v = (out.pixel(x, y) & m_masks[corner]->pixel(x, y)) | m_frames[corner]->pixel(x, y);
            v |= lens.pixel(x, y) & m_lensMask->pixel(x, y);
            out.setPixel(x, y, 0xFF000000u | v);
        }
    return out;
}

namespace vx {

void SetScreenSnapshotSource(ScreenSnapshotSource source)
{
    g_source = std::move(source);
}

bool GrabVirtualDesktop(QImage& image, POINT& origin)
{
    // An installed source decides alone; its failure does not fall back to the real screens.
    if (g_source)
        return g_source(image, origin);
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        return false;
    const QRect all = screens.first()->virtualGeometry();
    if (all.isEmpty())
        return false;
    image = QImage(all.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    bool any = false;
    for (QScreen* s : screens) {
        const QPixmap shot = s->grabWindow(0);
        if (shot.isNull())
            continue;
        // Screen positions are made relative to the virtual desktop, whose origin can be negative:
        // with a screen starting at x -1920 as the leftmost, that one is drawn at 0 and one at 0
        // is drawn at 1920. The target rectangle also scales a pixmap of higher density down to
        // the screen's logical size.
        p.drawPixmap(QRect(s->geometry().topLeft() - all.topLeft(), s->geometry().size()), shot);
        any = true;
    }
    p.end();
    origin = POINT{all.left(), all.top()};
    // One readable screen is enough; the area of a screen that failed stays black.
    return any;
}

bool IsCaptureActive()
{
    return g_captureActive;
}

void SetCaptureFrameHooks(CaptureFrameHooks hooks)
{
    g_hooks = std::move(hooks);
}

} // namespace vx

IMPLEMENT_DYNAMIC(CCaptWnd, CWnd)

CCaptWnd::CCaptWnd(CWnd* owner) : m_owner(owner) {}

CCaptWnd::~CCaptWnd()
{
    // Done here, while the object is still a CCaptWnd, so that WM_DESTROY can reach the override
    // in this class.
    if (GetSafeHwnd())
        DestroyWindow();
    g_captureActive = false;
}

BOOL CCaptWnd::TakeSnapshot()
{
    QImage screen;
    POINT origin{};
    if (!vx::GrabVirtualDesktop(screen, origin) || screen.isNull())
        return FALSE;
    m_screenSize = CSize(screen.width(), screen.height());
    // The margin lets the lens and the magnifier's background be read near the screen edges with
    // black beyond them. Every read from the snapshot therefore adds kMargin to a screen
    // coordinate.
    m_snapshot = std::make_unique<QImage>(screen.width() + 2 * kMargin, screen.height() + 2 * kMargin,
                                          QImage::Format_RGB32);
    m_snapshot->fill(Qt::black);
    QPainter p(m_snapshot.get());
    p.drawImage(kMargin, kMargin, screen.convertToFormat(QImage::Format_RGB32));
    p.end();
    m_monitors.clear();
    if (!g_source && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (QScreen* sc : QGuiApplication::screens()) {
            const QRect g = sc->geometry().translated(-origin.x, -origin.y);
            // Right and bottom are computed from the size because CRect excludes them, while
            // QRect::right() would be one less.
            m_monitors.emplace_back(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
        }
    if (m_monitors.empty())
        m_monitors.emplace_back(0, 0, m_screenSize.cx, m_screenSize.cy);
    // Load comes after the snapshot is complete, and again for each new one, since the loupe keeps
    // only the pointer.
    m_loupe.Load(m_snapshot.get());
    m_loupeRect.SetRectEmpty();
    m_loupeImage.reset();
    return TRUE;
}

BOOL CCaptWnd::Create(CWnd* owner)
{
    const CRect r(0, 0, m_screenSize.cx, m_screenSize.cy);
    // Loaded first: the window asks for its cursor as soon as it exists.
    m_previousCursor = GetCursor();
    m_cursor = LoadCursor(AfxGetResourceHandle(), kCaptureCursor);
    if (!m_cursor)
        m_cursor = LoadCursor(nullptr, IDC_CROSS);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, u"Capture", WS_POPUP | WS_VISIBLE, r, owner, 0))
        return FALSE;
    m_state = 0;
    m_start = m_current = CPoint(0, 0);
    m_selection.SetRectEmpty();
    SetCursor(m_cursor);
    g_captureActive = true;
    ::SetCapture(GetSafeHwnd());
    return TRUE;
}

// Runs the whole capture and returns only when it is over. TRUE means that m_result holds a
// picture; cancelling, a failed snapshot and a failed window all give FALSE.
BOOL CCaptWnd::DoCapture()
{
    m_outcome = kOutcomeNone;
    if (!m_owner)
        m_owner = AfxGetMainWnd();
    // Checked before the hide hook runs, so this early return has nothing to restore.
    if (!m_owner)
        return FALSE;
    if (g_hooks.hide)
        g_hooks.hide();
    // Whatever of the hidden editor was on the screen goes before the screen is read.
    QCoreApplication::processEvents();
    QThread::msleep(200);
    if (!TakeSnapshot()) {
        if (g_hooks.restore)
            g_hooks.restore(false);
        RtlAwareMessageBoxId(19316, MB_OK);
        return FALSE;
    }
    if (Create(m_owner)) {
        QEventLoop loop;
        m_looping = true;
        // The handle is tested as well, because a window destroyed from elsewhere sets no outcome
        // and the loop would otherwise wait for ever.
        while (m_outcome == kOutcomeNone && GetSafeHwnd())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        m_looping = false;
        ::ReleaseCapture();
        DestroyWindow();
        g_captureActive = false;
    }
    if (g_hooks.restore)
        g_hooks.restore(m_outcome == kCaptured);
    return m_outcome == kCaptured;
}

// Two ways of selecting are served: press, drag and release, or click, move and click again. The
// second press finishes with the rectangle of the last mouse move, not with its own point.
void CCaptWnd::ButtonDown(CPoint point)
{
    if (m_state == 0) {
        m_start = m_current = point;
        m_state = 1;
        return;
    }
    Finish(TRUE);
}

void CCaptWnd::ButtonUp(CPoint point)
{
    // A release on the starting point is taken as a plain click and leaves the rectangle open for
    // the second click.
    if (m_state == 1 && point != m_start)
        Finish(TRUE);
}

void CCaptWnd::MouseMove(CPoint point, BOOL move)
{
    // A repeated message for the same point would only compose the same magnifier again.
    if (point == m_lastMouse)
        return;
    m_lastMouse = point;
    if (m_state == 1) {
        UpdateDrag(point, move);
        return;
    }
    CPoint position;
    int corner = 0;
    if (PlaceLoupe(point, &position, &corner))
        DrawLoupe(position, corner, point);
}

BOOL CCaptWnd::LoupeFits(const CRect& r) const
{
    // The monitor the rectangle lies most on.
    const CRect* monitor = nullptr;
    // Starting at -1 makes the first monitor a candidate even with no common area; the containment
    // test below then rejects it.
    long long best = -1;
    for (const CRect& m : m_monitors) {
        CRect common;
        const long long area = common.IntersectRect(&r, &m) ? (long long)common.Width() * common.Height() : 0;
        if (area > best) {
            best = area;
            monitor = &m;
        }
    }
    if (!monitor || r.left < monitor->left || r.top < monitor->top || r.right >= monitor->right ||
        r.bottom >= monitor->bottom)
        return FALSE;
    if (m_selection.IsRectEmpty())
        return TRUE;
    CRect near(m_selection), common;
    // The magnifier must not straddle the selection's edge. With a selection of
    // (100,100)-(400,400) it has to stay clear of (99,99)-(401,401) or lie wholly within
    // (104,104)-(396,396).
    near.InflateRect(1, 1);
    if (!common.IntersectRect(&r, &near))
        return TRUE;
    CRect inner(m_selection);
    inner.DeflateRect(4, 4);
    return r.left >= inner.left && r.top >= inner.top && r.right <= inner.right && r.bottom <= inner.bottom;
}

BOOL CCaptWnd::PlaceLoupe(CPoint point, CPoint* position, int* corner) const
{
    bool onMonitor = false;
    for (const CRect& m : m_monitors)
        onMonitor = onMonitor || m.PtInRect(point);
    if (!onMonitor)
        return FALSE;
    const int w = m_loupe.m_size.cx, h = m_loupe.m_size.cy;
    // The order is the preference: below right, below left, above right, above left, each 4 pixels
    // off the point. The index is also the corner for Compose, as it names the magnifier's corner
    // nearest to the point.
    const CPoint tries[4] = {{point.x + 4, point.y + 4},
                             {point.x - w - 4, point.y + 4},
                             {point.x + 4, point.y - h - 4},
                             {point.x - w - 4, point.y - h - 4}};
    for (int k = 0; k < 4; ++k)
        if (LoupeFits(CRect(tries[k], CSize(w, h)))) {
            *position = tries[k];
            *corner = k;
            return TRUE;
        }
    return FALSE;
}

// Tries the cursor first, then the other corners of the dragged rectangle. Only the magnifier's
// place changes; the lens still shows the cursor. The outputs are written only on success.
BOOL CCaptWnd::FindLoupePlace(CPoint cursor, const CPoint* anchor, CPoint* position, int* corner) const
{
    if (PlaceLoupe(cursor, position, corner))
        return TRUE;
    if (!anchor)
        return FALSE;
    CRect r(cursor, *anchor);
    r.NormalizeRect();
    const CPoint across(cursor.x, anchor->y), down(anchor->x, cursor.y);
    // The nearer neighbouring corner goes first. With the anchor at (0,0) and the cursor at
    // (300,100) that is (300,0), 100 pixels away, before (0,100), 300 pixels away.
    const CPoint order[3] = {r.Width() >= r.Height() ? across : down, r.Width() >= r.Height() ? down : across, *anchor};
    for (const CPoint& p : order)
        if (PlaceLoupe(p, position, corner))
            return TRUE;
    return FALSE;
}

void CCaptWnd::DrawLoupe(CPoint position, int corner, CPoint cursor)
{
    if (!m_snapshot || !m_loupe.IsLoaded())
        return;
    const CRect old = m_loupeRect;
    m_loupeImage = std::make_unique<QImage>(m_loupe.Compose(position, cursor, corner));
    m_loupeRect = CRect(position, m_loupe.m_size);
    m_loupe.m_position = position;
    m_loupe.m_corner = corner;
    if (GetSafeHwnd()) {
        // The old place and the new one are painted again together.
        CRect both;
        if (old.IsRectEmpty())
            both = m_loupeRect;
        else
            both.UnionRect(&old, &m_loupeRect);
        InvalidateRect(&both, FALSE);
    }
}

// During a drag this only drops the rectangle and waits for a new first corner; in state 0 it ends
// the capture. A button still held does no harm, as ButtonUp acts only in state 1.
void CCaptWnd::StepBackOrCancel()
{
    if (m_state == 0) {
        Finish(FALSE);
        return;
    }
    m_selection.SetRectEmpty();
    m_state = 0;
    m_current = m_start;
    if (GetSafeHwnd())
        Invalidate();
}

void CCaptWnd::SetSnapping(BOOL on)
{
    // Only a change of state counts, so the repeated key-down messages of a held key do nothing.
    // Switching off returns to the real mouse point, because m_current holds the snapped one.
    const bool was = m_snapping != 0;
    m_snapping = on ? 1 : 0;
    if (on && !was)
        UpdateDrag(m_current, FALSE);
    else if (!on && was)
        UpdateDrag(m_lastMouse, FALSE);
}

// Changes only y, so that the height becomes one of m_snapSizes in the direction of the drag. From
// a start at y 100, sizes of 50 and 200 would turn y 170 into 150. Sizes that end off the screen
// are passed over, and with none left the point is returned as it came.
CPoint CCaptWnd::SnapPoint(CPoint point) const
{
    const CRect screen(0, 0, m_screenSize.cx, m_screenSize.cy);
    const int direction = point.y >= m_start.y ? 1 : -1;
    int best = m_screenSize.cy;
    int winner = 0;
    bool found = false;
    for (int s : m_snapSizes) {
        const int y = m_start.y + direction * s;
        if (!screen.PtInRect(CPoint(point.x, y)))
            continue;
        const int distance = std::abs(y - point.y);
        if (distance < best) {
            best = distance;
            winner = y;
            found = true;
        }
    }
    if (found)
        point.y = winner;
    return point;
}

void CCaptWnd::UpdateDrag(CPoint point, BOOL move)
{
    if (m_state != 1)
        return;
    if (m_snapping)
        point = SnapPoint(point);
    // The start moves by the same step as the current point, which keeps the size. Start (10,10)
    // and current (50,40) with a new point (60,45) give start (20,15), still 40 by 30.
    if (move)
        m_start.Offset(point.x - m_current.x, point.y - m_current.y);
    m_current = point;
    CRect r(m_start, m_current);
    r.NormalizeRect();
    if (r != m_selection) {
        // Stored before a place is sought, because LoupeFits tests against m_selection.
        m_selection = r;
        CPoint position;
        int corner = 0;
        if (FindLoupePlace(point, &m_start, &position, &corner))
            DrawLoupe(position, corner, point);
        if (GetSafeHwnd())
            Invalidate();
    }
}

void CCaptWnd::Finish(BOOL success)
{
    // A rectangle without width or height counts as empty, so a success asked for without a real
    // selection turns into a cancel.
    if (!m_selection.IsRectEmpty() && m_snapshot) {
        CRect r(m_selection);
        const CRect screen(0, 0, m_screenSize.cx, m_screenSize.cy);
        // Moving the rectangle can push it past the screen, hence the clipping. A selection of
        // (10,10)-(20,15) gives an image of 11 by 6 pixels.
        r.IntersectRect(&m_selection, &screen);
        // Both edges of the rectangle are inside the capture.
        m_result = std::make_unique<QImage>(
            m_snapshot->copy(r.left + kMargin, r.top + kMargin, r.Width() + 1, r.Height() + 1));
    } else {
        success = FALSE;
    }
    m_outcome = success ? kCaptured : kCancelled;
}

BOOL CCaptWnd::MakeDibData(const QImage& image, std::vector<BYTE>& dib)
{
    return vx::objdraw::PackedDibFromImage(image, dib) ? TRUE : FALSE;
}

BOOL CCaptWnd::GetResultData(COleDataSource* source, UINT* format)
{
    if (m_outcome != kCaptured || !m_result || !source)
        return FALSE;
    std::vector<BYTE> dib;
    if (!MakeDibData(*m_result, dib))
        return FALSE;
    // Emptied only once the DIB exists, so a failed conversion leaves the source's contents alone.
    source->Empty();
    source->CacheData(8, dib.data(), dib.size());
    if (format)
        *format = 8;
    return TRUE;
}

BOOL CCaptWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(GetWidget());
        if (QPainter* p = dc.GetPainter(); p && m_snapshot) {
            p->drawImage(0, 0, *m_snapshot, kMargin, kMargin);
            if (m_loupeImage && !m_loupeRect.IsRectEmpty())
                p->drawImage(m_loupeRect.left, m_loupeRect.top, *m_loupeImage);
            if (!m_selection.IsRectEmpty()) {
                // Drawn last, over snapshot and magnifier. XOR with white inverts what lies
                // beneath, so 0xF0F0F0 becomes 0x0F0F0F.
                p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                p->setPen(QPen(Qt::white, 3));
                p->setBrush(Qt::NoBrush);
                p->drawRect(QRect(m_selection.left, m_selection.top, m_selection.Width(), m_selection.Height()));
            }
        }
        return TRUE;
    }
    case WM_SETCURSOR:
        SetCursor(m_cursor);
        // Answering TRUE keeps default handling from putting another cursor in place.
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    case WM_DESTROY:
        SetCursor(m_previousCursor);
        // The loupe lets go of its pointer before the snapshot is freed below. m_result is left
        // alone, which is why GetResultData still works after the window has gone.
        m_loupe.Unload();
        m_loupeImage.reset();
        m_loupeRect.SetRectEmpty();
        m_snapshot.reset();
        ::ReleaseCapture();
        g_captureActive = false;
        break;
    case WM_LBUTTONDOWN: ButtonDown(PointOf(lParam)); return TRUE;
    case WM_LBUTTONUP: ButtonUp(PointOf(lParam)); return TRUE;
    case WM_MOUSEMOVE: MouseMove(PointOf(lParam), GetKeyState(VK_MENU) < 0); return TRUE;
    case WM_RBUTTONUP: StepBackOrCancel(); return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        const UINT key = UINT(wParam);
        if (key >= VK_F1 && key < VK_F1 + 24)
            return TRUE; // no help while capturing
        if (key == VK_ESCAPE)
            StepBackOrCancel();
        else if (key == VK_SHIFT)
            SetSnapping(message == WM_KEYDOWN);
        return TRUE;
    }
    default:
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}
