/*
 * Puts an icon in the desktop's tray and turns clicks on it into commands. Qt's activation signals
 * are rewritten as shell-style mouse messages to a hidden window, which uses a timer to tell a
 * single click from a double one and then posts the settled click to itself. The derived tray
 * answers a right click with a menu and passes the chosen command to its owner or the main window.
 * The hidden window has to exist before the icon is added, because the click handler captures its
 * handle, and the icon stays invisible until an update asks for it.
 */
#include "vx/frame/trayicon.h"

#include "mainfrmcapture.h"

#include "vx/frame/mainfrm.h"
#include "vx/frame/snapexplain.h"
#include "vx/ui/app.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QWidget>

namespace {

constexpr UINT kIdCapture = 7650;
constexpr UINT kIdBackToEditor = 7654;
constexpr UINT kIdExplainSnap = 7655;
constexpr UINT kIdUserGuide = 803;
constexpr UINT kIdAbout = 7651;
constexpr UINT kIdSnapReturn = 7552;
constexpr UINT kIdSnapClose = 7554;
constexpr WPARAM kKeyF4 = 0x73;

constexpr UINT kIdSnapIcon = 90;

// The given icon's picture, else the program's own icon, else a plain mark of our own.
QIcon SnapIcon(HICON given)
{
    if (given) {
        // A handle without a usable picture falls through to the next choice, as a null handle
        // does.
        const QImage picture = vx::IconImage(given);
        if (!picture.isNull())
            return QIcon(QPixmap::fromImage(picture));
    }
    QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x59, 0x67, 0xC8));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    // The painter has to let go of the pixmap before the icon is made from it.
    p.end();
    return QIcon(pixmap);
}

} // namespace

// The click timer waits as long as the desktop allows between the two presses of a double click.
CTrayWnd::CTrayWnd() : m_nDoubleClickTime(UINT(QApplication::doubleClickInterval())) {}

CTrayWnd::~CTrayWnd()
{
    // The icon goes first, so no click can arrive for a window that is being destroyed.
    RemoveIcon();
    if (m_hWnd)
        DestroyWindow();
}

// A second call keeps the existing window and reports success. The window has no size and, as a
// tool window, no taskbar button.
BOOL CTrayWnd::CreateHidden(CWnd* owner)
{
    if (m_hWnd)
        return TRUE;
    return CreateEx(WS_EX_TOOLWINDOW, nullptr, u"TrayIconHandler", WS_POPUP, CRect(0, 0, 0, 0), owner, 0);
}

// Without a system tray the result is FALSE and no icon object is made, yet the icon counts as
// added, so StartIconUpdate still accepts and records requests.
BOOL CTrayWnd::AddIcon(HICON iconHandle, LPCTSTR tip)
{
    m_hIcon = iconHandle;
    m_tip = tip ? CString(tip).Left(VX_TRAY_TIP_MAX) : CString();
    m_bShown = FALSE;
    m_bAdded = TRUE;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return FALSE;
    m_icon = std::make_unique<QSystemTrayIcon>(SnapIcon(m_hIcon));
    if (!m_tip.IsEmpty())
        m_icon->setToolTip(QString::fromUtf16(m_tip.View().data(), qsizetype(m_tip.GetLength())));
    // The handler keeps the handle instead of the object and looks the window up at each click, so
    // a click after the window has gone is dropped.
    const HWND self = m_hWnd;
    // The desktop's clicks as the shell reported them: press and release, second press, right
    // release.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, [self](QSystemTrayIcon::ActivationReason reason) {
        CWnd* w = CWnd::FromHandle(self);
        if (!w)
            return;
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            w->SendMessage(VXM_TRAY_CALLBACK, VX_TRAY_ICON_ID, WM_LBUTTONDOWN);
            w->SendMessage(VXM_TRAY_CALLBACK, VX_TRAY_ICON_ID, WM_LBUTTONUP);
            break;
        // A double click has no press of its own here: the second press comes as WM_LBUTTONDBLCLK,
        // and the release after it completes the click in WindowProc.
        case QSystemTrayIcon::DoubleClick:
            w->SendMessage(VXM_TRAY_CALLBACK, VX_TRAY_ICON_ID, WM_LBUTTONDBLCLK);
            w->SendMessage(VXM_TRAY_CALLBACK, VX_TRAY_ICON_ID, WM_LBUTTONUP);
            break;
        case QSystemTrayIcon::Context:
            w->SendMessage(VXM_TRAY_CALLBACK, VX_TRAY_ICON_ID, WM_RBUTTONUP);
            break;
        default:
            break;
        }
    });
    return TRUE;
}

BOOL CTrayWnd::StartIconUpdate(BOOL show)
{
    if (!m_bAdded)
        return FALSE;
    // The wanted state is stored at once, and the queued call reads it only when it runs. Show
    // followed quickly by hide therefore applies hide twice and the icon does not flash up.
    m_bShown = show ? TRUE : FALSE;
    if (!m_icon)
        return TRUE;
    // Told later, from the event loop: the caller never waits for the desktop, and requests
    // that follow each other quickly end in the state of the last one.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = m_hWnd] {
            if (auto* w = dynamic_cast<CTrayWnd*>(CWnd::FromHandle(self)))
                w->ApplyShown();
        },
        Qt::QueuedConnection);
    return TRUE;
}

void CTrayWnd::ApplyShown()
{
    if (m_icon)
        m_icon->setVisible(m_bShown != FALSE);
}

// Can run twice, on WM_DESTROY and again in the destructor; the second run finds nothing left to
// release.
void CTrayWnd::RemoveIcon()
{
    m_icon.reset();
    m_bAdded = FALSE;
    m_bShown = FALSE;
}

// Raw tray events arrive as VXM_TRAY_CALLBACK with the mouse message in lParam; the plain mouse
// messages further down are the settled clicks this window posted to itself. They are posted so
// that a handler, which may open a menu, runs after the tray signal has returned.
LRESULT CTrayWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case VXM_TRAY_CALLBACK:
        if (wParam != VX_TRAY_ICON_ID)
            return 0;
        switch (UINT(lParam)) {
        case WM_LBUTTONDOWN:
            m_bDoubleClick = FALSE;
            // A single click is held back until no second press can follow. With an interval of
            // 500 ms, OnTrayClick runs about 500 ms after the press.
            SetTimer(VX_TRAY_CLICK_TIMER, m_nDoubleClickTime);
            break;
        case WM_LBUTTONDBLCLK:
            m_bDoubleClick = TRUE;
            // The second press cancels the waiting single click, so a double click does not also
            // run OnTrayClick.
            KillTimer(VX_TRAY_CLICK_TIMER);
            break;
        case WM_LBUTTONUP:
            // Only the release that ends a double click posts anything; for a single click the
            // timer does it.
            if (m_bDoubleClick) {
                m_bDoubleClick = FALSE;
                PostMessage(WM_LBUTTONDBLCLK, 0, 0);
            }
            break;
        case WM_RBUTTONUP:
            PostMessage(WM_RBUTTONUP, 0, 0);
            break;
        default:
            break;
        }
        return 0;
    case WM_TIMER:
        if (wParam == VX_TRAY_CLICK_TIMER) {
            // A window timer repeats until it is killed, so without this one click would be
            // reported again and again.
            KillTimer(VX_TRAY_CLICK_TIMER);
            PostMessage(WM_LBUTTONUP, 0, 0);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        OnTrayClick();
        return 0;
    case WM_LBUTTONDBLCLK:
        OnTrayDoubleClick();
        return 0;
    case WM_RBUTTONUP:
        OnTrayRightClick();
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CVxTray ---------------------------------------------------------------------------------

BOOL CVxTray::Create(CWnd* owner)
{
    m_pOwner = owner;
    return CreateHidden(owner);
}

BOOL CVxTray::AddSnapIcon()
{
    return AddIcon(LoadIcon(nullptr, kIdSnapIcon), vx::LoadStringOrEmpty(VX_IDS_SNAP_TIP));
}

void CVxTray::ShowMenu(CPoint screenPoint)
{
    CMenu menu;
    if (!menu.LoadMenu(VX_IDR_TRAY_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    // With TPM_RETURNCMD the menu returns the chosen ID instead of sending WM_COMMAND, and 0 when
    // it is dismissed.
    const UINT chosen = UINT(popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, screenPoint.x, screenPoint.y, this));
    if (chosen)
        OnSnapCommand(chosen);
}

void CVxTray::OnTrayRightClick()
{
    // The posted right click carries no position, so the menu opens where the pointer is now.
    const QPoint at = QCursor::pos();
    ShowMenu(CPoint(at.x(), at.y()));
}

// TRUE means the ID belongs to the tray, even if the window it is meant for does not exist.
// WindowProc passes only the other IDs on to the base class.
BOOL CVxTray::OnSnapCommand(UINT id)
{
    CWnd* main = AfxGetMainWnd();
    auto* frame = vx::DynamicDowncast<CMainFrame>(main);
    switch (id) {
    case kIdCapture:
        vx::frame::StartCaptureFromSnap(frame);
        return TRUE;
    case kIdBackToEditor:
        if (m_pOwner)
            m_pOwner->SendMessage(WM_COMMAND, kIdSnapReturn, 0);
        return TRUE;
    case kIdExplainSnap: {
        // From the menu it always shows, and cannot be silenced there.
        CAsstExplainDlg explain(m_pOwner);
        explain.m_bFromMenu = TRUE;
        explain.DoModal();
        return TRUE;
    }
    case ID_HELP:
    case kIdUserGuide:
        // Help IDs travel on unchanged, while the tray's own about ID is replaced by the
        // ID_APP_ABOUT command.
        if (main)
            main->PostMessage(WM_COMMAND, id, 0);
        return TRUE;
    case kIdAbout:
        if (main)
            main->PostMessage(WM_COMMAND, ID_APP_ABOUT, 0);
        return TRUE;
    case ID_APP_EXIT:
        // Posted, unlike the way back to the editor, so the menu call can finish before the owner
        // handles the close command.
        if (m_pOwner)
            m_pOwner->PostMessage(WM_COMMAND, kIdSnapClose, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CVxTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A zero lParam marks a command from a menu or an accelerator; notifications from controls
    // carry a window handle there.
    if (message == WM_COMMAND && lParam == 0 && OnSnapCommand(LOWORD(DWORD(wParam))))
        return 0;
    if (message == WM_DESTROY)
        RemoveIcon();
    // F4 arrives as a system key when Alt is held, so Alt+F4 on the hidden window closes the main
    // window. The key still goes on to the base class.
    if (message == WM_SYSKEYDOWN && wParam == kKeyF4)
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_CLOSE, 0, 0);
    return CTrayWnd::WindowProc(message, wParam, lParam);
}
