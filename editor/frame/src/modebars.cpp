#include "vx/frame/modebars.h"

#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/mainfrm.h"
#include "vx/printer/vxprinter.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include <algorithm>

namespace {

CMainFrame* MainFrame() { return vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd()); }

void FocusView()
{
    if (CVxView* view = GetActiveVxView())
        view->SetFocus();
}

// The printer list is filled on the first drop-down only.
bool g_printerBoxFilled = false;

// A drop-down list with automatic horizontal scrolling (0x40) and strings (0x200).
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | 0x40 | 0x200;
constexpr UINT kIdFileSave = 57603;
constexpr UINT kIdNewLayout = 657;
constexpr UINT kIdPatternFrame = 6007;
constexpr UINT kIdInsertText = 6017;

} // namespace

// ---- the mode change bar

IMPLEMENT_DYNAMIC(CModeChangeBar, CDialogBar)

BEGIN_MESSAGE_MAP(CModeChangeBar, CDialogBar)
    ON_WM_SIZE()
    ON_BN_CLICKED(VX_IDC_MODE_SNAP, OnSnap)
    ON_BN_CLICKED(VX_IDC_MODE_EXPRESS, OnExpress)
    ON_BN_CLICKED(VX_IDC_MODE_PRO, OnProfessional)
    ON_BN_CLICKED(VX_IDC_ZOOM_IN_BTN, OnZoomIn)
    ON_BN_CLICKED(VX_IDC_ZOOM_OUT_BTN, OnZoomOut)
    ON_CBN_SELCHANGE(VX_IDC_ZOOMBOX, OnZoomSelChange)
    ON_CBN_CLOSEUP(VX_IDC_ZOOMBOX, OnZoomCloseUp)
    ON_CBN_DROPDOWN(VX_IDC_PRINTERBOX, OnPrinterDropDown)
    ON_CBN_SELCHANGE(VX_IDC_PRINTERBOX, OnPrinterSelChange)
    ON_UPDATE_COMMAND_UI(VX_IDC_ZOOMBOX, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI(VX_IDC_PRINTERBOX, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI(VX_IDC_ZOOM_IN_BTN, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI(VX_IDC_ZOOM_OUT_BTN, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI_RANGE(VX_IDC_MODE_SNAP, VX_IDC_MODE_PRO, OnUpdateModeButton)
END_MESSAGE_MAP()

BOOL CModeChangeBar::Setup()
{
    if (!m_zoomBox.CreateEx(0, u"ComboBox", u"", kComboStyle, CRect(0, 3, 110, 200), this, VX_IDC_ZOOMBOX))
        return FALSE;
    m_zoomBox.FillZoomList();
    if (!m_printerBox.CreateEx(0, u"ComboBox", u"", kComboStyle | CBS_SORT, CRect(0, 3, 160, 200), this,
                               VX_IDC_PRINTERBOX))
        return FALSE;
    FitComboDropWidth(&m_printerBox);
    LayoutControls();
    return TRUE;
}

void CModeChangeBar::SetZoomDisplay(int zoom)
{
    if (m_zoomBox.GetSafeHwnd())
        m_zoomBox.SetZoom(zoom);
}

void CModeChangeBar::SetModeButton(int mode)
{
    const UINT ids[] = {VX_IDC_MODE_SNAP, VX_IDC_MODE_EXPRESS, VX_IDC_MODE_PRO};
    for (int i = 0; i < 3; ++i)
        if (auto* button = vx::DynamicDowncast<CButton>(GetDlgItem(int(ids[i]))))
            button->SetCheck(i == mode ? 1 : 0);
}

void CModeChangeBar::LayoutControls()
{
    if (!m_zoomBox.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CRect modes(0, 0, 0, 0);
    for (UINT id : {VX_IDC_MODE_SNAP, VX_IDC_MODE_EXPRESS, VX_IDC_MODE_PRO}) {
        if (CWnd* w = GetDlgItem(int(id))) {
            CRect r;
            w->GetWindowRect(&r);
            ScreenToClient(&r);
            modes = modes.IsRectEmpty() ? r : CRect(std::min(modes.left, r.left), std::min(modes.top, r.top),
                                                     std::max(modes.right, r.right), std::max(modes.bottom, r.bottom));
        }
    }
    modes.right += 5;
    struct Item {
        UINT id;
        int gap;
    };
    const Item items[] = {{VX_IDC_ZOOM_IN_BTN, 10}, {VX_IDC_ZOOMBOX, 10}, {VX_IDC_ZOOM_OUT_BTN, 10}, {VX_IDC_PRINTERBOX, 30}};
    int right = client.right;
    for (const Item& item : items) {
        CWnd* w = GetDlgItem(int(item.id));
        if (!w)
            continue;
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        const int width = r.Width();
        const int height = r.Height();
        const CRect placed(right - item.gap - width, 3, right - item.gap, 3 + height);
        w->MoveWindow(placed.left, placed.top, width, height, FALSE);
        CRect meet;
        const bool hidden = meet.IntersectRect(&placed, &modes) || placed.left < modes.right;
        w->ShowWindow(hidden ? SW_HIDE : SW_SHOW);
        right = placed.left;
    }
    Invalidate(TRUE);
}

void CModeChangeBar::OnSize(UINT nType, int cx, int cy)
{
    CDialogBar::OnSize(nType, cx, cy);
    if (m_zoomBox.GetSafeHwnd())
        LayoutControls();
}

void CModeChangeBar::OnSnap()
{
    if (CMainFrame* main = MainFrame())
        main->EnterSnapMode(0);
}

void CModeChangeBar::OnExpress()
{
    if (CMainFrame* main = MainFrame())
        main->EnterExpressMode(0);
    Invalidate(TRUE);
    FocusView();
}

void CModeChangeBar::OnProfessional()
{
    if (CMainFrame* main = MainFrame())
        main->EnterProfessionalMode(0);
    Invalidate(TRUE);
    FocusView();
}

void CModeChangeBar::OnZoomIn()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(VX_ID_ZOOM_IN), 1)), 0);
    FocusView();
}

void CModeChangeBar::OnZoomOut()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(VX_ID_ZOOM_OUT), 1)), 0);
    FocusView();
}

void CModeChangeBar::OnZoomSelChange()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(VXM_SET_ZOOM, WPARAM(m_zoomBox.GetZoom()), 1);
}

void CModeChangeBar::OnZoomCloseUp()
{
    if (CVxView* view = GetActiveVxView())
        m_zoomBox.SetZoom(view->m_nZoom);
    FocusView();
}

void CModeChangeBar::OnPrinterDropDown()
{
    if (!g_printerBoxFilled) {
        g_printerBoxFilled = true;
        m_printerBox.ResetContent();
        FillPrinterComboBox(2, &m_printerBox, nullptr);
    }
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    const CString printer = page ? page->m_sheet.GetPrinterName() : CString();
    if (!printer.IsEmpty()) {
        int index = m_printerBox.FindStringExact(-1, printer);
        if (index < 0)
            index = m_printerBox.AddString(printer);
        m_printerBox.SetCurSel(index);
    }
    FitComboDropWidth(&m_printerBox);
}

void CModeChangeBar::OnPrinterSelChange()
{
    const int sel = m_printerBox.GetCurSel();
    CString name;
    if (sel >= 0)
        m_printerBox.GetLBText(sel, name);
    if (auto* doc = vx::DynamicDowncast<CVeDoc>(vx::GetActiveVxDoc()); doc && !name.IsEmpty())
        doc->ApplyPrinterByName(name, 0);
    if (CMainFrame* main = MainFrame())
        main->RefreshPropertyBars();
}

void CModeChangeBar::OnUpdateLabelControl(CCmdUI* pCmdUI) { pCmdUI->Enable(GetActiveVxView() != nullptr); }

void CModeChangeBar::OnUpdateModeButton(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- the command bar

IMPLEMENT_DYNAMIC(CCommandBar, CDialogBar)

BEGIN_MESSAGE_MAP(CCommandBar, CDialogBar)
    ON_COMMAND_RANGE(VX_IDC_CMD_NEW, VX_IDC_CMD_SAVE, OnCommandButton)
    ON_UPDATE_COMMAND_UI_RANGE(VX_IDC_CMD_NEW, VX_IDC_CMD_SAVE, OnUpdateCommandButton)
END_MESSAGE_MAP()

void CCommandBar::InitButtons() { SetCheckedButton(0); }

void CCommandBar::SetCheckedButton(UINT nID)
{
    for (UINT id = VX_IDC_CMD_PAPER; id <= VX_IDC_CMD_LAYOUT; ++id)
        if (auto* button = vx::DynamicDowncast<CButton>(GetDlgItem(int(id))))
            button->SetCheck(id == nID ? 1 : 0);
}

UINT CCommandBar::GetCheckedButton() const
{
    for (UINT id = VX_IDC_CMD_PAPER; id <= VX_IDC_CMD_LAYOUT; ++id)
        if (auto* button = vx::DynamicDowncast<CButton>(GetDlgItem(int(id))); button && button->GetCheck() == 1)
            return id;
    return 0;
}

void CCommandBar::OnCommandButton(UINT nID)
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return;
    if (nID == VX_IDC_CMD_NEW) {
        main->PostMessage(WM_COMMAND, kIdNewLayout, 0);
        return;
    }
    CVxView* view = GetActiveVxView();
    if (!view)
        return;
    switch (nID) {
    case VX_IDC_CMD_FRAME:
        main->PostMessage(WM_COMMAND, kIdPatternFrame, 0);
        break;
    case VX_IDC_CMD_PRINT:
        main->PostMessage(WM_COMMAND, 57608, 0);
        break;
    case VX_IDC_CMD_SAVE:
        main->PostMessage(WM_COMMAND, kIdFileSave, 0);
        break;
    case VX_IDC_CMD_TEXT: {
        // A new text object, unless the selection or the text being edited already is one.
        bool insert = true;
        const int tool = vx::CurrentTool();
        if (tool == 0) {
            bool allText = !view->m_selection.IsEmpty();
            for (POSITION pos = view->m_selection.GetHeadPosition(); pos && allText;)
                allText = vx::DynamicDowncast<CTextObj>(view->m_selection.GetNext(pos)) != nullptr;
            insert = !allText;
        } else if (tool == 8 || tool == 9) {
            auto* edited = vx::DynamicDowncast<CTextObj>(view->m_selectText.m_pTextObj);
            insert = !view->m_selectText.m_bActive || !edited || edited->GetTextLength() == 0;
        }
        SetCheckedButton(nID);
        if (insert)
            main->PostMessage(WM_COMMAND, kIdInsertText, 0);
        break;
    }
    default:
        // Paper, image, favourites and layout show their pages of the Express property bar.
        SetCheckedButton(nID);
        break;
    }
}

void CCommandBar::OnUpdateCommandButton(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
