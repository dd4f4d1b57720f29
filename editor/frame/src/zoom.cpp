/*
 * Keeps one table of zoom values, in tenths of a percent, and offers it both in a toolbar combo
 * box and in a dialog. Both lists are filled in table order, and a list position is read back as a
 * table index. The toolbar box applies nothing itself: a choice is posted to the main window as
 * VXM_SET_ZOOM. The dialog starts from m_nZoom and leaves the choice there on OK.
 */
#include "vx/frame/zoom.h"

#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/ui/view.h"
#include "vx/view/vxview.h"

const int g_vxZoomTable[VX_ZOOM_COUNT] = {250, 500, 750, 1000, 1250, 1500, 1750, 2000, 3000, 4000, 1, -1};

namespace {
// Only the first ten table entries are sizes to step through, and they must stay ascending; the
// last two are left out of stepping.
constexpr int kSteps = 10;
constexpr UINT kIdsZoomPercent = 304;
constexpr UINT kIdsZoomFit = 8900;
constexpr UINT kIdsZoomActual = 8901;
constexpr UINT kIdToolbarMenu = 90;
} // namespace

// Returns the nearest table size strictly above or below the value, which need not be in the
// table: 1100 gives 1250 when larger and 1000 when smaller. Past either end, such as larger than
// 4000, it gives VX_ZOOM_NONE.
int GetNextZoomStep(int value, BOOL larger)
{
    if (larger) {
        for (int i = 0; i < kSteps; ++i)
            if (g_vxZoomTable[i] > value)
                return g_vxZoomTable[i];
    } else {
        for (int i = kSteps - 1; i >= 0; --i)
            if (g_vxZoomTable[i] < value)
                return g_vxZoomTable[i];
    }
    return VX_ZOOM_NONE;
}

int FindZoomStep(int value)
{
    for (int i = 0; i < VX_ZOOM_COUNT; ++i)
        if (g_vxZoomTable[i] == value)
            return i;
    return -1;
}

CString ZoomEntryText(int value)
{
    if (value == VX_ZOOM_ACTUAL)
        return vx::LoadStringOrEmpty(kIdsZoomActual);
    if (value == VX_ZOOM_FIT)
        return vx::LoadStringOrEmpty(kIdsZoomFit);
    CString format;
    if (!vx::LoadString(format, kIdsZoomPercent))
        format = u"%d %%";
    CString text;
    // Tenths become whole percent: 1250 shows as "125 %" with the fallback format.
    text.Format(format, value / 10);
    return text;
}

// ---- the zoom box

IMPLEMENT_DYNAMIC(CZoomBox, CComboBox)

void CZoomBox::FillZoomList()
{
    for (int value : g_vxZoomTable)
        AddString(ZoomEntryText(value));
    FitComboDropWidth(this);
}

void CZoomBox::SetZoom(int value) { SetCurSel(FindZoomStep(value)); }

int CZoomBox::GetZoom() const
{
    const int sel = GetCurSel();
    return sel >= 0 && sel < VX_ZOOM_COUNT ? g_vxZoomTable[sel] : -1;
}

// ---- tool bars

IMPLEMENT_DYNAMIC(CStdToolBar, CVxToolBar)

BEGIN_MESSAGE_MAP(CStdToolBar, CVxToolBar)
    ON_CBN_SELCHANGE(VX_IDC_ZOOMBOX, OnZoomSelChange)
    ON_CBN_CLOSEUP(VX_IDC_ZOOMBOX, OnZoomCloseUp)
    ON_UPDATE_COMMAND_UI(VX_IDC_ZOOMBOX, OnUpdateZoomBox)
END_MESSAGE_MAP()

// View > Toolbars of the frame's menu.
CStdToolBar::CStdToolBar() { SetBarsMenu(kIdToolbarMenu, {1, 0}); }

BOOL CStdToolBar::LoadToolBar(UINT nIDResource)
{
    // The old box goes before the new buttons load and is not made again here, so the other
    // methods check its window first.
    if (m_zoomBox.GetSafeHwnd())
        m_zoomBox.DestroyWindow();
    if (!CToolBar::LoadToolBar(nIDResource))
        return FALSE;
    m_nToolBarId = nIDResource;
    if (nIDResource == 90 && !m_bVertical)
        SetBarStyle(GetBarStyle() | CBRS_ALIGN_TOP);
    return TRUE;
}

void CStdToolBar::SetZoom(int value)
{
    if (m_zoomBox.GetSafeHwnd())
        m_zoomBox.SetZoom(value);
}

void CStdToolBar::OnZoomSelChange()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(VXM_SET_ZOOM, WPARAM(m_zoomBox.GetZoom()), 1);
}

void CStdToolBar::OnZoomCloseUp()
{
    auto* main = vx::DynamicDowncast<CFrameWnd>(AfxGetMainWnd());
    CFrameWnd* active = main ? main->GetActiveFrame() : nullptr;
    // Closing the list gives the keyboard back to the view and shows the view's own zoom again,
    // also when nothing was chosen.
    if (CView* view = active ? active->GetActiveView() : nullptr) {
        view->SetFocus();
        if (auto* label = vx::DynamicDowncast<CVxView>(view))
            m_zoomBox.SetZoom(label->m_nZoom);
    }
}

void CStdToolBar::OnUpdateZoomBox(CCmdUI* pCmdUI)
{
    auto* main = vx::DynamicDowncast<CFrameWnd>(AfxGetMainWnd());
    CFrameWnd* active = main ? main->GetActiveFrame() : nullptr;
    const BOOL on = active && active->GetActiveView();
    pCmdUI->Enable(on);
    if (m_zoomBox.GetSafeHwnd())
        m_zoomBox.EnableWindow(on);
}

// ---- the zoom dialog

IMPLEMENT_DYNAMIC(CZoomDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CZoomDlg, CDialogHelp)
    ON_LBN_DBLCLK(VX_IDC_ZOOMLIST, OnDblClkList)
END_MESSAGE_MAP()

CZoomDlg::CZoomDlg(CWnd* pParent) : CDialogHelp(VX_IDD_ZOOM, pParent) {}

BOOL CZoomDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    if (auto* list = vx::DynamicDowncast<CListBox>(GetDlgItem(VX_IDC_ZOOMLIST))) {
        for (int value : g_vxZoomTable)
            list->AddString(ZoomEntryText(value));
        // A zoom outside the table gives -1, which leaves the list without a selection; OnOK then
        // keeps m_nZoom as it was.
        list->SetCurSel(FindZoomStep(m_nZoom));
    }
    return TRUE;
}

void CZoomDlg::OnOK()
{
    if (auto* list = vx::DynamicDowncast<CListBox>(GetDlgItem(VX_IDC_ZOOMLIST))) {
        const int sel = list->GetCurSel();
        if (sel >= 0 && sel < VX_ZOOM_COUNT)
            m_nZoom = g_vxZoomTable[sel];
    }
    CDialogHelp::OnOK();
}

void CZoomDlg::OnDblClkList() { OnOK(); }
