// The standard controls of dialog templates on Qt widgets: buttons, edits, statics, combo
// boxes and list boxes. Each answers the classic messages and notifies its parent with
// WM_COMMAND (control id and code in wParam, the control's handle in lParam).
//
// The window text (CWnd::SetWindowText/GetWindowText, WM_SETTEXT/WM_GETTEXT) is the control's
// text: an edit's contents, a button's caption, a drop-down combo box's edit text, the
// selected item of a drop-down list.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/ownerdraw.h"
#include "vx/ui/wnd.h"

class CBitmap;
struct HICON__;
using HICON = HICON__*;

// Button styles (the low four bits are the kind).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;
// A button that shows its picture (BM_SETIMAGE or one the program gives it) and not its text.
constexpr DWORD BS_ICON = 0x40;
constexpr DWORD BS_BITMAP = 0x80;
// A button whose text breaks into lines at blanks to fit its width.
constexpr DWORD BS_MULTILINE = 0x2000;
// Edit styles.
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOVSCROLL = 0x40;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
// Static styles.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
// Picture statics: the kind (the low five bits) says which picture the static shows.
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_TYPEMASK = 0x1F;
// The picture in the middle of the control instead of at its top left corner.
constexpr DWORD SS_CENTERIMAGE = 0x200;
// Combo box and list box styles.
constexpr DWORD CBS_SIMPLE = 0x1;
constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
// Owner-drawn combo boxes: every item is measured (WM_MEASUREITEM) and drawn (WM_DRAWITEM) by
// the parent, or by the control's own MeasureItem / DrawItem when the parent does not answer;
// fixed items are measured once, variable ones each as it is added.
constexpr DWORD CBS_OWNERDRAWFIXED = 0x10;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x20;
constexpr DWORD CBS_SORT = 0x100;
constexpr DWORD CBS_HASSTRINGS = 0x200;
constexpr DWORD LBS_NOTIFY = 0x1;
constexpr DWORD LBS_SORT = 0x2;
constexpr DWORD LBS_MULTIPLESEL = 0x8;
constexpr DWORD LBS_EXTENDEDSEL = 0x800;

// Button messages and states.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;
// Edit messages.
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETREADONLY = 0x00CF;
// Static picture messages: wParam of STM_SETIMAGE / STM_GETIMAGE is the image type; a bitmap
// travels as a CBitmap*, an icon as an HICON.
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
// Combo box messages.
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
constexpr int CB_ERR = -1;
// List box messages.
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_SELITEMRANGEEX = 0x0183;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr int LB_ERR = -1;

namespace vx {

// What every control shares: the window text mirrored in the widget, notifications to the
// parent once the control exists.
class ControlWnd : public CWnd {
public:
    ~ControlWnd() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext = nullptr) override;
    BOOL TranslateWidgetEvent(QObject* watched, void* qevent) override;

protected:
    // Shows a new window text in the widget.
    virtual void ApplyText(const CString& text) = 0;
    // The widget's contents changed: the window text follows.
    void ContentChanged(const CString& text);
    // WM_COMMAND with the code to the parent (nothing while the control is being made or
    // while the change came from a message that does not notify).
    void Notify(UINT code);
    // Cuts the widget's signals to this object: the widget is deleted later than the window
    // goes, maybe after this object.
    void DisconnectWidget();
    bool m_bReady = false;
    bool m_bSilent = false;
    bool m_bSyncing = false;
};

// Makes the control of a template item (by class name: Button, Edit, Static, ComboBox,
// ListBox, the common controls of vx/commctl.h and SysDateTimePick32; anything else becomes a plain window) as a child of the parent; nullptr when the
// window cannot be made. The caller owns the object.
CWnd* CreateTemplateControl(const CString& className, const CString& text, DWORD style, DWORD exStyle,
                            const RECT& rect, CWnd* pParent, UINT nID);

} // namespace vx

class CButton : public vx::ControlWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetButtonStyle() const { return m_dwStyle & BS_TYPEMASK; }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyText(const CString& text) override;
    // A multi-line button breaks its text again when its width changes.
    BOOL TranslateWidgetEvent(QObject* watched, void* qevent) override;

private:
    void Clicked();
    int m_nCheck = BST_UNCHECKED;
};

class CEdit : public vx::ControlWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    void SetLimitText(UINT nMax);
    void LimitText(int nChars = 0) { SetLimitText(UINT(nChars)); }
    UINT GetLimitText() const { return m_nLimit; }
    // nStart -1 removes the selection; nEnd -1 means the end of the text.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyText(const CString& text) override;

private:
    CString Contents() const;
    UINT m_nLimit = 30000;
};

class CStatic : public vx::ControlWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // Picture statics: SS_BITMAP shows a bitmap, SS_ICON an icon; each returns the previous
    // one, and a static of another kind refuses (null, nothing changes). The static shows the
    // pixels the picture has when it is set; the caller keeps the picture.
    CBitmap* SetBitmap(CBitmap* bitmap);
    CBitmap* GetBitmap() const { return m_pBitmap; }
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_hIcon; }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyText(const CString& text) override;

private:
    bool IsPictureKind() const;
    void ShowPicture();
    CBitmap* m_pBitmap = nullptr;
    HICON m_hIcon = nullptr;
};

class CComboBox : public vx::ControlWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int AddString(LPCTSTR lpszString) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(lpszString))); }
    int InsertString(int nIndex, LPCTSTR s) { return int(SendMessage(CB_INSERTSTRING, WPARAM(nIndex), LPARAM(s))); }
    int DeleteString(UINT nIndex) { return int(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString) { return int(SendMessage(CB_SELECTSTRING, WPARAM(nStartAfter), LPARAM(lpszString))); }
    // CB_ERR for an index outside the list.
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return int(SendMessage(CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData))); }
    int GetDroppedWidth() const;
    int SetDroppedWidth(UINT nWidth) { return int(SendMessage(CB_SETDROPPEDWIDTH, nWidth)); }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Owner drawing (CBS_OWNERDRAWFIXED, CBS_OWNERDRAWVARIABLE): what the control does when
    // its parent leaves the item to it. The base draws and measures nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    BOOL IsOwnerDrawn() const { return (m_dwStyle & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
    // Item index (-1: none), in the control's pixels, through dc; the parent draws first.
    void SendDrawItem(CDC* dc, int index, const RECT& rect, UINT state, UINT action = ODA_DRAWENTIRE);
    // The height the parent (or MeasureItem) gives the item; 0 when nobody answers.
    int SendMeasureItem(int index);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyText(const CString& text) override;

private:
    int Find(int start, const CString& s, bool exact) const;
    QWidget* CreateOwnerDrawWidget(QWidget* parentWidget);
    // A new item of a variable owner-drawn list is measured at once.
    void MeasureNewItem(int index);
};

class CListBox : public vx::ControlWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    int AddString(LPCTSTR lpszString) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(lpszString))); }
    int InsertString(int nIndex, LPCTSTR s) { return int(SendMessage(LB_INSERTSTRING, WPARAM(nIndex), LPARAM(s))); }
    int DeleteString(UINT nIndex) { return int(SendMessage(LB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect) { return int(SendMessage(LB_SETCURSEL, WPARAM(nSelect))); }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int FindString(int nStartAfter, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString) { return int(SendMessage(LB_SELECTSTRING, WPARAM(nStartAfter), LPARAM(lpszString))); }
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return int(SendMessage(LB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData))); }
    // Multiple-selection boxes (LBS_MULTIPLESEL, LBS_EXTENDEDSEL); nIndex -1 is every item.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return int(SendMessage(LB_SETSEL, WPARAM(bSelect), LPARAM(nIndex))); }
    int GetSel(int nIndex) const;
    int GetSelCount() const;
    // Copies at most nMaxItems selected indexes, in order; the number copied.
    int GetSelItems(int nMaxItems, int* rgIndex) const;
    int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);
    int GetCaretIndex() const;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyText(const CString&) override {}

private:
    bool IsMultiSel() const { return GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
};
