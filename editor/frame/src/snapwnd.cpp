#include "vx/frame/snapwnd.h"

#include "vx/base/profile.h"
#include "vx/frame/mainfrm.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/doc.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>

namespace {

constexpr char16_t kSettings[] = u"Settings";
constexpr char16_t kPosX[] = u"SnapPosX";
constexpr char16_t kPosY[] = u"SnapPosY";
constexpr int kNoPosition = INT_MAX;
constexpr int kBlinkTicks = 7;
constexpr UINT kIdAppExit = 57665;
constexpr int kCornerRadius = 3;

bool AnyDocumentModified()
{
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return false;
    for (CDocTemplate* t : app->m_pDocManager->GetTemplates()) {
        POSITION pos = t->GetFirstDocPosition();
        while (pos)
            if (t->GetNextDoc(pos)->IsModified())
                return true;
    }
    return false;
}

} // namespace

CPoint VxSnapWindowPosition(const CPoint* stored, const CSize& size, const CRect& workArea, int captionHeight)
{
    CPoint at = stored ? *stored
                       : CPoint(workArea.right - size.cx, workArea.bottom - size.cy - 2 * captionHeight);
    // Right and bottom first, so that a window larger than the area keeps its top left inside.
    at.x = std::max(std::min(at.x, int(workArea.right - size.cx)), int(workArea.left));
    at.y = std::max(std::min(at.y, int(workArea.bottom - size.cy)), int(workArea.top));
    return at;
}

CAsstDlg::CAsstDlg() = default;

CAsstDlg::~CAsstDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CAsstDlg::Create(CWnd* mainFrame)
{
    m_pMainFrame = mainFrame;
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, u"Snap", WS_POPUP,
                  CRect(0, 0, m_sizeNatural.cx, m_sizeNatural.cy), nullptr, 0))
        return FALSE;
    if (QWidget* w = GetWidget()) {
        // On top of the other windows, without a frame, in the shape of its face.
        w->setWindowFlags(w->windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QPainterPath face;
        face.addRoundedRect(QRectF(0, 0, m_sizeNatural.cx, m_sizeNatural.cy), 8, 8);
        w->setMask(QRegion(face.toFillPolygon().toPolygon()));
        w->hide();
    }
    if (!m_tray.Create(this))
        return FALSE;
    m_tray.AddSnapIcon();
    return TRUE;
}

CRect CAsstDlg::GetWorkArea() const
{
    if (!m_rcWorkArea.IsRectEmpty())
        return m_rcWorkArea;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    return CRect(0, 0, 1024, 768);
}

void CAsstDlg::Place()
{
    const vx::AppProfile& profile = vx::CurrentProfile();
    const int x = int(profile.GetProfileIntW(kSettings, kPosX, kNoPosition));
    const int y = int(profile.GetProfileIntW(kSettings, kPosY, kNoPosition));
    const CPoint stored(x, y);
    const bool has = x != kNoPosition && y != kNoPosition;
    const int caption = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
    const CPoint at = VxSnapWindowPosition(has ? &stored : nullptr, m_sizeNatural, GetWorkArea(), caption);
    SetWindowPos(nullptr, at.x, at.y, m_sizeNatural.cx, m_sizeNatural.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAsstDlg::SavePosition()
{
    if (!m_hWnd)
        return;
    CRect r;
    GetWindowRect(&r);
    vx::CurrentProfile().WriteProfileInt(kSettings, kPosX, r.left);
    vx::CurrentProfile().WriteProfileInt(kSettings, kPosY, r.top);
}

void CAsstDlg::SetShown(BOOL on)
{
    m_bShown = on ? TRUE : FALSE;
    if (m_hWnd) {
        ShowWindow(on ? SW_SHOWNOACTIVATE : SW_HIDE);
        EnableWindow(on);
    }
    m_tray.StartIconUpdate(on);
}

void CAsstDlg::SetSnapMode(BOOL on)
{
    if (!m_hWnd || (on != FALSE) == (m_bSnapOn != FALSE))
        return;
    m_bSnapOn = on ? TRUE : FALSE;
    if (on) {
        Place();
    } else {
        if (m_pMainFrame)
            m_pMainFrame->SetWindowPos(nullptr, m_rcMainFrame.left, m_rcMainFrame.top, m_rcMainFrame.Width(),
                                       m_rcMainFrame.Height(), SWP_NOZORDER);
        SavePosition();
    }
    if (m_pMainFrame) {
        m_pMainFrame->ShowWindow(on ? SW_HIDE : SW_SHOW);
        m_pMainFrame->EnableWindow(!on);
    }
    SetShown(on);
}

void CAsstDlg::StartBlink()
{
    if (m_bBlinking || !m_hWnd)
        return;
    m_bBlinking = TRUE;
    m_bStopBlink = FALSE;
    m_nBlinkCount = 0;
    SetTimer(VX_SNAP_BLINK_TIMER, VX_SNAP_BLINK_MS);
}

void CAsstDlg::ReturnToEditor()
{
    SetSnapMode(FALSE);
    if (auto* frame = vx::DynamicDowncast<CMainFrame>(m_pMainFrame))
        frame->ReturnFromSnap();
}

void CAsstDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    QPainter* p = dc.GetPainter();
    if (!p)
        return;
    CRect client;
    GetClientRect(&client);
    const QRectF face(0, 0, client.Width(), client.Height());
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(face, QColor(0x59, 0x67, 0xC8));
    if (m_nBlinkAlpha > 0) {
        QPainterPath path;
        path.addRoundedRect(face, kCornerRadius, kCornerRadius);
        p->fillPath(path, QColor(255, 255, 255, m_nBlinkAlpha));
    }
}

LRESULT CAsstDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_TIMER:
        if (wParam != VX_SNAP_BLINK_TIMER)
            break;
        ++m_nBlinkCount;
        m_nBlinkAlpha = m_nBlinkAlpha ? 0 : 100;
        if (m_bStopBlink || m_nBlinkCount >= kBlinkTicks) {
            m_nBlinkAlpha = 0;
            m_bBlinking = FALSE;
            KillTimer(VX_SNAP_BLINK_TIMER);
        }
        Invalidate(FALSE);
        return 0;
    case WM_MOUSEMOVE:
        // A look at the window ends the blinking at the next tick.
        if (m_bBlinking)
            m_bStopBlink = TRUE;
        break;
    case WM_RBUTTONDOWN: {
        CRect r;
        GetWindowRect(&r);
        m_tray.ShowMenu(CPoint(r.left + vx::LoSigned(lParam), r.top + vx::HiSigned(lParam)));
        return 0;
    }
    case WM_CLOSE:
        if (m_pMainFrame)
            m_pMainFrame->PostMessage(WM_COMMAND, kIdAppExit, 0);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(DWORD(wParam))) {
        case VX_IDC_SNAP_RETURN:
            ReturnToEditor();
            return 0;
        case VX_IDC_SNAP_CLOSE:
            // The save questions come over the editor.
            if (AnyDocumentModified())
                ReturnToEditor();
            if (m_pMainFrame)
                m_pMainFrame->PostMessage(WM_COMMAND, kIdAppExit, 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        if (m_bSnapOn)
            SavePosition();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CAsstDlg* CMainFrame::GetSnapWindow()
{
    if (!m_pSnapWnd) {
        auto snap = std::make_shared<CAsstDlg>();
        if (!snap->Create(this))
            return nullptr;
        m_pSnapWnd = std::move(snap);
    }
    return m_pSnapWnd.get();
}
