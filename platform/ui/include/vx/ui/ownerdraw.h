// Owner drawing: the draw-item and measure-item records that owner-drawn controls (cell grids,
// owner-drawn combo boxes) send their parent. The parent answers non-zero when it drew or
// measured the item; otherwise the control does it itself (its DrawItem / MeasureItem), as a
// reflected message would.
#pragma once
#include "vx/base/types.h"

#include <cstdint>

class CDC;
class CWnd;
struct HMENU__;
using HMENU = HMENU__*;

constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;

// Control types.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;

// What to draw: the whole item, its selection or its focus changed.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;

// Item states.
constexpr UINT VX_ODS_SELECTED = 0x0001;
constexpr UINT VX_ODS_GRAYED = 0x0002;
constexpr UINT VX_ODS_DISABLED = 0x0004;
constexpr UINT VX_ODS_CHECKED = 0x0008;
constexpr UINT VX_ODS_FOCUS = 0x0010;
// The item is the selection field of a combo box, not a row of its list.
constexpr UINT VX_ODS_COMBOBOXEDIT = 0x1000;

// The draw-item record. pDC paints into the item: rcItem is in its coordinates.
struct VXDRAWITEM {
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemState = 0;
    CWnd* pWnd = nullptr;
    CDC* pDC = nullptr;
    RECT rcItem{};
    // The item's data word.
    std::uintptr_t itemData = 0;
    UINT CtlType = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    // The menu that holds an ODT_MENU item (pWnd is then null).
    HMENU hMenu = nullptr;
};
using DRAWITEMSTRUCT = VXDRAWITEM;
using LPDRAWITEMSTRUCT = VXDRAWITEM*;

// The measure-item record: the answer is itemHeight (and itemWidth) in pixels.
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    std::uintptr_t itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
