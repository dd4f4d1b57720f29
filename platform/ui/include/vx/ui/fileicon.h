// The desktop's icon for a kind of file, in place of the shell's system icons.
#pragma once
#include "vx/base/cstring.h"

struct HICON__;
using HICON = HICON__*;

namespace vx {

// A new icon (the caller destroys it) of size x size pixels: the desktop theme's icon of the
// file's MIME type (by its name; the file need not exist), else the theme's or the style's
// generic file icon, else a plain page. Null only for a size below 1.
HICON LoadFileTypeIcon(const CString& path, int size);

} // namespace vx
