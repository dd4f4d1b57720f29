// The settings pages of the two-dimensional kinds in the barcode property sheet. Each page
// edits a copy of its kind's record; the barcode copies the record in before the sheet opens
// and takes it back after OK.
#pragma once
#include "vx/barcode/bcd2dsettings.h"
#include "vx/document/vxdlg.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"

#include <string>

class CBcdSheet;

// QR Code, also for Micro QR Code objects.
class CBcdQrcodeDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdQrcodeDlg)
public:
    CBcdQrcodeDlg();
    ~CBcdQrcodeDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The version's highest value for a model (0, 1 or Micro).
    static int MaxVersion(int model);

    void OnModelChanged();
    void OnEccChanged();
    void OnVersionAutoClicked();
    void OnRemoveClicked();
    void OnJointClicked();

    QrCodeSettings settings;
    // The object is a Micro QR Code: the model cannot be changed here.
    int micro = 0;
    CBcdSheet* sheet = nullptr;

    CComboBox modelList;
    CComboBox cellSizeList;
    CComboBox eccList;
    CComboBox codePageList;
    CSpinButtonCtrl versionSpin;
    CSpinButtonCtrl jointCountSpin;
    CSpinButtonCtrl jointSpaceSpin;

protected:
    DECLARE_MESSAGE_MAP()

private:
    int SelectedModel() const;
    void FillEccList(int model);
    void EnableControls();
    // Reads the combo boxes into the record.
    void ReadLists();
};

// Data Matrix.
class CBcdDataMatrixDlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdDataMatrixDlg)
public:
    CBcdDataMatrixDlg();
    ~CBcdDataMatrixDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Puts the header codes of the settings in front of the ANSI data: 2 when a header code
    // was added, 1 when an escaping "@" was, 0 when the data is unchanged.
    static int PrefixData(const CBcdDataMatrixData& settings, std::string& data);

    void OnCheckClicked();

    CBcdDataMatrixData settings;
    CBcdSheet* sheet = nullptr;

    CComboBox shapeList;
    CComboBox cellSizeList;
    CComboBox macroList;
    CSpinButtonCtrl jointCountSpin;
    CSpinButtonCtrl jointSpaceSpin;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void EnableControls();
    void ReadLists();
};

// PDF417.
class CBcdPdf417Dlg : public CPropertyPageHelp {
    DECLARE_DYNCREATE(CBcdPdf417Dlg)
public:
    CBcdPdf417Dlg();
    ~CBcdPdf417Dlg() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The width buttons (0 large, 1 medium, 2 small, 3 minimum) for a stored module width and
    // back; without fine printing the minimum is the small width.
    static int WidthIndexOf(int moduleWidth, bool fine);
    static int ModuleWidthOf(int index, bool fine);

    void OnKindChanged();
    void OnEccChanged();
    void OnWidthClicked();
    void OnCheckClicked();

    Pdf417Settings settings;
    int widthIndex = 1;
    // The label's printer prints the narrowest width.
    int fine = 0;
    CBcdSheet* sheet = nullptr;

    CComboBox kindList;
    CComboBox eccList;
    CSpinButtonCtrl columnSpin;
    CSpinButtonCtrl rowSpin;
    CSpinButtonCtrl jointCountSpin;
    CSpinButtonCtrl jointSpaceSpin;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void EnableControls();
};
