// What the barcode sheet's pages share: their strings, their titles by protocol and small
// helpers for their controls.
#pragma once
#include "vx/barcode/bcdsheet.h"
#include "vx/ui/res.h"

namespace vx::bcdpages {

inline CString LoadText(UINT id) { return vx::LoadStringOrEmpty(id); }

// "Settings of %s" with the protocol's name (string 15844).
inline CString TitleOf(int protocol)
{
    const int id = CBcdSheet::GetProtocolNameId(protocol);
    CString title;
    title.Format(LoadText(15844).GetString(), id > 0 ? LoadText(UINT(id)).GetString() : u"");
    return title;
}

// Enables or disables the page's control with that id, where the page has it.
inline void Enable(CWnd* page, int id, bool enable)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(enable ? TRUE : FALSE);
}

inline void SetSpin(CSpinButtonCtrl& spin, int lo, int hi, int pos)
{
    spin.SetRange32(lo, hi);
    spin.SetPos32(pos);
}

} // namespace vx::bcdpages
