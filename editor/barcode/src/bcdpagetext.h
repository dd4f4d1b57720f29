// What the barcode sheet's pages share: their strings and their titles by protocol.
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

} // namespace vx::bcdpages
