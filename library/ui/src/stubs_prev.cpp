/*
 * Creates a hidden dialog from its resource or, failing that, from a bare template.
 */
#include "vx/archive/devprogdlg.h"

CDevProgDlg::CDevProgDlg(CWnd* pParent)
{
    if (Create(IDD_DEVICE_PROGRESS, pParent))
        ShowWindow(SW_HIDE);
    else {
        vx::DialogTemplate t;
        t.cx = 160;
        t.cy = 40;
        t.style = WS_POPUP | WS_CAPTION;
        if (CreateIndirect(t, pParent))
            ShowWindow(SW_HIDE);
    }
}

// Self-deletion requires an object allocated with new.
void CDevProgDlg::PostNcDestroy() { delete this; }
