/*
 * Runs the modal property sheet for one object: it loads the pages, shows them and, on OK, writes
 * them back. The page mask steers both halves, since a page that is refused loses its bit and is
 * skipped on the way back. Around this sit the remembered page name, the active document lookup
 * and an optional pane that shows the same object outside the sheet.
 */
#include "vx/document/propsheetobj.h"

#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/document/frameservices.h"
#include "vx/document/docview.h"
#include "vx/ui/view.h"

IMPLEMENT_DYNAMIC(CVxObjProperty, CVxPropertySheet)

int g_textureMonochrome = 0;

namespace {
vx::IVxExtraPane* g_extraPane = nullptr;
} // namespace

namespace vx {

void SetExtraPane(IVxExtraPane* pane)
{
    // Only the pointer is kept. Setting null detaches the pane, and ShowObjectInExtraPane then
    // returns FALSE.
    g_extraPane = pane;
}

IVxExtraPane* GetExtraPane()
{
    return g_extraPane;
}

CStringA& RememberedPropertyPage()
{
    // Returned by reference so that callers can assign or empty it; it holds the runtime class
    // name of a page and lasts for the whole process.
    static CStringA name;
    return name;
}

CVxDoc* GetActiveVxDoc()
{
    IVxDocView* view = vx::DocView(GetActiveVxView());
    // The cast gives null when the view belongs to another kind of document.
    return view ? DYNAMIC_DOWNCAST(CVxDoc, view->GetViewWindow()->GetDocument()) : nullptr;
}

} // namespace vx

CVxObjProperty::CVxObjProperty(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CVxPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

CVxObjProperty::CVxObjProperty(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CVxPropertySheet(nIDCaption, pParentWnd, iSelectPage)
{
}

CVxObjProperty::~CVxObjProperty() = default;

CVxDoc* CVxObjProperty::ActiveDocument() const
{
    // Without a label view (no main frame yet) the edited object's document stands in.
    if (CVxDoc* doc = vx::GetActiveVxDoc())
        return doc;
    return m_pObjectDoc;
}

BOOL CVxObjProperty::IsMonochrome()
{
    // A negative value means not yet determined. The answer is cached once a layout page is found,
    // while the TRUE given without a page is not, so a later call looks again.
    if (m_monochrome >= 0)
        return m_monochrome;
    CVxDoc* doc = ActiveDocument();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return TRUE;
    m_monochrome = page->m_sheet.m_monochrome ? 1 : 0;
    return m_monochrome;
}

INT_PTR CVxObjProperty::SetupPages(CVxObj* obj, int mask)
{
    if (!obj)
        return IDCANCEL;
    // Set before anything else because ActiveDocument and IsMonochrome may fall back on it.
    m_pObjectDoc = obj->m_document;
    // Copied first, as the header's pointer may refer to the very buffer that SetTitle replaces.
    const CString caption(m_psh.pszCaption ? m_psh.pszCaption : u"");
    SetTitle(caption.GetString(), PSH_PROPTITLE);

    if (CVxDoc* doc = ActiveDocument()) {
        g_textureMonochrome = IsMonochrome() ? 1 : 0;
        if (CLayoutPage* page = doc->GetActivePage()) {
            const CLayoutSheet& sheet = page->m_sheet;
            m_drawPage.m_mediaSwitches = (sheet.IsMediaKind10() ? 0x1 : 0) | ((sheet.GetMediaFlags() & 0x400) ? 0x2 : 0);
        }
    }
    if (mask & VX_PAGE_DRAW) {
        // The object's fill sets only the invert switch for the two mask operations; the page
        // shows the mask switch on for them, so OK gives back the operation it showed.
        if (obj->m_ropMode == 8 || obj->m_ropMode == 9)
            m_drawPage.m_mask = TRUE;
        obj->InitDrawPage(&m_drawPage, FALSE);
        AddPage(&m_drawPage);
    }
    if (mask & VX_PAGE_COLOR) {
        obj->InitColorPage(&m_colorPage, FALSE);
        if (IsMonochrome())
            mask &= ~VX_PAGE_COLOR;
        else
            AddPage(&m_colorPage);
    }
    if (mask & VX_PAGE_POSITION) {
        if (obj->ExchangePositionData(&m_posPage, FALSE))
            AddPage(&m_posPage);
        else
            mask &= ~VX_PAGE_POSITION;
    }
    // The extra page comes along with the position page: a mask asking only for position gains the
    // extra bit. If position was refused and extra not requested, neither appears.
    if (mask & (VX_PAGE_POSITION | VX_PAGE_EXTRA)) {
        mask |= VX_PAGE_EXTRA;
        if (obj->InitExtraPage(&m_extraPage, FALSE))
            AddPage(&m_extraPage);
        else
            mask &= ~VX_PAGE_EXTRA;
    }
    if (!obj->m_document)
        vx::RememberedPropertyPage().Empty();

    // The pages are members of the sheet, so their values outlive the windows and can be read once
    // this returns.
    const INT_PTR result = DoModal();
    if (result != IDOK)
        return result;

    // Invalidated before the write-back, while the object still has its old position and look.
    obj->Invalidate(nullptr);
    if (mask & VX_PAGE_DRAW) {
        obj->InitDrawPage(&m_drawPage, TRUE);
        // The bits add up: with the colour page written back too, 0x53 and 0x8 give 0x5B.
        m_changedStyle |= 0x53;
    }
    if (mask & VX_PAGE_COLOR) {
        obj->InitColorPage(&m_colorPage, TRUE);
        m_changedStyle |= 0x8;
    }
    if (mask & VX_PAGE_POSITION)
        obj->ExchangePositionData(&m_posPage, TRUE);
    if (mask & VX_PAGE_EXTRA) {
        obj->InitExtraPage(&m_extraPage, TRUE);
        // Comes after the write-back so that the pane loads the new values.
        ShowObjectInExtraPane(obj);
    }
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->PostToPropertyBars(VXM_OBJECT_CHANGED, 0, 0);
    return IDOK;
}

// Writes back only pages whose window exists. MFC creates a page's window when it is first shown,
// so unvisited pages leave the object alone. It has to be called while the sheet is open, since
// closing destroys those windows.
void CVxObjProperty::ApplyCommonPages(CVxObj* obj, int mask)
{
    if (!obj)
        return;
    if ((mask & VX_PAGE_DRAW) && m_drawPage.m_hWnd)
        obj->InitDrawPage(&m_drawPage, TRUE);
    if ((mask & VX_PAGE_COLOR) && m_colorPage.m_hWnd)
        obj->InitColorPage(&m_colorPage, TRUE);
    if ((mask & VX_PAGE_POSITION) && m_posPage.m_hWnd)
        obj->ExchangePositionData(&m_posPage, TRUE);
}

BOOL CVxObjProperty::OnInitDialog()
{
    const BOOL result = CVxPropertySheet::OnInitDialog();
    if (m_bRememberPage && !vx::RememberedPropertyPage().IsEmpty()) {
        // Pages are matched by class name, not index, because the set of pages varies with the
        // object. Without a match the initial page stays.
        for (int i = 0; i < GetPageCount(); ++i) {
            if (vx::RememberedPropertyPage() == GetPage(i)->GetRuntimeClass()->m_lpszClassName) {
                SetActivePage(i);
                break;
            }
        }
    }
    if (IVxFrameServices* frame = vx::FrameServices())
        frame->RefreshPropertyBars();
    return result;
}

BOOL CVxObjProperty::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Values below 0x10000 have a notification code of 0, such as button clicks: OK arrives as 1,
    // whereas code 1 from control 5 would be 0x10005. The name is stored before the base call,
    // which may close the sheet.
    if (m_bRememberPage && wParam < 0x10000) {
        if (CPropertyPage* page = GetActivePage())
            vx::RememberedPropertyPage() = page->GetRuntimeClass()->m_lpszClassName;
    }
    return CVxPropertySheet::OnCommand(wParam, lParam);
}

BOOL ShowObjectInExtraPane(CVxObj* obj)
{
    vx::IVxExtraPane* pane = vx::GetExtraPane();
    CExtraPage* page = pane ? pane->GetPanePage() : nullptr;
    if (!obj || !page)
        return FALSE;
    // Cleared before the page is loaded, so that InitExtraPage already sees it is working outside
    // the sheet.
    page->inSheet = FALSE;
    obj->InitExtraPage(page, FALSE);
    pane->RefreshPane();
    return TRUE;
}

BOOL CVxObj::EditProperties()
{
    CString caption;
    GetTypeName(caption);
    CVxObjProperty sheet(caption.GetString());
    // Asks for all four pages and leaves it to SetupPages to drop those the object refuses;
    // anything but OK gives FALSE.
    return sheet.SetupPages(this, VX_PAGE_DRAW | VX_PAGE_COLOR | VX_PAGE_POSITION | VX_PAGE_EXTRA) == IDOK;
}
