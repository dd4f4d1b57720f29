// A dialog painted from one bitmap with a non-rectangular outline: every pixel of the face
// that is not magenta belongs to the window.
#pragma once
#include "vx/frame/dib.h"

#include <memory>

class CWnd;
class QRegion;

class CDialogSkin {
public:
    CDialogSkin();
    virtual ~CDialogSkin();
    // Loads the face; the outline comes from the face's magenta pixels (the library keeps no
    // stored regions, so a region id is read the same way). FALSE without the bitmap.
    BOOL Load(UINT bitmapId, UINT regionId = 0);
    SIZE Size() const;
    // Sizes the window to the face and gives it the outline; 0 without a window.
    BOOL Apply(CWnd* wnd) const;
    // The outline: the rows' runs of pixels that are not magenta.
    const QRegion& Outline() const { return *m_outline; }
    const CDib& Face() const { return m_face; }

private:
    CDib m_face;
    std::unique_ptr<QRegion> m_outline;
};
