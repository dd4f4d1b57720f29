// The line/fill page of the object property sheet (template 3020): pen style and width, arrow
// heads, brush style and pattern number, and the mask and invert switches that stand for the
// raster operation. The page is also the record the object fills and takes back
// (CVxObj::InitDrawPage); the object applies it only when the user changed something on it.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/gdi/gdidefs.h"

class CComboBox;

// Line widths in quarter points.
constexpr int VX_DRAW_MIN_WIDTH = 1;
constexpr int VX_DRAW_MAX_WIDTH = 24;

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
    BOOL m_mask = FALSE;
    BOOL m_invert = FALSE;
    BOOL m_enableBrush = FALSE;
    BOOL m_enablePen = FALSE;
    BOOL m_enableRop = FALSE;
    BOOL m_enableArrows = FALSE;
    BOOL m_enableExtra = FALSE;
    // The user changed something on the page.
    BOOL m_used = FALSE;
    // 0x1 stamp media, 0x2 paper with media flag 0x400.
    DWORD m_mediaSwitches = 0;

    BOOL OnInitDialog() override;

    void OnChanged() { m_used = TRUE; }
    void OnBrushStyleChanged();
    void OnWidthKillFocus();
    void OnPatternKillFocus();
    void OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    // Width text in points for the quarter points q ("1,25"), with the locale's decimal sign.
    static CString FormatWidth(int q);
    // Quarter points from a typed width in points, clamped to 1..24; FALSE when the text is
    // not a number.
    static BOOL ParseWidth(const CString& text, int& q);
    // The pattern numbers a brush style offers (hatches, strip patterns, textures); FALSE
    // for styles without a number.
    static BOOL PatternRange(UINT brushStyle, int& first, int& last);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    UINT SelectedBrushStyle();
    void ShowPattern();
    void UpdateEnables();
};
