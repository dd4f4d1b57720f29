// The label library's tool bar: large buttons with text under the picture, a set that follows
// the view mode, and in the transfer view the printer label and combo box right of the
// buttons. Context help on those two shows their pop-up texts.
#pragma once
#include "vx/contents/printers.h"
#include "vx/ui/ctl.h"
#include "vx/ui/vxtoolbar.h"

#include <vector>

class QIcon;

constexpr UINT IDC_VX_PRINTER_LABEL = 1010;
constexpr UINT IDC_VX_PRINTER_COMBO = 1011;
// The label's text.
constexpr UINT IDS_VX_PRINTER_LABEL = 10012;
// Gap between the last button and the printer controls, in pixels.
constexpr int VX_TOOLBAR_CONTROL_GAP = 20;

class CCntToolBar : public CVxToolBar {
    DECLARE_DYNAMIC(CCntToolBar)
public:
    CCntToolBar();
    ~CCntToolBar() override;

    // Images per strip and the bitmaps of the normal, hot and disabled pictures; FALSE when
    // the normal one is missing.
    BOOL LoadImages(int nImagesPerStrip, UINT nNormal, UINT nHot, UINT nDisabled);
    void AddButton(int nImage, UINT nCommand, UINT nString);
    BOOL CreateControls();
    void RebuildButtons();

    LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    void WinHelp(DWORD_PTR dwData, UINT nCmd);
    void OnPrinterSelChange();

    vx::contents::CPrinterCmb& GetPrinterCombo() { return m_combo; }
    CStatic& GetPrinterLabel() { return m_label; }
    int GetButtonCount() const { return m_nButtons; }
    BOOL GetButtonZeroChoice() const { return m_bButtonZeroPackage; }
    CSize GetButtonSize() const { return m_sizeButton; }
    CSize GetImageSizeOfStrip() const { return m_sizeImage; }
    // Puts the label and combo box right of the last button (the bar lays its buttons out).
    void PlaceControls();
    BOOL TranslateWidgetEvent(QObject* watched, void* qevent) override;

protected:
    struct Entry {
        UINT command;
        int image;
        UINT style;
        CString text;
    };
    void ApplyEntries();
    QIcon MakeIcon(int nImage) const;

    std::vector<BYTE> m_images[3]; // normal, hot, disabled bitmap files
    CStatic m_label;
    vx::contents::CPrinterCmb m_combo;
    UINT m_nHelpCtrlId = 0;
    int m_nButtons = 0;
    BOOL m_bButtonZeroPackage = FALSE;
    BOOL m_bRebuilding = FALSE;
    CSize m_sizeImage{0, 0};
    CSize m_sizeButton{0, 0};
    std::vector<Entry> m_entries;
    BOOL m_bPlacing = FALSE;
    DECLARE_MESSAGE_MAP()
};
