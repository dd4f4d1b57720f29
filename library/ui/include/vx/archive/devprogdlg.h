// The device progress window: a modeless waiting window, shown while the program waits for a
// printer, that deletes itself when its window is destroyed.
#pragma once
#include "vx/ui/dlg.h"

constexpr UINT IDD_DEVICE_PROGRESS = 178;

class CDevProgDlg : public CDialog {
public:
    // Makes the window from its template, hidden.
    explicit CDevProgDlg(CWnd* pParent = nullptr);

protected:
    void PostNcDestroy() override;
};
