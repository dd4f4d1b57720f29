// The text page: font and layout of the selected text (face, size, bold, italic, underline,
// effect, alignment, sizing mode, writing direction; in the dock form also vertical alignment,
// spacing, combined characters and numbering). It never changes objects itself: each change
// goes to the active label view as a change record, committed as the user types.
#pragma once
#include "vx/frame/proppage.h"
#include "vx/gdi/gdiobj.h"
#include "vx/textobj/arrangepanel.h"
#include "vx/textobj/fontpanel.h"
#include "vx/textobj/textpanel.h"

constexpr UINT VX_IDD_NAVITEXT = 8105;
constexpr UINT VX_IDD_DOCKTEXT = 8205;

// Controls of both templates.
constexpr UINT VX_IDC_TEXT_TITLE = 6650;
constexpr UINT VX_IDC_TEXT_FACE = 14402;
constexpr UINT VX_IDC_TEXT_SIZE = 14403;
constexpr UINT VX_IDC_TEXT_BOLD = 14404;
constexpr UINT VX_IDC_TEXT_ITALIC = 14405;
constexpr UINT VX_IDC_TEXT_UNDERLINE = 14406;
constexpr UINT VX_IDC_TEXT_EFFECT = 14407;
constexpr UINT VX_IDC_TEXT_SIZING = 14409;
constexpr UINT VX_IDC_TEXT_VERTICAL_DOCK = 14410;
constexpr UINT VX_IDC_TEXT_SMALLER = 14411;
constexpr UINT VX_IDC_TEXT_LARGER = 14412;
constexpr UINT VX_IDC_TEXT_CENTER = 14413;
constexpr UINT VX_IDC_TEXT_RIGHT = 14414;
constexpr UINT VX_IDC_TEXT_JUSTIFY = 14415;
constexpr UINT VX_IDC_TEXT_EQUAL = 14416;
constexpr UINT VX_IDC_TEXT_VTOP = 14417;
constexpr UINT VX_IDC_TEXT_VMIDDLE = 14418;
constexpr UINT VX_IDC_TEXT_VBOTTOM = 14419;
constexpr UINT VX_IDC_TEXT_CHARSPACE = 14124;
constexpr UINT VX_IDC_TEXT_CHARSPIN = 14125;
constexpr UINT VX_IDC_TEXT_LINESPACE = 14126;
constexpr UINT VX_IDC_TEXT_LINESPIN = 14127;
constexpr UINT VX_IDC_TEXT_VERTICAL = 6651;
constexpr UINT VX_IDC_TEXT_HORIZONTAL = 6652;
constexpr UINT VX_IDC_TEXT_DIRECTION_ICON = 6653;
// The dock's pictures beside the character and line spacing.
constexpr UINT VX_IDC_TEXT_CHARSPACE_ICON = 14400;
constexpr UINT VX_IDC_TEXT_LINESPACE_ICON = 14401;
constexpr UINT VX_IDC_TEXT_NUMBERING = 713;
constexpr UINT VX_IDC_TEXT_COMBINED = 714;
constexpr UINT VX_IDC_TEXT_SEPARATOR = 8352;
constexpr UINT VX_IDC_TEXT_EXTEND = 8351;
constexpr UINT VX_IDC_TEXT_COLLAPSE = 8355;
// Menu items: effects 3219..3226, sizing modes 14619..14623, details 14624.
constexpr UINT VX_ID_TEXT_EFFECT_FIRST = 3219;
constexpr UINT VX_ID_TEXT_EFFECT_LAST = 3226;
constexpr UINT VX_ID_TEXT_SIZING_FIRST = 14619;
constexpr UINT VX_ID_TEXT_SIZING_LAST = 14623;
constexpr UINT VX_ID_TEXT_SIZING_DETAILS = 14624;
// The commit timers: 1 typed size, 2 typed size after the box lost the focus, 3 character
// spacing, 4 line spacing.
constexpr UINT_PTR VX_TEXT_TIMER_SIZE = 1;
constexpr UINT_PTR VX_TEXT_TIMER_SIZE_LEFT = 2;
constexpr UINT_PTR VX_TEXT_TIMER_CHARSPACE = 3;
constexpr UINT_PTR VX_TEXT_TIMER_LINESPACE = 4;
constexpr UINT VX_TEXT_COMMIT_MS = 1500;
// The pictures: the Express buttons, the dock's buttons, the sizing-mode button by mode.
constexpr UINT VX_IDB_TEXT_PAGE = 6505;
constexpr UINT VX_IDB_TEXT_PANE = 8006;
constexpr UINT VX_IDB_TEXT_SIZING = 8010;
// The direction pictures of VX_IDB_TEXT_PAGE.
constexpr int VX_TEXT_IMAGE_VERTICAL = 8;
constexpr int VX_TEXT_IMAGE_HORIZONTAL = 9;

namespace vx {
// The page's alignment value after a press (pressed) or release of an alignment button.
int TextAlignmentOfButton(UINT button, BOOL pressed, BOOL rightToLeft);
// Whether the button shows pressed for the value.
BOOL IsTextAlignmentButtonPressed(UINT button, int value, BOOL rightToLeft);
// The arranged-text code sent with an alignment value (0..4), and the value of a code read
// back from an arranged text.
int ArrangeCodeOfAlignment(int value, BOOL rightToLeft);
int AlignmentOfArrangeCode(int code);
// The mode value of a sizing-mode menu item (-1 for none), and the item of a mode.
int SizingModeOfItem(UINT item);
UINT SizingItemOfMode(int mode);
// The typed size in tenths of a point; 0 for text that is not a number (or not above 0).
int ParseTypedFontSize(const CString& text);
// The spin step of a spacing edit: to the next multiple of 5 in the direction, clamped.
int StepSpacing(int value, BOOL up, int low, int high);
} // namespace vx

class CNaviText : public CNaviDlg {
    DECLARE_DYNCREATE(CNaviText)
public:
    CNaviText();
    ~CNaviText() override;

    BOOL OnInitDialog() override;
    void AttachIcons() override;

    // Rereads the font controls: null = the selection; else a text object, a CFontPanel or a
    // CFontStatus.
    void ShowFont(CObject* source);
    // Rereads the layout controls: null = the selection; else a CTextPanel or CTextStatus
    // (all of it), a CArrangePanel or CArrangeTxtStatus (its alignment).
    void ShowLayout(CObject* source);
    BOOL IsRightToLeftDocument() const;

    // The change records, as last sent.
    CFontStatus m_fontStatus;
    CTextStatus m_textStatus;
    CArrangeTxtStatus m_arrangeStatus;
    int m_bold = 0;
    int m_italic = 0;
    int m_underline = 0;
    int m_vertical = 0;
    // The alignment value; -1 when the selection is mixed.
    int m_alignment = 0;
    int m_effect = 0;
    int m_sizing = 3;
    int m_params[5]{};
    BOOL m_bDetails = FALSE;
    BOOL m_bMonochrome = FALSE;
    BOOL m_bSizeChosen = FALSE;
    // The sizing-mode button's pictures (one per mode).
    CIconButtonSet m_sizingIcons;

protected:
    void SetupControls();
    void AttachSizingIcon();
    // The direction picture (Express) follows the writing direction.
    void ShowDirectionIcon();
    // Shows image of the list in the picture static id, through the bitmap that backs it.
    void ShowStaticImage(UINT id, CImageList* list, int image, CBitmap& picture);
    void FillSizeList();
    void ShowAlignmentButtons();
    void ShowSizingLabel();
    void SendFont(WPARAM mask, BOOL focus = TRUE);
    void SendLayout(WPARAM layoutMask, WPARAM arrangeMask);
    void CommitTypedSize(UINT_PTR timer);
    void SetSizeText(int tenths);
    void ChooseSizingMode(int mode);
    void ApplyModeParameters(int mode);
    void KillSizeTimers();
    // The typed size one step larger (-1) or smaller (-2), sent as that step.
    void StepTypedSize(int step);
    int CheckOf(UINT id) const;

    void OnFaceChange();
    void OnFaceCloseUp();
    void OnSizeChange();
    void OnSizeEdit();
    void OnSizeCloseUp();
    void OnSizeKillFocus();
    void OnLarger();
    void OnSmaller();
    void OnBoldItalic();
    void OnUnderline();
    void OnEffectButton();
    void OnEffect(UINT id);
    void OnAlignment(UINT id);
    void OnSizingButton();
    void OnSizingItem(UINT id);
    void OnSizingDetails();
    void OnDirection(UINT id);
    void OnNumbering();
    void OnTimer(UINT_PTR id);
    virtual void OnSpacingTimer(UINT_PTR) {}
    LRESULT OnFontRefresh(WPARAM wParam, LPARAM lParam);
    LRESULT OnLayoutRefresh(WPARAM wParam, LPARAM lParam);
    // The selection's font and layout again.
    LRESULT OnPageRefresh(WPARAM, LPARAM);
    // Timer 1 runs for the typed size.
    BOOL m_bSizeTimer = FALSE;
    // The page writes a box itself: its change notices are not the user's.
    BOOL m_bSettingSize = FALSE;
    CBitmap m_directionPicture;
    DECLARE_MESSAGE_MAP()
};

// The dock's text pane (pane 2).
class CPropDockText : public CNaviText {
    DECLARE_DYNCREATE(CPropDockText)
public:
    CPropDockText();
    ~CPropDockText() override;

    int GetPaneSlot() const override { return VX_PANE_TEXT; }
    BOOL OnInitDialog() override;
    void AttachIcons() override;
    // Compact (only the controls before the separator) or extended.
    void SetExtended(BOOL extended);
    BOOL IsExtended() const { return m_bExtended; }
    int GetCompactWidth() const { return m_nCompactWidth; }
    int GetExtendedWidth() const { return m_nExtendedWidth; }

    // -1 when mixed.
    int m_vAlignment = 1;
    int m_charSpace = 0;
    int m_lineSpace = 0;

protected:
    void OnVerticalToggle();
    void OnCombined();
    void OnVAlign(UINT id);
    void OnCharSpaceChange();
    void OnLineSpaceChange();
    void OnSpin(NMHDR* nmhdr, LRESULT* result);
    void OnExtend();
    void OnSpacingTimer(UINT_PTR id) override;
    LRESULT OnDockLayoutRefresh(WPARAM wParam, LPARAM lParam);
    void ShowSpacing();

    BOOL m_bExtended = FALSE;
    BOOL m_bApplyingInit = FALSE;
    int m_nCompactWidth = 0;
    int m_nExtendedWidth = 0;
    CBitmap m_spacingPictures[2];
    DECLARE_MESSAGE_MAP()
};
