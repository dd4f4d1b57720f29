/*
 * Lets the user insert pictures and change the effect and adjustments of the selected ones. A
 * command is offered to the active view first and falls back to the dialog when the view does not
 * take it. The effect box works the other way round: the page fills it from the current selection,
 * then sends the chosen entry's item data to the view as a command. The selection is read afresh
 * for each refresh and update, so no picture pointer outlives a call. The docked variant adds an
 * initial fill and a collapse button.
 */
#include "vx/frame/pbpicture.h"

#include "vx/document/vxdlg.h"
#include "vx/frame/pbdraw.h"
#include "vx/frame/pblayout.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/montage.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/view/vxview.h"

#include <algorithm>
#include <vector>

namespace {

// An id here has three uses: it names the string shown in the box, is compared with a picture's
// m_effect, and goes to the view as a command. The three numberings must stay equal.
constexpr UINT kEffects[] = {36211, 36213, 36212, 36215, 36214, 36216, 36217};
constexpr UINT kMonochromeEffects[] = {36211, 36215};

// Selected objects of other kinds are dropped, so the result may be empty even when something is
// selected.
std::vector<CBitmapObj*> SelectedPictures()
{
    std::vector<CBitmapObj*> out;
    for (CVxObj* obj : vx::LiveSelection(GetActiveVxView()))
        if (auto* picture = vx::DynamicDowncast<CBitmapObj>(obj))
            out.push_back(picture);
    return out;
}

} // namespace

// ---- picture insertion ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNaviImage, CNaviDlg)

void CNaviImage::AttachIcons()
{
    // From a file, screen capture, clip art, symbol, a made picture, montage.
    static const IconButtonEntry kButtons[] = {
        {6008, 0, 0}, {6015, 1, 0}, {6002, 2, 0}, {6011, 3, 0}, {6010, 4, 0}, {VX_IDC_IMAGE_MONTAGE, 5, 0},
    };
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), 6502, 6);
}

BOOL CNaviImage::OnInitDialog()
{
    SetupTitle(VX_IDC_IMAGE_TITLE);
    CNaviDlg::OnInitDialog();
    // The button keeps its icon entry but is hidden where montage is not available.
    if (CWnd* montage = GetDlgItem(int(VX_IDC_IMAGE_MONTAGE)))
        montage->ShowWindow(IsMontageAvailable() ? SW_SHOW : SW_HIDE);
    return TRUE;
}

BOOL CNaviImage::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (vx::RoutePageCommandToView(this, nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CNaviDlg::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- picture properties --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CNaviPropImage, CNaviDlg)
IMPLEMENT_DYNCREATE(CPropDockImage, CNaviPropImage)

BEGIN_MESSAGE_MAP(CNaviPropImage, CNaviDlg)
    ON_CBN_SELCHANGE(VX_IDC_PROPIMAGE_EFFECT, OnEffectChosen)
    ON_UPDATE_COMMAND_UI_RANGE(36200, 36203, OnUpdateAdjust)
    ON_UPDATE_COMMAND_UI(VX_IDC_PROPIMAGE_EFFECT, OnUpdateAdjust)
    ON_MESSAGE(PBM_REFRESH, OnRefreshMsg)
END_MESSAGE_MAP()

void CNaviPropImage::AttachIcons()
{
    static const IconButtonEntry kButtons[] = {
        {36200, 0, 0}, {36201, 1, 0}, {36202, 2, 0}, {36203, 3, 0}, {36250, 5, 0},
    };
    m_icons[0].Attach(this, kButtons, int(std::size(kButtons)), 2051, 6);
}

BOOL CNaviPropImage::OnInitDialog()
{
    SetupTitle(VX_IDC_PROPIMAGE_TITLE);
    for (UINT id : {6672u, 6671u, 6673u})
        SetupHeading(id);
    CNaviDlg::OnInitDialog();
    // These start disabled, so nothing can be clicked before an update pass. OnUpdateAdjust later
    // enables 36200 to 36203 and the effect box.
    for (UINT id : {36200u, 36201u, 36202u, 36203u, 36250u, VX_IDC_PROPIMAGE_CHANGE, VX_IDC_PROPIMAGE_EFFECT})
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(FALSE);
    return TRUE;
}

BOOL CNaviPropImage::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The effect box's own notifications are the page's.
    if (nID != VX_IDC_PROPIMAGE_EFFECT && vx::RoutePageCommandToView(this, nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CNaviDlg::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Rebuilds the list for the selection and selects the effect its pictures share. One picture that
// is not a monochrome bitmap is enough to bring the full list.
void CNaviPropImage::FillEffects()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_PROPIMAGE_EFFECT)));
    if (!combo)
        return;
    const std::vector<CBitmapObj*> pictures = SelectedPictures();
    // all_of is true for an empty range, hence the separate test: with nothing selected the full
    // list is shown.
    const bool monochrome = !pictures.empty() && std::all_of(pictures.begin(), pictures.end(), [](CBitmapObj* p) {
        return p->HasBitmap() && p->IsMonochromeBitmap();
    });
    combo->ResetContent();
    if (monochrome)
        FillComboFromStringIds(combo, kMonochromeEffects, int(std::size(kMonochromeEffects)));
    else
        FillComboFromStringIds(combo, kEffects, int(std::size(kEffects)));
    // -1 stands for no common effect. Pictures with 36213, 36213 and 36212 start at 36213, and the
    // third sets -1.
    int common = pictures.empty() ? -1 : pictures.front()->m_effect;
    for (CBitmapObj* p : pictures)
        if (p->m_effect != common)
            common = -1;
    // An effect missing from the list, such as 36213 in the monochrome one, leaves -1 and so a
    // blank box.
    int at = -1;
    for (int i = 0; common >= 0 && i < combo->GetCount(); ++i)
        if (combo->GetItemData(i) == DWORD_PTR(common))
            at = i;
    combo->SetCurSel(at);
}

void CNaviPropImage::OnEffectChosen()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(int(VX_IDC_PROPIMAGE_EFFECT)));
    CVxView* view = GetActiveVxView();
    if (!combo || combo->GetCurSel() < 0 || !view || !view->GetSafeHwnd())
        return;
    const UINT id = UINT(combo->GetItemData(combo->GetCurSel()));
    // The focus goes back to the view only if it carried the command out.
    if (view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr))
        FocusView();
}

// One bitmap picture whose effect is not locked is enough; the rest of the selection may be of any
// kind.
BOOL CNaviPropImage::SelectionHasBitmap()
{
    for (CBitmapObj* p : SelectedPictures())
        if (p->GetImageDataType() == VX_PICTURE_BITMAP && !p->IsEffectLocked())
            return TRUE;
    return FALSE;
}

// For the adjust buttons the view's answer is final when it gives one. The effect box is not put
// to the view and depends on the selection alone.
void CNaviPropImage::OnUpdateAdjust(CCmdUI* cmd)
{
    CVxView* view = GetActiveVxView();
    if (cmd->m_nID != VX_IDC_PROPIMAGE_EFFECT && view && view->GetSafeHwnd() &&
        view->OnCmdMsg(cmd->m_nID, CN_UPDATE_COMMAND_UI, cmd, nullptr))
        return;
    cmd->Enable(SelectionHasBitmap());
}

LRESULT CNaviPropImage::OnRefreshMsg(WPARAM, LPARAM)
{
    FillEffects();
    return 1;
}

BOOL CPropDockImage::OnInitDialog()
{
    CNaviPropImage::OnInitDialog();
    // The base class leaves the box empty until a PBM_REFRESH arrives, so the docked pane fills it
    // at once.
    FillEffects();
    AttachCollapseButton(VX_IDC_DOCK_IMAGE_COLLAPSE, 4);
    return TRUE;
}
