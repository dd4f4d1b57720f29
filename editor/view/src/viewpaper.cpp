// The paper change the property bars, the media query and the sheet-length drag send to the
// view (message 1145): applied to the active page's sheet as one undo step.
#include "vx/document/frameservices.h"
#include "vx/document/render.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/view/vxview.h"

namespace {

constexpr int kUndoPaper = 416;
constexpr DWORD kThemeNotWithLabel = 0x1000;
constexpr DWORD kSyncMargins = 0x8000061E;

bool AutoResizeOn()
{
    CWinApp* app = AfxGetApp();
    return app && app->GetProfileInt(u"Layout Settings", u"AutoResize", 0) != 0;
}

bool SameRectangle(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

LRESULT CVxView::OnSheetChange(WPARAM what, LPARAM value)
{
    CVxDoc* doc = GetVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return 0;
    CLayoutSheet& sheet = page->m_sheet;
    const int code = int(INT_PTR(what));

    // 1: the old settings, the undo step with the sheet in it, the old drawing area.
    const CLayoutSheet before(sheet);
    doc->AddUndoStep(kUndoPaper);
    page->m_undo.AddToCurrentStep(doc, &sheet, VX_UNDO_PAPER);
    RECT oldDrawing{};
    doc->CalcSheetRect(nullptr, &oldDrawing, TRUE);

    // 2: a theme not drawn with the label does not survive a change of tape.
    if (code == VX_SHEET_TAPE_FORMAT && DWORD(value) != sheet.m_format && sheet.m_theme) {
        IVxThemeDrawing* themes = vx::ThemeDrawing();
        if (themes && (themes->GetBkgrThemeFlags(sheet, sheet.m_theme) & kThemeNotWithLabel)) {
            sheet.m_theme = 0;
            SheetProfile().theme = 0;
        }
    }

    // 3: the sheet takes the change; a refused one leaves nothing behind.
    RECT extent{};
    doc->GetObjectsExtent(extent);
    const UINT result = sheet.ApplySetting(code, INT_PTR(value), TRUE, &extent);
    if (!result) {
        m_selectText.ActivateEdit(this, FALSE);
        doc->DiscardUndoSteps(kUndoPaper);
        return 0;
    }

    // 4: margins only redraw; anything else goes through the document.
    bool took = true;
    doc->m_cachedSheetRect = RECT{};
    if (result == 8) {
        doc->UpdateAllViews(nullptr);
        if (code == VX_SHEET_MARGINS_TB2)
            sheet.UpdateFromPrinter(kSyncMargins);
    } else if (!doc->ApplySheetChange(result)) {
        took = false;
    }

    if (took) {
        // 5
        doc->m_sheetChanged = 1;
        if (!m_bUntouched)
            doc->SetModifiedFlag(TRUE);

        // 6: the objects follow the drawing area.
        doc->m_cachedSheetRect = RECT{};
        RECT newDrawing{};
        doc->CalcSheetRect(nullptr, &newDrawing, TRUE);
        const int dx = int(newDrawing.left - oldDrawing.left);
        const int dy = int(newDrawing.top - oldDrawing.top);
        const bool shifted = dx != 0 || dy != 0;
        const bool turned = sheet.m_orientation != before.m_orientation;
        if (!AutoResizeOn() || turned) {
            if (shifted)
                doc->MoveAllObjects(dx, dy, TRUE);
        } else if (!sheet.HasKind10Option() && shifted) {
            const bool otherPaper = sheet.m_mediaKind != before.m_mediaKind || sheet.m_format != before.m_format ||
                                    !SameRectangle(sheet.GetPaperRect(), before.GetPaperRect());
            RECT objects{};
            const bool fits = !doc->GetObjectsExtent(objects) || Inside(objects, newDrawing);
            if (otherPaper && !fits)
                doc->MoveAllObjects(dx, dy, FALSE);
        }

        // 7: a change into or out of the stamp sheets takes their zoom.
        if (sheet.m_format != before.m_format && sheet.HasKind10Option() != before.HasKind10Option())
            if (CWnd* main = AfxGetMainWnd())
                main->SendMessage(VXM_ZOOM_FOR_SHEET, WPARAM(vx::GetViewZoom(&sheet)), 0);

        // 8
        auto* edited = DYNAMIC_DOWNCAST(CTextObj, m_selectText.m_pTextObj);
        if (edited && AutoResizeOn() && !sheet.HasKind10Option() && !sheet.IsMediaKind2()) {
            edited->RecalcLayout(1, 1, 0);
            edited->Invalidate(nullptr);
        }
        m_selectText.ActivateEdit(this, FALSE);
    }

    // 9: the bars show the sheet as it now is; the mode bar follows a new paper or a turn.
    page->m_cutlines.CollectCuts();
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->SendToPropertyBars(VXM_PAPER_CHANGED, WPARAM(-1), reinterpret_cast<LPARAM>(&sheet));
    if (code == VX_SHEET_COPY || sheet.m_orientation != before.m_orientation)
        doc->UpdateModeBarState();
    return took ? 1 : 0;
}
