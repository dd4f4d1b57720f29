// The cut-line commands of a label: the settings dialog, and a cut added or removed where the
// user opened the context menu.
#include "vx/document/doccmd.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/view/cutline.h"
#include "vx/view/cutlinedlg.h"
#include "vx/view/vxview.h"

#include <algorithm>

namespace {

// The cut under the view's context-menu point, as CCutline::HitCut answers (2 regular, 1 free,
// 0 none).
int CutUnderContextPoint(CVxDoc& doc, CLayoutPage& page)
{
    CVxView* view = doc.GetFirstLabelView();
    if (!view)
        return 0;
    const BOOL vertical = page.m_sheet.m_orientation == 0;
    const int tolerance = std::max(1, int(vertical ? view->m_sizeHitTolerance.cx : view->m_sizeHitTolerance.cy));
    return page.m_cutlines.HitCut(view->m_contextPoint, vertical, tolerance);
}

} // namespace

void CVxDoc::OnUpdateCutLine(CCmdUI* cmd)
{
    CLayoutPage* page = GetActivePage();
    BOOL enable = page && page->m_cutlines.HasCutLines();
    // Only a free cut can be taken away; the regular ones follow the interval.
    if (enable && cmd->m_nID == VX_ID_CUTLINE_REMOVE)
        enable = CutUnderContextPoint(*this, *page) == 1;
    cmd->Enable(enable);
}

void CVxDoc::OnCutLineSettings()
{
    CLayoutPage* page = GetActivePage();
    if (!page || !page->m_cutlines.HasCutLines())
        return;
    CVxView* view = GetFirstLabelView();
    VxEditCutLines(this, view);
}

void CVxDoc::OnCutLineAdd()
{
    CLayoutPage* page = GetActivePage();
    CVxView* view = GetFirstLabelView();
    if (!page || !view || !page->m_cutlines.HasCutLines())
        return;
    if (!page->m_cutlines.AddFreeCut(view->m_contextPoint.x, view->m_contextPoint.y))
        return;
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
}

void CVxDoc::OnCutLineRemove()
{
    CLayoutPage* page = GetActivePage();
    CVxView* view = GetFirstLabelView();
    if (!page || !view || !page->m_cutlines.HasCutLines())
        return;
    if (!page->m_cutlines.RemoveFreeCut(view->m_contextPoint.x, view->m_contextPoint.y))
        return;
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr);
}
