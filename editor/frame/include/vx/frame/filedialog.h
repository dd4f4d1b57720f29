// The open and save dialog of label files. In the save dialog some ".lbx" types are kept in
// folders of their own (templates, layout-style templates, address-book templates), and the
// older ".lbl" format is confirmed before the dialog closes.
#pragma once
#include "vx/ui/commdlg.h"

constexpr UINT VX_IDP_SAVE_OLD_FORMAT = 603;

class CVxFileDialog : public CFileDialog {
public:
    CVxFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                  DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                  CWnd* pParentWnd = nullptr);

    // A save in the 4.2 format (its type, or a name ending in .lbl) asks message 603 first;
    // any answer but Yes lets the user choose again.
    INT_PTR DoModal() override;
    // The logical type of the selected filter (0 label, 1 label 4.2, 2 template, 3 layout
    // style, 4 address book, 5 all files); -1 in an open dialog.
    int GetSelectedType() const;
    // True for an open dialog; for a save dialog when the selected type has no folder of its own.
    BOOL ShouldRememberFolder() const;
    // The folder of a type: templates (2) and layout styles (3) have their own; the address
    // book is absent, so 4 has none; the others the remembered folder.
    CString GetTypeFolder(int type) const;

    CString m_strRemembered;

private:
    BOOL m_bOpen;
};

