// The label library's about box: the registered user and company, the version of the side
// shown, the legal notice and the maker's link.
#pragma once
#include "vx/ui/aboutbox.h"

constexpr UINT IDD_VX_ABOUTBOX = 100;

class CAboutDlg : public CAboutBox {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);
    ~CAboutDlg() override;

    BOOL OnInitDialog() override;

protected:
    void PaintFace() override;
    void ShowStatusText(const CString& text) override;
    void OpenLinkTarget(const CString& target) override;
};
