// The print dialogs: the label dialog (output, options, copies, numbering, pieces, records,
// pages) and the stamp dialog (identification label, stamp or test print, document type). Both
// work on a copy of the caller's print context and write it back on OK.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/print/devmode.h"
#include "vx/ui/ctl.h"
#include "vx/document/printcontext.h"

#include <memory>
#include <vector>

class CBitmap;
class CDC;
class CVxDoc;
class CLayoutSheet;
class CVXPrinter;

constexpr UINT VX_IDD_PRINT_LABEL = 5101;
constexpr UINT VX_IDD_PRINT_STAMP = 5102;
constexpr UINT VX_IDS_TOO_MANY_LABELS = 5434;
constexpr UINT VX_IDS_OTHER_PAPER = 5439;
constexpr UINT VX_IDS_CUT_HINT = 5438;
// Items of the output combo besides the output rows' texts (the item data is the string id).
constexpr UINT VX_IDS_OUTPUT_HIGH = 5408;
constexpr UINT VX_IDS_OUTPUT_STANDARD = 5409;
constexpr UINT VX_IDS_OUTPUT_HIGH_HG = 5418;
constexpr UINT VX_IDS_OUTPUT_HIGH_SPEED = 5420;
// Messages to the print property bar: asking what it remembers and telling it what was chosen.
constexpr UINT VX_PBM_PRINTQUERY = 1156;
constexpr UINT VX_PBM_PRINTSET = 1157;
constexpr WPARAM VX_PBQ_PRINTMODE = 2;
constexpr WPARAM VX_PBQ_STAMPKIND = 3;
constexpr WPARAM VX_PBQ_COPIES = 4;
// Media flags the dialogs read.
constexpr DWORD VX_MEDIA_HIGH_SPEED = 0x20000;
constexpr DWORD VX_MEDIA_CUT_HINT = 0x2000000;

// One row of the label dialog's options list.
struct VxPrintOption {
    DWORD flag;
    UINT text;
};

// One output choice: the print-mode flag and its texts when set and when clear (0: none).
struct VxOutputRow {
    DWORD flag;
    UINT whenSet;
    UINT whenClear;
};

// The output combo of a printer: its items (string ids, in order) and the output row that gave
// the first of them (null: "Standard").
struct VxOutputChoices {
    std::vector<UINT> items;
    const VxOutputRow* row = nullptr;
    // The text of the high-resolution item (its item data stays VX_IDS_OUTPUT_HIGH).
    UINT highText = VX_IDS_OUTPUT_HIGH;
};

// The cut pictures' strips (5000, and 5001 as mirror printing shows them): cells of this width
// side by side, cell n for picture n.
constexpr UINT VX_IDB_CUT_PICTURES = 5000;
constexpr UINT VX_IDB_CUT_PICTURES_MIRROR = 5001;
constexpr int VX_CUT_PICTURE_CELL = 96;

namespace vx {
// The output items: the first row whose flag the printer offers (else "Standard"), then from the
// printer's resolutions high resolution and "High Speed". tape: the sheet is tape media.
VxOutputChoices OutputChoices(DWORD availableModes, size_t resolutionCount, BOOL highSpeed, DWORD printerId,
                              BOOL tape);
// The item chosen when the dialog opens, from the sheet's resolution and the flags.
UINT OutputSelection(const VxOutputChoices& choices, DWORD flags, CSize current,
                     const std::vector<vx::print::Resolution>& resolutions);
// The flags with every offered output row set by the selected item (set when it is the row's
// first text, else cleared).
DWORD ApplyOutputSelection(DWORD flags, DWORD availableModes, UINT selected);
// The resolution an output item prints with; FALSE without resolution entries.
BOOL ResolutionForOutputItem(UINT item, const std::vector<vx::print::Resolution>& resolutions, BOOL highSpeed,
                             vx::print::Resolution& out);
// The options the printer offers, in the list's order; the direct output row only when the
// sheet can print directly. option20: the sheet's option bit 0x20 (no half cut or chain
// printing; no cut at all without half cut).
std::vector<VxPrintOption> PrintOptionRows(DWORD availableModes, BOOL option20, int directPrint);
// The picture table for the printer id (series character in the low byte, model in the high
// one): (combination, picture) pairs ended by -1, or null for none; tableNumber gets T1..T17.
const int* GetOutputPictureTable(DWORD printerId, BOOL tapeMedia, BOOL option20, int* tableNumber = nullptr);
// The picture of the checked option flags: special tape drops the cut flags; 0 for none.
int FindOutputPicture(const int* table, DWORD checkedFlags);
// Draws cell index of the strip scaled into the rectangle; FALSE when the strip lacks it.
BOOL DrawBitmapStripCell(CDC* dc, const CBitmap& strip, int index, int cellWidth, const RECT& target);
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
    // The printer's driver settings on a copy of the sheet: 0 cancelled, 1 confirmed, 2
    // confirmed with the copy's printer replaced.
    virtual int RunDriverProperties(CLayoutSheet& copy);
    // The document's first label view, else the active one.
    CWnd* FirstLabelView() const;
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

protected:
    void OnProperties();
    void OnPreview();
    // What the print property bar remembers (message 1156), 0 without bars.
    static LRESULT AskPrintBar(WPARAM item);
    static void TellPrintBar(WPARAM item, LPARAM value);
    // The preview button: only outside the preview, Snap mode and automation.
    void ShowPreviewButton();
    // Before Properties reads the controls (the label dialog hides its hint).
    virtual void OnBeforeProperties() {}
    DECLARE_MESSAGE_MAP()
};

class CPrintDlgLabel : public CPrintDlg {
    DECLARE_DYNAMIC(CPrintDlgLabel)
public:
    CPrintDlgLabel(CVxDoc* doc, const CPrintContext& context, CWnd* parent = nullptr);
    ~CPrintDlgLabel() override;
    BOOL OnInitDialog() override;
    void FillControls(CLayoutSheet* sheet) override;
    BOOL StoreToContext(CPrintContext& context) override;
    // The dialog's values into the context: range, pieces, numbering, pages.
    void ContextFromControls(CPrintContext& context);
    // The maximum copies the fields allow (5000 when the printer reports none).
    int MaxCopies() const;
    // The edited flags with the output combo applied; the sheet takes the chosen resolution.
    DWORD GetPrintModeFlags() override;
    // The options list's checks into the edited flags; the direct-output row into the context.
    void ReadOptionFlags(CPrintContext* context = nullptr);
    // Fills the output combo and selects the item for the sheet's resolution and the flags.
    void FillOutputCombo(CLayoutSheet* sheet);
    // Special tape (no cut) checked: the cut options are disabled, keeping their checks.
    void UpdateOptionDependencies();
    BOOL IsOptionEnabled(DWORD flag) const { return (m_disabledFlags & flag) == 0; }
    // The hint beside the options list: shown with text while the item is checked.
    void ShowOptionHint(int item, UINT text);
    void HideOptionHint();
    // The cut picture of the checked options (tape media only): shown in the picture control's
    // place, the control's width and 100 pixels high; hidden when the printer has none for them.
    void ShowOutputPicture();
    // Draws it into the dialog's client area; FALSE when none is shown.
    BOOL DrawOutputPicture(CDC* dc);
    // Where it is drawn, in client coordinates.
    CRect OutputPictureRect();
    void OnPaint() override;

    std::vector<VxPrintOption> m_options;
    VxOutputChoices m_output;
    // Rows that take no clicks, and the selection the list had after the last change.
    DWORD m_disabledFlags = 0;
    std::vector<BOOL> m_optionSel;
    CStatic m_hint;
    // The list row the hint belongs to (-1: none).
    int m_hintItem = -1;
    UINT m_hintText = 0;
    // The cut pictures' strips (null when the resources lack them) and the picture shown (0:
    // none), with whether it comes from the mirror strip.
    std::unique_ptr<CBitmap> m_cutStrip;
    std::unique_ptr<CBitmap> m_cutStripMirror;
    int m_cutPicture = 0;
    BOOL m_cutPictureMirror = FALSE;
    BOOL m_cutStripsLoaded = FALSE;

protected:
    void OnOptionsChanged();
    void OnOutputFocus();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnBeforeProperties() override { HideOptionHint(); }
    DECLARE_MESSAGE_MAP()
};

class CPrintDlgStamp : public CPrintDlg {
    DECLARE_DYNAMIC(CPrintDlgStamp)
public:
    CPrintDlgStamp(CVxDoc* doc, const CPrintContext& context, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void FillControls(CLayoutSheet* sheet) override;
    BOOL StoreToContext(CPrintContext& context) override;
};
