// The editor's own message boxes: a message the user can silence for good with a check box
// ("NoMsg<id>" under "Settings"); a silenced one is never shown again and gives -1.
#pragma once
#include "vx/ui/dlg.h"

class CAltMessageBox : public CDialog {
public:
    explicit CAltMessageBox(CWnd* pParent = nullptr);
    CAltMessageBox(UINT nIDTemplate, CWnd* pParent);

    // -1 without showing anything for message id 0 or a silenced message; else 1 (OK) or 2.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void SetMessageText(const CString& text) { m_strMessage = text; }

    int m_bCheck = 0;
    // The system icon shown in control 136 (the exclamation icon when none is set).
    UINT m_nIcon = 0;
    UINT m_nMessageId = 0;
    CString m_strMessage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The yes/no question with the same check box: 6 (Yes), 7 (No) or 2.
class CAltMessageBoxYesNo : public CAltMessageBox {
public:
    explicit CAltMessageBoxYesNo(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Greater than 0 puts Yes first in the tab order (the first focus), else No.
    int m_nDefaultYes = 0;
};

// The value "NoMsg<id>" under "Settings", 0 when missing.
int IsMsgSuppressed(UINT nID);
void SuppressMsg(UINT nID);
// Opens a path or web address with the desktop; nonzero when it could be handed over.
int ShellOpen(const CString& target);
