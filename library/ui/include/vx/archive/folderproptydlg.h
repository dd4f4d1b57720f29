// The properties of one folder (name, location, counts, icon), and the waiting window shown
// while the program waits for a printer.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/dlg.h"
#include "vx/ui/imagelist.h"

namespace vx::contents {
struct FolderNode;
}

class CFolderProptyDlg : public CDialog {
public:
    CFolderProptyDlg(vx::contents::FolderNode* folder, int image, CWnd* pParent = nullptr);
    ~CFolderProptyDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_strName;
    int m_bEditable = 0;
    CString m_strFileCount;
    CString m_strFolderCount;
    int m_nImage = 0;
    CString m_strLocation;
    vx::contents::FolderNode* m_pFolder = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CImageList m_images;
    HICON m_hIcon = nullptr;
};

class CDevProgDlg : public CDialog {
public:
    // Made hidden from template 178; destroying the window deletes the object.
    explicit CDevProgDlg(CWnd* pParent = nullptr);
    BOOL CreateHidden();
    BOOL OnInitDialog() override;
    // Enter and Esc do nothing: only the owner ends the window.
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;

private:
    CWnd* m_pOwner = nullptr;
};
