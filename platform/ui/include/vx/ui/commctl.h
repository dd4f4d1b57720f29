// The common controls of dialog templates on Qt widgets: list views (report view), tree views,
// tab strips, up-down (spin) controls, track bars (sliders) and progress bars. Each answers the
// classic messages and tells its parent with WM_NOTIFY (NMHDR codes) or WM_HSCROLL/WM_VSCROLL,
// as the classic controls do. Templates name them by the classic class names
// (SysListView32, SysTreeView32, SysTabControl32, msctls_updown32, msctls_trackbar32,
// msctls_progress32).
//
// Changes made by messages notify as the classic controls do: a list view reports every
// item state change (LVN_ITEMCHANGED), a tree view a selection made with TVM_SELECTITEM; a tab
// strip does not notify for TCM_SETCURSEL, nor a slider for TBM_SETPOS.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/wnd.h"

#include <memory>
#include <set>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// ---- shared ---------------------------------------------------------------------------------

// ---- list view --------------------------------------------------------------------------------

constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
// Shown faded: the item was cut to the clipboard.
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
// The item's upper left corner (POINT* in lParam) in the list's client coordinates.
constexpr UINT LVM_GETITEMPOSITION = LVM_FIRST + 16;
// A new image list (the caller's) with the item's drag image; lParam: POINT* of its upper left.
constexpr UINT LVM_CREATEDRAGIMAGE = LVM_FIRST + 33;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_FINDITEMW = LVM_FIRST + 83;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;
constexpr UINT LVM_EDITLABELW = LVM_FIRST + 118;
constexpr UINT LVM_CANCELEDITLABEL = LVM_FIRST + 179;
// State image i of an item (bits 12 to 15): with check boxes 1 unchecked, 2 checked.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
// The number of columns (the classic asks the header control for it).
constexpr UINT LVM_VX_GETCOLUMNCOUNT = LVM_FIRST + 0x7F0;

constexpr UINT LVN_FIRST = 0u - 100u;
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
// The left button pressed on an item moved past the drag distance (NMLISTVIEW: the item and
// ptAction in client coordinates).
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
constexpr UINT LVN_BEGINLABELEDITW = LVN_FIRST - 75;
constexpr UINT LVN_ENDLABELEDITW = LVN_FIRST - 76;
constexpr UINT LVN_BEGINLABELEDIT = LVN_BEGINLABELEDITW;
constexpr UINT LVN_ENDLABELEDIT = LVN_ENDLABELEDITW;

struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using LVITEM = LVITEMW;
struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};
using LVCOLUMN = LVCOLUMNW;
// Compares the item data of two items: negative, 0 or positive.
using PFNLVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct LVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
};
using LVFINDINFO = LVFINDINFOW;
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
// NM_CLICK / NM_DBLCLK / LVN_ITEMACTIVATE of a list view.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;
// LVN_BEGINLABELEDIT (non-zero answer: no editing) and LVN_ENDLABELEDIT (item.pszText null
// when cancelled; non-zero answer: the item takes the text).
struct NMLVDISPINFOW {
    NMHDR hdr;
    LVITEMW item;
};
using NMLVDISPINFO = NMLVDISPINFOW;
// LVN_KEYDOWN: a key pressed while the list has the focus, before the list handles it.
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

// ---- tree view ----------------------------------------------------------------------------------

struct _TREEITEM;
using HTREEITEM = _TREEITEM*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(ULONG_PTR(0) - 0x10000);
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(ULONG_PTR(0) - 0x0FFFF);
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(ULONG_PTR(0) - 0x0FFFE);
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(ULONG_PTR(0) - 0x0FFFD);

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

constexpr UINT TVN_FIRST = 0u - 400u;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
// Label editing, hit tests, item rectangles and drags (src/treeedit.cpp).
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;
constexpr UINT TVM_EDITLABELW = TV_FIRST + 65;
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_BEGINDRAGW = TVN_FIRST - 56;
constexpr UINT TVN_BEGINRDRAGW = TVN_FIRST - 57;
constexpr UINT TVN_BEGINLABELEDITW = TVN_FIRST - 59;
constexpr UINT TVN_ENDLABELEDITW = TVN_FIRST - 60;
constexpr UINT TVN_BEGINDRAG = TVN_BEGINDRAGW;
constexpr UINT TVN_BEGINRDRAG = TVN_BEGINRDRAGW;
constexpr UINT TVN_BEGINLABELEDIT = TVN_BEGINLABELEDITW;
constexpr UINT TVN_ENDLABELEDIT = TVN_ENDLABELEDITW;
constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGW;
constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDW;
constexpr UINT TVN_ITEMEXPANDING = TVN_ITEMEXPANDINGW;
constexpr UINT TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDW;
constexpr UINT TVN_DELETEITEM = TVN_DELETEITEMW;

struct TVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
using TVITEM = TVITEMW;
struct TVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
};
using TVINSERTSTRUCT = TVINSERTSTRUCTW;
struct NMTREEVIEWW {
    NMHDR hdr;
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
using NMTREEVIEW = NMTREEVIEWW;
using LPNMTREEVIEW = NMTREEVIEWW*;
// TVN_BEGINLABELEDIT (non-zero answer: no editing) and TVN_ENDLABELEDIT (item.pszText null
// when cancelled; non-zero answer: the item takes the text).
struct NMTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
};
using NMTVDISPINFO = NMTVDISPINFOW;
// TVN_KEYDOWN: a key pressed while the tree has the focus, before the tree handles it.
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
struct TVHITTESTINFO {
    POINT pt; // client coordinates of the control
    UINT flags;
    HTREEITEM hItem;
};

// ---- tab strip ------------------------------------------------------------------------------------

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;
constexpr DWORD TCS_BOTTOM = 0x0002;
constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEM = 0x0006;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
constexpr UINT TCN_FIRST = 0u - 550u;
constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using TCITEM = TCITEMW;
struct TCHITTESTINFO {
    POINT pt; // client coordinates of the control
    UINT flags;
};

// ---- up-down ----------------------------------------------------------------------------------------

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;
constexpr UINT UDN_FIRST = 0u - 721u;
constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---- track bar --------------------------------------------------------------------------------------

constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_NOTICKS = 0x0010;
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_LINEDOWN = 1;
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_TOP = 6;
constexpr UINT TB_BOTTOM = 7;
constexpr UINT TB_ENDTRACK = 8;

// ---- progress bar ----------------------------------------------------------------------------------

constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
struct PBRANGE {
    int iLow;
    int iHigh;
};

// ---- the control classes --------------------------------------------------------------------------

namespace vx {
// What the common controls share: WM_NOTIFY to the parent.
class CommonControlWnd : public ControlWnd {
protected:
    // Fills hdr (from, id, code) and sends WM_NOTIFY to the parent; the parent's result.
    LRESULT SendNotify(NMHDR& hdr, UINT code);
    void ApplyText(const CString&) override {}
};
class ListLabelEditFilter;
class TreeInputFilter;
} // namespace vx

class CListCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return SendMessage(LVM_DELETECOLUMN, WPARAM(nCol)) != 0; }
    int GetColumnWidth(int nCol) const { return int(Send(LVM_GETCOLUMNWIDTH, WPARAM(nCol))); }
    BOOL SetColumnWidth(int nCol, int cx) { return SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(nCol), LPARAM(cx)) != 0; }
    int GetColumnCount() const { return int(Send(LVM_VX_GETCOLUMNCOUNT)); }

    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    int InsertItem(const LVITEM* pItem) { return int(SendMessage(LVM_INSERTITEMW, 0, LPARAM(pItem))); }
    BOOL DeleteItem(int nItem) { return SendMessage(LVM_DELETEITEM, WPARAM(nItem)) != 0; }
    BOOL DeleteAllItems() { return SendMessage(LVM_DELETEALLITEMS) != 0; }
    int GetItemCount() const { return int(Send(LVM_GETITEMCOUNT)); }
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItem(const LVITEM* pItem) { return SendMessage(LVM_SETITEMW, 0, LPARAM(pItem)) != 0; }
    BOOL GetItem(LVITEM* pItem) const { return Send(LVM_GETITEMW, 0, LPARAM(pItem)) != 0; }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const { return UINT(Send(LVM_GETITEMSTATE, WPARAM(nItem), LPARAM(nMask))); }
    int GetNextItem(int nItem, int nFlags) const { return int(Send(LVM_GETNEXTITEM, WPARAM(nItem), LPARAM(nFlags))); }
    UINT GetSelectedCount() const { return UINT(Send(LVM_GETSELECTEDCOUNT)); }
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return SendMessage(LVM_ENSUREVISIBLE, WPARAM(nItem), bPartialOK) != 0; }
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const
    {
        return int(Send(LVM_FINDITEMW, WPARAM(nStart), LPARAM(pFindInfo)));
    }
    // Sorts by the items' data with the function; equal items keep their order.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
    {
        return SendMessage(LVM_SORTITEMS, WPARAM(dwData), reinterpret_cast<LPARAM>(pfnCompare)) != 0;
    }
    BOOL GetItemPosition(int nItem, LPPOINT lpPoint) const
    {
        return Send(LVM_GETITEMPOSITION, WPARAM(nItem), reinterpret_cast<LPARAM>(lpPoint)) != 0;
    }
    // The caller owns the list; null for an item that does not exist.
    HIMAGELIST CreateDragImage(int nItem, LPPOINT lpPoint)
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_CREATEDRAGIMAGE, WPARAM(nItem), reinterpret_cast<LPARAM>(lpPoint)));
    }
    DWORD SetExtendedStyle(DWORD dwNewStyle) { return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(dwNewStyle))); }
    DWORD GetExtendedStyle() const { return DWORD(Send(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // The list (LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE) whose images the items show; the
    // control does not own it. The previous one set through this call, or nullptr.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    // Label editing (LVS_EDITLABELS): an edit over the item's text; Enter or losing the focus
    // ends it, Escape cancels. Null when the parent refused or the item does not exist.
    CEdit* EditLabel(int nItem);
    // The edit while a label is edited, else null.
    CEdit* GetEditControl() const;
    BOOL CancelEditLabel() { return SendMessage(LVM_CANCELEDITLABEL) != 0; }
    // Check boxes (LVS_EX_CHECKBOXES): state image 2 is checked.
    BOOL GetCheck(int nItem) const;
    BOOL SetCheck(int nItem, BOOL fCheck = TRUE);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Keys pressed in the list are told to the parent first (LVN_KEYDOWN).
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    friend class vx::ListLabelEditFilter;
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return const_cast<CListCtrl*>(this)->SendMessage(m, w, l); }
    // listedit.cpp: the label edit, the key notification and the check boxes.
    LRESULT LabelEditProc(UINT message, WPARAM wParam, LPARAM lParam);
    void EndLabelEdit(bool cancel);
    void ShowCheck(int i);
    void WidgetCheckChanged(int i);
    void ApplyCheckBoxes();
    struct Item {
        std::vector<CString> texts;
        LPARAM data = 0;
        UINT state = 0;
        int image = 0;
    };
    void ShowItem(int i);
    void ShowState(int i);
    // Sets the state bits of one item (nItem -1: all) and reports each change.
    BOOL ChangeState(int nItem, UINT state, UINT mask);
    void NotifyItem(UINT code, int i, UINT oldState, UINT newState, UINT changed);
    void WidgetSelectionChanged();
    // The header and the images as the list type (LVS_TYPEMASK) shows them.
    void ApplyListType();
    std::vector<Item> m_items;
    HIMAGELIST m_hImageLists[3] = {};
    CImageList* m_pImageLists[3] = {};
    int m_nColumns = 0;
    DWORD m_dwExStyle = 0;
    bool m_bUpdating = false;
    std::unique_ptr<CEdit> m_pLabelEdit;
    int m_nEditItem = -1;
};

class CTreeCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    // The input filters go with the tree: destroyed from the base, the window no longer reaches
    // this class's own WM_NCDESTROY, and a filter would outlive the tree it points to.
    ~CTreeCtrl() override;
    HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(const TVINSERTSTRUCT* lpInsertStruct)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, LPARAM(lpInsertStruct)));
    }
    BOOL DeleteItem(HTREEITEM hItem) { return SendMessage(TVM_DELETEITEM, 0, LPARAM(hItem)) != 0; }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL Expand(HTREEITEM hItem, UINT nCode) { return SendMessage(TVM_EXPAND, nCode, LPARAM(hItem)) != 0; }
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const
    {
        return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, nCode, LPARAM(hItem)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != nullptr; }
    BOOL SelectItem(HTREEITEM hItem) { return SendMessage(TVM_SELECTITEM, TVGN_CARET, LPARAM(hItem)) != 0; }
    UINT GetCount() const { return UINT(Send(TVM_GETCOUNT)); }
    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const
    {
        return UINT(Send(TVM_GETITEMSTATE, WPARAM(hItem), LPARAM(nStateMask)));
    }
    BOOL GetItem(TVITEM* pItem) const { return Send(TVM_GETITEMW, 0, LPARAM(pItem)) != 0; }
    BOOL SetItem(TVITEM* pItem) { return SendMessage(TVM_SETITEMW, 0, LPARAM(pItem)) != 0; }
    BOOL EnsureVisible(HTREEITEM hItem) { return SendMessage(TVM_ENSUREVISIBLE, 0, LPARAM(hItem)) != 0; }
    // The list (TVSIL_NORMAL, TVSIL_STATE) whose images the items show (the selected item its
    // selected image); the control does not own it. The previous one set here, or nullptr.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    // Label editing (TVS_EDITLABELS): an edit over the item's text; Enter or losing the focus
    // ends it, Escape cancels. Null when the parent refused or the item does not exist.
    CEdit* EditLabel(HTREEITEM hItem);
    // The edit while a label is edited, else null.
    CEdit* GetEditControl() const;
    BOOL EndEditLabelNow(BOOL fCancel) { return SendMessage(TVM_ENDEDITLABELNOW, WPARAM(fCancel)) != 0; }
    // The item at a client point (null when none); pFlags gets the TVHT_ flags.
    HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const
    {
        return reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, LPARAM(pHitTestInfo)));
    }
    // The item's row (bTextOnly: its text) in client coordinates; FALSE when it is not shown.
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
    // The drop highlight (one item or none).
    BOOL SelectDropTarget(HTREEITEM hItem) { return SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, LPARAM(hItem)) != 0; }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    // Sorts the item's children by text (bRecurse: all levels below).
    BOOL SortChildren(HTREEITEM hItem, BOOL bRecurse = FALSE)
    {
        return SendMessage(TVM_SORTCHILDREN, WPARAM(bRecurse), LPARAM(hItem)) != 0;
    }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Keys pressed in the tree are told to the parent first (TVN_KEYDOWN).
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    friend class vx::TreeInputFilter;
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return const_cast<CTreeCtrl*>(this)->SendMessage(m, w, l); }
    // treeedit.cpp: label editing, hit tests, rectangles, drop highlight, drags and right clicks.
    void InstallInput(QTreeWidget* t);
    // Takes the input filters off before the control goes (its widgets may outlive it).
    void RemoveInput(QTreeWidget* t);
    bool EditProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void EndLabelEdit(bool cancel);
    void ShowDropHilite(HTREEITEM h, bool on);
    std::unique_ptr<CEdit> m_pLabelEdit;
    HTREEITEM m_hEditItem = nullptr;
    HTREEITEM m_hDropHilite = nullptr;
    // Changes the selection with TVN_SELCHANGING (which may refuse) and TVN_SELCHANGED.
    BOOL Select(HTREEITEM hItem, UINT action);
    void FillItem(HTREEITEM h, TVITEMW& item, UINT mask) const;
    void WidgetCurrentChanged();
    QTreeWidgetItem* Live(QTreeWidget* t, HTREEITEM h) const;
    void Forget(QTreeWidgetItem* i);
    bool m_bUpdating = false;
    HTREEITEM m_hSelected = nullptr;
    HIMAGELIST m_hImageLists[3] = {};
    CImageList* m_pImageLists[3] = {};
    std::set<HTREEITEM> m_live;
};

class CTabCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) { return LONG(SendMessage(TCM_INSERTITEMW, WPARAM(nItem), LPARAM(pTabCtrlItem))); }
    BOOL DeleteItem(int nItem) { return SendMessage(TCM_DELETEITEM, WPARAM(nItem)) != 0; }
    BOOL DeleteAllItems() { return SendMessage(TCM_DELETEALLITEMS) != 0; }
    int GetItemCount() const { return int(Send(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return int(Send(TCM_GETCURSEL)); }
    int SetCurSel(int nItem) { return int(SendMessage(TCM_SETCURSEL, WPARAM(nItem))); }
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const { return Send(TCM_GETITEMW, WPARAM(nItem), LPARAM(pTabCtrlItem)) != 0; }
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) { return SendMessage(TCM_SETITEMW, WPARAM(nItem), LPARAM(pTabCtrlItem)) != 0; }
    CString GetItemText(int nItem) const;
    BOOL GetItemRect(int nItem, LPRECT lpRect) const { return Send(TCM_GETITEMRECT, WPARAM(nItem), LPARAM(lpRect)) != 0; }
    // The tab at the point, -1 for none.
    int HitTest(TCHITTESTINFO* pHitTestInfo) const { return int(Send(TCM_HITTEST, 0, LPARAM(pHitTestInfo))); }
    // The room around each tab's text (until set, the style's own measure).
    void SetPadding(CSize size) { SendMessage(TCM_SETPADDING, 0, MAKELPARAM(WORD(size.cx), WORD(size.cy))); }
    // A height above 0 fixes the tabs' height; the width counts only with TCS_FIXEDWIDTH.
    // Returns the size the tabs had.
    CSize SetItemSize(CSize size)
    {
        const LRESULT old = SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(WORD(size.cx), WORD(size.cy)));
        return CSize(LOWORD(DWORD_PTR(old)), HIWORD(DWORD_PTR(old)));
    }
    // Window rectangle to display rectangle (the area below the tabs), or back with bLarger.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, WPARAM(bLarger), LPARAM(lpRect)); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return const_cast<CTabCtrl*>(this)->SendMessage(m, w, l); }
    void WidgetChanged(int index);
    std::vector<LPARAM> m_data;
    int m_nCur = -1;
    bool m_bUpdating = false;
};

class CSpinButtonCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(nUpper), WORD(nLower)))); }
    void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper)); }
    void GetRange32(int& nLower, int& nUpper) const { Send(UDM_GETRANGE32, WPARAM(&nLower), LPARAM(&nUpper)); }
    DWORD GetRange() const { return DWORD(Send(UDM_GETRANGE)); }
    int SetPos(int nPos) { return int(SendMessage(UDM_SETPOS, 0, LPARAM(short(nPos)))); }
    int GetPos() const { return int(Send(UDM_GETPOS)); }
    int SetPos32(int nPos) { return int(SendMessage(UDM_SETPOS32, 0, LPARAM(nPos))); }
    int GetPos32(BOOL* lpbError = nullptr) const { return int(Send(UDM_GETPOS32, 0, LPARAM(lpbError))); }
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(Send(UDM_GETBUDDY))); }
    int SetBase(int nBase) { return int(SendMessage(UDM_SETBASE, WPARAM(nBase))); }
    UINT GetBase() const { return UINT(Send(UDM_GETBASE)); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return const_cast<CSpinButtonCtrl*>(this)->SendMessage(m, w, l); }
    // One press of an arrow: +1 up/right, -1 down/left.
    void Step(int direction);
    void ShowInBuddy();
    // The position, read back from the buddy's text when it shows the number.
    int ReadPos(bool* error);
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nBase = 10;
    HWND m_hBuddy = nullptr;
};

class CSliderCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetRange(int& nMin, int& nMax) const;
    int GetRangeMin() const { return int(Send(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(Send(TBM_GETRANGEMAX)); }
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, LPARAM(nMin)); }
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, LPARAM(nMax)); }
    int GetPos() const { return int(Send(TBM_GETPOS)); }
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(nPos)); }
    void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, WPARAM(nFreq)); }
    int SetPageSize(int nSize) { return int(SendMessage(TBM_SETPAGESIZE, 0, LPARAM(nSize))); }
    int GetPageSize() const { return int(Send(TBM_GETPAGESIZE)); }
    int SetLineSize(int nSize) { return int(SendMessage(TBM_SETLINESIZE, 0, LPARAM(nSize))); }
    int GetLineSize() const { return int(Send(TBM_GETLINESIZE)); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return const_cast<CSliderCtrl*>(this)->SendMessage(m, w, l); }
    void Scroll(UINT code);
    bool m_bUpdating = false;
    int m_nPendingCode = -1;
};

class CProgressCtrl : public vx::CommonControlWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, LPARAM(MAKELONG(WORD(nLower), WORD(nUpper)))); }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper)); }
    void GetRange(int& nLower, int& nUpper) const;
    int GetPos() const { return int(Send(PBM_GETPOS)); }
    int SetPos(int nPos) { return int(SendMessage(PBM_SETPOS, WPARAM(nPos))); }
    int OffsetPos(int nPos) { return int(SendMessage(PBM_DELTAPOS, WPARAM(nPos))); }
    int SetStep(int nStep) { return int(SendMessage(PBM_SETSTEP, WPARAM(nStep))); }
    int StepIt() { return int(SendMessage(PBM_STEPIT)); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return const_cast<CProgressCtrl*>(this)->SendMessage(m, w, l); }
    int SetPosition(int pos);
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    int m_nStep = 10;
};
