// Menus: menu bars and popup menus as handles with items by position or command, loaded
// from the resource library, shown by TrackPopupMenu or as a frame's menu bar.
//
// A menu is a tree of items kept by the layer; the widgets that show it are made from the tree
// each time it shows, so changes made while handling WM_INITMENUPOPUP (update-UI) show at
// once. Tests choose the command of a popup menu through vx::SetPopupMenuHandler.
//
// Owner-drawn items (MF_OWNERDRAW) of a popup are measured and drawn by the menu's owner
// window: WM_MEASUREITEM when the popup is made, WM_DRAWITEM each time the item paints, both
// with ODT_MENU, the command as item id and the item's data word. The draw record's DC paints
// into a picture of the item (rcItem from 0, 0). An owner that answers 0 leaves the item to the
// CMenu object that holds the menu (its MeasureItem / DrawItem).
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ownerdraw.h"
#include "vx/ui/res.h"
#include "vx/ui/wnd.h"

#include <cstdint>
#include <functional>
#include <memory>

// Item flags (MF_GRAYED, MF_CHECKED, MF_POPUP and MF_SEPARATOR come with the resource layer).
using vx::MF_CHECKED;
using vx::MF_GRAYED;
using vx::MF_POPUP;
using vx::MF_SEPARATOR;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MFT_RADIOCHECK = 0x0200;
// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// The classic free functions. Items are found by position (MF_BYPOSITION) or by command, which
// also searches the popups. Functions that return a previous state give (UINT)-1 for a missing
// item; a bad handle fails.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its popups.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// uIDNewItem is the popup's HMENU when uFlags has MF_POPUP; the popup then belongs to hMenu.
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL ModifyMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// Takes the item out; a popup is kept (the caller has it), DeleteMenu destroys it.
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// Checks one item of the range with a radio mark and clears the others.
BOOL CheckMenuRadioItem(HMENU hMenu, UINT first, UINT last, UINT check, UINT flags);
int GetMenuItemCount(HMENU hMenu);
// The command of the item at the position; (UINT)-1 for a popup or no item, 0 for a separator.
UINT GetMenuItemID(HMENU hMenu, int nPos);
// The flags of the item; for a popup the item count in the high byte.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// Copies the text (at most cchMax - 1 characters, terminated); the length of the text.
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
HMENU GetSubMenu(HMENU hMenu, int nPos);
// A menu of the library (null: the current one); null when there is no such menu.
HMENU LoadMenuW(HINSTANCE hInstance, UINT id);
// Shows the popup (WM_INITMENUPOPUP to hWnd first unless TPM_NONOTIFY). With TPM_RETURNCMD the
// chosen command is returned (0: none); else it is posted to hWnd as WM_COMMAND and the result
// is TRUE when a command was chosen. A grayed or disabled item cannot be chosen.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
#define AppendMenu AppendMenuW
#define InsertMenu InsertMenuW
#define ModifyMenu ModifyMenuW
#define GetMenuString GetMenuStringW
#define LoadMenu LoadMenuW

class CMenu : public CObject {
public:
    CMenu() = default;
    // Destroys the menu it holds (Detach first to keep it).
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // A wrapper that lives as long as the menu and does not own it; nullptr for a bad handle.
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT nIDResource);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // Owner-drawn items whose owner window does not answer; nothing by default.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

private:
    friend struct vx_MenuAccess;
    bool m_bWrapper = false; // made by FromHandle: never destroys the menu
};

// Update-UI of one menu item (by position).
class CMenuCmdUI : public CCmdUI {
public:
    CMenuCmdUI(HMENU hMenu, UINT nIndex) : m_hMenu(hMenu) { m_nIndex = nIndex; }
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override;
    void SetText(LPCTSTR lpszText) override;
    // The popup being updated, for handlers that change its items.
    HMENU GetMenuHandle() const { return m_hMenu; }

private:
    HMENU m_hMenu;
};

#define ON_WM_INITMENUPOPUP()                                                                      \
    VX_ON_WM(WM_INITMENUPOPUP, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(a.wParam)), \
                                                      UINT(LOWORD(DWORD_PTR(a.lParam))), BOOL(HIWORD(DWORD_PTR(a.lParam)))))

class QImage;
class QMenu;
class QMenuBar;

namespace vx {

// Chooses for TrackPopupMenu, in place of a shown menu: gets the menu as it would show (after
// WM_INITMENUPOPUP) and returns the chosen command, 0 to dismiss. An empty handler (the
// default) shows real menus.
using PopupMenuHandler = std::function<UINT(HMENU menu, UINT flags, POINT pt, HWND owner)>;
void SetPopupMenuHandler(PopupMenuHandler handler);

// A menu made from a template of the resource layer.
HMENU MenuFromTemplate(const std::vector<vx::MenuItemTemplate>& items, bool popup);

// Fills a menu bar (or a popup widget) from the menu. Chosen items send WM_COMMAND to owner;
// a popup that opens sends WM_INITMENUPOPUP to owner first and then shows the menu as it is.
void FillMenuWidget(QWidget* widget, HMENU menu, HWND owner);

// The menu's items with the command (first match, popups searched), for tests and callers that
// keep their own state: true when found.
bool FindMenuCommand(HMENU menu, UINT id, HMENU* owner, UINT* position);

// The item's data word (owner-drawn menus keep a picture index and a mark there); 0 for none
// or no such item.
BOOL SetMenuItemData(HMENU menu, UINT item, UINT flags, std::uintptr_t data);
std::uintptr_t GetMenuItemData(HMENU menu, UINT item, UINT flags);
// A picture the shown menu puts beside the item's text (a null image takes it away).
BOOL SetMenuItemImage(HMENU menu, UINT item, UINT flags, const QImage& image);

} // namespace vx
