// A live miniature of a document's active page in which the user can click objects; it takes
// the place of a placeholder control in a dialog.
#pragma once
#include "vx/ui/wnd.h"

class CDC;
class CVxDoc;
class CVxObj;

// Creation flag: the window becomes square.
constexpr UINT VX_LAYOUTVIEW_SQUARE = 1;
// Notification codes to the parent: a click chose an object (or none), a double click.
constexpr int VX_LVN_CLICK = 1;
constexpr int VX_LVN_DBLCLK = -3;

// What the parent receives with WM_NOTIFY.
struct NMLAYOUTVIEW {
    NMHDR hdr;
    CVxObj* object;
    POINT point; // model units
};

class CLayoutView : public CWnd {
    DECLARE_DYNAMIC(CLayoutView)
public:
    CLayoutView() = default;

    // Made in place of the dialog's placeholder control, which goes; FALSE when there is none.
    BOOL CreateFromDlgItem(CWnd* dialog, int placeholderId, UINT flags);
    // Maps the document's sheet into the client area: fitted (zoom 0 or below), at the
    // printer's scale (1), or in thousandths of the screen's pixels per inch (above 1).
    // drawing, when given, receives the sheet's drawing rectangle.
    virtual void PrepareDC(CDC* dc, RECT* drawing = nullptr);

    CVxDoc* m_document = nullptr;
    BOOL m_highlight = FALSE;
    CVxObj* m_object = nullptr;
    int m_zoom = 0;
    UINT m_flags = 0;
    int m_border = 4;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()

private:
    CPoint ToModel(CPoint client);
    void Notify(int code, CPoint model);
};
