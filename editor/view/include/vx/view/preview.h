// The print preview: the active page drawn as it prints, with its own mapping (a zoom in
// per-mille, centred, room for rulers), the record navigation of a bound label, and the
// template preview, which draws only what the printer's class supports.
#pragma once
#include "vx/base/types.h"
#include "vx/data/variant.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/view.h"

class CVxDoc;
class CVxObjList;

// Commands of the preview's bar.
constexpr UINT VX_ID_PREVIEW_FIRST = 11941;
constexpr UINT VX_ID_PREVIEW_PREV = 11942;
constexpr UINT VX_ID_PREVIEW_NEXT = 11943;
constexpr UINT VX_ID_PREVIEW_LAST = 11944;

// The framework's page commands of the preview and its page caption: the pages of a label of
// several pages.
constexpr UINT VX_ID_PREVIEW_PAGE_TEXT = 0xE301;
constexpr UINT VX_ID_PREVIEW_PAGE_NEXT = 0xE302;
constexpr UINT VX_ID_PREVIEW_PAGE_PREV = 0xE303;

// The bar's zoom box.
constexpr UINT VX_ID_PREVIEW_ZOOM_BOX = 760;

namespace vx {
// The preview's zoom steps (per-mille), smallest first; the zoom box also offers 1 (printer
// dots one to one) and fit (-1).
constexpr int kPreviewZoomSteps[] = {250, 500, 750, 1000, 1250, 1500, 1750, 2000, 3000, 4000};
// The first step above the value (larger) or the last below it; 0 when there is none.
int NextPreviewZoomStep(int value, BOOL larger);

// The preview's rulers are the frame's: it makes them as children of the preview and gives
// each its zoom (thousandths) and the offset of its zero; without a maker there are none.
class IVxPreviewRulers {
public:
    virtual ~IVxPreviewRulers() = default;
    virtual CWnd* CreateRuler(CWnd* parent, BOOL horizontal) = 0;
    virtual void SetRuler(CWnd* ruler, int zoom, int offset) = 0;
    // The rulers' display unit is read again.
    virtual void ReadDisplayUnit() {}
};
void SetPreviewRulers(IVxPreviewRulers* rulers);
IVxPreviewRulers* PreviewRulers();

// The zoom of every preview, kept between previews: per-mille above 1, 1 the printer's dots
// one to one, 0 or less fit to the window.
int& PreviewZoom();
// Whether the preview keeps room for rulers ("ShowRuler").
BOOL& PreviewShowsRulers();
} // namespace vx

class CVxPreviewView : public CView {
    DECLARE_DYNAMIC(CVxPreviewView)
public:
    CVxPreviewView();
    ~CVxPreviewView() override;

    // The document previewed; kind 0 the print preview, 1 the template preview (a copy of the
    // page's objects without those the printer's class cannot print). recordNav: the bound
    // label's records can be stepped.
    BOOL SetPrintView(CVxDoc* doc, int kind, BOOL recordNav);

    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnDraw(CDC* dc) override;
    // The first activation keeps the binding's record position; the window's end hands it back.
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    void OnDestroy();
    // The zoom the mapping takes: the preview zoom, 1 as the printer-to-screen scale; fit
    // (0 or less) as the extents that fit the window.
    int GetEffectiveZoom() const;
    // The record commands: TRUE when the command is enabled; Step moves the binding.
    BOOL CanStep(UINT command) const;
    BOOL Step(UINT command);
    // The record counter text ("%d/%d").
    CString FormatRecordPosition() const;
    // The page commands: the preview shows the next or the previous page of the label (the
    // page list's temporary page, which the window's end clears); TRUE when enabled.
    BOOL CanStepPage(UINT command) const;
    BOOL StepPage(UINT command);
    // The page caption of the page shown (string 61508, "%u. oldal").
    CString FormatPagePosition() const;

    // A new zoom: scroll sizes, rulers and the whole window follow.
    virtual void SetZoom(int zoom);
    // The next zoom step up or down from the effective zoom; 0 when there is none.
    int NextZoomStep(BOOL larger) const;
    // The scroll ranges for the zoom: the sheet's pixels plus 4 (none at fit).
    virtual void UpdateScrollSizes();
    // The rulers along the top and the left, made on first need while rulers are shown.
    void SyncRulers();
    // A scroll bar action on one axis; the rulers follow in every case.
    void ScrollAxis(int bar, UINT code, int trackPos);

    void OnSize(UINT type, int cx, int cy);
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnVScroll(UINT code, UINT pos, CWnd* bar);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);

    CVxDoc* m_doc = nullptr;
    int m_nKind = 0;
    BOOL m_bRecordNav = FALSE;
    CVxObjList* m_pTemplateObjects = nullptr;
    // The viewport of the last mapping (device pixels).
    CSize m_viewportExt;
    CPoint m_viewportOrg;
    // The rulers (made by the frame's maker), or null.
    CWnd* m_pRulerHorz = nullptr;
    CWnd* m_pRulerVert = nullptr;

    // The binding's record position while the preview runs: kept once, handed back once.
    BOOL m_bPositionSaved = FALSE;
    int m_savedRecord = 0;
    BOOL m_bHasBookmark = FALSE;
    vx::data::Variant m_bookmark;
    void SaveRecordPosition();
    void RestoreRecordPosition();
    // The label's current page is shown again when the preview showed another.
    BOOL m_bShowsOtherPage = FALSE;
    void RestoreShownPage();

private:
    CRect AvailableArea(CSize& margin) const;
    // The pixels per inch of the screen the preview shows on.
    int ScreenDpiX() const;

protected:
    DECLARE_MESSAGE_MAP()
};
