// The protocol page (the symbologies this installation makes, described, with the commit of a
// new protocol when the page is left) and the setup page of the linear and postal codes.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"

class CBcdSheet;

class CBcdSetupDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdSetupDlg)
public:
    CBcdSetupDlg();
    ~CBcdSetupDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // minCount and maxCount of the protocol (kept when the encoder has none).
    void SetCountLimits(int protocol);
    // The protocol's defaults, after a new protocol was committed.
    void ResetForProtocol(int protocol);
    // The controls the protocol offers.
    void EnableForProtocol();
    // The typed count is digits and a length the protocol takes; else message 15853 and the
    // maximum in its place.
    BOOL ValidateCount();
    // The count as typed while the window exists, else the stored one.
    int CurrentCount() const;

    void OnAutoClicked();
    void OnZeroFillClicked();
    void OnShowCharactersClicked();
    void OnCountChanged();
    void OnCountSpin(NMHDR* nmhdr, LRESULT* result);
    void OnBarChoice();
    void OnMarginClicked();

    CEdit countEdit;
    CButton marginButton;
    CButton showCharactersButton;
    CButton autoButton;
    CButton zeroFillButton;
    CSpinButtonCtrl countSpin;
    int widthIndex = -1;
    int ratioIndex = -1;
    int alignIndex = -1;
    int showCharacters = 0;
    int checkDigit = 0;
    int autoLengths = 0;
    int margin = 1;
    int removeParentheses = 0;
    int sameLengthBar = 0;
    int count = 0;
    int minCount = 0;
    int maxCount = 0;
    CString title;
    int bearerBar = 1;
    int zeroFill = 0;
    CBcdSheet* sheet = nullptr;

protected:
    DECLARE_MESSAGE_MAP()

private:
    int Protocol() const;
    // The width and ratio choice may not read well (warning 15866).
    bool IsRiskyChoice() const;
    void ShowRiskWarning();
};

class CBcdProtocolDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdProtocolDlg)
public:
    CBcdProtocolDlg();
    ~CBcdProtocolDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange* pDX) override;

    void FillProtocolList();
    void OnSelectionChanged();
    // The description of the protocol (with the settings page swapped at once when asked);
    // 0, nothing changed, for a protocol without a row or name.
    int Describe(int protocol, int switchPages, int pluginIndex);
    // The position page's size controls, off for POSTNET and the postal code.
    void UpdateSizeControls();
    // Message 15851: the typed data goes with the protocol change.
    int ConfirmDataLoss();
    // The item data of the list's selection; none: -1.
    int SelectedData() const;
    // The sample area painted white and the selected entry's picture in it.
    void OnPaint() override;
    void DrawSample(CDC* dc, const RECT& sampleRect);
    // Where picture n stands across the area: 0 left, 1 centred, 2 right.
    static int SamplePlacement(int n);
    void LoadSamples();

    CListBox protocolList;
    CString description;
    CBcdSheet* sheet = nullptr;
    int protocol = 0;
    int committedProtocol = 0;
    int pluginIndex = -1;
    int committedPluginIndex = -1;
    // The sample pictures 0-9 and 10-19 (bitmaps 15000 and 15001).
    CImageList samplesLow;
    CImageList samplesHigh;
    // The QR model the list committed (2 Micro); -1 while it is the object's.
    int qrModel = -1;
    int CurrentQrModel() const;

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The QR page's model as the list sees it: 2 Micro.
    int QrModel() const;
    void SetQrModel(int model);
    void SelectProtocolEntry(int protocol);
};

// The description text of a protocol (string 15730 filled); empty for one without a row.
CString BcdProtocolDescription(int protocol);
