/*
 * Shows a label document as it will print and handles zoom, scrolling, rulers and the steps
 * through pages and merge records. OnPrepareDC is the centre: it turns zoom, window size and
 * scroll position into the viewport, and OnDraw, UpdateScrollSizes and SyncRulers each run it
 * before they rely on the result. SetPrintView has to supply the document first. Zoom and ruler
 * display are shared by the whole process, not kept per view. Stepping changes the document's own
 * record and shown page, so the view remembers the record when activated and puts both back when
 * its window is destroyed.
 */
#include "vx/view/preview.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/res.h"
#include "vx/view/viewtheme.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CVxPreviewView, CView)

BEGIN_MESSAGE_MAP(CVxPreviewView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Room for the rulers at the left and the top.
constexpr int kRulerMargin = 17;
// The paper pass of the preview: the paper with its shadow and outline, without guides.
constexpr UINT kPreviewPaper = 161;
// The background theme around the paper.
constexpr UINT kPreviewTheme = 16;

// What fit mode fits into the window: the sheet, or the theme's picture where it is larger.
CSize FitSize(CVxDoc* doc, const RECT& sheet)
{
    int w = int(sheet.right - sheet.left), h = int(sheet.bottom - sheet.top);
    RECT draw{};
    // Width and height grow separately: a sheet of 400 x 300 with a theme of 350 x 500 gives 400 x
    // 500.
    if (vx::GetViewThemeRect(doc, draw, TRUE)) {
        w = std::max(w, int(draw.right - draw.left));
        h = std::max(h, int(draw.bottom - draw.top));
    }
    return CSize(w, h);
}

} // namespace

namespace vx {

// Zoom in thousandths, 1000 being full size. The value 1 selects the document's printer to screen
// scale, and 0 or less fits the sheet into the window. Whoever writes through the reference has to
// refresh the view too, as SetZoom does.
int& PreviewZoom()
{
    static int zoom = 1000;
    return zoom;
}

BOOL& PreviewShowsRulers()
{
    static BOOL rulers = FALSE;
    return rulers;
}

// Relies on kPreviewZoomSteps rising. The value need not be a step itself: with steps 500, 1000
// and 2000, a value of 1200 gives 2000 upwards and 1000 downwards. 0 means there is no further
// step.
int NextPreviewZoomStep(int value, BOOL larger)
{
    if (larger) {
        for (int step : kPreviewZoomSteps)
            if (step > value)
                return step;
    } else {
        for (auto it = std::rbegin(kPreviewZoomSteps); it != std::rend(kPreviewZoomSteps); ++it)
            if (*it < value)
                return *it;
    }
    return 0;
}

namespace {
// Not deleted here, so its owner has to keep it alive while it is set. While it is null, no rulers
// are made.
IVxPreviewRulers* g_rulers = nullptr;
} // namespace

void SetPreviewRulers(IVxPreviewRulers* rulers) { g_rulers = rulers; }
IVxPreviewRulers* PreviewRulers() { return g_rulers; }

} // namespace vx

CVxPreviewView::CVxPreviewView() = default;

CVxPreviewView::~CVxPreviewView()
{
    // The list holds copies owned by this view, so the objects go before the list itself.
    if (m_pTemplateObjects) {
        // From the tail, as the list's own order is the drawing order.
        while (!m_pTemplateObjects->IsEmpty())
            reinterpret_cast<CVxObj*>(m_pTemplateObjects->RemoveTail())->Delete();
        delete m_pTemplateObjects;
    }
    delete m_pRulerHorz;
    delete m_pRulerVert;
}

BOOL CVxPreviewView::SetPrintView(CVxDoc* doc, int kind, BOOL recordNav)
{
    m_doc = doc;
    m_nKind = kind;
    m_bRecordNav = recordNav;
    if (!doc || !doc->GetActivePage())
        return FALSE;
    // The copies are made once and kept, and OnDraw passes them on for kind 1, so later edits of
    // the page do not show in them. An object whose Clone gives null is left out.
    if (kind == 1 && !m_pTemplateObjects) {
        m_pTemplateObjects = new CVxObjList;
        CVxObjList& objects = doc->GetActivePage()->m_objects;
        for (POSITION pos = objects.GetHeadPosition(); pos;)
            if (CVxObj* copy = objects.GetNextObj(pos)->Clone())
                m_pTemplateObjects->AddTail(copy);
    }
    return TRUE;
}

// With rulers shown, a client area of 800 x 600 leaves 783 x 583. margin is set in both cases, and
// callers add it back to place the sheet.
CRect CVxPreviewView::AvailableArea(CSize& margin) const
{
    CRect client;
    GetClientRect(&client);
    margin = vx::PreviewShowsRulers() ? CSize(kRulerMargin, kRulerMargin) : CSize(0, 0);
    client.left += margin.cx;
    client.top += margin.cy;
    return client;
}

int CVxPreviewView::GetEffectiveZoom() const
{
    if (!m_doc)
        return 1000;
    const int zoom = vx::PreviewZoom();
    if (zoom > 1)
        return zoom;
    if (zoom == 1)
        return m_doc->GetPrinterToScreenScale();
    // Fit: the zoom of the extents that fit the window.
    CRect sheet;
    m_doc->CalcSheetRect(&sheet, nullptr, TRUE);
    CSize margin;
    const CRect area = AvailableArea(margin);
    const CSize fit = FitSize(m_doc, sheet);
    // An empty sheet cannot be fitted and would become a zero divisor below.
    if (fit.cx <= 0 || fit.cy <= 0)
        return 1000;
    // The smaller ratio wins, so that both sides fit. An area of 800 x 600 and a sheet of 2880 x
    // 1440 give min(200, 300) = 200 pixels for 720 units, which at 96 dpi is a zoom of 2083.
    const int ext = std::min(MulDiv(area.Width(), 720, int(fit.cx)), MulDiv(area.Height(), 720, int(fit.cy)));
    return MulDiv(ext, 1000, ScreenDpiX());
}

int CVxPreviewView::ScreenDpiX() const
{
    const QWidget* w = GetWidget();
    // Falls back to 96 without a widget or a usable resolution, which also keeps the divisor in
    // GetEffectiveZoom above zero.
    return w && w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
}

void CVxPreviewView::OnPrepareDC(CDC* dc, CPrintInfo*)
{
    if (!dc)
        return;
    // The mode comes before the extents, as the fixed mapping modes ignore them. From here on 720
    // logical units cover m_viewportExt pixels.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(720, 720);
    if (!m_doc) {
        m_viewportExt = CSize(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
        dc->SetViewportExt(m_viewportExt);
        return;
    }
    CRect sheet;
    m_doc->CalcSheetRect(&sheet, nullptr, TRUE);
    CSize margin;
    const CRect area = AvailableArea(margin);
    const int zoom = vx::PreviewZoom();
    if (zoom <= 0) {
        const CSize fit = FitSize(m_doc, sheet);
        // At least 1, so that an empty sheet does not lead to a division by zero.
        const int w = std::max<int>(1, int(fit.cx)), h = std::max<int>(1, int(fit.cy));
        const int ext = std::min(MulDiv(area.Width(), 720, w), MulDiv(area.Height(), 720, h));
        m_viewportExt = CSize(ext, ext);
    } else {
        const int e = GetEffectiveZoom();
        // At 96 dpi a zoom of 1500 gives 144 pixels for 720 units, so 720 units are one inch at
        // full size.
        m_viewportExt = CSize(MulDiv(dc->GetDeviceCaps(LOGPIXELSX), e, 1000), MulDiv(dc->GetDeviceCaps(LOGPIXELSY), e, 1000));
    }
    dc->SetViewportExt(m_viewportExt);
    // Centred in the area, at least at its edge, less the scroll position.
    const int sheetW = MulDiv(sheet.Width(), m_viewportExt.cx, 720), sheetH = MulDiv(sheet.Height(), m_viewportExt.cy, 720);
    // An area 800 wide with a sheet of 600 and a margin of 17 gives 100 + 17 = 117. A sheet wider
    // than the area would give a negative half, which the max turns into 0. Fit mode leaves out
    // the scroll position, since it has nothing to scroll.
    const int x = std::max(0, (area.Width() - sheetW) / 2) + margin.cx - (zoom > 0 ? GetScrollPos(SB_HORZ) : 0);
    const int y = std::max(0, (area.Height() - sheetH) / 2) + margin.cy - (zoom > 0 ? GetScrollPos(SB_VERT) : 0);
    m_viewportOrg = CPoint(x, y);
    dc->SetViewportOrg(m_viewportOrg);
}

void CVxPreviewView::OnDraw(CDC* dc)
{
    CLayoutPage* page = m_doc ? m_doc->GetActivePage() : nullptr;
    if (!dc || !page)
        return;
    // The caller's flag is kept and put back at the end, as the device context may be used for
    // more than this view.
    const BOOL wasPrinting = dc->IsPrinting();
    dc->SetPrinting(TRUE);
    OnPrepareDC(dc);
    CRect drawing;
    m_doc->CalcSheetRect(nullptr, &drawing, TRUE);
    RECT theme{};
    // The base is 4 when no object is bound to a field and 8 otherwise. With a theme and no bound
    // object the sum is 4 + 161 + 16 = 181.
    const UINT mode = (page->CountObjectsInState(VxQuery::BoundToField) == 0 ? 4 : 8) + kPreviewPaper +
                      (vx::GetViewThemeRect(m_doc, theme, TRUE) ? kPreviewTheme : 0);
    m_doc->SetPaperColors(dc);
    m_doc->DrawPaper(dc, nullptr, mode, TRUE);
    // Clipping starts only after the paper is drawn, so the shadow and outline stay whole, and
    // RestoreDC removes it again.
    const int saved = dc->SaveDC();
    if (page->m_cutlines.HasCutLines())
        page->m_cutlines.ClipToLabels(dc);
    m_doc->DrawObjects(dc, m_nKind == 1 ? m_pTemplateObjects : nullptr, &drawing, 0x20020, nullptr);
    dc->RestoreDC(saved);
    dc->SetPrinting(wasPrinting);
}

BOOL CVxPreviewView::CanStep(UINT command) const
{
    CDBMerge* merge = m_doc ? m_doc->GetMergeBinding() : nullptr;
    if (!m_bRecordNav || !merge || m_nKind != 0)
        return FALSE;
    // Positions are counted from 1.
    const int position = merge->GetCurrentRecord() + 1;
    // With 5 records the last index 4 becomes position 5, and a step forward is refused as 5 > 5
    // is false.
    const int count = merge->GetRecordCount();
    switch (command) {
    case VX_ID_PREVIEW_FIRST:
    case VX_ID_PREVIEW_PREV:
        return position > 1;
    case VX_ID_PREVIEW_NEXT:
    case VX_ID_PREVIEW_LAST:
        return count > position;
    default:
        return FALSE;
    }
}

BOOL CVxPreviewView::Step(UINT command)
{
    // Checks the range for both ways of moving below and proves that the merge binding exists.
    if (!CanStep(command))
        return FALSE;
    CDBMerge* merge = m_doc->GetMergeBinding();
    // An open table moves its recordset: the binding's position is the recordset's then.
    IVxDatabaseDocument* db = merge->GetDatabaseDocument();
    if (CDBCtl* ctl = db && db->IsTableOpen() ? db->GetDBCtl() : nullptr) {
        switch (command) {
        case VX_ID_PREVIEW_FIRST: ctl->MoveFirst(); break;
        case VX_ID_PREVIEW_PREV: ctl->MovePrev(); break;
        case VX_ID_PREVIEW_NEXT: ctl->MoveNext(); break;
        default: ctl->MoveLast(); break;
        }
        m_doc->ApplyCurrentRecord(FALSE, VX_RECORD_VALUES | VX_RECORD_ACTIVE_PAGE);
        if (m_hWnd)
            Invalidate();
        return TRUE;
    }
    // A reference, so the steps below change the binding itself. No bounds are tested here,
    // because CanStep has refused a step past either end.
    int& current = merge->m_currentRecord;
    switch (command) {
    case VX_ID_PREVIEW_FIRST:
        current = 0;
        break;
    case VX_ID_PREVIEW_PREV:
        --current;
        break;
    case VX_ID_PREVIEW_NEXT:
        ++current;
        break;
    default:
        current = merge->GetRecordCount() - 1;
        break;
    }
    m_doc->ApplyCurrentRecord(FALSE, VX_RECORD_VALUES | VX_RECORD_ACTIVE_PAGE);
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

void CVxPreviewView::OnActivateView(BOOL activate, CView* activated, CView* deactivated)
{
    if (activate && activated == this)
        SaveRecordPosition();
    CView::OnActivateView(activate, activated, deactivated);
}

void CVxPreviewView::OnDestroy()
{
    // The document outlives this window, so the record and page that the preview moved are put
    // back now.
    CView::OnDestroy();
    RestoreRecordPosition();
    RestoreShownPage();
}

BOOL CVxPreviewView::CanStepPage(UINT command) const
{
    CLayoutPageList* pages = m_doc && m_nKind == 0 ? m_doc->GetPageList() : nullptr;
    if (!pages || pages->GetCount() < 2)
        return FALSE;
    // A page that is not in the list gives a negative index, which refuses both directions. With 3
    // pages, index 2 refuses the next one.
    const int at = pages->IndexOf(m_doc->GetActivePage());
    if (command == VX_ID_PREVIEW_PAGE_PREV)
        return at > 0;
    if (command == VX_ID_PREVIEW_PAGE_NEXT)
        return at >= 0 && at + 1 < pages->GetCount();
    return FALSE;
}

BOOL CVxPreviewView::StepPage(UINT command)
{
    if (!CanStepPage(command))
        return FALSE;
    CLayoutPageList* pages = m_doc->GetPageList();
    const int at = pages->IndexOf(m_doc->GetActivePage()) + (command == VX_ID_PREVIEW_PAGE_NEXT ? 1 : -1);
    CLayoutPage* page = pages->GetAt(at);
    // The label's own current page stays: the preview shows the other page in its place.
    m_bShowsOtherPage = page != pages->GetCurrentPage();
    pages->SetTemporaryPage(m_bShowsOtherPage ? page : nullptr);
    // The new page is measured afresh, so scroll ranges and rulers follow it.
    UpdateScrollSizes();
    SyncRulers();
    if (m_hWnd)
        Invalidate(TRUE);
    return TRUE;
}

CString CVxPreviewView::FormatPagePosition() const
{
    CLayoutPageList* pages = m_doc ? m_doc->GetPageList() : nullptr;
    CString text;
    if (pages)
        text.Format(vx::LoadStringOrEmpty(61508).GetString(), unsigned(std::max(0, pages->IndexOf(m_doc->GetActivePage())) + 1));
    return text;
}

void CVxPreviewView::RestoreShownPage()
{
    // The flag makes sure that only a temporary page set by this view is taken away.
    if (!m_bShowsOtherPage || !m_doc)
        return;
    m_bShowsOtherPage = FALSE;
    m_doc->GetPageList()->SetTemporaryPage(nullptr);
}

void CVxPreviewView::SaveRecordPosition()
{
    CDBMerge* merge = m_doc ? m_doc->GetMergeBinding() : nullptr;
    // Activation can happen repeatedly. Only the first one stores the position, otherwise a record
    // reached by stepping would replace the one to return to.
    if (m_bPositionSaved || !merge)
        return;
    m_bPositionSaved = TRUE;
    IVxDatabaseDocument* db = merge->GetDatabaseDocument();
    // An open table is remembered by bookmark, as its recordset holds the position; without one
    // the plain index is enough.
    if (CDBCtl* ctl = db && db->IsTableOpen() ? db->GetDBCtl() : nullptr)
        m_bHasBookmark = ctl->GetBookmark(m_bookmark, FALSE);
    else
        m_savedRecord = merge->m_currentRecord;
}

void CVxPreviewView::RestoreRecordPosition()
{
    CDBMerge* merge = m_doc ? m_doc->GetMergeBinding() : nullptr;
    if (!m_bPositionSaved || !merge)
        return;
    // Cleared first, so a second call does nothing and a later activation can save again.
    m_bPositionSaved = FALSE;
    IVxDatabaseDocument* db = merge->GetDatabaseDocument();
    if (CDBCtl* ctl = db && db->IsTableOpen() ? db->GetDBCtl() : nullptr) {
        if (m_bHasBookmark)
            ctl->GoToBookmark(m_bookmark, FALSE);
    } else if (!db) {
        merge->m_currentRecord = m_savedRecord;
    }
    m_bHasBookmark = FALSE;
}

// Counted from 1. An index of -1 with 12 records reads "0/12".
CString CVxPreviewView::FormatRecordPosition() const
{
    CDBMerge* merge = m_doc ? m_doc->GetMergeBinding() : nullptr;
    CString text;
    if (merge)
        text.Format(u"%d/%d", std::max(0, merge->GetCurrentRecord() + 1), merge->GetRecordCount());
    return text;
}

// ---- zoom, scroll sizes, scrolling and rulers ---------------------------------------------

int CVxPreviewView::NextZoomStep(BOOL larger) const { return vx::NextPreviewZoomStep(GetEffectiveZoom(), larger); }

void CVxPreviewView::SetZoom(int zoom)
{
    vx::PreviewZoom() = zoom;
    // Scroll sizes come before the rulers, as the ruler offsets depend on the scroll position.
    UpdateScrollSizes();
    if (m_hWnd)
        Invalidate(TRUE);
    SyncRulers();
}

namespace {

// The thickness of a scroll bar of the platform's style.
int ScrollBarThickness(CWnd* wnd, int bar)
{
    if (QScrollBar* shown = wnd->GetScrollBarWidget(bar))
        return bar == SB_VERT ? shown->sizeHint().width() : shown->sizeHint().height();
    // No bar has been made yet, so a throwaway one supplies the size the style would use.
    QScrollBar probe(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal);
    return bar == SB_VERT ? probe.sizeHint().width() : probe.sizeHint().height();
}

} // namespace

void CVxPreviewView::UpdateScrollSizes()
{
    if (!m_hWnd)
        return;
    // Fit mode and a view without a document have nothing to scroll, so both bars lose their range
    // and are hidden.
    if (!m_doc || vx::PreviewZoom() <= 0) {
        for (int bar : {SB_HORZ, SB_VERT}) {
            SetScrollRange(bar, 0, 0, FALSE);
            ShowScrollBar(UINT(bar), FALSE);
        }
        return;
    }
    // Nothing is drawn on this device context; it only lets OnPrepareDC work out m_viewportExt for
    // the content size below.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    OnPrepareDC(&dc);
    CRect sheet;
    m_doc->CalcSheetRect(&sheet, nullptr, TRUE);
    const CSize content(MulDiv(sheet.Width(), m_viewportExt.cx, 720) + 4, MulDiv(sheet.Height(), m_viewportExt.cy, 720) + 4);
    // The area the scroll bars share: the whole window less the rulers' room.
    CRect window;
    // The client area would already lack the bars shown now, so the result would depend on the
    // state before.
    GetWindowRect(&window);
    CSize margin;
    AvailableArea(margin);
    CSize area(window.Width() - margin.cx, window.Height() - margin.cy);
    // One bar takes room from the other axis and can call for the second bar. With bars 17 thick,
    // an area of 500 x 400 and content of 490 x 600, the vertical bar leaves 483 across, so the
    // horizontal one is needed too.
    if (content.cy > area.cy) {
        area.cx -= ScrollBarThickness(this, SB_VERT);
        if (content.cx > area.cx)
            area.cy -= ScrollBarThickness(this, SB_HORZ);
    } else if (content.cx > area.cx) {
        area.cy -= ScrollBarThickness(this, SB_HORZ);
        if (content.cy > area.cy)
            area.cx -= ScrollBarThickness(this, SB_VERT);
    }
    for (int bar : {SB_HORZ, SB_VERT}) {
        const int extent = bar == SB_HORZ ? content.cx : content.cy;
        const int page = std::max(0, int(bar == SB_HORZ ? area.cx : area.cy));
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, extent + 3, UINT(page), 0, 0};
        // A result of 0 is also the plain answer for position 0, so it counts as a failure only
        // when the bar stands elsewhere.
        if (!SetScrollInfo(bar, &info, TRUE) && GetScrollPos(bar) != 0)
            SetScrollRange(bar, 0, extent + 3, TRUE);
        // A bar shows only while there is something to scroll, as the system's bars do.
        ShowScrollBar(UINT(bar), extent + 4 > page);
    }
}

void CVxPreviewView::ScrollAxis(int bar, UINT code, int trackPos)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, &info, SIF_ALL);
    const int page = int(info.nPage);
    // A line is a fifth of the page, at least 32 pixels: a page of 500 moves by 100, a page of 100
    // by 32.
    const int line = std::max(32, page / 5);
    // The last position still shows a full page: a range of 0 to 999 with a page of 200 ends at
    // 800. A page larger than the range gives nMin, which keeps the bounds of the clamp in order.
    const int last = std::max(info.nMin, info.nMax - page + 1);
    int pos = info.nPos;
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = trackPos; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = last; break;
    default: break;
    }
    pos = std::clamp(pos, info.nMin, last);
    // The window moves by old minus new: going from 100 to 150 shifts the picture by -50. At
    // either end the position does not change and nothing is moved.
    if (pos != info.nPos) {
        SetScrollPos(bar, pos, TRUE);
        if (bar == SB_HORZ)
            ScrollWindow(info.nPos - pos, 0);
        else
            ScrollWindow(0, info.nPos - pos);
    }
    SyncRulers();
}

void CVxPreviewView::OnSize(UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    UpdateScrollSizes();
    SyncRulers();
}

void CVxPreviewView::OnHScroll(UINT code, UINT pos, CWnd*)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(SB_HORZ, &info, SIF_TRACKPOS);
    // During a drag the position comes from nTrackPos, as the Windows scroll message carries only
    // 16 bits of it.
    ScrollAxis(SB_HORZ, code, code == SB_THUMBTRACK ? info.nTrackPos : int(pos));
}

void CVxPreviewView::OnVScroll(UINT code, UINT pos, CWnd*)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS);
    ScrollAxis(SB_VERT, code, code == SB_THUMBTRACK ? info.nTrackPos : int(pos));
}

BOOL CVxPreviewView::OnMouseWheel(UINT, short delta, CPoint)
{
    // Only the sign of delta counts, so each wheel message scrolls one line, however large the
    // turn.
    ScrollAxis(SB_VERT, delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    return TRUE;
}

namespace {

// The ruler's zero from the viewport origin o on its axis and the ruler's room m.
int RulerOffset(int o, int m)
{
    // With m = 17, o = 117 gives -(58 - 17) = -41, o = 17 gives 0 and o = -33 gives 50; values
    // from 18 to 34 give 0.
    if (o > 2 * m)
        return -(o / 2 - m);
    if (o <= m)
        return -(o - m);
    return 0;
}

} // namespace

void CVxPreviewView::SyncRulers()
{
    vx::IVxPreviewRulers* maker = vx::PreviewRulers();
    if (!m_hWnd || !m_doc || !vx::PreviewShowsRulers() || !maker)
        return;
    // Each ruler is made on the first call that needs it, then reused and only moved; the
    // destructor deletes both.
    if (!m_pRulerHorz)
        m_pRulerHorz = maker->CreateRuler(this, TRUE);
    if (!m_pRulerVert)
        m_pRulerVert = maker->CreateRuler(this, FALSE);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // Refreshes m_viewportOrg for the current scroll position, from which both offsets are taken.
    OnPrepareDC(&dc);
    CRect client;
    GetClientRect(&client);
    const int zoom = std::max(3, GetEffectiveZoom());
    if (m_pRulerHorz) {
        m_pRulerHorz->SetWindowPos(nullptr, 0, 0, client.Width(), kRulerMargin, SWP_NOZORDER | SWP_NOACTIVATE);
        maker->SetRuler(m_pRulerHorz, zoom, RulerOffset(m_viewportOrg.x, kRulerMargin));
    }
    if (m_pRulerVert) {
        // Starts below the horizontal ruler, which covers the corner. The max keeps the height
        // from going negative in a very low window.
        m_pRulerVert->SetWindowPos(nullptr, 0, kRulerMargin, kRulerMargin, std::max(0, int(client.Height()) - kRulerMargin),
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        maker->SetRuler(m_pRulerVert, zoom, RulerOffset(m_viewportOrg.y, kRulerMargin));
    }
}
