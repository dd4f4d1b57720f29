// The colour pane of the property dock (pane 7, template 8208): the line, fill, background and
// text colours for the selection. It changes nothing itself: a chosen colour goes to the active
// label view as PBM_COLOR (kind, colour), the text colour as PBM_FONT with a font record.
#pragma once
#include "vx/document/colorbtn.h"
#include "vx/frame/proppage.h"
#include "vx/gdi/gdiobj.h"
#include "vx/textobj/fontpanel.h"

constexpr UINT VX_IDD_DOCK_COLOR = 8208;
constexpr UINT VX_IDC_DOCK_COLOR_COLLAPSE = 3609;
constexpr UINT VX_IDC_DOCK_COLOR_LINE = 3611;
constexpr UINT VX_IDC_DOCK_COLOR_FILL = 3613;
constexpr UINT VX_IDC_DOCK_COLOR_BACK = 3615;
constexpr UINT VX_IDC_DOCK_COLOR_TEXT = 3618;
// The pictures beside the four buttons: icons 0 to 3 of bitmap 8008 (line, fill, background,
// text).
constexpr UINT VX_IDB_DOCK_COLOR_ICONS = 8008;
constexpr UINT VX_IDC_DOCK_COLOR_ICONS[4] = {3610, 3612, 3614, 3617};

// Colour kinds of PBM_COLOR.
constexpr int VX_COLOR_KIND_FILL = 1;
constexpr int VX_COLOR_KIND_LINE = 2;
constexpr int VX_COLOR_KIND_BACK = 3;
constexpr int VX_COLOR_KIND_TEXT = 4;

class CPropDockColor : public CNaviDlg {
    DECLARE_DYNCREATE(CPropDockColor)
public:
    CPropDockColor();
    ~CPropDockColor() override;

    int GetPaneSlot() const override { return VX_PANE_COLOR; }
    BOOL OnInitDialog() override;

    // The stored colour of a kind (1 to 4), 0xFFFFFFFF for another kind.
    COLORREF GetStoredColor(int kind) const;
    CColorSelectButton& Button(int kind);

    // PBM_COLOR from the main frame: a colour that differs is stored and shown. 0.
    LRESULT OnColorMsg(WPARAM kind, LPARAM colour);

protected:
    void OnColorChosen(UINT id);
    void OnUpdateColorButton(CCmdUI* cmd);
    COLORREF* Stored(int kind);
    void ShowIcons();

    CColorSelectButton m_line;
    CColorSelectButton m_fill;
    CColorSelectButton m_back;
    CColorSelectButton m_text;
    COLORREF m_lineColor = 0;
    COLORREF m_fillColor = 0xFFFFFF;
    COLORREF m_backColor = 0xFFFFFF;
    COLORREF m_textColor = 0;
    CFontStatus m_font;
    // The statics show copies; the pictures live as long as the pane.
    CBitmap m_iconPictures[4];
    DECLARE_MESSAGE_MAP()
};
