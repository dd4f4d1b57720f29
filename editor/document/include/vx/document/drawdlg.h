// The line and fill page of the object property sheet (template 3020): fill pattern or texture,
// pen style and width, the two line-end kinds and the colour effects, in combo boxes whose
// items stand for numbers. The page is also the record the object fills and takes back
// (CVxObj::InitDrawPage); the object applies it only when the user changed something on it.
// The combo classes also serve the property bar and the font page.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/gdi/gdidefs.h"
#include "vx/ui/ctl.h"

class CDC;

// Line widths in quarter points.
constexpr int VX_DRAW_MIN_WIDTH = 1;
constexpr int VX_DRAW_MAX_WIDTH = 24;

// A combo box whose items stand for numbers (the item data). Each kind paints a sample of an
// item (DrawItemContent) when the combo is owner-drawn (CBS_OWNERDRAWFIXED or VARIABLE) and its
// parent leaves the item to it; every item also carries a label of its number (ItemLabel).
class CVxComboBox : public CComboBox {
    DECLARE_DYNAMIC(CVxComboBox)
public:
    // The item's frame and colours around its sample; GetItemHeight as the height.
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

    // An item for the number, its data the number; the new index or the combo's error.
    int AddValueItem(int value);
    int InsertValueItem(int index, int value);
    // The first item after start (-1: from the top) whose data is the value, or -1.
    int FindItemData(DWORD_PTR data, int start = -1) const;
    // The selected item's data, or fallback without a selection.
    DWORD_PTR SelectedData(DWORD_PTR fallback) const;

    virtual int GetItemHeight() const { return 24; }
    virtual CString ItemLabel(int value);
    // Paints the sample of the item with the data (-1: the item white) into the rectangle.
    virtual void DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed);
};

// 0 none, n + 1 for fill pattern n (0..59).
class CBrushComboBox : public CVxComboBox {
    DECLARE_DYNAMIC(CBrushComboBox)
public:
    // List items in a sunken edge, the selected one in highlight frames.
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    CString ItemLabel(int value) override;
    void DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed) override;
};

// 0 none, n for texture n (1..20).
class CTextureComboBox : public CBrushComboBox {
    DECLARE_DYNAMIC(CTextureComboBox)
public:
    int GetItemHeight() const override { return 40; }
    CString ItemLabel(int value) override;
    void DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed) override;
};

// Pen style numbers.
class CPenComboBox : public CVxComboBox {
    DECLARE_DYNAMIC(CPenComboBox)
public:
    CString ItemLabel(int value) override;
    void DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed) override;
};

// Widths in quarter points.
class CPenWidthComboBox : public CVxComboBox {
    DECLARE_DYNAMIC(CPenWidthComboBox)
public:
    CString ItemLabel(int value) override;
    void DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed) override;
};

// Line-end kinds; the begin combo mirrors the sample.
class CArrowComboBox : public CVxComboBox {
    DECLARE_DYNAMIC(CArrowComboBox)
public:
    CString ItemLabel(int value) override;
    void DrawItemContent(CDC* dc, const RECT& rect, int data, BOOL greyed) override;
    BOOL m_begin = FALSE;
};

// The label of a width in quarter points: whole points, the locale's decimal separator and 25,
// 5 or 75 for the quarters, put into string 302 ("1.25 pt.").
CString FormatPenWidth(int quarters);
// Whether several objects show one value.
BOOL SamePatternBrush(const LOGBRUSH& a, const LOGBRUSH& b);
BOOL SameTextureBrush(const LOGBRUSH& a, const LOGBRUSH& b);
BOOL SamePenStyle(const LOGPEN& a, const LOGPEN& b);
BOOL SamePenWidth(const LOGPEN& a, const LOGPEN& b);

class CDrawDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CDrawDlg)
public:
    CDrawDlg();
    ~CDrawDlg() override;

    LOGBRUSH m_brush{};
    LOGPEN m_pen{};
    int m_lineWidth = 1; // quarter points, 1..24
    BYTE m_arrowBegin = 0;
    BYTE m_arrowEnd = 0;
    // The transparent and the invert switch.
    BOOL m_mask = FALSE;
    BOOL m_invert = FALSE;
    // The groups: fill, line, effects, line ends.
    BOOL m_enableBrush = TRUE;
    BOOL m_enablePen = TRUE;
    BOOL m_enableRop = TRUE;
    BOOL m_enableArrows = TRUE;
    BOOL m_enableExtra = FALSE;
    // Cleared: the pattern (texture) combo shows no selection and is left as it is.
    BOOL m_patternValid = TRUE;
    BOOL m_textureValid = TRUE;
    // The user changed something on the page.
    BOOL m_used = FALSE;
    // 0x1 the active page's media is of kind 10, 0x2 its media flags hold 0x400.
    DWORD m_mediaSwitches = 0;

    CBrushComboBox m_patternCombo;
    CTextureComboBox m_textureCombo;
    CPenComboBox m_penCombo;
    CPenWidthComboBox m_widthCombo;
    CArrowComboBox m_beginCombo;
    CArrowComboBox m_endCombo;

    BOOL OnInitDialog() override;

    void OnChanged() { m_used = TRUE; }
    void OnPatternChanged();
    void OnTextureChanged();
    void OnPenStyleChanged();
    void OnBeginChanged();
    void OnEndChanged();

    // The width's number in points for the quarter points q ("1,25"), with the locale's
    // decimal sign.
    static CString FormatWidth(int q);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    void FillLists();
    void UpdateEnables();
    void LineEndChanged(CArrowComboBox& chosen);
};
