// The MaxiCode and DataBar settings pages of the barcode property sheet. Each edits a copy of its
// kind's record; the barcode copies the record in before the sheet opens and takes it back
// after OK.
#pragma once
#include "vx/barcode/bcd2dsettings.h"
#include "vx/document/vxdlg.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"

class CBcdSheet;

// MaxiCode: the mode and structured append.
class CBcdMaxiDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdMaxiDlg)
public:
    CBcdMaxiDlg();
    ~CBcdMaxiDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* pDX) override;

    void OnJointClicked();

    MaxiCodeSettings settings;
    CBcdSheet* sheet = nullptr;

    CComboBox modeList;
    CSpinButtonCtrl jointCountSpin;
    CSpinButtonCtrl jointSpaceSpin;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void FillModes();
    void EnableControls();
    void ReadMode();
};

// DataBar: kind, character count, segments, module width and the readable line.
class CBcdRssDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdRssDlg)
public:
    CBcdRssDlg();
    ~CBcdRssDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The width buttons (0 large, 1 medium, 2 small, 3 minimum) for a stored module width and
    // back; without fine printing the minimum is the small width.
    static int WidthIndexOf(int moduleWidth, bool fine);
    static int ModuleWidthOf(int index, bool fine);
    // The alignment buttons (0 left, 1 centre, 2 right, 3 justified) for textAlign and back.
    static int AlignIndexOf(int textAlign);
    static int TextAlignOf(int index);

    // What the sheet and the input page read while the page may be open: the kind chosen, the
    // automatic-length box and the count as typed, each the stored value without a window.
    int CurrentKind() const;
    int CurrentLengthAuto() const;
    int CurrentCount() const;
    // The typed count is digits and a length the committed protocol takes with the chosen
    // kind; else message 15853 and the kind's maximum in its place.
    BOOL ValidateCount();

    void OnKindChanged();
    void OnAutoClicked();
    void OnShowTextClicked();
    void OnWidthClicked();
    void OnAdd01Clicked();
    void OnCountChanged();
    void OnCountSpin(NMHDR* nmhdr, LRESULT* result);

    RssSettings settings;
    int widthIndex = 2;
    int alignIndex = 0;
    // The label's printer prints the narrowest width.
    int fine = 0;
    CBcdSheet* sheet = nullptr;

    CComboBox kindList;
    CSpinButtonCtrl countSpin;
    CSpinButtonCtrl segmentSpin;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void FillKinds();
    void EnableControls();
    // The count capped at the kind's highest, written back, and the spin's range.
    void LimitCount(int kind, int count);
    int CommittedProtocol() const;
};
