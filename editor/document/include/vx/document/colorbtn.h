// The colour drop-down button of the property pages and dialogs and its pop-up palette. It
// lives with the document so that the document's pages and every dialog above them can hold
// one by value; the frame uses it the same way.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/wnd.h"

#include <vector>

class CDataExchange;
class QImage;
class CColorSelectButton;

namespace vx {
// The fixed table: six rows of eight colours, rows numbered 1 to 6.
COLORREF PaletteTableColor(int row, int column);
// The rows a selector names, lowest byte first; a byte that is 0 or above 6 is skipped.
std::vector<int> PaletteRows(DWORD rowSelector);
// The pop-up's size for a number of colours: 8 swatches of 16 pixels, rows of 16 pixels,
// the create-button band unless the owner leaves it out.
SIZE PaletteSize(int colours, bool withCreateButton);
// Where the pop-up goes for an owner whose client rectangle is ownerScreen (screen
// coordinates): below it, above it when it would pass the screen's bottom, moved left when it
// would pass its right edge.
POINT PalettePosition(const RECT& ownerScreen, SIZE popup, SIZE screen);
// The virtual screen the pop-up keeps inside (the primary screen unless a test sets one).
SIZE PaletteScreenSize();
void SetPaletteScreenSize(SIZE size);
} // namespace vx

// The pop-up: a grid of swatches and the "create colour" button (child 102).
class CColorPalette : public CWnd {
public:
    CColorPalette();
    ~CColorPalette() override;

    // Shows the pop-up for the owner (sized and placed for its list) without activating it.
    void ShowFor(CColorSelectButton* owner);
    // Hides it; with a chosen colour the owner is repainted and notified.
    void Hide();
    BOOL IsShown() const { return m_bShown; }
    // Rows of swatches of the last showing.
    int GetRows() const { return m_rows; }
    // The swatch index at a point of the pop-up's client area, -1 for none.
    int HitTest(POINT client) const;
    // The pop-up's swatches drawn as they are shown (one image, copied in one block).
    void Render(QImage& image) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;

    // The create button's action: the colour dialog with the selection and the custom
    // colours; on OK the colour is selected (appended when missing) and the owner's parent
    // told: by a posted notification, or at once for a page that asked itself (sendNow).
    void CreateColor(bool sendNow = false);

    CColorSelectButton* m_pOwner = nullptr;
    BOOL m_bShown = FALSE;
    BOOL m_bChosen = FALSE;
    COLORREF m_openColor = 0;
    int m_openIndex = -1;

private:
    RECT GridRect() const;
    int m_rows = 0;
    CWnd* m_pCreate = nullptr;
};

class CColorSelectButton : public CWnd {
    DECLARE_DYNAMIC(CColorSelectButton)
public:
    CColorSelectButton();
    ~CColorSelectButton() override;

    // Puts the button in place of the dialog's placeholder control (its style, whose low four
    // bits keep the combo-box type, its rectangle and its place in the tab order). The made
    // window, or null.
    CWnd* ReplaceDlgItem(CWnd* dialog, UINT nID, DWORD rowSelector = 0x04030201);
    // The colour's index in the list, appending it when missing.
    int AddColor(COLORREF colour);
    int GetCount();
    int GetCurSel();
    void SetCurSel(int index);
    // 0xFFFFFFFF for an index outside the list.
    COLORREF GetColor(int index);
    // The selected colour (0xFFFFFFFF with none).
    COLORREF GetColor() { return GetColor(GetCurSel()); }
    // Selects the colour, appending it when missing.
    void SetColor(COLORREF colour) { SetCurSel(AddColor(colour)); }
    // The colour dialog, as the palette's create button does; the parent is told at once.
    void ChooseColor();
    // Makes sure the list holds the table rows and the custom colours.
    void EnsurePalette();
    // Removes what was appended after the table, appends the custom colours, keeps the
    // selected colour.
    void SyncCustomColors();
    // The combo-box type of the placeholder's style.
    UINT Mode() const { return GetStyle() & 0xF; }
    bool IsSplitMode() const { return Mode() == 3; }
    // Posts the selection-change notification (code 1) to the parent.
    void NotifyParent(HWND sender);
    // The button drawn as it is shown.
    void Render(QImage& image);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;

    // Fields of the classic layout; the list of colours is kept here beside the pop-up.
    CColorPalette m_palette_wnd;
    BOOL m_bArrowPressed = FALSE;
    BOOL m_bColorPressed = FALSE;
    BOOL m_bColorTracking = FALSE;
    DWORD m_options = 0x04030201;
    std::vector<COLORREF> m_palette;
    int m_nSel = -1;
    int m_nBaseCount = 0;
    bool m_bFilled = false;

private:
    bool OnArrow(POINT p) const;
    void Step(int index);
};

// Loading selects the colour (appended when missing); saving stores the selected colour.
void DDX_ColorButton(CDataExchange* pDX, int nIDC, COLORREF& colour);
