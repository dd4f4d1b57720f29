#include "vx/objects/capture.h"

#include "packeddib.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/capture.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/msgbox.h"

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

vx::ScreenSnapshotSource g_source;
vx::CaptureFrameHooks g_hooks;
bool g_captureActive = false;

CPoint PointOf(LPARAM lParam)
{
    return CPoint(int(short(LOWORD(DWORD_PTR(lParam)))), int(short(HIWORD(DWORD_PTR(lParam)))));
}

} // namespace

namespace vx {

void SetScreenSnapshotSource(ScreenSnapshotSource source)
{
    g_source = std::move(source);
}

bool GrabVirtualDesktop(QImage& image, POINT& origin)
{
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
        p.drawPixmap(QRect(s->geometry().topLeft() - all.topLeft(), s->geometry().size()), shot);
        any = true;
    }
    p.end();
    origin = POINT{all.left(), all.top()};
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
    m_snapshot = std::make_unique<QImage>(screen.width() + 2 * kMargin, screen.height() + 2 * kMargin,
                                          QImage::Format_RGB32);
    m_snapshot->fill(Qt::black);
    QPainter p(m_snapshot.get());
    p.drawImage(kMargin, kMargin, screen.convertToFormat(QImage::Format_RGB32));
    p.end();
    return TRUE;
}

BOOL CCaptWnd::Create(CWnd* owner)
{
    const CRect r(0, 0, m_screenSize.cx, m_screenSize.cy);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, u"Capture", WS_POPUP | WS_VISIBLE, r, owner, 0))
        return FALSE;
    m_state = 0;
    m_start = m_current = CPoint(0, 0);
    m_selection.SetRectEmpty();
    g_captureActive = true;
    ::SetCapture(GetSafeHwnd());
    return TRUE;
}

BOOL CCaptWnd::DoCapture()
{
    m_outcome = kOutcomeNone;
    if (!m_owner)
        m_owner = AfxGetMainWnd();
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
    if (m_state == 1 && point != m_start)
        Finish(TRUE);
}

void CCaptWnd::MouseMove(CPoint point, BOOL move)
{
    if (point == m_lastMouse)
        return;
    m_lastMouse = point;
    if (m_state == 1)
        UpdateDrag(point, move);
}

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
    const bool was = m_snapping != 0;
    m_snapping = on ? 1 : 0;
    if (on && !was)
        UpdateDrag(m_current, FALSE);
    else if (!on && was)
        UpdateDrag(m_lastMouse, FALSE);
}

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
    if (move)
        m_start.Offset(point.x - m_current.x, point.y - m_current.y);
    m_current = point;
    CRect r(m_start, m_current);
    r.NormalizeRect();
    if (r != m_selection) {
        m_selection = r;
        if (GetSafeHwnd())
            Invalidate();
    }
}

void CCaptWnd::Finish(BOOL success)
{
    if (!m_selection.IsRectEmpty() && m_snapshot) {
        CRect r(m_selection);
        const CRect screen(0, 0, m_screenSize.cx, m_screenSize.cy);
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
            if (!m_selection.IsRectEmpty()) {
                p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                p->setPen(QPen(Qt::white, 3));
                p->setBrush(Qt::NoBrush);
                p->drawRect(QRect(m_selection.left, m_selection.top, m_selection.Width(), m_selection.Height()));
            }
        }
        return TRUE;
    }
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
