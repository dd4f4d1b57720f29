/*
 * Keeps a row-indexed list of page dialogs for a control bar and routes messages to them.
 * CreatePages builds the page objects from a table, their windows come later through CreatePage,
 * and DestroyPages ends both. The message handlers pass their arguments to the page in a given row
 * through ForwardToPage, which skips a page that has no window yet. The derived dock shares
 * m_pages and m_pCurrentPage; the latter only points at a page and owns nothing.
 */
#include "vx/frame/propbar.h"

#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"

namespace {
constexpr UINT kVkCancel = 0x03;
constexpr UINT kIdPbDatabaseOpen = 762;
constexpr UINT kIdPbDatabaseTable = 768;
} // namespace

IMPLEMENT_DYNAMIC(CPropertyBar, CDialogBar)

BEGIN_MESSAGE_MAP(CPropertyBar, CDialogBar)
    ON_MESSAGE(PBM_PAPER, PaperMsg)
    ON_MESSAGE(PBM_FONT, FontMsg)
    ON_MESSAGE(PBM_REFRESH, RefreshMsg)
    ON_MESSAGE(PBM_TEXTLAYOUT, TextLayoutMsg)
    ON_MESSAGE(PBM_COLOR, ColorMsg)
    ON_MESSAGE(PBM_SELCHANGE, SelChangeMsg)
    ON_MESSAGE(PBM_DATABASE, DatabaseMsg)
    ON_MESSAGE(PBM_OPTIONS, OptionsMsg)
    ON_MESSAGE(PBM_ARRANGETEXT, ArrangeTextMsg)
    ON_MESSAGE(PBM_PRINTQUERY, PrintQueryMsg)
    ON_MESSAGE(PBM_PRINTSET, PrintSetMsg)
    ON_MESSAGE(WM_HELPHITTEST, HelpHitTestMsg)
END_MESSAGE_MAP()

CPropertyBar::CPropertyBar() = default;

CPropertyBar::~CPropertyBar() { DestroyPages(); }

void CPropertyBar::SetCaption(UINT stringId)
{
    CString text;
    if (vx::LoadString(text, stringId) && GetSafeHwnd())
        SetWindowText(text);
}

BOOL CPropertyBar::HandleBarCommand(UINT commandId)
{
    if (m_pCurrentPage && m_pCurrentPage->GetSafeHwnd())
        m_pCurrentPage->PostMessage(WM_COMMAND, commandId, LPARAM(GetDlgCtrlID()));
    return TRUE;
}

BOOL CPropertyBar::CreatePages(const PropPageRow* table, int rows)
{
    DestroyPages();
    m_pages.assign(std::size_t(std::max(rows, 0)), nullptr);
    for (int i = 0; i < rows; ++i) {
        // A row without a class keeps its null slot, so a position in m_pages stays equal to the
        // table row.
        if (!table[i].pageClass)
            continue;
        CObject* made = table[i].pageClass->CreateObject();
        auto* page = vx::DynamicDowncast<CNaviDlg>(made);
        if (!page) {
            // An object of another class is dropped here; pages made for earlier rows stay in
            // m_pages until DestroyPages runs.
            delete made;
            return FALSE;
        }
        m_pages[std::size_t(i)] = page;
    }
    return TRUE;
}

CNaviDlg* CPropertyBar::GetPage(int index) const
{
    return index >= 0 && index < int(m_pages.size()) ? m_pages[std::size_t(index)] : nullptr;
}

CNaviDlg* CPropertyBar::GetPageWnd(int index) const
{
    CNaviDlg* page = GetPage(index);
    return page && page->GetSafeHwnd() ? page : nullptr;
}

int CPropertyBar::IndexOfPage(const CNaviDlg* page) const
{
    // Empty rows hold null, so a null argument would otherwise match the first of them.
    if (!page)
        return -1;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page)
            return int(i);
    return -1;
}

BOOL CPropertyBar::CreateAndShowPage(int index, int x, int y, UINT templateId)
{
    CNaviDlg* page = GetPage(index);
    if (!page || templateId == 0)
        return FALSE;
    if (!page->CreatePage(this, x, y, templateId))
        return TRUE;
    if (m_pCurrentPage && m_pCurrentPage->GetSafeHwnd()) {
        m_pCurrentPage->ShowWindow(SW_SHOW);
        m_pCurrentPage->Invalidate();
        m_pCurrentPage->UpdateWindow();
        m_pCurrentPage->SetFocus();
    }
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
    return TRUE;
}

// Sends at once and hands back the page's answer; an unknown row or a page without a window gives
// 0.
LRESULT CPropertyBar::ForwardToPage(int row, UINT message, WPARAM wParam, LPARAM lParam)
{
    CNaviDlg* page = GetPageWnd(row);
    return page ? page->SendMessage(message, wParam, lParam) : 0;
}

LRESULT CPropertyBar::HelpHitTestMsg(WPARAM wParam, LPARAM lParam)
{
    CPoint at(vx::LoSigned(lParam), vx::HiSigned(lParam));
    ClientToScreen(&at);
    for (CNaviDlg* page : m_pages) {
        CRect r;
        if (!page || !page->GetSafeHwnd() || !page->IsWindowVisible())
            continue;
        page->GetWindowRect(&r);
        if (!r.PtInRect(at))
            continue;
        CPoint inPage(at);
        // The page expects the point in its own client coordinates, so it goes from bar to screen
        // to page; the first visible page under it answers alone.
        page->ScreenToClient(&inPage);
        return page->SendMessage(WM_HELPHITTEST, wParam, MAKELPARAM(inPage.x, inPage.y));
    }
    // The controls here carry no help ids of their own, so they share the bar's topic.
    return LRESULT(GetTemplateId() + 0x8000) << 16;
}

void CPropertyBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // FALSE leaves a control without an update handler enabled as long as a view exists, instead
    // of disabling it.
    for (CNaviDlg* page : m_pages)
        if (page && page->GetSafeHwnd() && page->IsWindowVisible())
            page->UpdateControlsFromView(FALSE);
    CDialogBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
}

BOOL CPropertyBar::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN) {
        CWnd* focus = CWnd::FromHandle(pMsg->hwnd);
        // An open list takes the key first. With no list open, Enter in an edit field moves the
        // focus to the view and is consumed, while Esc goes on to the base class.
        CComboBox* combo = GetComboFromFocus(focus);
        if (pMsg->wParam == VK_RETURN) {
            if (combo && CloseDroppedCombo(combo))
                return TRUE;
            if (IsWindowClass(focus, u"edit")) {
                CVxView* view = GetActiveVxView();
                if (view && view->GetSafeHwnd())
                    view->SetFocus();
                return TRUE;
            }
        } else if (pMsg->wParam == VK_ESCAPE || pMsg->wParam == kVkCancel) {
            if (combo && CloseDroppedCombo(combo))
                return TRUE;
        }
    }
    return CDialogBar::PreTranslateMessage(pMsg);
}

void CPropertyBar::DestroyPages()
{
    m_pCurrentPage = nullptr;
    for (CNaviDlg*& page : m_pages) {
        // The window is destroyed before the object, while the derived page class is still whole;
        // from ~CNaviDlg its overrides would no longer run. A second call finds an empty list and
        // does nothing.
        if (page && page->GetSafeHwnd())
            page->DestroyWindow();
        delete page;
        page = nullptr;
    }
    m_pages.clear();
}

BOOL CPropertyBar::DestroyWindow()
{
    // The pages are children of this window, so they go first, through their own objects.
    DestroyPages();
    return CDialogBar::DestroyWindow();
}

// ---- messages -------------------------------------------------------------------------------

LRESULT CPropertyBar::OnPaperMsg(WPARAM wParam, LPARAM lParam)
{
    // Both variants of the paper and print rows are told, so the one not in use doesn't fall
    // behind if the media changes.
    for (int row : {VX_ROW_PAPER_TAPE, VX_ROW_PAPER_OTHER, VX_ROW_PRINT, VX_ROW_PRINT_KIND10})
        ForwardToPage(row, PBM_PAPER, wParam, lParam);
    return 1;
}

LRESULT CPropertyBar::OnFontMsg(WPARAM wParam, LPARAM lParam)
{
    ForwardToPage(VX_ROW_TEXT, PBM_FONT, wParam, lParam);
    return 1;
}

LRESULT CPropertyBar::OnRefreshMsg(WPARAM, LPARAM) { return 1; }

LRESULT CPropertyBar::OnTextLayoutMsg(WPARAM wParam, LPARAM lParam)
{
    ForwardToPage(VX_ROW_TEXT, PBM_TEXTLAYOUT, wParam, lParam);
    return 1;
}

LRESULT CPropertyBar::OnColorMsg(WPARAM, LPARAM) { return 1; }

LRESULT CPropertyBar::OnSelChangeMsg(WPARAM, LPARAM) { return 1; }

LRESULT CPropertyBar::OnDatabaseMsg(WPARAM wParam, LPARAM lParam)
{
    CWnd* main = AfxGetMainWnd();
    // -1 sends the open command, another non-zero value such as 5 sends the table command, and
    // that only while a merge table is open; 0 sends neither. The message is then forwarded in
    // each case.
    if (lParam == -1) {
        if (main)
            main->SendMessage(WM_COMMAND, kIdPbDatabaseOpen, 0);
    } else if (lParam != 0) {
        CVxDoc* doc = vx::GetActiveVxDoc();
        if (main && doc && doc->GetMergeBinding() && doc->GetMergeBinding()->IsTableOpen())
            main->SendMessage(WM_COMMAND, kIdPbDatabaseTable, 0);
    }
    ForwardToPage(VX_ROW_DATABASE, PBM_DATABASE, wParam, lParam);
    return 1;
}

LRESULT CPropertyBar::OnOptionsMsg(WPARAM wParam, LPARAM lParam)
{
    ForwardToPage(1, PBM_OPTIONS, wParam, lParam);
    return 1;
}

LRESULT CPropertyBar::OnArrangeTextMsg(WPARAM wParam, LPARAM lParam)
{
    ForwardToPage(VX_ROW_TEXT, PBM_ARRANGETEXT, wParam, lParam);
    return 1;
}

LRESULT CPropertyBar::OnPrintQueryMsg(WPARAM wParam, LPARAM lParam)
{
    // The page's own answer is returned here instead of the fixed 1, so 0 can also mean that the
    // page has no window; ResolvePageIndex picks the print row for the active media.
    return ForwardToPage(ResolvePageIndex(VX_ROW_PRINT), PBM_PRINTQUERY, wParam, lParam);
}

LRESULT CPropertyBar::OnPrintSetMsg(WPARAM wParam, LPARAM lParam)
{
    ForwardToPage(ResolvePageIndex(VX_ROW_PRINT), PBM_PRINTSET, wParam, lParam);
    return 1;
}
