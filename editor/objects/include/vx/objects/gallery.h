// The clip-art gallery sheet (caption string 19301): inserts or replaces a clip-art item,
// symbol, composed picture or face montage from the pages of those kinds.
#pragma once
#include "vx/base/types.h"

#include <functional>

class CVxObj;
class CPropertySheet;

class CImageGallery {
public:
    CImageGallery() = default;

    // slot holds the object to replace, or null to insert one for command (6002 clip art, 6011
    // symbol, 6010 composed picture, 6009 montage, 6006 shapes). -1 without a slot; the
    // sheet's answer other than OK as it is; 2 when OK makes no object; IDOK with the new
    // object in the slot (the old one stays the caller's).
    INT_PTR EditObject(UINT command, const RECT& rect, CVxObj** slot);
    // The page the sheet opens on for an object or a command (pages: how many it has).
    static int StartPage(const CVxObj* object, UINT command, int pages);
};

namespace vx {
// Runs the gallery's sheet (tests answer without a window); null runs it modally.
using GallerySheetRunner = std::function<INT_PTR(CPropertySheet& sheet)>;
void SetGallerySheetRunner(GallerySheetRunner runner);
} // namespace vx
