// The notification-area icon: a hidden tool window that owns one icon and turns the desktop's
// clicks into one click, one double click or one right click, telling a click from a double
// click with a timer of the double-click time on the window timers' clock. CVxTray is Snap
// mode's icon: its right click opens the Snap menu.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/wnd.h"

#include <memory>

class QSystemTrayIcon;
struct HICON__;
using HICON = HICON__*;

constexpr UINT VX_TRAY_ICON_ID = 100;
// The icon's callback: wParam the icon id, lParam the mouse message.
constexpr UINT VXM_TRAY_CALLBACK = 0x5F4;
constexpr UINT_PTR VX_TRAY_CLICK_TIMER = 4;
constexpr UINT VX_IDR_TRAY_MENU = 7500;
constexpr UINT VX_IDS_SNAP_TIP = 7600;
constexpr int VX_TRAY_TIP_MAX = 127;

class CTrayWnd : public CWnd {
public:
    CTrayWnd();
    ~CTrayWnd() override;

    // The hidden top-level tool window "TrayIconHandler".
    BOOL CreateHidden(CWnd* owner = nullptr);
    // Adds the icon hidden, with a tip of at most 127 characters (none for null). FALSE when
    // the desktop has no notification area.
    BOOL AddIcon(LPCTSTR tip) { return AddIcon(nullptr, tip); }
    // The same with the icon's picture (null: the program's window icon).
    BOOL AddIcon(HICON icon, LPCTSTR tip);
    HICON GetIcon() const { return m_hIcon; }
    // Asks for the icon to be shown or hidden; the desktop is told after this returns, and
    // ends in the state of the last request.
    BOOL StartIconUpdate(BOOL show);
    void RemoveIcon();
    // What was last asked for.
    BOOL IsIconShown() const { return m_bShown; }
    const CString& GetTip() const { return m_tip; }
    // The wait for a second click, in milliseconds.
    UINT m_nDoubleClickTime;

    virtual void OnTrayRightClick() {}
    virtual void OnTrayClick() {}
    virtual void OnTrayDoubleClick() {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}
    void ApplyShown();

    BOOL m_bDoubleClick = FALSE;
    BOOL m_bShown = FALSE;
    BOOL m_bAdded = FALSE;
    CString m_tip;
    HICON m_hIcon = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

// Snap mode's icon, owned by the Snap window.
class CVxTray : public CTrayWnd {
public:
    BOOL Create(CWnd* owner);
    // Icon 90 of the resources with tip 7600, hidden.
    BOOL AddSnapIcon();
    // The Snap menu (menu 7500) at a screen point; its commands come to this window.
    void ShowMenu(CPoint screenPoint);
    CWnd* GetOwnerWnd() const { return m_pOwner; }

    void OnTrayRightClick() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnSnapCommand(UINT id);

    CWnd* m_pOwner = nullptr;
};
