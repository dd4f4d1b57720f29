// What the side bar's object list and the Express bar's favourites list share: dragging an
// item out of the list (its picture follows the pointer; let go over the list it moves, over a
// label view it is inserted), the status texts over the list and showing its menu.
#pragma once
#include "vx/ui/commctl.h"
#include "vx/ui/imagelist.h"

#include <functional>

class CMenu;
class CVxView;

namespace vx {

// The label view whose window lies under a screen point, if any.
CVxView* LabelViewAt(CPoint screen);
// The item of a list under a screen point, -1 for none.
int ListItemAtScreen(const CListCtrl& list, CPoint screen);
// The part of a resource string before its line break (the whole string without one): what
// the status bar shows for a control.
CString ResourceStatusText(UINT id);
// The status text over a list's empty space: that part of string 8570.
CString ListSpaceStatusText();
// The status text over an item: string 8711 with %1 = name.
CString ListInsertStatusText(const CString& name);
// What a favourite (0) or a history item (1) is called in that text (string 8710).
CString ListFileKindName(int kind);

// Once the pointer has left a list whose status text shows (shown set): the idle text again.
void LeaveListStatus(BOOL& shown);
// The first sub-menu of a menu resource, made ready by prepare and shown at a screen point
// for owner's commands. FALSE without the menu.
BOOL TrackPreparedMenu(UINT menuId, CPoint screen, CWnd* owner, const std::function<void(CMenu&)>& prepare);

} // namespace vx

// One list item dragged with the mouse, in screen coordinates. The owner decides what a drop
// does; this keeps the picture and where the pointer is.
class CListDrag {
public:
    enum { kOverList = 0, kOverView = 1, kElsewhere = 2 };
    CListDrag() = default;
    // A drag still under way lets go of its picture.
    ~CListDrag();
    CListDrag(const CListDrag&) = delete;
    CListDrag& operator=(const CListDrag&) = delete;

    // Selects the item alone and shows its picture at the pointer, held where it was pressed.
    // Nothing happens for an item the list does not have.
    void Begin(CListCtrl& list, int item, CPoint press, CPoint pointer);
    // Where the pointer is now (kOverList ...); a label view counts only when viewsTake. Where
    // nothing can be dropped the picture hides.
    int Move(const CListCtrl& list, CPoint screen, bool viewsTake);
    // Ends the drag. Over the list: target = the item under the pointer when it is another
    // item (else -1). Over the active label view (when viewsTake): view and its client point.
    struct Drop {
        int where = kElsewhere;
        int target = -1;
        CVxView* view = nullptr;
        CPoint point;
    };
    Drop End(const CListCtrl& list, CPoint screen, bool viewsTake);

    BOOL IsDragging() const { return m_bDragging; }
    int GetItem() const { return m_nItem; }
    int GetOver() const { return m_nOver; }

private:
    void EndImage();

    BOOL m_bDragging = FALSE;
    int m_nItem = -1;
    int m_nOver = kOverList;
    // The dragged item's picture.
    CImageList m_image;
};
