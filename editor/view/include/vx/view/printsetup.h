// The page setup sheet's pages: the printer page (which printer prints the page, its driver
// properties, the remembered default) and the detail page for the medium (tape: label format,
// tape, length and media check; other media: the paper size), both with margins and
// orientation. All work on one copy of the active page's paper, held by the printer page.
#pragma once
#include "vx/document/doccmd.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdlg.h"

struct NMHDR;

class CPropertySheet;
class CVXPrinter;
class CVxDoc;
class CPrintSetupSheet;

constexpr UINT VX_IDD_PRINTSETUP_DRIVER = 5100;
constexpr UINT VX_IDD_PRINTSETUP_LABEL = 5104;
constexpr UINT VX_IDD_PRINTSETUP_STAMP = 5105;

// Binds the printer of that name to the paper; with notify, an unchanged printer re-reads the
// medium. FALSE when the printer cannot be opened (the paper keeps its printer).
BOOL BindSheetPrinter(CLayoutSheet& paper, BOOL notify, LPCTSTR name, DWORD printerId);
// The printer's chosen print modes, the stamp document type group settled for the document.
// The driver properties of a family printer, shown on a private clone of its entry: on OK the
// paper copy takes the new medium and the printer list's entry the new settings. 0 nothing
// changed (cancel, no name), 1 changed, 2 changed and the copy's printer name changed.
int EditFamilyPrinterProperties(CLayoutSheet& copy, CVxDoc* doc, LPCTSTR name, CWnd* owner = nullptr);
// The driver properties of another printer for the paper copy; TRUE when confirmed.
BOOL EditOtherPrinterProperties(CLayoutSheet& copy, LPCTSTR name, CWnd* owner = nullptr);

class CPrintSetupDriver : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CPrintSetupDriver)
public:
    CPrintSetupDriver();
    ~CPrintSetupDriver() override;

    // The page works on its own copy of the paper.
    void SetPaper(const CLayoutSheet& paper);
    // Adds to the sheet the detail page that suits the medium (the label page for tape media,
    // else the stamp page) and connects it to the page's paper; the page added, or null.
    CPrintSetupSheet* SetDetailPages(CPropertySheet& sheet, CPrintSetupSheet* label, CPrintSetupSheet* stamp);

    int GetTheme() const { return m_paper.m_theme; }

    CLayoutSheet m_paper;
    CVXPrinter* m_printer = nullptr;
    CVxDoc* m_document = nullptr;
    CPrintSetupSheet* m_detail = nullptr;
    CPrintSetupSheet* m_label = nullptr;
    CPrintSetupSheet* m_stamp = nullptr;
    CPropertySheet* m_sheet = nullptr;

protected:
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnFamilyChosen();
    void OnOtherChosen();
    void OnSaveDefault();
    void OnFamilyProperties();
    void OnOtherProperties();
    // The printer named by the checked radio's combo box.
    CString ChosenName() const;
    DECLARE_MESSAGE_MAP()
};

// Margins and orientation, shared by both detail pages.
class CPrintSetupSheet : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CPrintSetupSheet)
public:
    explicit CPrintSetupSheet(UINT nIDTemplate);
    ~CPrintSetupSheet() override;

    BOOL OnSetActive() override;
    // Applies a change of the paper; re-reads the printer's medium for what it reports.
    UINT ApplyChange(int kind, INT_PTR value, const RECT* extent = nullptr);

    // The margin of a side (0 left, 1 top, 2 right, 3 bottom) one display step up or down
    // (delta), or as typed in its box; the paper keeps it in its allowed range and the box
    // shows what it keeps. A typed text that is no length changes nothing.
    void StepMargin(int side, int delta);
    BOOL TakeTypedMargin(int side);

    CLayoutSheet* m_pPaper = nullptr;
    CUnitConv m_unit;

protected:
    void OnLandscape();
    void OnPortrait();
    void ShowMargins();
    void ShowMargin(int side);
    void OnMarginSpin(UINT id, NMHDR* notify, LRESULT* result);
    void OnMarginKillFocus(UINT id);
    DECLARE_MESSAGE_MAP()
};

class CPrintSetupLabel : public CPrintSetupSheet {
    DECLARE_DYNAMIC(CPrintSetupLabel)
public:
    CPrintSetupLabel();
    BOOL OnSetActive() override;
    // The media check: the tape the printer reports, applied to the paper; FALSE after message
    // 5436 when there is no answer.
    BOOL CheckMedia();

    // The typed length (millimetres), once it parses: the paper takes it, and a length that is
    // not 0 ends the automatic length.
    BOOL TakeTypedLength();

    // The label format combo: the normal format, then for tape the background themes (the
    // paper's selected), for other media the printer's forms.
    void FillFormats();

protected:
    void OnFormatChosen();
    void OnTapeChosen();
    void OnAutoLength();
    void OnMediaCheck();
    void OnLengthChanged();
    void OnLengthKillFocus();
    void OnTimer(UINT_PTR id);
    void ShowLength();
    BOOL m_updating = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CPrintSetupStamp : public CPrintSetupSheet {
    DECLARE_DYNAMIC(CPrintSetupStamp)
public:
    CPrintSetupStamp();
    BOOL OnSetActive() override;

protected:
    void OnSizeChosen();
    DECLARE_MESSAGE_MAP()
};

// The document's printer set-up commands take these pages (vx::SetPrintSetupPagesMaker): the
// driver page and the detail page that suits the medium.
class CPrintSetupPages : public IVxPrintSetupPages {
public:
    void AddPages(CPropertySheet& sheet, const CLayoutSheet& paper) override;
    const CLayoutSheet& GetEditedPaper() const override { return m_driver.m_paper; }
    CVXPrinter* GetChosenPrinter() const override { return m_driver.m_printer; }

    CPrintSetupDriver m_driver;
    CPrintSetupLabel m_label;
    CPrintSetupStamp m_stamp;
};
std::unique_ptr<IVxPrintSetupPages> VxMakePrintSetupPages();
