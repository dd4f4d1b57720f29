// The paper pages of the property bars: the media, format, length, automatic length, margin,
// orientation and background theme of the active page's paper. Two variants by the media of
// the page's printer: the label page for tape media (length, margin and a media list) and the
// stamp page for other media (a list of formats). The pages keep a copy of the paper and never
// change the real one: every change goes to the active label view as PBM_PAPER (code, value).
#pragma once
#include "vx/document/layoutsheet.h"
#include "vx/document/unitconv.h"
#include "vx/frame/proppage.h"

#include <memory>

class CComboBox;
class CVxDoc;

// Paper change codes of PBM_PAPER from a page to the view (the paper's ApplySetting codes).
constexpr WPARAM PBP_LENGTH = VX_SHEET_HEIGHT;             // 1: length, 720 per inch
constexpr WPARAM PBP_MARGIN_SPUN = VX_SHEET_MARGINS_TB;    // 4: margin from the spin
constexpr WPARAM PBP_AUTOLENGTH = VX_SHEET_AUTOLENGTH;     // 8: automatic length 1 or 0
constexpr WPARAM PBP_STAMP_FORMAT = VX_SHEET_FORMAT;       // 16: format id of the stamp list on tape media
constexpr WPARAM PBP_ORIENTATION = VX_SHEET_ORIENTATION;   // 32: 0 landscape, 1 portrait
constexpr WPARAM PBP_MEDIA = VX_SHEET_TAPE_FORMAT;         // 128: media or format id
constexpr WPARAM PBP_MARGIN_TYPED = VX_SHEET_MARGINS_TB2;  // 256: margin typed
// From the bars: rebuild from the document, or the whole changed paper (lParam).
constexpr WPARAM PBP_REBUILD = 64;
constexpr WPARAM PBP_WHOLE = WPARAM(-1);
constexpr WPARAM PBP_WHOLE_PREVIEW = WPARAM(-2);

// Controls of the paper pages.
constexpr UINT VX_IDC_SHEET_TITLE = 6630;
constexpr UINT VX_IDC_SHEET_ORIENT_ICON = 6633;
constexpr UINT VX_IDC_SHEET_HEAD_MEDIA = 6634;
constexpr UINT VX_IDC_SHEET_HEAD_SIZE = 6635;
constexpr UINT VX_IDC_SHEET_HEAD_ORIENT = 6636;
constexpr UINT VX_IDC_SHEET_FORMAT = 5820;
constexpr UINT VX_IDC_SHEET_LENGTH = 5821;
constexpr UINT VX_IDC_SHEET_LENGTH_SPIN = 5822;
constexpr UINT VX_IDC_SHEET_AUTOLENGTH = 5823;
constexpr UINT VX_IDC_SHEET_MEDIA = 5824;
constexpr UINT VX_IDC_SHEET_CHECK_MEDIA = 5825;
constexpr UINT VX_IDC_SHEET_LANDSCAPE = 5826;
constexpr UINT VX_IDC_SHEET_PORTRAIT = 5827;
constexpr UINT VX_IDC_SHEET_LENGTH_LABEL = 5836;
constexpr UINT VX_IDC_SHEET_PRINTER = 5900;
constexpr UINT VX_IDC_SHEET_FORMAT_LIST = 5901;
constexpr UINT VX_IDC_SHEET_MARGIN = 5905;
constexpr UINT VX_IDC_SHEET_MARGIN_SPIN = 5906;
constexpr UINT VX_IDC_SHEET_SHOW_THEME = 1067;
constexpr UINT VX_IDC_SHEET_COLLAPSE = 8354;

constexpr UINT VX_IDD_NAVI_SHEET_LABEL = 8102;
constexpr UINT VX_IDD_NAVI_SHEET_STAMP = 8103;
constexpr UINT VX_IDD_DOCK_SHEET_LABEL = 8203;
constexpr UINT VX_IDD_DOCK_SHEET_STAMP = 8204;

// The one-shot timers that commit a typed length and a typed margin, and their wait.
constexpr UINT_PTR VX_TIMER_SHEET_LENGTH = 11;
constexpr UINT_PTR VX_TIMER_SHEET_MARGIN = 12;
constexpr UINT VX_PAGE_COMMIT_DELAY = 1500;

// The paper pages' pictures: 11 cells (0 and 1 the label orientations, 2 automatic length,
// 6 check media, 7 background theme, 8 and 9 the stamp orientations).
constexpr UINT VX_IDB_SHEET_ICONS = 8005;
constexpr int VX_SHEET_ICON_CELLS = 11;

// Selects the entry whose item data is the value, searching from the last entry to the first
// (the last match wins) unless it is selected already; its index. Without a match entry 0 is
// selected (unless it already is) and -1 returned.
int SelectComboByItemData(CComboBox* combo, DWORD_PTR value);

class CNaviSheet : public CNaviDlg {
    DECLARE_DYNAMIC(CNaviSheet)
public:
    CNaviSheet();
    ~CNaviSheet() override;

    BOOL OnInitDialog() override;
    // Reloads everything from the active page's paper; FALSE without a document (the
    // printer is forgotten).
    virtual BOOL Rebuild();
    // Shows the copy's values.
    virtual void UpdateControls();
    // Label pages: 0 landscape, 1 portrait; stamp pages 8 and 9.
    virtual int GetOrientationIcon(int orientation) const { return orientation ? 1 : 0; }

    const CLayoutSheet& GetPaper() const { return m_paper; }
    CVXPrinter* GetPrinter() const { return m_printer; }

protected:
    LRESULT OnPaperMsg(WPARAM wParam, LPARAM lParam);
    void OnLandscape();
    void OnPortrait();
    // The media word in the three text templates (%s).
    void ApplyMediaWord();

    CLayoutSheet m_paper;
    CVXPrinter* m_printer = nullptr;
    CUnitConv m_conv;
    CString m_headingFormat;
    CString m_labelFormat;
    CString m_buttonFormat;
    DECLARE_MESSAGE_MAP()
};

class CNaviSheetLabel : public CNaviSheet {
    DECLARE_DYNCREATE(CNaviSheetLabel)
public:
    CNaviSheetLabel();
    ~CNaviSheetLabel() override;

    BOOL Rebuild() override;
    void UpdateControls() override;
    // The check-media button as an image button of bitmap 8005.
    void AttachIcons() override;

    // Commits what the length edit shows when it differs from the current length.
    void CommitLength();
    // Commits the typed margin: when it differs (or forced), PBM_PAPER (256, value).
    void CommitMargin(BOOL forced);
    // The margin shows bold while it is at or above the printer's minimum margin.
    BOOL IsMarginBold() const { return !m_marginNormalFont; }
    UINT_PTR GetRunningTimer() const { return m_timer; }

protected:
    void ShowLength(BOOL fromSpin);
    void ShowMargin();
    void OnAutoLength();
    void OnLengthSpin(NMHDR* header, LRESULT* result);
    void OnLengthChanged();
    void OnLengthKillFocus();
    void OnMarginSpin(NMHDR* header, LRESULT* result);
    void OnMarginChanged();
    void OnMarginKillFocus();
    void OnFormatChosen();
    void OnMediaChosen();
    void OnComboCloseUp();
    void OnCheckMedia();
    void OnShowTheme();
    void OnUpdateShowTheme(CCmdUI* cmd);
    void OnTimer(UINT_PTR id);
    void StartTimer(UINT_PTR id);
    void StopTimer(UINT_PTR id);
    void UpdateEnables();

    UINT_PTR m_timer = 0;
    BOOL m_marginNormalFont = TRUE;
    BOOL m_updating = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CNaviSheetStamp : public CNaviSheet {
    DECLARE_DYNCREATE(CNaviSheetStamp)
public:
    CNaviSheetStamp();
    BOOL Rebuild() override;
    void UpdateControls() override;
    int GetOrientationIcon(int orientation) const override { return orientation ? 9 : 8; }

protected:
    void OnFormatChosen();
    DECLARE_MESSAGE_MAP()
};

// The dock's paper panes (pane 1, collapse button 8354).
class CPropDockSheetLabel : public CNaviSheetLabel {
    DECLARE_DYNCREATE(CPropDockSheetLabel)
public:
    int GetPaneSlot() const override { return VX_PANE_PAPER; }
    BOOL OnInitDialog() override;
    // Orientation, automatic length, check media and theme as icon buttons of bitmap 8005.
    void AttachIcons() override;
};

class CPropDockSheetStamp : public CNaviSheetStamp {
    DECLARE_DYNCREATE(CPropDockSheetStamp)
public:
    int GetPaneSlot() const override { return VX_PANE_PAPER; }
    BOOL OnInitDialog() override;
    // The stamp orientation buttons as icon buttons of bitmap 8005.
    void AttachIcons() override;
};
