// The choice of a synchronised package import when a package's file is in the library already:
// 0 replace, 1 replace unless the library's file is newer, 2 skip, 3 add as a further record.
#pragma once
#include "vx/ui/dlg.h"

constexpr UINT IDD_SYNC_IMPORT = 194;
constexpr UINT IDC_SYNC_IMPORT_FIRST = 1128;

class CSyncImportDlg : public CDialog {
public:
    explicit CSyncImportDlg(CWnd* pParent = nullptr);
    // The selected button of the group, from 0.
    int m_nChoice = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
