// The drag image: one image of an image list shown over a window, or over the whole screen,
// while something is dragged. Pixels the image masks out are not drawn, so what lies under
// them shows through; the rest covers the window. One drag image at a time.
//
// ImageList_BeginDrag copies the image and its hot spot (a point of the image, from its upper
// left corner); ImageList_DragEnter shows it over a window with the hot spot at a point given
// from the window's upper left corner (not its client area's), or over the screen at a screen
// point when the window is null; ImageList_DragMove moves the hot spot to a new point of the
// same window; ImageList_DragShowNolock hides and shows it; ImageList_DragLeave takes it off
// the window and ImageList_EndDrag drops the copy.
#pragma once
#include "vx/ui/imagelist.h"

class CListCtrl;
class QWidget;

// FALSE for a list or image that does not exist, or while another drag image lives.
BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
// FALSE without a drag image begun, or when the window does not exist.
BOOL ImageList_DragEnter(HWND hwndLock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL fShow);
BOOL ImageList_DragLeave(HWND hwndLock);
void ImageList_EndDrag();
// The list of the drag image (owned by the drag; null when none), the hot spot's point and
// the hot spot.
HIMAGELIST ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot);
// A new list (the caller's) of one image: image i1 of the first list with image i2 of the
// second drawn over it at (dx, dy) from the first's upper left corner; the image is large
// enough for both (a negative offset moves the first image right or down). Null for a list or
// image that does not exist.
HIMAGELIST ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy);

namespace vx {

// The widget that shows the drag image now (a child of the window it entered, or a screen
// window), null while it is hidden or not entered.
QWidget* DragImageWidget();

// What a list control's item looks like while it is dragged: its icon of the list's current
// view and its text on a transparent ground, the icon on the side the list shows it. The
// caller owns the list (one image); upperLeft gets the item's upper left corner in the list's
// client coordinates. Null for an item that does not exist.
HIMAGELIST CreateListDragImage(CListCtrl& list, int item, POINT* upperLeft);

// Makes the list's widget tell the list's parent LVN_BEGINDRAG when the left button pressed
// on an item moves past the desktop's drag distance (once per press).
void InstallListDragStart(CListCtrl* list, QWidget* widget);

} // namespace vx
