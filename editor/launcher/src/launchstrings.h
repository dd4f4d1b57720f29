// The strings the launcher's pages and the database wizard show, with the text they fall back
// to when the current library lacks one.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/res.h"

namespace vx::launcher {

inline CString StringOr(UINT id, const char16_t* fallback)
{
    CString s;
    return vx::LoadString(s, id) && !s.IsEmpty() ? s : CString(fallback);
}

} // namespace vx::launcher
