/*
 * Shows one property page at a time in a bar docked at the left and picks it by the selection in
 * the active view. A selection change is turned into a page kind, the kind into a row of the page
 * table, and ShowPage swaps the windows, creating a page's window when it is first needed.
 * InitPages has to run first, because it supplies the table and the pages that the other methods
 * look up. The current page and the last navigation row are the state they share.
 */
#include "vx/frame/exppropbar.h"

#include "vx/document/fontobj.h"
#include "vx/document/pictobj.h"
#include "vx/frame/mainfrm.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/montage.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/frame.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

#include <QtWidgets/QDockWidget>

namespace {

// Rows before this one count as navigation pages. ShowPage remembers the last of them, and
// ShowPageForSelection goes back to it once nothing is selected.
constexpr int kFirstPropertyRow = VX_ROW_PROP_IMAGE;

void FocusActiveView()
{
    CVxView* view = GetActiveVxView();
    if (view && view->GetSafeHwnd())
        view->SetFocus();
}

// Looks for the template without creating a window, so ShowPage can turn a request down before it
// hides the page on show.
bool TemplateLoads(UINT templateId)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    return templateId != 0 && lib && lib->FindDialog(templateId);
}

} // namespace

// IsKindOf also accepts derived classes, so where an object meets two tests the earlier one
// decides. Kind 5, also given for null, has no page, and ShowPageForKind ignores it.
int GetObjectPageKind(const CVxObj* obj)
{
    if (!obj)
        return 5;
    if (obj->IsKindOf(RUNTIME_CLASS(CFontObj)))
        return 0;
    if (obj->IsKindOf(RUNTIME_CLASS(CImageObj)) || obj->IsKindOf(RUNTIME_CLASS(CMontageObj)) ||
        obj->IsKindOf(RUNTIME_CLASS(CSymbolObj)))
        return 1;
    if (obj->IsKindOf(RUNTIME_CLASS(CPolyObj)) || obj->IsKindOf(RUNTIME_CLASS(CRectObj)))
        return 2;
    if (obj->IsKindOf(RUNTIME_CLASS(CTableObj)))
        return 3;
    if (obj->IsKindOf(RUNTIME_CLASS(CFrameObj)))
        return 4;
    return 5;
}

IMPLEMENT_DYNAMIC(CExpPropertyBar, CPropertyBar)

BEGIN_MESSAGE_MAP(CExpPropertyBar, CPropertyBar)
    ON_WM_SIZE()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CExpPropertyBar::CExpPropertyBar() = default;
CExpPropertyBar::~CExpPropertyBar() = default;

BOOL CExpPropertyBar::Create(CWnd* parent)
{
    return CDialogBar::Create(parent, VX_IDD_EXPPROPBAR, CBRS_ALIGN_LEFT, VX_ID_EXPPROPBAR);
}

BOOL CExpPropertyBar::InitPages()
{
    if (CWnd* tab = GetDlgItem(int(VX_IDC_EXPPROPBAR_TAB)))
        tab->ShowWindow(SW_HIDE);
    if (!m_pTable) {
        // The page classes are registered before the table is fetched, and both happen just once
        // while m_pTable is set.
        vx::EnsurePropertyPagesRegistered();
        m_pTable = vx::ExpressPageTable();
    }
    if (!CreatePages(m_pTable, VX_PROPBAR_ROWS))
        return FALSE;
    m_pFavoritesPage = GetPage(VX_ROW_FAVORITES);
    return TRUE;
}

void CExpPropertyBar::ShowPage(int index)
{
    index = ResolvePageIndex(index);
    if (index < 0 || index >= GetPageCount() || !m_pTable || !m_pTable[index].pageClass)
        return;
    CNaviDlg* page = GetPage(index);
    if (!page)
        return;
    const PropPageRow& row = m_pTable[index];
    // A page whose template is missing (the print rows) never gets a window: the request
    // leaves the page that is shown in place rather than an empty bar.
    if (!page->GetSafeHwnd() && !TemplateLoads(row.templateId))
        return;
    if (auto* main = vx::DynamicDowncast<CMainFrame>(GetDockingFrame()); main && main->GetCommandBar().GetSafeHwnd())
        main->GetCommandBar().SetCheckedButton(row.buttonId);
    // The button above is checked even when the page is already on show; only the hiding and
    // creating are skipped.
    if (page == m_pCurrentPage) {
        FocusActiveView();
        return;
    }
    if (m_pCurrentPage && m_pCurrentPage->GetSafeHwnd())
        m_pCurrentPage->ShowWindow(SW_HIDE);
    m_pCurrentPage = page;
    CreateAndShowPage(index, 0, 0, row.templateId);
    if (index < kFirstPropertyRow)
        m_nLastNavPage = index;
    StretchTallPage();
    FocusActiveView();
}

void CExpPropertyBar::ShowDefaultPage()
{
    // Keeps the current page if there is one. Otherwise the first paper row that has a page class
    // is taken, and row 0 if neither has one.
    int row = IndexOfPage(m_pCurrentPage);
    if (row < 0) {
        row = 0;
        for (int r : {VX_ROW_PAPER_TAPE, VX_ROW_PAPER_OTHER})
            if (m_pTable && m_pTable[r].pageClass) {
                row = r;
                break;
            }
    }
    ShowPage(row);
    RefreshFavorites();
}

BOOL CExpPropertyBar::IsCurrentOfRow(int row) const
{
    return m_pCurrentPage && m_pCurrentPage == GetPage(row);
}

BOOL CExpPropertyBar::IsLayoutPageCurrent() const { return IsCurrentOfRow(VX_ROW_LAYOUT); }
BOOL CExpPropertyBar::IsFavoritesPageCurrent() const
{
    return m_pCurrentPage && m_pCurrentPage == m_pFavoritesPage;
}
BOOL CExpPropertyBar::IsFramePageCurrent() const { return IsCurrentOfRow(VX_ROW_FRAME); }

void CExpPropertyBar::RefreshFavorites()
{
    if (m_pFavoritesPage && m_pFavoritesPage->GetSafeHwnd())
        m_pFavoritesPage->ReloadList();
}

void CExpPropertyBar::ShowPageForKind(int kind)
{
    switch (kind) {
    case 0:
        ShowPage(VX_ROW_TEXT);
        // The text page reads the selection.
        for (UINT m : {PBM_TEXTLAYOUT, PBM_ARRANGETEXT, PBM_FONT})
            ForwardToPage(VX_ROW_TEXT, m, WPARAM(-1), 0);
        break;
    case 1: ShowPage(VX_ROW_PROP_IMAGE); break;
    case 2: ShowPage(VX_ROW_PROP_DRAW); break;
    case 3: ShowPage(VX_ROW_PROP_TABLE); break;
    case 4: ShowPage(VX_ROW_FRAME); break;
    default: return;
    }
    // Reached for kinds 0 to 4 only. The refresh is sent even if ShowPage left the page as it was,
    // since the selected object may be another of the same kind.
    if (m_pCurrentPage && m_pCurrentPage->GetSafeHwnd())
        m_pCurrentPage->SendMessage(PBM_REFRESH, 0, 0);
}

void CExpPropertyBar::ShowPageForSelection()
{
    CVxView* view = GetActiveVxView();
    if (!view || !view->GetSafeHwnd())
        return;
    const CObList& sel = view->m_selection;
    if (sel.IsEmpty()) {
        // A text being edited counts as the selection although the list is empty.
        if (view->m_selectText.m_pTextObj && view->m_selectText.m_bActive)
            ShowPageForKind(GetObjectPageKind(view->m_selectText.m_pTextObj));
        else
            ShowPage(m_nLastNavPage);
        return;
    }
    int kind = -1;
    for (POSITION pos = sel.GetHeadPosition(); pos;) {
        const int k = GetObjectPageKind(static_cast<const CVxObj*>(sel.GetNext(pos)));
        // -1 means that no object has been looked at yet. Two texts give 0 and 0 and lead to the
        // text page; a text and an image give 0 and 1, and the layout page is shown at once.
        if (kind < 0)
            kind = k;
        else if (k != kind) {
            ShowPage(VX_ROW_LAYOUT);
            return;
        }
    }
    ShowPageForKind(kind);
}

LRESULT CExpPropertyBar::OnSelChangeMsg(WPARAM, LPARAM)
{
    // The layout and favourites pages stay in place when the selection changes.
    if (!IsLayoutPageCurrent() && !IsFavoritesPageCurrent())
        ShowPageForSelection();
    return 1;
}

LRESULT CExpPropertyBar::OnRefreshMsg(WPARAM, LPARAM)
{
    if (CFrameWnd* frame = GetDockingFrame()) {
        CRect rc;
        frame->GetClientRect(&rc);
        // The layout is worked out again only when the frame's client height has changed since the
        // last refresh.
        if (rc.Height() != m_nLastFrameHeight) {
            frame->RecalcLayout();
            m_nLastFrameHeight = rc.Height();
        }
    }
    if (m_pFavoritesPage && m_pFavoritesPage->GetSafeHwnd())
        m_pFavoritesPage->SendMessage(PBM_REFRESH, 0, 0);
    return 1;
}

void CExpPropertyBar::StretchTallPage()
{
    // The favourites and frame pages run the bar's height.
    if (!IsFavoritesPageCurrent() && !IsFramePageCurrent())
        return;
    if (!m_pCurrentPage || !m_pCurrentPage->GetSafeHwnd())
        return;
    CRect bar, page;
    GetClientRect(&bar);
    m_pCurrentPage->GetWindowRect(&page);
    // A bar 410 pixels high gives a page of 400. A bar of 10 or less leaves the page alone, as
    // does a page that already has the right height.
    const int height = bar.Height() - 10;
    if (height > 0 && page.Height() != height)
        vx::SizePageWindow(m_pCurrentPage, page.Width(), height);
}

void CExpPropertyBar::OnSize(UINT, int, int)
{
    // The default handling runs first, and the tall page is then fitted to the bar.
    Default();
    StretchTallPage();
}

BOOL CExpPropertyBar::PreTranslateMessage(MSG* pMsg)
{
    // The bar never stays floating.
    if (IsFloating()) {
        if (CFrameWnd* frame = GetDockingFrame())
            frame->DockControlBar(this, AFX_IDW_DOCKBAR_LEFT);
    }
    if (pMsg && pMsg->message == WM_KEYDOWN) {
        CWnd* focus = CWnd::FromHandle(pMsg->hwnd);
        // The favourites page sees a key first while it or one of its children has the focus, and
        // what it takes goes no further.
        if (m_pFavoritesPage && m_pFavoritesPage->GetSafeHwnd() && focus &&
            (focus == m_pFavoritesPage || m_pFavoritesPage->IsChild(focus)))
            if (m_pFavoritesPage->PreTranslateMessage(pMsg))
                return TRUE;
        if (pMsg->wParam == VK_BACK) {
            // Backspace must still delete characters in an edit or combo box; anywhere else it
            // shows row 0 and is used up. Escape also shows row 0 but is passed on to the base
            // class.
            const bool takesChars = focus && (IsWindowClass(focus, u"edit") || GetComboFromFocus(focus));
            if (!takesChars) {
                ShowPage(0);
                return TRUE;
            }
        } else if (pMsg->wParam == VK_ESCAPE || pMsg->wParam == 0x03) {
            ShowPage(0);
        }
    }
    return CPropertyBar::PreTranslateMessage(pMsg);
}

void CExpPropertyBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    if (IsFloating())
        Invalidate();
    CPropertyBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
}
