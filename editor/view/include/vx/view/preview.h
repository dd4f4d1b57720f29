// The print preview: the active page drawn as it prints, with its own mapping (a zoom in
// per-mille, centred, room for rulers), the record navigation of a bound label, and the
// template preview, which draws only what the printer's class supports.
#pragma once
#include "vx/base/types.h"
#include "vx/ui/view.h"

class CVxDoc;
class CVxObjList;

// Commands of the preview's bar.
constexpr UINT VX_ID_PREVIEW_ZOOM_IN = 58117;
constexpr UINT VX_ID_PREVIEW_ZOOM_OUT = 58118;
constexpr UINT VX_ID_PREVIEW_FIRST = 11941;
constexpr UINT VX_ID_PREVIEW_PREV = 11942;
constexpr UINT VX_ID_PREVIEW_NEXT = 11943;
constexpr UINT VX_ID_PREVIEW_LAST = 11944;

namespace vx {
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
    // The zoom the mapping takes: the preview zoom, 1 as the printer-to-screen scale; fit
    // (0 or less) as the extents that fit the window.
    int GetEffectiveZoom() const;
    // The record commands: TRUE when the command is enabled; Step moves the binding.
    BOOL CanStep(UINT command) const;
    BOOL Step(UINT command);
    // The record counter text ("%d/%d").
    CString FormatRecordPosition() const;

    CVxDoc* m_doc = nullptr;
    int m_nKind = 0;
    BOOL m_bRecordNav = FALSE;
    CVxObjList* m_pTemplateObjects = nullptr;
    // The viewport of the last mapping (device pixels).
    CSize m_viewportExt;
    CPoint m_viewportOrg;

private:
    CRect AvailableArea(CSize& margin) const;
};
