// What the label document asks of its view (vx/document/docview.h), and the label's commands
// that act on the view's selection or where its context menu was opened.
#include "vx/view/vxview.h"

#include "vx/document/cutline.h"
#include "vx/document/doccmd.h"
#include "vx/document/exportdlg.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/libreg.h"
#include "vx/document/objstyle.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbmerge.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/cmdui.h"
#include "vx/view/cutlinedlg.h"

#include <algorithm>
#include <vector>

// ---- the document's view --------------------------------------------------------------------

void CVxView::ForgetObject(CVxObj* obj)
{
    // The view refers to an object in two places, its selection and the edited text, and both have
    // to let go of it here. Leaving either one would give later commands a pointer the document
    // has told the view to forget.
    RemoveFromSelection(obj);
    // Cleared directly and only on a match, so the editing of another text goes on undisturbed.
    if (m_selectText.m_pTextObj == obj)
        m_selectText.m_pTextObj = nullptr;
}

CVxObj* CVxView::GetEditedText() const { return m_selectText.m_pTextObj; }

void CVxView::SetEditedText(CVxObj* obj) { m_selectText.SetTextObj(obj, nullptr); }

void CVxView::ShowTextEdit(BOOL show)
{
    if (show)
        m_selectText.ActivateEdit(this, TRUE);
    else
        HideViewCaret(this);
}

BOOL CVxView::RunViewCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // The qualified call looks the command up in the view's message map and bypasses any override
    // further down the class chain. An override that routes commands on to the document would hand
    // back a command the document had just sent.
    return CCmdTarget::OnCmdMsg(id, code, extra, info);
}

// ---- commands on the selection ----------------------------------------------------------------

namespace {

// A copy of the selection: the handlers change it.
std::vector<CVxObj*> SelectedObjects(const CObList& selection)
{
    // The vector holds the pointers in list order, head first. A loop over it stays valid when a
    // handler changes the selection, but the objects themselves are not copied.
    std::vector<CVxObj*> out;
    for (POSITION pos = selection.GetHeadPosition(); pos;)
        out.push_back(reinterpret_cast<CVxObj*>(selection.GetNext(pos)));
    return out;
}

// The view's pixels for 720 model units across.
int ViewResolution(CVxView* view)
{
    // Only the width is read back, so a scroll offset that moves both edges equally drops out. A
    // view that shows 720 units as 144 pixels gives 144.
    RECT r{0, 0, 720, 0};
    view->DocToClientRect(r);
    return int(r.right - r.left);
}

} // namespace

void CVxView::OnDrawStyle(UINT id)
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return;
    // The dialog edits this scratch object, and mask comes back with the style parts that were
    // changed. Only those parts reach the panels and the selected objects; all other parts keep
    // their values.
    CVxObj sample;
    UINT mask = 0;
    if (!vx::DocCommandServices().EditObjectStyle(&sample, id == VX_ID_DRAW_STYLE ? 1 : 2, mask))
        return;
    // The changed parts become the defaults of every kind.
    for (int i = 0; i < vx::GetPanelCount(); ++i)
        sample.SaveStyleToPanel(mask, 0, vx::GetPanelAt(i));
    // One variable serves the whole loop and goes in by address, so the changes to all selected
    // objects join a single undo step. Each object is recorded before its style is copied, while
    // it still has the old values.
    int code = VX_UNDO_STEP_STYLE;
    for (CVxObj* obj : SelectedObjects(m_selection)) {
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        if (!obj->CopyStyleFrom(&sample, mask))
            continue;
        // Only pen and arrow changes ask the object to recalculate. That comes ahead of
        // Invalidate, so the repaint is requested for the recalculated object.
        if (mask & (VX_STYLE_PEN | VX_STYLE_ARROWS))
            obj->QueryState(VxQuery::Recalc);
        obj->Invalidate(nullptr);
        doc->SetModifiedFlag(TRUE);
    }
}

void CVxView::OnFramePattern()
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return;
    // The dialog starts from the stored frame settings, not from the style of a selected frame.
    CFrameObj sample;
    sample.LoadStyleFromPanel(VX_FRAME_ALL, 0, nullptr);
    if (!sample.EditProperties())
        return;
    // Reached only when the dialog was accepted, so cancelling changes neither the stored settings
    // nor a frame. With no frame selected, the accepted settings are still stored.
    sample.FillPanel(VX_FRAME_ALL);
    std::vector<CVxObj*> frames;
    for (CVxObj* obj : SelectedObjects(m_selection))
        if (obj->IsKindOf(RUNTIME_CLASS(CFrameObj)))
            frames.push_back(obj);
    int code = VX_UNDO_STEP_STYLE;
    for (CVxObj* obj : frames) {
        doc->RecordUndoInPendingStep(obj, VX_UNDO_CHANGED, &code);
        obj->CopyStyleFrom(&sample, VX_FRAME_ALL);
        obj->Invalidate(nullptr);
        doc->SetModifiedFlag(TRUE);
    }
}

void CVxView::OnFileExport()
{
    CVxDoc* doc = GetVxDoc();
    if (!doc)
        return;
    // Set only when the selection is exactly one table. It then makes CSV available even without
    // merge records, and decides below what the CSV holds.
    CTableObj* table = nullptr;
    if (m_selection.GetCount() == 1)
        table = DYNAMIC_DOWNCAST(CTableObj, m_selection.GetHead());

    CDocCommandServices& services = vx::DocCommandServices();
    CLayoutSheet& sheet = doc->GetActivePage()->m_sheet;
    CDBMerge* merge = doc->m_merge;
    CFileExportDlg dlg;
    dlg.m_offerNonCsv = !vx::AreAllObjectsEmpty(doc->GetObjectList());
    dlg.m_objectsSelected = !m_selection.IsEmpty();
    // The order matters: merge may be null, and the records are counted only once the table is
    // known to be open.
    const bool records = merge && merge->IsTableOpen() && merge->GetRecordCount() > 0;
    dlg.m_offerCsv = records || table;
    dlg.m_printerTemplates = (sheet.GetMediaFlags() & 0x4000) != 0;
    if (services.RunExportDialog(dlg) != IDOK)
        return;

    // The chosen form is read from the remembered setting, not from dlg, so this has to come after
    // the dialog has closed.
    const UINT form = vx::GetRememberedExportForm();
    const BOOL transfer = dlg.m_printerTemplates && !(services.GetTdxVersionFlags(doc) & 0x10);
    CString path;
    if (!services.ShowExportFileDialog(form, path, services.GetDefaultFileName(doc), transfer))
        return;

    CVxObjList selection;
    // A null list stands for the whole document. It points at the local selection only when the
    // user asked for the selected objects.
    CVxObjList* list = nullptr;
    if (dlg.m_selectedOnly == BST_CHECKED) {
        for (POSITION pos = m_selection.GetHeadPosition(); pos;)
            selection.AddTail(m_selection.GetNext(pos));
        list = &selection;
    }
    // Zero asks for the printer's resolution; otherwise the image gets the view's own pixel count
    // for 720 units.
    const int resolution = dlg.m_printerResolution == BST_CHECKED ? 0 : ViewResolution(this);

    // The writers tell the user about their own failures.
    switch (form) {
    case VX_EXPORT_FORM_IMAGE:
        services.ExportImage(doc, path, list, list ? 0 : 3, resolution);
        break;
    case VX_EXPORT_FORM_PARTS:
        services.SaveObjectsToPartsFile(doc, path, list);
        break;
    case VX_EXPORT_FORM_TEMPLATE:
    case VX_EXPORT_FORM_STYLE_TEMPLATE:
        services.SaveCopyWithFlags(doc, path, 0);
        break;
    case VX_EXPORT_FORM_IMAGE_LAYOUT:
        services.SaveCopyWithFlags(doc, path, 2);
        break;
    case VX_EXPORT_FORM_TDX:
        services.ExportTdx(doc, path);
        break;
    case VX_EXPORT_FORM_CSV:
        // A single selected table wins over the merge table, so with both at hand the file holds
        // the selected table's cells.
        if (table)
            services.ExportTableCsv(table, path);
        else if (merge && merge->IsTableOpen())
            merge->ExportTableForExport(path, 0, 1, 0);
        break;
    default:
        break;
    }
    // The list only lent the objects.
    selection.RemoveAll();
}

// ---- cut lines where the context menu was opened ----------------------------------------------

namespace {

// The cut under the context-menu point, as CCutline::HitCut answers (2 regular, 1 free, 0 none).
int CutUnderContextPoint(const CVxView& view, CLayoutPage& page)
{
    const BOOL vertical = page.m_sheet.m_orientation == 0;
    // The tolerance is taken across the cut: the horizontal one for a vertical cut, the vertical
    // one otherwise. It is at least 1, so a tolerance of 0 still leaves some reach.
    const int tolerance = std::max(1, int(vertical ? view.m_sizeHitTolerance.cx : view.m_sizeHitTolerance.cy));
    return page.m_cutlines.HitCut(view.m_contextPoint, vertical, tolerance);
}

} // namespace

void CVxView::OnUpdateCutLine(CCmdUI* cmd)
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    BOOL enable = page && page->m_cutlines.HasCutLines();
    // Only a free cut can be taken away; the regular ones follow the interval.
    if (enable && cmd->m_nID == VX_ID_CUTLINE_REMOVE)
        enable = CutUnderContextPoint(*this, *page) == 1;
    cmd->Enable(enable);
}

void CVxView::OnCutLineSettings()
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    // The same condition that enables the command in OnUpdateCutLine, tested again so that a
    // command sent without a menu update does nothing.
    if (!page || !page->m_cutlines.HasCutLines())
        return;
    VxEditCutLines(doc, this);
}

void CVxView::OnCutLineAdd()
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page || !page->m_cutlines.HasCutLines())
        return;
    // The point is where the context menu was opened, not where the mouse is now. When no cut is
    // added, the document stays unmodified and nothing is redrawn.
    if (!page->m_cutlines.AddFreeCut(m_contextPoint.x, m_contextPoint.y))
        return;
    doc->SetModifiedFlag(TRUE);
    // With nullptr as the sender no view is left out, so this one redraws too.
    doc->UpdateAllViews(nullptr);
}

void CVxView::OnCutLineRemove()
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page || !page->m_cutlines.HasCutLines())
        return;
    // False means that no free cut was removed, and the document is then not marked as changed.
    if (!page->m_cutlines.RemoveFreeCut(m_contextPoint.x, m_contextPoint.y))
        return;
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr);
}
