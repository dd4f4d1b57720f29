#include "vx/frame/pbfav.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/view/vxview.h"

namespace {

const char16_t* kSection = u"ExpPropertyBar";
const char16_t* kStyleEntry = u"FavListViewStyle";
constexpr UINT kViewCommands[] = {8750, 8753, 8751, 8752};

} // namespace

UINT vx::FavoriteViewCommand(int style) { return kViewCommands[style >= 0 && style < 4 ? style : 0]; }

IMPLEMENT_DYNCREATE(CNaviFavorite, CNaviDlg)

BEGIN_MESSAGE_MAP(CNaviFavorite, CNaviDlg)
    ON_BN_CLICKED(VX_IDC_FAV_ADD, OnAddClicked)
    ON_WM_SIZE()
    ON_MESSAGE(PBM_REFRESH, OnRefreshMsg)
END_MESSAGE_MAP()

CNaviFavorite::CNaviFavorite()
{
    m_viewStyle = int(vx::CurrentProfile().GetProfileIntW(kSection, kStyleEntry, 0));
    m_viewCommand = vx::FavoriteViewCommand(m_viewStyle);
}

CNaviFavorite::~CNaviFavorite()
{
    // The section keeps the view style alone.
    vx::CurrentProfile().WriteProfileStringW(kSection, nullptr, nullptr);
    vx::CurrentProfile().WriteProfileInt(kSection, kStyleEntry, m_viewStyle);
}

BOOL CNaviFavorite::OnInitDialog()
{
    SetupTitle(VX_IDC_FAV_TITLE);
    CNaviDlg::OnInitDialog();
    // The favourites come from the side bar; without one there is nothing to show.
    IVxFrameServices* frame = vx::FrameServices();
    if (!frame || !frame->HasObjectDock())
        return FALSE;
    return TRUE;
}

void CNaviFavorite::OnAddClicked() { SendToView(WM_COMMAND, VX_IDC_FAV_ADD, 0, TRUE); }

void CNaviFavorite::OnSize(UINT, int, int cy)
{
    CWnd* list = GetDlgItem(int(VX_IDC_FAV_LIST));
    if (!list)
        return;
    CRect rect;
    list->GetWindowRect(&rect);
    ScreenToClient(&rect);
    if (cy > rect.top)
        list->MoveWindow(rect.left, rect.top, rect.Width(), cy - rect.top);
}

LRESULT CNaviFavorite::OnRefreshMsg(WPARAM, LPARAM)
{
    if (CWnd* list = GetDlgItem(int(VX_IDC_FAV_LIST)))
        list->EnableWindow(GetActiveVxView() != nullptr);
    return 1;
}
