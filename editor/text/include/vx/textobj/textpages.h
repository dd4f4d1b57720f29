// The pages that edit how a text lies in its frame: the text page of a text object's sheet
// (template 14100), its modal details dialog of the fitting switches (14101) and the reduced
// page of the date/time object (14070). They hold plain values that the objects copy in and out.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/ui/commctl.h"

class CPosDlg;
class CTextPanel;

// Control ids of the text pages.
constexpr int IDC_TEXT_HALIGN = 14121;
constexpr int IDC_TEXT_VALIGN = 14122;
constexpr int IDC_TEXT_CHARSPACE = 14124;
constexpr int IDC_TEXT_CHARSPIN = 14125;
constexpr int IDC_TEXT_LINESPACE = 14126;
constexpr int IDC_TEXT_LINESPIN = 14127;
constexpr int IDC_TEXT_MODE = 14128;
constexpr int IDC_TEXT_DETAILS = 14129;
constexpr int IDC_TEXT_LAYOUTPIC = 14130;
constexpr int IDC_TEXT_ORIENTPIC = 14132;
constexpr int IDC_TEXT_ROTRIGHT = 14133;
constexpr int IDC_TEXT_ROTLEFT = 14134;
constexpr int IDC_TEXT_VERTICAL = 14135;
constexpr int IDC_TEXT_INLINE = 14136;
constexpr int IDC_TEXT_SHRINK = 14160;
constexpr int IDC_TEXT_CLIP = 14161;
constexpr int IDC_TEXT_AUTOLF = 14162;
constexpr int IDC_TEXT_ASPECT = 14163;
constexpr int IDC_TEXT_AVOID = 14164;
constexpr int IDC_TEXT_STOREDEF = 14165;
constexpr int IDC_TEXT_RESETDEF = 14166;
constexpr int IDC_TEXT_FIXEDSIZE = 14071;
constexpr int IDC_TEXT_KEEPASPECT = 14072;

// The fitting mode at a position of the mode lists, and back (-1 / 0 outside).
int TextModeAtListPosition(int position);
int TextListPositionOfMode(int mode);

// A spacing as its field shows it (0 as the normal text) and read back from the field (the
// normal text and text that is no number as 0, clamped to low..high).
CString FormatTextSpacing(int value, const CString& normalText);
int ParseTextSpacing(const CString& text, const CString& normalText, int low, int high);

class CTextDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CTextDlg)
public:
    CTextDlg();
    ~CTextDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void RefreshOrientation();
    void RefreshLayoutPreview();
    void OnModeChosen();
    void OnDetails();

    int m_horizontalAlignment = 0;
    int m_verticalAlignment = -1;
    int m_inLineAlignment = 0;
    int m_control = 3;
    int m_charSpace = 0;
    int m_lineSpace = 0;
    BOOL m_modified = FALSE;
    BOOL m_vertical = FALSE;
    int m_angle = 0;
    int m_shrink = 0;
    int m_autoLF = 0;
    int m_aspectNormal = 0;
    int m_clipFrame = 0;
    int m_avoidImage = 0;
    BOOL m_verticalLocked = FALSE;
    CString m_lineNormalText;
    CString m_charNormalText;
    CPosDlg* m_pPositionPage = nullptr;
    // The pictures the previews show: one per mode (strip 14006) and one per direction and
    // rotation (strip 14005).
    int m_layoutPicture = -1;
    int m_orientationPicture = -1;
    CSpinButtonCtrl m_charSpin;
    CSpinButtonCtrl m_lineSpin;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillAlignmentLists();
    BOOL m_bFilling = FALSE;
};

class CTextAdvancedDlg : public CDialogHelp {
    DECLARE_DYNCREATE(CTextAdvancedDlg)
public:
    CTextAdvancedDlg(CWnd* parent = nullptr);
    ~CTextAdvancedDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyEnablingRules();

    int m_control = 3;
    int m_shrink = 0;
    int m_clip = 0;
    int m_autoLF = 0;
    int m_aspectNormal = 0;
    int m_clipFrame = 0;
    int m_avoidImage = 0;
    // The panel whose mode defaults the buttons store and reset; the shared one unless the
    // owner names another before the dialog starts.
    CTextPanel* m_pTextPanel = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CSimpleTextDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CSimpleTextDlg)
public:
    CSimpleTextDlg();
    ~CSimpleTextDlg() override;

    void EnableFixedFrameSize(BOOL enable) { m_fixedFrameEnabled = enable; }
    void EnableKeepAspect(BOOL enable) { m_keepAspectEnabled = enable; }
    void EnableDirectionButtons(BOOL enable) { m_directionEnabled = enable; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void RefreshOrientation();

    CPosDlg* m_pPositionPage = nullptr;
    int m_charAlignment = 0;
    int m_lineAlignment = 1;
    BOOL m_fixedFrameSize = TRUE;
    BOOL m_keepAspect = TRUE;
    int m_charSpace = 0;
    BOOL m_modified = FALSE;
    BOOL m_vertical = FALSE;
    int m_angle = 0;
    CString m_normalText;
    BOOL m_fixedFrameEnabled = TRUE;
    BOOL m_keepAspectEnabled = TRUE;
    BOOL m_directionEnabled = TRUE;
    int m_orientationPicture = -1;
    CSpinButtonCtrl m_charSpin;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillAlignmentLists();
    BOOL m_bFilling = FALSE;
};
