// The print dialogs: the label dialog (output, options, copies, numbering, pieces, records,
// pages) and the stamp dialog (identification label, stamp or test print, document type). Both
// work on a copy of the caller's print context and write it back on OK.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/view/printcontext.h"

#include <vector>

class CVxDoc;
class CLayoutSheet;
class CVXPrinter;

constexpr UINT VX_IDD_PRINT_LABEL = 5101;
constexpr UINT VX_IDD_PRINT_STAMP = 5102;
constexpr UINT VX_IDS_TOO_MANY_LABELS = 5434;
constexpr UINT VX_IDS_OTHER_PAPER = 5439;

// One row of the label dialog's options list.
struct VxPrintOption {
    DWORD flag;
    UINT text;
};

namespace vx {
// The options the printer offers, in the list's order; the direct output row only when the
// sheet can print directly. option20: the sheet's option bit 0x20 (no half cut or chain
// printing; no cut at all without half cut).
std::vector<VxPrintOption> PrintOptionRows(DWORD availableModes, BOOL option20, int directPrint);
// The picture table for the printer id (series character in the low byte, model in the high
// one): (combination, picture) pairs ended by -1, or null for none; tableNumber gets T1..T17.
const int* GetOutputPictureTable(DWORD printerId, BOOL tapeMedia, BOOL option20, int* tableNumber = nullptr);
// The picture of the checked option flags: special tape drops the cut flags; 0 for none.
int FindOutputPicture(const int* table, DWORD checkedFlags);
// Copies x records x numbering steps x pieces of the active page, or of every page with the
// active page's printer and paper.
LONGLONG CountLabels(CVxDoc* doc, const CPrintContext& context, BOOL allPages);
// The stamp dialog's flags: 0x80 for the stamp output, the document type (item 0 to 3) in 0xF000.
DWORD StampPrintModeFlags(DWORD flags, BOOL stamp, int documentType);
} // namespace vx

class CPrintDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CPrintDlg)
public:
    CPrintDlg(UINT nIDTemplate, CVxDoc* doc, const CPrintContext& context, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    virtual DWORD GetPrintModeFlags() { return m_flags; }
    virtual void FillControls(CLayoutSheet* sheet);
    // FALSE keeps the dialog open.
    virtual BOOL StoreToContext(CPrintContext& context) = 0;

    // Pages with the active page's printer and paper, pieces and objects of the active page.
    void CountPages();
    // Hides each group box with the controls after it up to the next group box, moving later
    // controls and the buttons up and shrinking the dialog; the height taken away.
    int HideGroups(const std::vector<int>& groups);

    CVxDoc* m_doc;
    CLayoutSheet* m_sheet = nullptr;
    CVXPrinter* m_printer = nullptr;
    CPrintContext m_context;
    DWORD m_flags = 0;
    DWORD m_flagsAtOpen = 0;
    CSize m_resolutionAtOpen;
    int m_samePrinterPages = 0;
    int m_pageCount = 0;
    int m_pieces = 1;
    int m_numbered = 0;
    int m_bound = 0;
    int m_maxNumbered = 0;
    int m_maxBound = 0;
};

class CPrintDlgLabel : public CPrintDlg {
    DECLARE_DYNAMIC(CPrintDlgLabel)
public:
    CPrintDlgLabel(CVxDoc* doc, const CPrintContext& context, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void FillControls(CLayoutSheet* sheet) override;
    BOOL StoreToContext(CPrintContext& context) override;
    // The dialog's values into the context: range, pieces, numbering, pages.
    void ContextFromControls(CPrintContext& context);
    // The maximum copies the fields allow (5000 when the printer reports none).
    int MaxCopies() const;

    std::vector<VxPrintOption> m_options;
};

class CPrintDlgStamp : public CPrintDlg {
    DECLARE_DYNAMIC(CPrintDlgStamp)
public:
    CPrintDlgStamp(CVxDoc* doc, const CPrintContext& context, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void FillControls(CLayoutSheet* sheet) override;
    BOOL StoreToContext(CPrintContext& context) override;
};
