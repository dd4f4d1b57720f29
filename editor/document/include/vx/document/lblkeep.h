// What of a label an lbl file cannot hold, told before the save so that nothing is lost
// without the user's word.
#pragma once
#include "vx/base/cstring.h"

#include <vector>

class CVxDoc;

// The question before such a save: %1 is one line for each object that would lose something.
constexpr UINT VX_IDP_LBL_UNKEPT = 604;

// One line for each object an lbl file would not hold whole: its kind, and after a colon the
// characters that would not be kept; objects the file leaves out altogether give their kind.
std::vector<CString> LblUnkeptContent(CVxDoc& doc);
