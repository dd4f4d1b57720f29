// The input page of the barcode sheet: the data text with its numbered spans between markers,
// the protocol's title and the character count it allows.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/ui/ctl.h"

class CBcdSheet;

// 0 when Codabar text (markers U+00D5/U+00D6 allowed at its ends) begins and ends with a start/stop
// letter A-D and holds none between them; 15854 when an end lacks one, 15855 for one inside. An
// empty text passes.
int CheckCodabarStartStop(const CString& text);

class CBcdInputDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdInputDlg)
public:
    CBcdInputDlg();
    ~CBcdInputDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // Refuses data the linear code cannot take (wrong length, Codabar start/stop letters) with
    // a message; the sheet stays open.
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Two-dimensional and postal codes mark spans with "[>" and "<]", the others with U+00D5
    // and U+00D6 (the bytes the linear data keeps for them).
    void SetSpanMarkers(int protocol);
    void UpdateProtocolTitle(int protocol);
    void UpdateLengthTitle();
    // The text without either marker.
    CString StripSpanMarkers(const CString& text) const;
    // The data field's text while the window exists, else dataText.
    CString CurrentText() const;

    int add01 = 0;
    CString dataText;
    CString protocolTitle;
    CString lengthTitle;
    CString controlCodeText;
    CString postalCode;
    CString countryCode;
    CString serviceClass;
    int spanCount = 0;
    int dataLimit = 0;
    CString spanCloseMarker;
    CString spanOpenMarker;
    CBcdSheet* sheet = nullptr;
    int startStop = 0; // Codabar: 0 from the data, 1-4 A-D

protected:
    DECLARE_MESSAGE_MAP()

private:
    void OnDataChanged();
    void OnStartStopChanged();
    int Protocol() const;
    // Shows the controls the committed protocol offers.
    void ShowForProtocol();
};
