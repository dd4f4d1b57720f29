// What of a label an lbl file cannot hold, told before the save so that nothing is lost
// without the user's word.
#pragma once
#include "vx/base/cstring.h"

#include <vector>

class CVxDoc;

// The question before such a save: %1 is one line for each object that would lose something.
constexpr UINT VX_IDP_LBL_UNKEPT = 604;
// Names of the settings it would not keep.
constexpr UINT VX_IDS_LBL_UNKEPT_VALIGN = 605;
constexpr UINT VX_IDS_LBL_UNKEPT_ZERO_FILL = 606;
constexpr UINT VX_IDS_LBL_UNKEPT_SAME_LENGTH = 607;
constexpr UINT VX_IDS_LBL_UNKEPT_BEARER = 608;

// One line for each object an lbl file would not hold whole: its kind, and after a colon the
// characters and the settings that would not be kept; objects the file leaves out altogether
// give their kind.
std::vector<CString> LblUnkeptContent(CVxDoc& doc);
