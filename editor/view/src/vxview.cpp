/*
 * Shows the active page of a document in a scrolling window and keeps that window's selection,
 * zoom and handle mode. Painting and all conversions between document units, 720 to the inch, and
 * pixels go through OnPrepareDC, so they agree. OnPaint keeps an image of the finished page, and a
 * repaint asked for by InvalidateFeedback reuses it unless m_bPageStale is set, so code that
 * changes the page must set that flag. The selection holds plain pointers: an object taken off the
 * page has to pass through RemoveFromSelection.
 */
#include "vx/view/vxview.h"

#include "vx/document/doccmd.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/lbxoleobj.h"
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/gdi/dc.h"
#include "vx/objects/grpobj.h"
#include "vx/document/frameservices.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/splitter.h"
#include "vx/document/bandout.h"
#include "vx/view/previewstart.h"
#include "vx/view/textedithooks.h"
#include "vx/view/tool.h"
#include "vx/view/viewhandlers.h"
#include "vx/view/viewrulers.h"
#include "vx/view/viewtheme.h"

#include <QtCore/QString>
#include "vx/ui/clipboard.h"

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdint>

IMPLEMENT_DYNCREATE(CVxView, CScrollView)

BEGIN_MESSAGE_MAP(CVxView, CScrollView)
    // The label's commands on the selection and at the context-menu point (viewdoc.cpp).
    ON_COMMAND_RANGE(VX_ID_DRAW_STYLE, VX_ID_COLOR_STYLE, OnDrawStyle)
    ON_COMMAND(VX_ID_FRAME_PATTERN, OnFramePattern)
    ON_COMMAND(VX_ID_FILE_EXPORT, OnFileExport)
    ON_COMMAND(VX_ID_CUTLINE_SETTINGS, OnCutLineSettings)
    ON_COMMAND(VX_ID_CUTLINE_ADD, OnCutLineAdd)
    ON_COMMAND(VX_ID_CUTLINE_REMOVE, OnCutLineRemove)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_CUTLINE_SETTINGS, VX_ID_CUTLINE_REMOVE, OnUpdateCutLine)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_KILLFOCUS()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_COMMAND(VX_ID_NEXT_OBJECT, OnNextObject)
    ON_COMMAND(VX_ID_PREV_OBJECT, OnPrevObject)
    ON_COMMAND(VX_ID_TABLE_CELL_MODE, OnTableCellMode)
    ON_COMMAND(VX_ID_CROP_MODE, OnCropMode)
    ON_UPDATE_COMMAND_UI(VX_ID_POSTAL_CONVERT, OnUpdateConvert)
    ON_UPDATE_COMMAND_UI(VX_ID_TRANSLATE_JE, OnUpdateConvert)
    ON_UPDATE_COMMAND_UI(VX_ID_TRANSLATE_EJ, OnUpdateConvert)
    // Input to the current tool and the tool commands (viewinput.cpp).
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_COMMAND_RANGE(VX_ID_TOOL_SELECT, VX_ID_TOOL_SELECT_UNLOCK, OnToolCommand)
    ON_COMMAND_RANGE(VX_ID_TOOL_LINE, VX_ID_TOOL_FRAME, OnToolCommand)
    ON_COMMAND_RANGE(6401, 6402, OnToolCommand)
    ON_COMMAND_RANGE(VX_ID_TOOL_TEXT, VX_ID_TEXT_ENTRY, OnTextEntry)
    ON_COMMAND_RANGE(6400, 6400, OnTextEntry)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_TOOL_SELECT, VX_ID_TOOL_SELECT_UNLOCK, OnUpdateToolCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_TOOL_LINE, VX_ID_TOOL_FRAME, OnUpdateToolCommand)
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_TOOL_TEXT, VX_ID_TOOL_VTEXT, OnUpdateTextEntry)
    ON_COMMAND_RANGE(701, 703, OnProperties)
    ON_UPDATE_COMMAND_UI_RANGE(701, 703, OnUpdateProperties)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateSelectAll)
    // Clipboard commands (vxview_clip.cpp).
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_EDIT_CLEAR, OnEditDelete)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_COMMAND(ID_EDIT_PASTE_SPECIAL, OnEditPasteFormat)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE_SPECIAL, OnUpdateEditPaste)
    ON_COMMAND(802, OnShowWebPage)
    ON_COMMAND(700, OnCloseInPlaceItem)
    // No OLE on this platform: the insert-object command inserts nothing.
    ON_COMMAND(ID_OLE_INSERT_NEW, OnInsertOleObject)
    ON_UPDATE_COMMAND_UI(ID_OLE_INSERT_NEW, OnUpdateDisabled)
    ON_MESSAGE(0x46F, OnInsertOleClass)
    ON_MESSAGE(VXM_FONT_STATUS, OnFontStatus)
    ON_MESSAGE(VXM_TEXT_STATUS, OnTextLayoutRecord)
    ON_MESSAGE(VXM_ARRANGED_STYLE, OnArrangeTextRecord)
    ON_MESSAGE(VXM_PAPER_CHANGED, OnSheetChange)
    // Editing commands (viewcmds.cpp).
    ON_COMMAND_RANGE(3800, 3805, OnAlign)
    ON_COMMAND_RANGE(3809, 3820, OnAlign)
    ON_UPDATE_COMMAND_UI_RANGE(3800, 3805, OnUpdateAlign)
    ON_UPDATE_COMMAND_UI_RANGE(3809, 3820, OnUpdateAlign)
    ON_COMMAND(3808, OnToggleAlignMode)
    ON_UPDATE_COMMAND_UI(3808, OnUpdateAlignMode)
    ON_COMMAND_RANGE(3806, 3807, OnDistribute)
    ON_UPDATE_COMMAND_UI_RANGE(3806, 3807, OnUpdateDistribute)
    ON_COMMAND_RANGE(3830, 3831, OnSizeStep)
    ON_UPDATE_COMMAND_UI_RANGE(3830, 3833, OnUpdateSizeStep)
    ON_COMMAND(2352, OnSendBackward)
    ON_COMMAND(2353, OnBringForward)
    ON_COMMAND_RANGE(2354, 2355, OnSendToBackOrFront)
    ON_UPDATE_COMMAND_UI(2352, OnUpdateBackward)
    ON_UPDATE_COMMAND_UI(2354, OnUpdateBackward)
    ON_UPDATE_COMMAND_UI(2353, OnUpdateForward)
    ON_UPDATE_COMMAND_UI(2355, OnUpdateForward)
    ON_COMMAND_RANGE(2356, 2356, OnRotateTo)
    ON_COMMAND_RANGE(2359, 2361, OnRotateTo)
    ON_COMMAND_RANGE(2357, 2358, OnRotateBy90)
    ON_UPDATE_COMMAND_UI(2356, OnUpdateRotateTo)
    ON_UPDATE_COMMAND_UI_RANGE(2359, 2361, OnUpdateRotateTo)
    ON_UPDATE_COMMAND_UI_RANGE(2357, 2358, OnUpdateRotateBy90)
    // Objects made from the selection (viewcmds_objects.cpp).
    ON_COMMAND(2350, OnGroup)
    ON_COMMAND(2351, OnUngroup)
    ON_UPDATE_COMMAND_UI(2350, OnUpdateGroup)
    ON_UPDATE_COMMAND_UI(2351, OnUpdateUngroup)
    ON_COMMAND_RANGE(3832, 3833, OnFitToArea)
    ON_COMMAND(905, OnSetObjectDefault)
    ON_UPDATE_COMMAND_UI(905, OnUpdateSetObjectDefault)
    ON_COMMAND_RANGE(6000, 6001, OnInsertCommand)
    ON_COMMAND_RANGE(6003, 6004, OnInsertCommand)
    ON_COMMAND_RANGE(6007, 6008, OnInsertCommand)
    ON_COMMAND_RANGE(6012, 6013, OnInsertCommand)
    ON_COMMAND_RANGE(6016, 6017, OnInsertCommand)
    ON_COMMAND_RANGE(6002, 6002, OnInsertCommand)
    ON_COMMAND_RANGE(6006, 6006, OnInsertCommand)
    ON_COMMAND_RANGE(6009, 6011, OnInsertCommand)
    ON_COMMAND_RANGE(6015, 6015, OnInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6002, 6002, OnUpdateInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6006, 6006, OnUpdateInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6009, 6011, OnUpdateInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6015, 6015, OnUpdateInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6000, 6001, OnUpdateInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6003, 6004, OnUpdateInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6007, 6008, OnUpdateInsertCommand)
    ON_UPDATE_COMMAND_UI_RANGE(6012, 6013, OnUpdateInsertCommand)
    ON_MESSAGE(0x46E, OnInsertAtPoint)
    ON_COMMAND_RANGE(715, 715, OnAddTextToShape)
    ON_COMMAND_RANGE(717, 717, OnAddTextToShape)
    ON_UPDATE_COMMAND_UI(715, OnUpdateAddTextToShape)
    ON_UPDATE_COMMAND_UI(717, OnUpdateAddTextToShape)
    ON_COMMAND_RANGE(713, 714, OnEditedTextCommand)
    ON_UPDATE_COMMAND_UI_RANGE(713, 714, OnUpdateEditedTextCommand)
    ON_COMMAND_RANGE(6050, 6052, OnInsertLinkedObject)
    ON_UPDATE_COMMAND_UI_RANGE(6050, 6052, OnUpdateInsertLinkedObject)
    // The context menu and its merge fields (viewmenu.cpp).
    ON_WM_CONTEXTMENU()
    ON_COMMAND_RANGE(12000, 12099, OnMergeField)
    ON_UPDATE_COMMAND_UI_RANGE(12000, 12100, OnUpdateMergeField)
    ON_COMMAND(2372, OnLinkObjects)
    ON_COMMAND(2373, OnUnlinkObjects)
    ON_UPDATE_COMMAND_UI(2372, OnUpdateLinkObjects)
    ON_UPDATE_COMMAND_UI(2373, OnUpdateUnlinkObjects)
    // The smaller commands and the media query (viewhandlers.cpp).
    VX_ON_VIEW_COMMAND(704, 704, vx::viewcmd::OnChangeImage)
    VX_ON_VIEW_UPDATE(704, 704, vx::viewcmd::OnUpdateChangeImage)
    VX_ON_VIEW_COMMAND(705, 705, vx::viewcmd::OnPostalConvert)
    VX_ON_VIEW_COMMAND(6005, 6005, vx::viewcmd::OnInsertDatabaseField)
    VX_ON_VIEW_UPDATE(6005, 6005, vx::viewcmd::OnUpdateInsertDatabaseField)
    VX_ON_VIEW_COMMAND(6014, 6014, vx::viewcmd::OnInsertAddress)
    VX_ON_VIEW_UPDATE(6014, 6014, vx::viewcmd::OnUpdateInsertAddress)
    VX_ON_VIEW_COMMAND(707, 707, vx::viewcmd::OnOpenFieldPanel)
    VX_ON_VIEW_COMMAND(658, 658, vx::viewcmd::OnAddToFavourites)
    VX_ON_VIEW_UPDATE(658, 658, vx::viewcmd::OnUpdateAddToFavourites)
    VX_ON_VIEW_COMMAND(718, 718, vx::viewcmd::OnToggleLock)
    VX_ON_VIEW_UPDATE(718, 718, vx::viewcmd::OnUpdateToggleLock)
    VX_ON_VIEW_COMMAND_ID(992, 993, vx::viewcmd::OnMediaQuery)
    VX_ON_VIEW_COMMAND(994, 994, vx::viewcmd::OnQueryMediaNow)
    VX_ON_VIEW_MESSAGE(1153, vx::viewcmd::OnMediaQueryResult)
    VX_ON_VIEW_COMMAND(20990, 20990, vx::viewcmd::OnFramePictureRefused)
    VX_ON_PRINT_PREVIEW_COMMANDS
    VX_ON_PRINT_PREVIEW_UPDATES
END_MESSAGE_MAP()

namespace {

// A DC with the window's resolution for conversions: the view never draws through it, so it
// needs no copy of the window's pixels.
class CViewInfoDC : public CDC {
public:
    // One pixel is enough, since only the resolution is asked for. Without a widget, or when it
    // reports none, 96 dpi stands in.
    explicit CViewInfoDC(const CWnd* view) : m_image(1, 1, QImage::Format_RGB32)
    {
        int dx = 96, dy = 96;
        if (QWidget* w = view ? view->GetWidget() : nullptr) {
            dx = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
            dy = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96;
        }
        AttachImage(&m_image, dx, dy);
    }

private:
    // The DC is attached to this image, so it has to stay alive as long as the DC is used.
    QImage m_image;
};

// Hint 3 removes objects from a view's selection; the view's own list stays as it is.
void InvalidateList(CVxView* view, CObList* list)
{
    for (POSITION pos = list->GetHeadPosition(); pos;)
        static_cast<CVxObj*>(list->GetNext(pos))->Invalidate(view);
}

UINT ProfileSetting(LPCTSTR entry, int def)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt(u"Layout Settings", entry, def) : UINT(def);
}

} // namespace

namespace vx {

// Sheets with HasKind10Option have a zoom setting of their own, 1 by default; the others default
// to 1000, which is full size. GetEffectiveZoom explains itself by the value: above 1 is
// thousandths, 1 and below are modes.
int GetViewZoom(const CLayoutSheet* sheet)
{
    if (sheet && sheet->HasKind10Option())
        return int(ProfileSetting(u"ViewZoomTiny", 1));
    return int(ProfileSetting(u"ViewZoom", 1000));
}

} // namespace vx

CVxView::CVxView() : IVxDocView(this), m_nZoom(vx::GetViewZoom(nullptr)) {}

CVxView::~CVxView()
{
    m_fieldList.Clear();
    if (m_dropTarget)
        m_dropTarget->Revoke();
    m_selectTable.SetTable(nullptr);
    // The text is let go only when this view's m_selectText owns it; a text owned elsewhere goes
    // on being edited there.
    if (m_selectText.m_pTextObj && vx::TextOwner(m_selectText.m_pTextObj) == &m_selectText)
        m_selectText.SetTextObj(nullptr);
    // Only the pointers go; the objects belong to the document.
    m_selection.RemoveAll();
    vx::ForgetViewCaret(this);
    // The last label window may go without another one becoming active.
    if (GetActiveVxView() == this)
        vx::SetActiveVxView(nullptr);
}

// Null when there is no document or it is of another class, which is why the callers test the
// result.
CVxDoc* CVxView::GetVxDoc() const { return DYNAMIC_DOWNCAST(CVxDoc, GetDocument()); }

BOOL CVxView::PreCreateWindow(CREATESTRUCT& cs) { return CScrollView::PreCreateWindow(cs); }

int CVxView::OnCreate(LPCREATESTRUCT cs)
{
    m_selectText.m_pView = this;
    m_selectTable.m_pView = this;
    if (CScrollView::OnCreate(cs) == -1)
        return -1;
    if (QWidget* w = GetWidget())
        w->setAttribute(Qt::WA_InputMethodEnabled);
    // The tools exist before the first input reaches them.
    CVxTool::FindTool(VX_TOOL_SELECT);
    // In-place text editing shows its caret and selection through the views.
    vx::RegisterTextEditHooks();
    vx::InstallViewThemeDrawing();
    m_dropTarget = std::make_unique<COleDropTarget>();
    // Returning -1 makes the creation of the window fail, so a view that cannot register as a drop
    // target does not come up.
    return m_dropTarget->Register(this) ? 0 : -1;
}

// Ids 36000 to 39999 are offered to the selected objects in list order, and the first to handle
// one ends the routing. Ids none of them takes, and ids outside the range, go the usual way.
BOOL CVxView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (id >= 36000 && id <= 39999) {
        for (POSITION pos = m_selection.GetHeadPosition(); pos;)
            if (static_cast<CVxObj*>(m_selection.GetNext(pos))->OnCmdMsg(id, code, extra, info))
                return TRUE;
    }
    return CScrollView::OnCmdMsg(id, code, extra, info);
}

BOOL CVxView::IsSelected(const CVxObj* obj) const
{
    return obj && m_selection.Find(const_cast<CObject*>(static_cast<const CObject*>(obj))) != nullptr;
}

// ---- mapping ---------------------------------------------------------------------------

namespace {

// What fit mode fits into the window: the sheet, or the theme's picture where it is larger.
CSize FitExtent(CVxDoc* doc, const RECT& sheet)
{
    int w = int(sheet.right - sheet.left), h = int(sheet.bottom - sheet.top);
    RECT draw{};
    if (vx::GetViewThemeRect(doc, draw)) {
        w = std::max(w, int(draw.right - draw.left));
        h = std::max(h, int(draw.bottom - draw.top));
    }
    // At least 1 each way, because the callers divide by both.
    return CSize(std::max(w, 1), std::max(h, 1));
}

} // namespace

// Turns a stored zoom into thousandths: above 1 it is the scale itself, 1 takes the document's
// printer-to-screen scale, and 0 or less fits the sheet into the window. Without a document the
// result is full size, 1000.
int CVxView::GetEffectiveZoom(int zoom)
{
    if (zoom > 1)
        return zoom;
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return 1000;
    if (zoom == 1)
        return doc->GetPrinterToScreenScale();
    CRect sheet;
    doc->CalcSheetRect(&sheet, nullptr, TRUE);
    CRect client;
    GetClientRect(&client);
    const CSize fit = FitExtent(doc, sheet);
    const int w = int(fit.cx), h = int(fit.cy);
    CViewInfoDC dc(this);
    // A client 960 pixels wide and a sheet of 14400 units give 960 * 720 / 14400 = 48 pixels per
    // inch of label; at 96 dpi that is 48 * 1000 / 96 = 500, half size. The product is formed in
    // 64 bits so that it cannot overflow.
    const int zx = MulDiv(int(int64_t(client.Width()) * 720 / w), 1000, dc.GetDeviceCaps(LOGPIXELSX));
    const int zy = MulDiv(int(int64_t(client.Height()) * 720 / h), 1000, dc.GetDeviceCaps(LOGPIXELSY));
    // The smaller scale, so that the sheet fits in both directions.
    return std::min(zx, zy);
}

// Sets the scale first, then places the origin in pixels from the margins, the theme's overhang,
// the free space and the scroll position. The steps cannot be swapped, as the placing converts
// sizes with the scale already set.
void CVxView::PrepareScreenDC(CDC* dc, int zoom, BOOL theme)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    CVxDoc* doc = GetVxDoc();
    CRect sheet(0, 0, 0, 0);
    if (doc)
        doc->CalcSheetRect(&sheet, nullptr, TRUE);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    // The stored zoom chooses the branch, not the argument: a stored 1 also comes here, with its
    // effective scale passed in as zoom.
    if (m_nZoom > 0) {
        // 720 units become one inch at the zoom: 96 dpi and a zoom of 1500 give 144 pixels, so 5
        // units to the pixel.
        dc->SetViewportExt(MulDiv(dc->GetDeviceCaps(LOGPIXELSX), zoom, 1000),
                           MulDiv(dc->GetDeviceCaps(LOGPIXELSY), zoom, 1000));
    } else {
        const CSize fit = FitExtent(doc, sheet);
        // Fit mode takes the pixel extent straight from the window, the same on both axes, instead
        // of going through rounded thousandths.
        const int ext = int(std::min(int64_t(client.Width()) * 720 / fit.cx, int64_t(client.Height()) * 720 / fit.cy));
        dc->SetViewportExt(ext, ext);
    }
    // With the origin at 0 the conversions below give plain distances, free of any earlier offset.
    dc->SetViewportOrg(0, 0);
    CSize px(sheet.Width(), sheet.Height());
    dc->LPtoDP(&px);
    // A theme reaching beyond the sheet moves the sheet in so that the picture starts 2 pixels
    // from the corner.
    int tx = 0, ty = 0;
    RECT draw{};
    if (theme && vx::GetViewThemeRect(doc, draw)) {
        // As a point: a size converts to its magnitude.
        CPoint d(draw.left - sheet.left, draw.top - sheet.top);
        dc->LPtoDP(&d);
        // With a picture that starts 100 pixels left of the sheet, d.x is -100 and tx becomes 102;
        // the sheet moves in that far and the picture begins at pixel 2.
        tx = 2 - int(d.x);
        ty = 2 - int(d.y);
    }
    if (m_nZoom > 0) {
        tx = std::max(tx, VX_VIEW_MARGIN_X);
        ty = std::max(ty, VX_VIEW_MARGIN_Y);
    }
    const int limX = std::max(VX_VIEW_MARGIN_X, tx), limY = std::max(VX_VIEW_MARGIN_Y, ty);
    // Half the free space; it is negative when the sheet is larger than the window, and then
    // counts as 0.
    int cx = (client.Width() - int(px.cx) - 4) / 2;
    int cy = (client.Height() - int(px.cy) - 4) / 2;
    if (cx < 1)
        cx = 0;
    if (cy < 1)
        cy = 0;
    const CPoint scroll = GetDeviceScrollPosition();
    // With a zoom above 0, tx is already the limit, so the free space changes nothing and the
    // sheet stays at tx. In fit mode without a theme the free space moves the sheet in, but by no
    // more than the margin. The scroll position is in pixels, hence subtracted from the origin
    // here.
    dc->SetViewportOrg(std::min(limX, tx + cx) - int(scroll.x), std::min(limY, ty + cy) - int(scroll.y));
}

void CVxView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    if (!dc)
        return;
    // A print info alone is enough to choose the printer mapping, which knows no zoom, margin or
    // scrolling.
    if (dc->IsPrinting() || info) {
        // The printer mapping: 720 logical units per inch at the device's resolution.
        dc->SetMapMode(MM_ANISOTROPIC);
        dc->SetWindowExt(720, 720);
        dc->SetViewportExt(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
        return;
    }
    PrepareScreenDC(dc, GetEffectiveZoom(m_nZoom), TRUE);
}

// The scratch DC gets the same mapping as painting, scroll position included, so the result is the
// document point seen under that pixel.
void CVxView::ClientToDocPoint(POINT& point)
{
    CViewInfoDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);
}

void CVxView::ClientToDocRect(RECT& rect)
{
    CViewInfoDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&rect);
    CRect r(rect);
    r.NormalizeRect();
    rect = r;
}

void CVxView::DocToClientPoint(POINT& point)
{
    CViewInfoDC dc(this);
    OnPrepareDC(&dc);
    dc.LPtoDP(&point);
}

// More than a conversion: a caller that only wants the numbers still makes the next paint a full
// one. DocToClientPoint leaves the cached page alone.
void CVxView::DocToClientRect(RECT& rect)
{
    // Objects invalidate through here: the cached page image is stale.
    m_bPageStale = TRUE;
    CViewInfoDC dc(this);
    OnPrepareDC(&dc);
    dc.LPtoDP(&rect);
    CRect r(rect);
    r.NormalizeRect();
    rect = r;
}

// 720 units are one inch of the label, so their size in pixels is the resolution at the current
// zoom, such as 144 for 96 dpi at 1500.
CSize CVxView::GetPixelsPerInch()
{
    CViewInfoDC dc(this);
    OnPrepareDC(&dc);
    CSize s(720, 720);
    dc.LPtoDP(&s);
    return s;
}

// Where the document's origin lies in the client area, scrolling included. SetZoom takes it before
// a change so that UpdateScrollSizes can bring the origin back there.
CPoint CVxView::OriginClientPoint()
{
    CPoint p(0, 0);
    DocToClientPoint(p);
    return p;
}

// ---- zoom and scrolling ----------------------------------------------------------------

void CVxView::UpdateScrollSizes(const POINT* keepPoint)
{
    // Works out the scroll range, the scroll steps and the hit tolerance from the sheet, the zoom
    // and the client size, so it has to run after any of them changes. keepPoint is where the
    // origin lay in the client before the change, or null to leave the scroll position to
    // SetScrollSizes.
    CVxDoc* doc = GetVxDoc();
    CRect sheet(0, 0, 0, 0);
    if (doc)
        doc->CalcSheetRect(&sheet, nullptr, TRUE);
    int w = sheet.Width(), h = sheet.Height();
    const int z = GetEffectiveZoom(m_nZoom);
    CViewInfoDC dc(this);
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX), dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    int marginX = 0, marginY = 0;
    if (m_nZoom > 0) {
        // 1440 units are two inches of room beyond the sheet, with a lower bound for small labels.
        // Fit mode adds none.
        w = std::max(w + 1440, 5954);
        h = std::max(h + 1440, 3600);
        marginX = VX_VIEW_MARGIN_X;
        marginY = VX_VIEW_MARGIN_Y;
    }
    RECT draw{};
    if (vx::GetViewThemeRect(doc, draw)) {
        // A theme that begins left of the sheet has a negative left edge, and subtracting it
        // widens the range: 7000 units and a left edge of -300 make 7300, unless the picture alone
        // is wider.
        w = std::max(int(draw.right - draw.left), w - int(draw.left));
        h = std::max(int(draw.bottom - draw.top), h - int(draw.top));
    }
    // First units to pixels, then the zoom: 7200 units at 96 dpi are 960 pixels, and at a zoom of
    // 500 they are 480, plus the margin.
    const CSize total(MulDiv(MulDiv(w, dpiX, 720), z, 1000) + marginX, MulDiv(MulDiv(h, dpiY, 720), z, 1000) + marginY);
    CRect client;
    GetClientRect(&client);
    // A line step is a tenth of the client but at most 16 pixels, and a page step leaves one line
    // step of the old contents in sight.
    const CSize line(std::min(client.Width() / 10, 16), std::min(client.Height() / 10, 16));
    const CSize page(client.Width() - line.cx, client.Height() - line.cy);

    if (keepPoint && GetSafeHwnd()) {
        // Keep the document origin where it was on the screen: the new origin with the old
        // scroll position, then scroll by the difference.
        const CPoint oldScroll = GetDeviceScrollPosition();
        // This uses the new zoom, so m_nZoom must be set before the call, with the scroll position
        // still the old one.
        const CPoint now = OriginClientPoint();
        // If the origin was at 20 and now falls at 50 with a scroll position of 100, the target is
        // 100 - (20 - 50) = 130: scrolling 30 further puts it back at 20.
        const CPoint target(oldScroll.x - (keepPoint->x - now.x), oldScroll.y - (keepPoint->y - now.y));
        SetScrollSizes(MM_TEXT, total, page, line);
        // A negative target cannot be scrolled to; then neither axis is moved and the position
        // SetScrollSizes left stands.
        if (target.x >= 0 && target.y >= 0) {
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
            si.nMax = int(total.cx) - 1;
            si.nPos = int(target.x);
            SetScrollInfo(SB_HORZ, &si, FALSE);
            si.nMax = int(total.cy) - 1;
            si.nPos = int(target.y);
            SetScrollInfo(SB_VERT, &si, FALSE);
        }
    } else {
        SetScrollSizes(MM_TEXT, total, page, line);
    }
    // Five pixels in document units, so that handles are as easy to hit at any zoom: at 96 dpi
    // this is 38 units, and 19 at a zoom of 2000.
    m_sizeHitTolerance = CSize(MulDiv(MulDiv(5, 720, dpiX), 1000, z), MulDiv(MulDiv(5, 720, dpiY), 1000, z));
}

void CVxView::SetZoom(int zoom)
{
    m_bPageStale = TRUE;
    const bool changed = zoom != m_nZoom;
    CPoint keep(0, 0);
    // Read before m_nZoom changes, because the conversion uses the current zoom.
    if (changed)
        keep = OriginClientPoint();
    m_nZoom = zoom;
    // With the zoom unchanged the sizes are still worked out again, but the origin is not held in
    // place.
    UpdateScrollSizes(changed ? &keep : nullptr);
    Invalidate(FALSE);
    SyncRulers(TRUE, TRUE);
}

// 1 stands for the horizontal ruler and any other value for the vertical one. The view stores just
// the pointer and returns the one it replaces, which may be null.
CWnd* CVxView::SetRuler(int which, CWnd* ruler)
{
    CWnd*& slot = which == 1 ? m_pRulerHorz : m_pRulerVert;
    CWnd* old = slot;
    slot = ruler;
    return old;
}

void CVxView::SyncRulers(BOOL horz, BOOL vert)
{
    // The rulers are the frame's: its handler stores the zoom and moves their zero.
    CWnd* rulers[2] = {horz ? m_pRulerHorz : nullptr, vert ? m_pRulerVert : nullptr};
    if (!rulers[0] && !rulers[1])
        return;
    vx::ViewRulerUpdate update = vx::GetViewRulerUpdate();
    // At least 3, so a very small fitted scale does not reach the callback as 0 or 1, which stand
    // for modes elsewhere. Without a callback the rulers are only repainted.
    const int zoom = update ? std::max(3, GetEffectiveZoom(m_nZoom)) : 0;
    for (CWnd* ruler : rulers) {
        if (!ruler)
            continue;
        if (update)
            update(this, ruler, zoom);
        else
            ruler->Invalidate(FALSE);
    }
}

// With doScroll FALSE the base class only tells whether scrolling is possible, so the rulers and
// the window are left alone.
BOOL CVxView::OnScrollBy(CSize size, BOOL doScroll)
{
    m_bPageStale = TRUE;
    if (doScroll && m_bFocusShown)
        m_bFocusShown = FALSE;
    const BOOL scrolled = CScrollView::OnScrollBy(size, doScroll);
    if (scrolled && doScroll) {
        SyncRulers(size.cx != 0, size.cy != 0);
        // The background shades from dark to light down the window, so pixels shifted up or down
        // no longer match it and everything is redrawn. A horizontal shift leaves the shading
        // right.
        if (size.cy != 0)
            Invalidate(TRUE);
        UpdateWindow();
    }
    return scrolled;
}

void CVxView::OnHScroll(UINT code, UINT pos, CWnd*)
{
    m_bPageStale = TRUE;
    const int before = GetScrollPos(SB_HORZ);
    CScrollView::OnScroll(code, pos, SB_HORZ);
    // At the end of the range the position does not change, and then the rulers have nothing to
    // follow.
    if (GetScrollPos(SB_HORZ) != before)
        SyncRulers(TRUE, FALSE);
}

void CVxView::OnVScroll(UINT code, UINT pos, CWnd*)
{
    m_bPageStale = TRUE;
    const int before = GetScrollPos(SB_VERT);
    CScrollView::OnScroll(code, pos, SB_VERT);
    if (GetScrollPos(SB_VERT) != before) {
        SyncRulers(FALSE, TRUE);
        // Redrawn in full for the same reason as in OnScrollBy: the shading belongs to the window,
        // not to the page.
        Invalidate(TRUE);
    }
}

// Scrolls by the least amount that brings the rectangle into the window, and does nothing when
// both of its corners are already visible. The rectangle is in document units.
void CVxView::ScrollToShowRect(const RECT& rect)
{
    CRect r(rect);
    DocToClientRect(r);
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(r.TopLeft()) && client.PtInRect(r.BottomRight()))
        return;
    // How far to scroll on one axis. A start before the window, or a span too long for it, puts
    // the start 5 pixels inside; otherwise an end beyond it is brought 5 pixels inside. In a
    // window from 0 to 400, a span of 380 to 450 gives 55 and one of -20 to 30 gives -25.
    auto amount = [](LONG start, LONG end, LONG cstart, LONG cend) -> LONG {
        if (start < cstart || end - start > cend - cstart)
            return start - cstart - 5;
        if (end > cend)
            return end - cend + 5;
        return 0;
    };
    const CSize by(amount(r.left, r.right, client.left, client.right), amount(r.top, r.bottom, client.top, client.bottom));
    // The view scrolls through its splitter; without one it stays.
    if (auto* split = DYNAMIC_DOWNCAST(CSplitterWnd, GetParent()); split && (by.cx || by.cy))
        OnScrollBy(by, TRUE);
}

void CVxView::OnSize(UINT type, int cx, int cy)
{
    // The cached page can be shown only at the size it was drawn for.
    if (!m_pageCache || m_pageCache->width() != cx || m_pageCache->height() != cy)
        m_bPageStale = TRUE;
    CScrollView::OnSize(type, cx, cy);
    // In fit mode the effective zoom depends on the client size, so the range, the tolerance and
    // the rulers all follow a resize.
    UpdateScrollSizes(nullptr);
    SyncRulers(TRUE, TRUE);
    m_selectText.ActivateEdit(this, TRUE);
}

void CVxView::OnKillFocus(CWnd*)
{
    Default();
    if (CWnd* parent = GetParentFrame())
        parent->SendMessage(VXM_CURSOR_POINT, WPARAM(this), 0);
}

// ---- lifecycle -------------------------------------------------------------------------

void CVxView::OnInitialUpdate()
{
    // The scroll range has to exist before the position below can be set; it is worked out here
    // only if nothing has done so yet.
    if (GetTotalSize() == CSize(0, 0))
        UpdateScrollSizes(nullptr);
    if (m_nZoom > 0) {
        const CPoint p = OriginClientPoint();
        const CPoint scroll = GetDeviceScrollPosition();
        // The origin's scroll-independent position less the margin the sheet keeps.
        ScrollToPosition(CPoint(std::max(LONG(0), p.x + scroll.x - 48), std::max(LONG(0), p.y + scroll.y - 32)));
    }
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    const int zoom = vx::GetViewZoom(&doc->GetActivePage()->m_sheet);
    // The main frame sets the view's zoom when it answers; until one does, the view sets it.
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->SendMessage(VXM_ZOOM_FOR_SHEET, WPARAM(zoom), LPARAM(this)))
        SetZoom(zoom);
}

void CVxView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    CScrollView::OnActivateView(activate, activated, deactivated);
    if (bool(activate) != bool(m_bActive)) {
        // The view counts as active while the marks are invalidated: the flag goes up before the
        // updates on activation and comes down after them on deactivation. The repaint that
        // follows then shows or leaves out the trackers, as OnDraw looks at the same flag.
        if (activate)
            m_bActive = TRUE;
        if (!m_selection.IsEmpty())
            OnUpdate(nullptr, VX_HINT_LIST, nullptr);
        if (m_selectText.HasSelection())
            OnUpdate(nullptr, VX_HINT_EDITED_TEXT, nullptr);
        if (m_selectTable.HasSelection())
            OnUpdate(nullptr, VX_HINT_CELLS, nullptr);
        m_bActive = activate;
    }
    m_selectText.OnActivateView(activate, activated, deactivated);
    m_selectTable.OnActivateView(activate, activated, deactivated);
    IVxFrameServices* frame = vx::FrameServices();
    if (activate) {
        if (frame)
            frame->ShowZoom(m_nZoom);
        if (CVxDoc* doc = GetVxDoc()) {
            doc->NotifyPropertyBarsPageChanged();
            if (frame) {
                // The bars may still show another view's selection, so they are told to read
                // everything again.
                frame->PostToPropertyBars(VXM_SELECTION_CHANGED, 32768, 0);
                frame->PostToPropertyBars(VXM_TEXT_STATUS, 0, 0);
                frame->PostToPropertyBars(VXM_ARRANGED_STYLE, 0, 0);
                frame->PostToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), 0);
            }
            doc->FlushChangedObjects(FALSE);
        }
    } else {
        const int tool = vx::CurrentTool();
        // These three tools stay current when the view is left; 10 is the cell mode set by
        // EnterTableCellMode. Any other tool is cancelled.
        if (tool != 8 && tool != 9 && tool != 10)
            CancelTool();
    }
    if (frame)
        frame->PostToTextBoxBar(VXM_TEXT_STATUS, 0, 0);
}

// ---- painting --------------------------------------------------------------------------

void CVxView::DrawBackground(CDC* dc, POINT offset)
{
    // Fills the client area with the background colour, shaded darker towards the top edge. The
    // offset is the client position that the DC's origin stands for.
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    const COLORREF base = RenderSettings().bkgrColor;
    // Splits the colour into brightness and two colour differences, scales the brightness alone by
    // 0.7 and converts back, so the colour gets darker but keeps its tint. A grey of 200 becomes
    // 140; the added 0.5 rounds, and values outside 0 to 255 are cut off.
    auto lum = [](COLORREF c) {
        const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        const double cb = -0.168736 * r - 0.331264 * g + 0.5 * b;
        const double cr = 0.5 * r - 0.418688 * g - 0.081312 * b;
        const double y2 = y * 0.7;
        auto clamp = [](double v) { return int(std::clamp(v + 0.5, 0.0, 255.0)); };
        return QColor(clamp(y2 + 1.402 * cr), clamp(y2 - 0.344136 * cb - 0.714136 * cr), clamp(y2 + 1.772 * cb));
    };
    const QColor dark = lum(base);
    const QColor light(GetRValue(base), GetGValue(base), GetBValue(base));
    QPainter* p = dc->GetPainter();
    if (!p)
        return;
    QLinearGradient g(0, 0, 0, client.Height());
    g.setColorAt(0, dark);
    // The plain colour is reached 40 pixels down: a height of 800 puts the stop at 0.05. In
    // windows lower than 40 pixels the stop is held at 1, the largest position a gradient takes.
    g.setColorAt(std::min(1.0, 40.0 / std::max(1, int(client.Height()))), light);
    g.setColorAt(1, light);
    // The rectangle is in pixels; OnPaint calls this before OnPrepareDC sets the document mapping.
    p->fillRect(QRect(-int(offset.x), -int(offset.y), client.Width(), client.Height()), g);
}

namespace {

// The page image with the overlay's set pixels inverted, onto the paint DC.
void ShowPageWithOverlay(CDC* paint, POINT at, const QImage& page, const QImage* overlay)
{
    QPainter* p = paint->GetPainter();
    if (!p)
        return;
    // The loop reads 32-bit pixels, so both images need that layout. Writing to this image leaves
    // the cached page unmarked, which the next overlay-only paint relies on.
    QImage frame = page.convertToFormat(QImage::Format_RGB32);
    if (overlay && !overlay->isNull()) {
        const int w = std::min(frame.width(), overlay->width()), h = std::min(frame.height(), overlay->height());
        for (int y = 0; y < h; ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(frame.scanLine(y));
            const auto* src = reinterpret_cast<const uint32_t*>(overlay->constScanLine(y));
            // Any overlay pixel that is not black inverts the page pixel under it, so white turns
            // black; the top byte is masked out as it holds no colour.
            for (int x = 0; x < w; ++x)
                if (src[x] & 0xFFFFFFu)
                    dst[x] ^= 0xFFFFFFu;
        }
    }
    p->save();
    // The image is already in pixels, so the document mapping must not scale it again.
    p->resetTransform();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QPoint(int(at.x), int(at.y)), frame);
    p->restore();
}

} // namespace

// The layer for tool feedback, as large as the client area and black where there is nothing to
// show. After a resize a new black one is made, so earlier feedback is lost and a pointer kept
// from before is no longer valid. The size is at least 1 by 1, since an image without pixels could
// not be drawn on.
QImage* CVxView::GetFeedbackLayer()
{
    CRect rc;
    GetClientRect(&rc);
    const int w = std::max(int(rc.Width()), 1), h = std::max(int(rc.Height()), 1);
    if (!m_feedbackLayer || m_feedbackLayer->width() != w || m_feedbackLayer->height() != h) {
        m_feedbackLayer = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
        m_feedbackLayer->fill(0u);
    }
    return m_feedbackLayer.get();
}

// Asks for a repaint that redraws just the overlay over the cached page. If the page goes stale
// before the paint arrives, OnPaint draws it in full all the same.
void CVxView::InvalidateFeedback()
{
    m_bOverlayOnly = TRUE;
    Invalidate(FALSE);
}

// Reads the layer row by row up to the first pixel that is not black, so a blank layer costs a
// full scan.
BOOL CVxView::HasFeedback() const
{
    if (!m_feedbackLayer)
        return FALSE;
    for (int y = 0; y < m_feedbackLayer->height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(m_feedbackLayer->constScanLine(y));
        for (int x = 0; x < m_feedbackLayer->width(); ++x)
            if (row[x] & 0xFFFFFFu)
                return TRUE;
    }
    return FALSE;
}

void CVxView::OnPaint()
{
    QWidget* widget = GetWidget();
    if (!widget)
        return;
    CPaintDC paint(widget);
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    CVxDoc* doc = GetVxDoc();
    // Only the feedback overlay changed: the page is the cached image of the last paint.
    const bool reuse = m_bOverlayOnly && !m_bPageStale && m_pageCache && m_pageCache->width() == w && m_pageCache->height() == h;
    // Cleared before drawing rather than after, so that a change reported while the page is being
    // drawn still counts for the next paint.
    m_bOverlayOnly = FALSE;
    m_bPageStale = FALSE;
    if (reuse) {
        ShowPageWithOverlay(&paint, rc.TopLeft(), *m_pageCache, m_feedbackLayer.get());
        return;
    }
    CDC mem;
    CBitmap bitmap;
    // The page is drawn into a bitmap first and shown in one go, which avoids flicker and gives
    // the image to cache.
    if (w > 0 && h > 0 && mem.CreateCompatibleDC(&paint) && bitmap.CreateCompatibleBitmap(&paint, w, h)) {
        CBitmap* old = mem.SelectObject(&bitmap);
        DrawBackground(&mem, rc.TopLeft());
        const int saved = mem.SaveDC();
        OnPrepareDC(&mem, nullptr);
        mem.OffsetViewportOrg(-int(rc.left), -int(rc.top));
        mem.SetBrushOrg(int(rc.left % 8), int(rc.top % 8));
        if (doc)
            doc->SetPaperColors(&mem);
        OnDraw(&mem);
        // Drops the document mapping again, so the copying below works in pixels.
        mem.RestoreDC(saved);
        if (const QImage* page = mem.GetImage()) {
            // A real copy, because the bitmap behind the image is gone when this block ends.
            m_pageCache = std::make_unique<QImage>(page->copy(0, 0, w, h));
            ShowPageWithOverlay(&paint, rc.TopLeft(), *m_pageCache, m_feedbackLayer.get());
        } else {
            paint.BitBlt(rc.left, rc.top, w, h, &mem, 0, 0, SRCCOPY);
        }
        // The bitmap must not be selected in the DC any more when it is destroyed.
        mem.SelectObject(old);
        return;
    }
    // Reached with an empty client area or when no bitmap could be made: the same steps, straight
    // onto the window.
    DrawBackground(&paint, CPoint(0, 0));
    OnPrepareDC(&paint, nullptr);
    if (doc)
        doc->SetPaperColors(&paint);
    OnDraw(&paint);
}

void CVxView::OnDraw(CDC* dc)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    CRect clip;
    dc->GetClipBox(&clip);
    const bool printing = dc->IsPrinting() != FALSE;
    // The order is the stacking: paper, then objects, then the selection marks on top.
    doc->DrawPaper(dc, &clip, printing ? 0 : VX_PAPER_SCREEN, TRUE);
    doc->DrawObjects(dc, nullptr, &clip, VX_DRAW_DEFAULT, nullptr);
    // Marks are drawn only in the active view, never in print, and not while m_bCreating is set.
    if (m_bActive && !printing && !m_bCreating) {
        if (!m_selection.IsEmpty()) {
            for (POSITION pos = m_selection.GetHeadPosition(); pos;)
                static_cast<CVxObj*>(m_selection.GetNext(pos))->DrawTracker(dc, m_nHandleMode, UINT(m_nHandleCell));
        } else {
            // With no object selected, the text edited in place shows its selection and caret
            // instead.
            m_selectText.Draw(dc, FALSE);
            vx::DrawViewCaret(this, dc);
        }
        m_selectTable.Draw(dc);
    }
}

// Turns a hint into invalidated areas. The hint also decides what the object pointer really points
// to, mostly without a check, so sender and view must agree on it. Any hint, even one not handled
// here, makes the cached page stale.
void CVxView::OnUpdate(CView* /*sender*/, LPARAM hint, CObject* object)
{
    m_bPageStale = TRUE;
    CVxDoc* doc = GetVxDoc();
    switch (hint) {
    case VX_HINT_RECT:
        if (object) {
            // A rectangle travels as a CRect object in logical units.
            CRect r(*reinterpret_cast<const RECT*>(object));
            DocToClientRect(r);
            InvalidateRect(&r, FALSE);
        } else {
            Invalidate(FALSE);
        }
        break;
    case VX_HINT_OBJECT:
        if (object)
            static_cast<CVxObj*>(object)->Invalidate(this);
        break;
    case VX_HINT_LIST:
        InvalidateList(this, object ? reinterpret_cast<CObList*>(object) : &m_selection);
        break;
    case VX_HINT_UNSELECT: {
        auto* list = object ? reinterpret_cast<CObList*>(object) : &m_selection;
        // The view's own list passed in by address is left alone; the loop below would remove
        // entries from the very list it walks. A null object is the way to clear the selection.
        if (list == &m_selection && object)
            break;
        if (list == &m_selection) {
            // The objects are invalidated while they are still in the list; afterwards nothing
            // would tell which trackers to erase.
            InvalidateList(this, &m_selection);
            m_selection.RemoveAll();
            break;
        }
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            auto* obj = static_cast<CVxObj*>(list->GetNext(pos));
            obj->Invalidate(this);
            RemoveFromSelection(obj);
        }
        break;
    }
    case VX_HINT_OLE:
    case VX_HINT_FIELDS:
    case VX_HINT_PAGE:
        // One walk serves three hints: the field hint takes only objects bound to a field, the OLE
        // hint only CVxOleObj objects, and the page hint takes them all.
        if (doc && doc->GetActivePage()) {
            CVxObjList& objs = doc->GetActivePage()->m_objects;
            for (POSITION pos = objs.GetHeadPosition(); pos;) {
                CVxObj* obj = objs.GetNextObj(pos);
                if (hint == VX_HINT_FIELDS && !obj->IsBoundToField())
                    continue;
                if (hint == VX_HINT_OLE && !obj->IsKindOf(RUNTIME_CLASS(CVxOleObj)))
                    continue;
                obj->Invalidate(this);
            }
        }
        break;
    case VX_HINT_EDITED_TEXT:
        (object ? static_cast<CSelectText*>(object) : &m_selectText)->Invalidate(this);
        break;
    case VX_HINT_CELLS:
        // A cell selection, or a table whose cells changed (the selection showing it redraws).
        if (auto* cells = object ? DYNAMIC_DOWNCAST(CSelectTable, object) : &m_selectTable)
            cells->Invalidate(this);
        else if (m_selectTable.m_pTable == object)
            m_selectTable.Invalidate(this);
        break;
    case VX_HINT_EXTENT:
        if (doc) {
            CRect sheet;
            doc->CalcSheetRect(&sheet, nullptr, TRUE);
            CViewInfoDC dc(this);
            OnPrepareDC(&dc);
            // A border of 24 pixels, converted to document units so that it is equally wide on the
            // screen at any zoom.
            CSize grow(24, 24);
            dc.DPtoLP(&grow);
            sheet.InflateRect(grow.cx, grow.cy);
            DocToClientRect(sheet);
            InvalidateRect(&sheet, FALSE);
            if (m_pRulerHorz)
                m_pRulerHorz->Invalidate(TRUE);
            if (m_pRulerVert)
                m_pRulerVert->Invalidate(TRUE);
        }
        break;
    default:
        break;
    }
}

void CVxView::OnPrint(CDC* dc, VxBandJob* job)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !dc)
        return;
    // Stands in for a null job, since PrintPage takes it by reference.
    VxBandJob none;
    CViewInfoDC screen(this);
    vx::PrintPage(doc, dc, &screen, job ? *job : none);
}

// ---- selection -------------------------------------------------------------------------

void CVxView::NotifySelectionChangedToBars()
{
    IVxFrameServices* frame = vx::FrameServices();
    if (!frame)
        return;
    frame->PostToPropertyBars(VXM_SELECTION_CHANGED, 1, 0);
    frame->PostToPropertyBars(VXM_TEXT_STATUS, 0, 0);
    frame->PostToPropertyBars(VXM_ARRANGED_STYLE, 0, 0);
    frame->PostToPropertyBars(VXM_FONT_STATUS, WPARAM(-1), 0);
    frame->PostToPropertyBars(VXM_OBJECT_CHANGED, 0, 0);
    frame->PostToTextBoxBar(VXM_TEXT_STATUS, 0, 0);
    frame->PostToTextBoxBar(VXM_ARRANGED_STYLE, 0, 0);
    frame->PostToObjectDock(0x471 /* the side bar follows the selection */, 0, 0);
}

// With add FALSE the new object replaces the selection, and a null object then just clears it. An
// object already selected is not entered twice. The handle mode goes back to 1 in every case,
// which also ends cell and crop mode for the handles.
void CVxView::Select(CVxObj* obj, BOOL add)
{
    if (!add) {
        // Invalidates the old selection before the list is emptied, so its trackers disappear.
        OnUpdate(nullptr, VX_HINT_LIST, nullptr);
        m_selection.RemoveAll();
    }
    // Sent off before the object is in the list. The notices are posted, so the bars read the
    // selection only after this has finished.
    NotifySelectionChangedToBars();
    m_nHandleMode = 1;
    if (!obj || IsSelected(obj))
        return;
    m_selection.AddTail(obj);
    obj->Invalidate(this);
}

void CVxView::AdjustToSelection(CVxObj* obj)
{
    // A table with cells selected keeps them as the view's cell selection.
    if (obj && vx::IsTableObject(obj) && obj->QueryState(VxQuery::TableCell, 3, nullptr) >= 1 && IsSelected(obj)) {
        SelectTableForCellEditing(obj);
        return;
    }
    // Without a table cell to keep, the cell selection is emptied, and if the cell tool is still
    // current the select tool takes its place.
    m_selectTable.Select(nullptr, 0);
    if (vx::CurrentTool() == 10)
        SendMessage(WM_COMMAND, VX_ID_SELECT_TOOL);
}

// Redraws the object before letting it go, to erase its tracker; an object that is not selected is
// left alone.
void CVxView::Deselect(CVxObj* obj)
{
    if (POSITION pos = m_selection.Find(obj)) {
        obj->Invalidate(this);
        m_selection.RemoveAt(pos);
    }
}

// Unlike Deselect this does not redraw; the caller does that where it is needed. It also clears
// the references text editing and cell mode hold, so none of them points to an object that has
// left the page.
void CVxView::RemoveFromSelection(CVxObj* obj)
{
    if (POSITION pos = m_selection.Find(obj))
        m_selection.RemoveAt(pos);
    // The document calls this for every object it takes off the page.
    if (m_selectText.m_pTextObj == obj || m_selectTable.m_pTable == obj || vx::EditedText() == obj || vx::CellModeTable() == obj)
        vx::ForgetObject(obj);
}

void CVxView::SelectInRect(const RECT& rect, BOOL add, BOOL toggle)
{
    if (!add)
        Select(nullptr, FALSE);
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    const CRect area(rect);
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    for (POSITION pos = objs.GetHeadPosition(); pos;) {
        CVxObj* obj = objs.GetNextObj(pos);
        const CRect r(obj->m_rect);
        // Both corners must lie inside, so objects that are only partly covered are not taken.
        // PtInRect leaves out the right and bottom edges, and the area has to be normalized for it
        // to find anything.
        if (!area.PtInRect(r.TopLeft()) || !area.PtInRect(r.BottomRight()))
            continue;
        if (toggle && IsSelected(obj))
            Deselect(obj);
        else
            Select(obj, TRUE);
    }
}

// Makes no test for objects already selected and sends no notice to the bars, so the caller clears
// the selection first, as DuplicateSelection does.
void CVxView::AddListToSelection(CObList* list)
{
    if (!list)
        return;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
        auto* obj = static_cast<CVxObj*>(list->GetNext(pos));
        m_selection.AddTail(obj);
        obj->Invalidate(this);
    }
}

void CVxView::InvalidateSelection() { InvalidateList(this, &m_selection); }

// Rebuilds the selection in the order of the page's object list. A selected object that is not
// itself in that list, such as one inside a group, drops out.
void CVxView::SortSelectionByZOrder()
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return;
    CObList sorted;
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    for (POSITION pos = objs.GetHeadPosition(); pos;) {
        CVxObj* obj = objs.GetNextObj(pos);
        if (IsSelected(obj))
            sorted.AddTail(obj);
    }
    m_selection.RemoveAll();
    m_selection.AddTail(&sorted);
}

// Adds one undo record for each selected object and marks the document modified, even when the
// selection is empty.
void CVxView::RecordUndoForSelection(BYTE kind, int code)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;)
        doc->RecordUndo(static_cast<CVxObj*>(m_selection.GetNext(pos)), kind, code);
    doc->SetModifiedFlag(TRUE);
}

void CVxView::DuplicateSelection()
{
    CVxDoc* doc = GetVxDoc();
    // Sorted first, so that the clones join the page in the same stacking order as their
    // originals.
    SortSelectionByZOrder();
    if (!doc || m_selection.IsEmpty())
        return;
    // The step is opened before the first clone is added, and after the test for an empty
    // selection, so a duplicate of nothing leaves no step behind.
    doc->AddUndoStep(400);
    CVxObjList clones;
    for (POSITION pos = m_selection.GetHeadPosition(); pos;) {
        CVxObj* clone = static_cast<CVxObj*>(m_selection.GetNext(pos))->Clone();
        if (!clone)
            continue;
        doc->AddObject(clone, FALSE, 0);
        clones.AddTail(clone);
    }
    // Done once all clones are on the page, so that the links are judged on the complete list.
    doc->UpdateLinkStates(&doc->GetActivePage()->m_objects, TRUE);
    Select(nullptr, FALSE);
    AddListToSelection(&clones);
}

// A null class matches the first selected object of any kind.
CVxObj* CVxView::GetFirstSelectedOfClass(const CRuntimeClass* cls)
{
    for (POSITION pos = m_selection.GetHeadPosition(); pos;) {
        auto* obj = static_cast<CVxObj*>(m_selection.GetNext(pos));
        if (!cls || obj->IsKindOf(cls))
            return obj;
    }
    return nullptr;
}

// The rectangle is always reset, and stays zero without a selection. The result is FALSE as well
// when the objects together cover no area.
BOOL CVxView::GetSelectionRect(RECT& rect)
{
    CVxDoc* doc = GetVxDoc();
    rect = RECT{};
    if (!doc || m_selection.IsEmpty())
        return FALSE;
    CVxObjList list;
    list.AddTail(&m_selection);
    doc->GetObjectListRect(rect, &list);
    return !CRect(rect).IsRectEmpty();
}

void CVxView::SelectAndShow(CVxObj* obj, BOOL select)
{
    if (!obj)
        return;
    if (select) {
        Select(obj, FALSE);
        // For an object inside a table the table is selected instead, and its current cell becomes
        // the target. Select sets the handle mode back to 1 and SetCellTarget wants the table
        // selected, so Select has to come first and EnterTableCellMode after it.
        CVxObj* outer = obj->GetOutermostGroup();
        if (outer && vx::IsTableObject(outer)) {
            Select(outer, FALSE);
            EnterTableCellMode();
            SetCellTarget(outer, int(outer->QueryState(VxQuery::TableCell, 3, nullptr)));
        }
    }
    ScrollToShowRect(obj->m_rect);
}

// Steps from the first object of the selection through the page's list. Past either end, with no
// selection, or when that object is not in the page's list, it starts again at the other end:
// forward at the head, backward at the tail. The result is 0 only when there is nothing to select.
int CVxView::SelectNextObject(UINT command)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc || !doc->GetActivePage())
        return 0;
    CVxObjList& objs = doc->GetActivePage()->m_objects;
    if (objs.IsEmpty())
        return 0;
    const bool forward = command == VX_ID_NEXT_OBJECT;
    CVxObj* next = nullptr;
    if (!m_selection.IsEmpty()) {
        if (POSITION pos = objs.Find(m_selection.GetHead())) {
            if (forward)
                objs.GetNext(pos);
            else
                objs.GetPrev(pos);
            if (pos)
                next = objs.GetObjAt(pos);
        }
    }
    if (!next)
        next = static_cast<CVxObj*>(forward ? objs.GetHead() : objs.GetTail());
    SelectAndShow(next, TRUE);
    return 1;
}

void CVxView::OnNextObject() { SelectNextObject(VX_ID_NEXT_OBJECT); }
void CVxView::OnPrevObject() { SelectNextObject(VX_ID_PREV_OBJECT); }

// ---- table cell and crop modes ----------------------------------------------------------

void CVxView::SetCellTarget(CVxObj* obj, int cell)
{
    // The cell number is kept even when the object is not a selected table and the cell selection
    // is cleared.
    m_nHandleCell = cell;
    if (obj && IsSelected(obj) && vx::IsTableObject(obj))
        m_selectTable.Select(obj, cell);
    else
        m_selectTable.Select(nullptr, 0);
}

// Cancels the running tool while it is still the current one, then makes 10 the current tool,
// locks it, and sets handle mode 2, which HasTableCellSelection and GetCellObject test for.
void CVxView::EnterTableCellMode()
{
    CancelTool();
    vx::CurrentTool() = 10;
    vx::ToolLocked() = TRUE;
    m_nHandleMode = 2;
}

void CVxView::OnTableCellMode() { EnterTableCellMode(); }

void CVxView::SelectTableForCellEditing(CVxObj* obj)
{
    if (!obj)
        return;
    if (vx::IsTableObject(obj)) {
        const int cell = int(obj->QueryState(VxQuery::TableCell, 3, nullptr));
        // The table has to be in the selection before SetCellTarget, which otherwise clears the
        // cell selection.
        if (!IsSelected(obj))
            m_selection.AddTail(obj);
        // Below 1 the table reports no cell, so it is handled as a whole object.
        if (cell >= 1) {
            SetCellTarget(obj, cell);
            EnterTableCellMode();
        } else {
            m_nHandleMode = 1;
        }
        obj->Invalidate(this);
        return;
    }
    m_selectTable.Select(nullptr, 0);
    if (vx::CurrentTool() == 10)
        SendMessage(WM_COMMAND, VX_ID_SELECT_TOOL);
}

// Mode 2 is also used for cropping a picture, so the mode alone proves nothing: the object's own
// answer decides.
BOOL CVxView::HasTableCellSelection()
{
    if (m_nHandleMode != 2 || m_selection.GetCount() != 1)
        return FALSE;
    return static_cast<CVxObj*>(m_selection.GetHead())->QueryState(VxQuery::TableCell, 2, &m_nHandleCell) != 0;
}

CVxObj* CVxView::GetCellObject()
{
    if (m_nHandleMode != 2 || m_selection.GetCount() != 1)
        return nullptr;
    auto* head = static_cast<CVxObj*>(m_selection.GetHead());
    // The query answers with the address of the cell's object as a number, 0 when there is none.
    return reinterpret_cast<CVxObj*>(head->QueryState(VxQuery::TableCell, 1, &m_nHandleCell));
}

void CVxView::ToggleCropMode()
{
    // The picture kind is found by its class name: the view does not depend on the object kinds.
    const CRuntimeClass* bitmap = CRuntimeClass::FromName("CBitmapObj");
    // The lookup gives null when no such class is registered, and then nothing can be cropped.
    if (m_selection.GetCount() != 1 || !bitmap || !static_cast<CVxObj*>(m_selection.GetHead())->IsKindOf(bitmap))
        return;
    // Cropping shares mode 2 with cell editing; the next Select puts it back to 1.
    m_nHandleMode = m_nHandleMode == 2 ? 1 : 2;
    InvalidateSelection();
}

void CVxView::OnCropMode() { ToggleCropMode(); }

// ---- geometry of new objects -----------------------------------------------------------

void CVxView::GetInsertRect(RECT& rect, UINT command)
{
    // Finds a starting rectangle for a new object in three steps: a size by command, a free place
    // beside the objects already there, then the final shape. It stays empty without an active
    // page.
    CVxDoc* doc = GetVxDoc();
    rect = RECT{};
    if (!doc || !doc->GetActivePage())
        return;
    CRect visible;
    GetClientRect(&visible);
    ClientToDocRect(visible);
    const CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    CRect drawing;
    doc->CalcSheetRect(nullptr, &drawing, TRUE);
    // An auto-length label ends where its objects do: a new object goes on past them, up to the
    // medium's length, rather than over them or into the strip that is left.
    if (sheet.m_autoLength) {
        CRect medium;
        doc->CalcSheetRect(nullptr, &medium, FALSE);
        if (sheet.m_orientation)
            drawing.bottom = std::max(drawing.bottom, medium.bottom);
        else
            drawing.right = std::max(drawing.right, medium.right);
    }
    int w = drawing.Width(), h = drawing.Height();
    const bool horizontal = sheet.m_orientation == 0;
    switch (command) {
    case 6007:
    case 6013:
        // At most three times as long as it is wide across the tape: an area of 9000 by 600 gives
        // 1800 by 600.
        if (horizontal)
            w = std::min(w, 3 * h);
        else
            h = std::min(h, 3 * w);
        break;
    case 6012:
        // At most four inches by one, at 720 units to the inch; the default below is limited to
        // three inches each way.
        w = std::min(w, 2880);
        h = std::min(h, 720);
        break;
    case ID_OLE_INSERT_NEW:
        w = h = std::min(w, h);
        break;
    default:
        w = std::min(w, 2160);
        h = std::min(h, 2160);
        break;
    }
    CRect area;
    CPoint origin;
    CRect overlap;
    // If part of the drawing area is in sight, the whole of it is used. Otherwise the object goes
    // where the user is looking, at the top left of the visible part.
    if (overlap.IntersectRect(&visible, &drawing)) {
        area = drawing;
        origin = drawing.TopLeft();
    } else {
        origin = CPoint(std::max(drawing.left, visible.left), std::max(drawing.top, visible.top));
        area = CRect(origin, visible.BottomRight());
    }
    RECT extent{};
    if (ProfileSetting(u"InsertPos", 1) && doc->GetObjectsExtent(extent, &area)) {
        // A place counts as free with more than 120 units left, first below the objects, then to
        // their right. With an area ending at 1000 and objects ending at 850, 850 + 120 is less
        // than 1000, so the object starts at 850 and is at most 150 high. If neither side has room
        // it goes over the others at the top left.
        if (extent.bottom + 120 < area.bottom) {
            origin.y = extent.bottom;
            h = std::min(h, int(area.bottom - extent.bottom));
        } else if (extent.right + 120 < area.right) {
            origin.x = extent.right;
            w = std::min(w, int(area.right - extent.right));
        } else {
            origin = CPoint(std::max(drawing.left, visible.left), std::max(drawing.top, visible.top));
        }
    }
    switch (command) {
    case 6004:
    case 6007:
    case 6013:
        break;
    case 6012:
        h = 0;
        break;
    default:
        // Other objects start out square. This comes after the placing, which may have cut one
        // side: 2160 by 700 becomes 700 by 700.
        w = h = std::min(w, h);
        break;
    }
    rect = CRect(origin, CSize(w, h));
}

void CVxView::GetPlacedObjectRect(RECT& rect, CVxObj* obj)
{
    CRect r(obj->m_rect);
    r.NormalizeRect();
    CVxDoc* doc = GetVxDoc();
    // Objects that keep their aspect are left out, as stretching one side alone would distort
    // them.
    if (doc && doc->GetActivePage() && !obj->QueryState(VxQuery::KeepsAspect, 0, nullptr) &&
        doc->GetActivePage()->m_sheet.m_autoLength) {
        CRect sheet, drawing;
        doc->CalcSheetRect(&sheet, nullptr, TRUE);
        doc->CalcSheetRect(nullptr, &drawing, FALSE);
        if (doc->GetActivePage()->m_sheet.m_orientation) {
            // An object that reaches the end of the label, give or take one unit, is extended to
            // the end of the medium along the feed. With the sheet ending at 5000, a bottom of
            // 4999 still counts; one already as long as the medium is left alone.
            if (r.bottom >= sheet.bottom - 1 && r.Height() < drawing.Height())
                r.bottom = drawing.bottom;
        } else if (r.right >= sheet.right - 1 && r.Width() < drawing.Width()) {
            r.right = drawing.right;
        }
    }
    rect = r;
}

void CVxView::FitObjectInPage(CVxObj* obj, const RECT* target)
{
    CVxDoc* doc = GetVxDoc();
    if (!obj || !doc)
        return;
    CRect r(obj->m_rect);
    r.NormalizeRect();
    const bool own = obj->QueryState(VxQuery::KeepsAspect, 0, nullptr) != 0;
    CRect next;
    if (target) {
        const CRect t(*target);
        // An object that keeps its aspect gets the whole target to fit itself into. Any other
        // keeps its size at the target's corner, cut down where the target is smaller.
        next = own ? t : CRect(t.left, t.top, t.left + std::min(r.Width(), t.Width()), t.top + std::min(r.Height(), t.Height()));
    } else {
        CRect t;
        doc->CalcSheetRect(nullptr, &t, TRUE);
        if (r.left >= t.left && r.top >= t.top && r.Width() <= t.Width() && r.Height() <= t.Height())
            return;
        // The corner is moved into the drawing area and the size cut to it: for an area from 100
        // to 1100, an object starting at 40 with a width of 1500 gets a left edge of 100 and a
        // width of 1000.
        const CPoint tl(std::max(r.left, t.left), std::max(r.top, t.top));
        next = CRect(tl, CSize(std::min(r.Width(), t.Width()), std::min(r.Height(), t.Height())));
    }
    // Once for the old place and once for the new, as the object invalidates only where it
    // currently is.
    obj->Invalidate(this);
    obj->FitToRect(next, own ? 1 : 3, 0);
    obj->Invalidate(this);
}
