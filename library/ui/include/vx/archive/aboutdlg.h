// The label library's about box: the registered user and company, the version of the side
// shown, the legal notice and the maker's link.
#pragma once
#include "vx/ui/dlg.h"

#include <memory>

class QFont;

constexpr UINT IDD_VX_ABOUTBOX = 100;

// The "LegalCopyright" text of the program's version block; empty without one.
CString GetLegalCopyright();
// The link's colour: blue until the link was clicked once in this run, then purple.
COLORREF GetAboutLinkColor();

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Opens the link target (string 3527) for the link control that was clicked.
    void ClickLink(int nCtrlId);

protected:
    void OnPaint();
    int ControlAt(POINT pt) const;
    void StyleLink();
    std::unique_ptr<QFont> m_linkFont;
};
