#include "vx/view/preview.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVxPreviewView, CView)

namespace {

// Room for the rulers at the left and the top.
constexpr int kRulerMargin = 17;
// The paper pass of the preview: the paper with its shadow and outline, without guides.
constexpr UINT kPreviewPaper = 161;

} // namespace

namespace vx {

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

} // namespace vx

CVxPreviewView::CVxPreviewView() = default;

CVxPreviewView::~CVxPreviewView()
{
    if (m_pTemplateObjects) {
        // From the tail, as the list's own order is the drawing order.
        while (!m_pTemplateObjects->IsEmpty())
            reinterpret_cast<CVxObj*>(m_pTemplateObjects->RemoveTail())->Delete();
        delete m_pTemplateObjects;
    }
}

BOOL CVxPreviewView::SetPrintView(CVxDoc* doc, int kind, BOOL recordNav)
{
    m_doc = doc;
    m_nKind = kind;
    m_bRecordNav = recordNav;
    if (!doc || !doc->GetActivePage())
        return FALSE;
    if (kind == 1 && !m_pTemplateObjects) {
        m_pTemplateObjects = new CVxObjList;
        CVxObjList& objects = doc->GetActivePage()->m_objects;
        for (POSITION pos = objects.GetHeadPosition(); pos;)
            if (CVxObj* copy = objects.GetNextObj(pos)->Clone())
                m_pTemplateObjects->AddTail(copy);
    }
    return TRUE;
}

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
    if (sheet.Width() <= 0 || sheet.Height() <= 0)
        return 1000;
    const int ext = std::min(MulDiv(area.Width(), 720, sheet.Width()), MulDiv(area.Height(), 720, sheet.Height()));
    return MulDiv(ext, 1000, 96);
}

void CVxPreviewView::OnPrepareDC(CDC* dc, CPrintInfo*)
{
    if (!dc)
        return;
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
        const int w = std::max<int>(1, sheet.Width()), h = std::max<int>(1, sheet.Height());
        const int ext = std::min(MulDiv(area.Width(), 720, w), MulDiv(area.Height(), 720, h));
        m_viewportExt = CSize(ext, ext);
    } else {
        const int e = GetEffectiveZoom();
        m_viewportExt = CSize(MulDiv(dc->GetDeviceCaps(LOGPIXELSX), e, 1000), MulDiv(dc->GetDeviceCaps(LOGPIXELSY), e, 1000));
    }
    dc->SetViewportExt(m_viewportExt);
    // Centred in the area, at least at its edge, less the scroll position.
    const int sheetW = MulDiv(sheet.Width(), m_viewportExt.cx, 720), sheetH = MulDiv(sheet.Height(), m_viewportExt.cy, 720);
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
    const BOOL wasPrinting = dc->IsPrinting();
    dc->SetPrinting(TRUE);
    OnPrepareDC(dc);
    CRect drawing;
    m_doc->CalcSheetRect(nullptr, &drawing, TRUE);
    const UINT mode = (page->CountObjectsInState(15) == 0 ? 4 : 8) + kPreviewPaper;
    m_doc->SetPaperColors(dc);
    m_doc->DrawPaper(dc, nullptr, mode, TRUE);
    const int saved = dc->SaveDC();
    if (page->m_cutlines.HasCutLines())
        page->m_cutlines.ClipToLabels(dc);
    m_doc->DrawObjects(dc, m_nKind == 1 ? m_pTemplateObjects : nullptr, &drawing, 0x20020, nullptr);
    dc->RestoreDC(saved);
    dc->SetPrinting(wasPrinting);
}

namespace {

void ApplyCurrentRecord(CVxDoc* doc, CDBMerge* merge)
{
    CVxObjList* list = doc->GetObjectList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
        CVxObj* obj = list->GetNextObj(pos);
        if (obj->QueryState(15))
            obj->ApplyMergeRecord(merge, FALSE);
    }
}

} // namespace

BOOL CVxPreviewView::CanStep(UINT command) const
{
    CDBMerge* merge = m_doc ? m_doc->GetMergeBinding() : nullptr;
    if (!m_bRecordNav || !merge || m_nKind != 0)
        return FALSE;
    // Positions are counted from 1.
    const int position = merge->GetCurrentRecord() + 1;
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
    if (!CanStep(command))
        return FALSE;
    CDBMerge* merge = m_doc->GetMergeBinding();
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
    ApplyCurrentRecord(m_doc, merge);
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

CString CVxPreviewView::FormatRecordPosition() const
{
    CDBMerge* merge = m_doc ? m_doc->GetMergeBinding() : nullptr;
    CString text;
    if (merge)
        text.Format(u"%d/%d", std::max(0, merge->GetCurrentRecord() + 1), merge->GetRecordCount());
    return text;
}
