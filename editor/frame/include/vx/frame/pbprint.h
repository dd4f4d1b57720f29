// The print pages of the property bars: print the active document straight from the bar with
// the shown print quality and number of copies (labels) or print kind (stamps), without the
// print dialog. Printing goes through the print job (vx/view/printjob.h); a test print goes to
// the default printer, else the page's printer.
#pragma once
#include "vx/frame/proppage.h"

class CLayoutSheet;
class CVXPrinter;
class CVxDoc;

// Controls of the print pages.
constexpr UINT VX_IDC_PRINT_TITLE = 6610;
constexpr UINT VX_IDC_PRINT_QUALITY = 5143;
constexpr UINT VX_IDC_PRINT_COPIES = 5148;
constexpr UINT VX_IDC_PRINT_COPIES_SPIN = 5149;
constexpr UINT VX_IDC_PRINT_STAMP_ID = 5191;
constexpr UINT VX_IDC_PRINT_STAMP_STAMP = 5192;
constexpr UINT VX_IDC_PRINT_STAMP_TEST = 5193;
constexpr UINT VX_IDC_PRINT_STAMP_TEST_NOTE = 5196;
constexpr UINT VX_IDC_PRINT_NOW = 5350;
constexpr UINT VX_IDC_PRINT_DETAILS = 5351;
constexpr UINT VX_IDC_PRINT_PRINTER = 5352;
constexpr UINT VX_IDC_PRINT_COPIES_LABEL = 5353;
constexpr UINT VX_IDC_PRINT_PREVIEW = 5354;
constexpr UINT VX_IDC_PRINT_COLLAPSE = 8353;

constexpr UINT VX_IDB_NAVI_PRINT = 6506;
constexpr UINT VX_IDD_NAVI_PRINT_LABEL = 8107;
constexpr UINT VX_IDD_NAVI_PRINT_STAMP = 8108;
constexpr UINT VX_IDD_DOCK_PRINT_LABEL = 8201;
constexpr UINT VX_IDD_DOCK_PRINT_STAMP = 8202;

// Message 5434: more labels than the printer takes in one job.
constexpr UINT VX_IDS_PRINT_OVER_LIMIT = 5434;

// PBM_PRINTQUERY and PBM_PRINTSET codes.
constexpr WPARAM PBQ_CONTROLS = 1;
constexpr WPARAM PBQ_PRINTMODE = 2;
constexpr WPARAM PBQ_QUALITY = 2;
constexpr WPARAM PBQ_STAMPKIND = 3;
constexpr WPARAM PBQ_COPIES = 4;

namespace vx {
// The number of labels one job of the printer may hold (5000 when it reports none).
int PrintLabelLimit(const CVXPrinter* printer);
// The copies the printer takes (0 when it reports none).
int PrintCopyLimit(const CVXPrinter* printer);
} // namespace vx

class CNaviPrint : public CNaviDlg {
    DECLARE_DYNAMIC(CNaviPrint)
public:
    CNaviPrint();
    ~CNaviPrint() override;

    BOOL OnInitDialog() override;
    // Whether the paper's printer, option word or print modes differ from those shown.
    virtual BOOL SheetDiffers(const CLayoutSheet* paper);
    virtual void UpdateControls();
    // The print-mode flags the page asks for (0 without printer).
    virtual DWORD GetPrintMode(CVXPrinter* printer);

    // Prints the active document directly: copies (0 counts as 1) times the job's records,
    // numbering steps and pieces, refused with message 5434 over the printer's label limit.
    // The pages put out; 0 when nothing was printed, -1 when the job failed.
    int PrintNow(UINT copies, BOOL testPrint);

    CVXPrinter* GetPrinter() const { return m_printer; }

protected:
    LRESULT OnPaperMsg(WPARAM wParam, LPARAM lParam);
    void OnPrinterClicked();
    void OnDetailsClicked();
    void OnPreviewClicked();
    void OnUpdateDetails(CCmdUI* cmd);

    CVXPrinter* m_printer = nullptr;
    DWORD m_options = 0;
    DECLARE_MESSAGE_MAP()
};

class CNaviPrintLabel : public CNaviPrint {
    DECLARE_DYNCREATE(CNaviPrintLabel)
public:
    CNaviPrintLabel();

    // Print (the label picture) and preview take the pictures of bitmap 6506 (3 cells).
    void AttachIcons() override;
    void UpdateControls() override;
    DWORD GetPrintMode(CVXPrinter* printer) override;
    BOOL SheetDiffers(const CLayoutSheet* paper) override;
    UINT GetCopies() const { return m_copies; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void FillQuality();
    // The resolution chosen in the quality box; (0, 0) for none.
    CSize ChosenResolution();
    void ApplyQuality();
    void OnQualityChosen();
    void OnPrintClicked();
    void OnUpdateQuality(CCmdUI* cmd);
    LRESULT OnPrintQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintSet(WPARAM wParam, LPARAM lParam);

    UINT m_copies = 1;
    DECLARE_MESSAGE_MAP()
};

class CNaviPrintStamp : public CNaviPrint {
    DECLARE_DYNCREATE(CNaviPrintStamp)
public:
    CNaviPrintStamp();

    BOOL OnInitDialog() override;
    // Print (the stamp picture) and preview take the pictures of bitmap 6506.
    void AttachIcons() override;
    void UpdateControls() override;
    DWORD GetPrintMode(CVXPrinter* printer) override;
    // The checked print kind (5191 to 5193), 0 for none.
    int GetCheckedKind() const;

protected:
    void OnPrintClicked();
    void OnUpdateIdLabel(CCmdUI* cmd);
    LRESULT OnPrintQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintSet(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The dock's print panes (pane 0, collapse button 8353).
class CPropDockPrintLabel : public CNaviPrintLabel {
    DECLARE_DYNCREATE(CPropDockPrintLabel)
public:
    int GetPaneSlot() const override { return VX_PANE_PRINT; }
    BOOL OnInitDialog() override;
    // Print and details take the pictures of bitmap 8009 (3 cells).
    void AttachIcons() override;
};

class CPropDockPrintStamp : public CNaviPrintStamp {
    DECLARE_DYNCREATE(CPropDockPrintStamp)
public:
    int GetPaneSlot() const override { return VX_PANE_PRINT; }
    BOOL OnInitDialog() override;
    void AttachIcons() override;
};
