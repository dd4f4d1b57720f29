// Stand-in for the printer set-up pages of the view module (built later): the printer-driver
// page with the paper it edits and its label and stamp detail pages. Replace this header and
// src/printsetupservices.cpp when that module lands.
#pragma once
#include "vx/document/layoutsheet.h"
#include "vx/document/vxdlg.h"

class CPropertySheet;
class CVXPrinter;
class CPrintSetupDetail;

constexpr UINT VX_IDD_PRINTSETUP_DRIVER = 5100;
constexpr UINT VX_IDD_PRINTSETUP_LABEL = 5101;
constexpr UINT VX_IDD_PRINTSETUP_STAMP = 5102;

// The printer-driver page. After OK it holds the edited paper (with the chosen background
// theme) and the chosen printer entry.
class CPrintSetupDriver : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CPrintSetupDriver)
public:
    CPrintSetupDriver();
    ~CPrintSetupDriver() override;

    // The page works on its own copy of the paper.
    void SetPaper(const CLayoutSheet& paper);
    // Adds to the sheet the detail page that suits the medium (the label page for tape media,
    // else the stamp page) and connects it to the page's paper; the page added, or null.
    CPrintSetupDetail* SetDetailPages(CPropertySheet& sheet, CPrintSetupDetail* label, CPrintSetupDetail* stamp);

    int GetTheme() const { return m_paper.m_theme; }

    CLayoutSheet m_paper;
    CVXPrinter* m_printer = nullptr;
    CPrintSetupDetail* m_detail = nullptr;

protected:
    BOOL OnInitDialog() override;
};

// A detail page: the paper of the driver page it is connected to.
class CPrintSetupDetail : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CPrintSetupDetail)
public:
    explicit CPrintSetupDetail(UINT nIDTemplate);
    ~CPrintSetupDetail() override;

    CLayoutSheet* m_pPaper = nullptr;
};

class CPrintSetupLabel : public CPrintSetupDetail {
    DECLARE_DYNAMIC(CPrintSetupLabel)
public:
    CPrintSetupLabel() : CPrintSetupDetail(VX_IDD_PRINTSETUP_LABEL) {}
};

class CPrintSetupStamp : public CPrintSetupDetail {
    DECLARE_DYNAMIC(CPrintSetupStamp)
public:
    CPrintSetupStamp() : CPrintSetupDetail(VX_IDD_PRINTSETUP_STAMP) {}
};
