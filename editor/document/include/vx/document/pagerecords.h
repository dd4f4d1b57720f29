// The records that label objects exchange with the common pages of their property sheet: the
// position, extras and colour pages (proppages.h), and the main frame's extras pane.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CVxObj;
class CDBMergeField;

// What the position page shows and gives back.
struct CPositionRecord {
    RECT rect{};
    int angleIndex = 0;
    BOOL rotationAllowed = FALSE;
    int anchor = 0;
    int flip = 0;
    // 0x1 hides the mirror controls, 0x2 disables them.
    int mirrorAvailability = 0;
    // Parts the user changed: 1 rectangle, 2 angle, 4 anchor, 8 flip.
    UINT changeMask = 0;
};

// The extras page (in the property sheet, or the main frame's extras pane).
struct CExtraPage {
    BOOL inSheet = TRUE;
    CVxObj* object = nullptr;
    BOOL noEdit = FALSE;
    BOOL noMove = FALSE;
    BOOL modifyDataInStyles = TRUE;
    CString name;
    DWORD templateMerge = 0;
    WORD attributeId = 0;
    CDBMergeField* field = nullptr;
    BOOL changed = FALSE;
    int listRefreshes = 0;
};

// The colour page.
struct CColorPage {
    COLORREF brush = 0;
    COLORREF pen = 0;
    COLORREF back = 0;
    BOOL brushOn = TRUE;
    BOOL penOn = TRUE;
    BOOL backOn = TRUE;
    BOOL changed = FALSE;
};
