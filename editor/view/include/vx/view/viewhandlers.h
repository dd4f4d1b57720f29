// The label view's smaller commands (change image, favourites, lock, field panel, the media
// query and the message of a frame picture that did not come), and the tip that shows the tape
// length while the sheet end is dragged. The handlers are free functions on the view, routed by
// the map entries below, so that the view class itself need not grow for each of them.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/msg.h"

#include <functional>

class CCmdUI;
class CVxView;
class CWnd;

// Commands and strings of these handlers.
constexpr UINT VX_ID_CHANGE_IMAGE = 704;
constexpr UINT VX_ID_FIELD_PANEL = 707;
constexpr UINT VX_ID_ADD_FAVOURITES = 658;
constexpr UINT VX_ID_TOGGLE_LOCK = 718;
constexpr UINT VX_ID_MEDIA_QUERY_NOW = 994;
constexpr UINT VX_ID_FRAME_PICTURE_REFUSED = 20990;
constexpr UINT VX_ID_INSERT_ADDRESS = 6014;
constexpr UINT VX_IDS_FRAME_PICTURE_REFUSED = 20600;
constexpr UINT VX_IDS_TAPE_LENGTH = 5821;
// The tip's control id among the view's children.
constexpr UINT VX_ID_TAPE_LENGTH_TIP = 1;

namespace vx::viewcmd {

// 704: the picture of each selected object (in cell mode the current cell's) changed through
// the gallery (query 31 answers 1025) or a picture file (2); one undo step 404 per change.
void OnChangeImage(CVxView* view);
void OnUpdateChangeImage(CVxView* view, CCmdUI* cmd);
// 705: the postal-code conversion of the text, only with the postal-code library.
void OnPostalConvert(CVxView* view);
// 6014: a text filled by the postal-code conversion (none when it gives nothing), or the
// conversion of the text edited in place; only with the postal-code library.
void OnInsertAddress(CVxView* view);
// 6005: a field of the label's open table as new objects chosen in the field-choice dialog, or
// for a text being edited a field reference at its caret (vxview_clip.cpp).
void OnInsertDatabaseField(CVxView* view);
void OnUpdateInsertDatabaseField(CVxView* view, CCmdUI* cmd);
void OnUpdateInsertAddress(CVxView* view, CCmdUI* cmd);
// 707: the property bars open the field panel of the object.
void OnOpenFieldPanel(CVxView* view);
// 658: the selection stored as favourites of the side bar.
void OnAddToFavourites(CVxView* view);
void OnUpdateAddToFavourites(CVxView* view, CCmdUI* cmd);
// 718: the selected objects' text lock inverted; checked by the first selected object's.
void OnToggleLock(CVxView* view);
void OnUpdateToggleLock(CVxView* view, CCmdUI* cmd);
// 992, 993: the worker asks the active sheet's printer which tape it holds; 994 asks on this
// thread and applies the answer at once.
void OnMediaQuery(CVxView* view, UINT command);
void OnQueryMediaNow(CVxView* view);
// 1153 (wParam the tape id, lParam the command): the sheet takes a tape other than its own in
// one undo step 416; a query with message that found nothing says so. 1 when the sheet changed.
LRESULT OnMediaQueryResult(CVxView* view, WPARAM tape, LPARAM command);
// 20990: a picture of the rectangular frame could not be imported (string 20600).
void OnFramePictureRefused(CVxView* view);

// The postal-code lookup of the outside library: the text converted in place, false when it
// has no answer. Without one set nothing is converted.
using PostalLookup = std::function<bool(CString& text)>;
void SetPostalLookup(PostalLookup lookup);
// The text through the lookup, only while the postal-code library is there.
bool ConvertPostalCode(CString& text);

} // namespace vx::viewcmd

namespace vx {

// The tip beside a sheet-end drag: made hidden on the view when the drag starts (FALSE when it
// cannot be made: the press is then ignored), moved beside the point and given the sheet's
// length while the drag's cursor is the one of the sheet's feed direction, gone at the release.
BOOL CreateTapeLengthTip(CVxView* view);
void UpdateTapeLengthTip(CVxView* view, const RECT& sheet, int cursor, POINT lastPoint);
void DestroyTapeLengthTip();
// The tip window while one exists.
CWnd* TapeLengthTip();
// The tip's text for a sheet rectangle in logical units: the part of string 5821 after its
// first line feed, a space and the length in the display unit.
CString TapeLengthTipText(const RECT& sheet, BOOL lengthIsHeight);

} // namespace vx

// Map entries for the free handlers above, in the view's message map.
#define VX_ON_VIEW_COMMAND(id, idLast, fn)                                                         \
    { WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), nullptr,                                     \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          (void)a; fn(static_cast<CVxView*>(t)); return TRUE; } },
#define VX_ON_VIEW_COMMAND_ID(id, idLast, fn)                                                      \
    { WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), nullptr,                                     \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL { fn(static_cast<CVxView*>(t), a.nID); return TRUE; } },
#define VX_ON_VIEW_UPDATE(id, idLast, fn)                                                          \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(idLast), nullptr,                           \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          fn(static_cast<CVxView*>(t), static_cast<CCmdUI*>(a.pExtra)); return TRUE; } },
#define VX_ON_VIEW_MESSAGE(message, fn)                                                            \
    { UINT(message), 0, 0, 0, nullptr,                                                             \
      [](CCmdTarget* t, AFX_MSGARGS& a) -> BOOL {                                                  \
          *a.pResult = fn(static_cast<CVxView*>(t), a.wParam, a.lParam); return TRUE; } },
