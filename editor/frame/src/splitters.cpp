#include "vx/frame/splitters.h"

#include "vx/dbwindow/dbpane.h"
#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/zoom.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/view/vxview.h"

namespace {
constexpr int kMaxPages = 16;
constexpr UINT kMkControl = 0x0008;
constexpr int kWheelDelta = 120;
} // namespace

IMPLEMENT_DYNAMIC(CLayoutSplitWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CLayoutSplitWnd, CSplitterWnd)
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CLayoutSplitWnd::CLayoutSplitWnd()
{
    const BOOL rulers = vx::CurrentProfile().GetProfileIntW(u"Settings", u"ShowRuler", 1) != 0;
    m_bHorzRuler = m_bVertRuler = rulers;
}

CVxView* CLayoutSplitWnd::GetActiveLabelView()
{
    if (!GetSafeHwnd())
        return nullptr;
    if (auto* view = vx::DynamicDowncast<CVxView>(GetActivePane()))
        return view;
    return vx::DynamicDowncast<CVxView>(GetPane(0, 0));
}

void CLayoutSplitWnd::SetZoom(int zoom)
{
    m_nZoom = zoom;
    for (int r = 0; r < GetRowCount(); ++r)
        for (int c = 0; c < GetColumnCount(); ++c)
            if (auto* view = vx::DynamicDowncast<CVxView>(GetPane(r, c)))
                view->SetZoom(zoom);
}

void CLayoutSplitWnd::SetRulersShown(BOOL horz, BOOL vert)
{
    m_bHorzRuler = horz;
    m_bVertRuler = vert;
    RecalcLayout();
}

void CLayoutSplitWnd::RefreshPageTabs(LPCTSTR pageName)
{
    ++m_refreshCount;
    m_tabs.clear();
    auto* view = vx::DynamicDowncast<CVxView>(GetPane(0, 0));
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    if (doc) {
        CLayoutPageList& pages = *doc->GetPageList();
        for (int i = 0; i < pages.GetCount(); ++i)
            if (CLayoutPage* page = pages.GetAt(i))
                m_tabs.push_back(page->m_name);
        m_bAddSheetEnabled = pages.GetCount() < kMaxPages;
        if (!pageName)
            if (CLayoutPage* active = doc->GetActivePage())
                m_currentTab = active->m_name;
    }
    if (pageName)
        m_currentTab = pageName;
    if (m_bLayoutPending) {
        RecalcLayout();
        m_bLayoutPending = FALSE;
    }
}

void CLayoutSplitWnd::SelectSheetTab(LPCTSTR pageName)
{
    if (pageName)
        m_currentTab = pageName;
}

void CLayoutSplitWnd::RemoveSheetTab(LPCTSTR pageName)
{
    for (auto it = m_tabs.begin(); pageName && it != m_tabs.end(); ++it) {
        if (*it == pageName) {
            m_tabs.erase(it);
            break;
        }
    }
    RecalcLayout();
}

void CLayoutSplitWnd::OnAddSheet()
{
    m_bLayoutPending = TRUE;
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, VX_ID_ADD_SHEET, 0);
}

BOOL CLayoutSplitWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint)
{
    if (nFlags & kMkControl) {
        if (zDelta >= kWheelDelta || zDelta <= -kWheelDelta) {
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(zDelta > 0 ? VX_ID_ZOOM_IN : VX_ID_ZOOM_OUT), 1)), 0);
            return TRUE;
        }
        return FALSE;
    }
    CVxView* view = GetActiveLabelView();
    if (!view)
        return FALSE;
    view->SendMessage(WM_VSCROLL, zDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return TRUE;
}

IMPLEMENT_DYNAMIC(CMainSplitWnd, CSplitterWnd)

BOOL CMainSplitWnd::CreateLabelArea(CWnd* pParent, CCreateContext* pContext)
{
    if (!CreateStatic(pParent, 1, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    if (!m_wndLayout.Create(this, 2, 2, SIZE{10, 10}, pContext,
                            WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                            UINT(IdFromRowCol(0, 0))))
        return FALSE;
    SetRowInfo(0, 0x7FFF, 0);
    SetColumnInfo(0, 0x7FFF, 0);
    RecalcLayout();
    return TRUE;
}

CWnd* GetLowerPane(CSplitterWnd* splitter)
{
    return splitter && splitter->GetRowCount() >= 2 ? splitter->GetPane(1, 0) : nullptr;
}

BOOL CMainSplitWnd::OpenDBPane(CDBDocEx* doc)
{
    if (!GetSafeHwnd() || !doc)
        return FALSE;
    CloseDBPane();
    CRect client;
    GetClientRect(&client);
    if (m_cyDBPane <= 0)
        m_cyDBPane = std::max(client.Height() / 3, 120);
    auto* pane = new CDBMainWnd;
    if (!pane->CreatePane(this, CRect(0, 0, client.Width(), m_cyDBPane), doc)) {
        // A pane whose window was made deletes itself as it goes.
        if (pane->GetSafeHwnd())
            pane->DestroyWindow();
        else
            delete pane;
        return FALSE;
    }
    pane->SetDlgCtrlID(IdFromRowCol(1, 0));
    if (m_rows.size() < 2)
        m_rows.resize(2);
    m_nMaxRows = std::max(m_nMaxRows, 2);
    m_nRows = 2;
    SetRowInfo(0, std::max(client.Height() - m_cyDBPane - m_cySplitterGap, 1), 1);
    SetRowInfo(1, m_cyDBPane, 1);
    RecalcLayout();
    return TRUE;
}

void CMainSplitWnd::CloseDBPane()
{
    if (m_nRows < 2)
        return;
    int cur = 0, min = 0;
    GetRowInfo(1, cur, min);
    if (cur > 0)
        m_cyDBPane = cur;
    DeleteRow(1);
    SetRowInfo(0, 0x7FFF, 0);
    RecalcLayout();
}
