#include "vx/frame/pbfav.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/frame/favlist.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/msg.h"
#include "vx/view/vxview.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <vector>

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
    m_list.SubclassDlgItem(VX_IDC_FAV_LIST, this);
    CNaviDlg::OnInitDialog();
    // The favourites come from the side bar; without one there is nothing to show.
    if (!m_pSideBar) {
        IVxFrameServices* services = vx::FrameServices();
        auto* frame = vx::DynamicDowncast<CFrameWnd>(AfxGetMainWnd());
        if (services && services->HasObjectDock() && frame)
            m_pSideBar = vx::DynamicDowncast<CSideBarDock>(frame->GetControlBar(VX_ID_SIDEBAR));
    }
    if (!m_pSideBar)
        return FALSE;
    m_list.SetupColumns(VX_SBTAB_FAVORITES);
    m_list.SetViewStyle(m_viewCommand);
    FillList(TRUE);
    return TRUE;
}

void CNaviFavorite::FillList(BOOL force)
{
    if (!m_pSideBar || !m_list.GetSafeHwnd())
        return;
    CFavoriteList& files = m_pSideBar->m_pane.m_favorites;
    if (force || !files.IsRead()) {
        files.Synchronize();
        // The side bar's thumbnails (and its list, when it shows the favourites) follow.
        m_pSideBar->RefreshTab(VX_SBTAB_FAVORITES, FALSE);
    }
    m_list.DeleteAllItems();
    const std::vector<CString>& names = files.GetNames();
    // The side bar's thumbnails, while they still match the names.
    const bool pictures = m_pSideBar->m_favLarge.GetImageCount() == int(names.size());
    m_list.SetImageList(pictures ? &m_pSideBar->m_favLarge : nullptr, LVSIL_NORMAL);
    m_list.SetImageList(pictures ? &m_pSideBar->m_favSmall : nullptr, LVSIL_SMALL);
    int item = 0;
    for (const CString& name : files.GetShownNames()) {
        const int index = int(std::find(names.begin(), names.end(), name) - names.begin());
        if (!QFileInfo(QString::fromUtf16(files.GetPath(name).GetString())).isReadable())
            continue;
        const int at = m_list.InsertItem(item++, name, pictures ? index : -1);
        m_list.SetItemData(at, DWORD_PTR(index));
    }
}

void CNaviFavorite::RefreshSideBar()
{
    if (m_pSideBar && m_pSideBar->GetCurrentTab() == VX_SBTAB_FAVORITES)
        m_pSideBar->RefreshTab(VX_SBTAB_FAVORITES, FALSE);
}

void CNaviFavorite::StartRename()
{
    const int item = m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (item < 0)
        return;
    m_list.SetFocus();
    m_keyEditing = FALSE;
    m_list.EditLabel(item);
}

void CNaviFavorite::DeleteSelected()
{
    if (!m_pSideBar)
        return;
    std::vector<int> indices;
    for (int item = m_list.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = m_list.GetNextItem(item, LVNI_SELECTED))
        indices.push_back(int(m_list.GetItemData(item)));
    if (indices.empty())
        return;
    // From the last name back, so that the indices still to delete stay valid.
    std::sort(indices.rbegin(), indices.rend());
    CFavoriteList& files = m_pSideBar->m_pane.m_favorites;
    for (int index : indices)
        if (index >= 0 && index < int(files.GetNames().size()))
            files.Delete(index);
    FillList(FALSE);
    RefreshSideBar();
}

BOOL CNaviFavorite::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && m_keyEditing && !m_labelEditing && m_list.GetSafeHwnd() &&
        !m_list.GetEditControl()) {
        switch (pMsg->wParam) {
        case VK_DELETE: DeleteSelected(); return TRUE;
        case VK_F1 + 1: StartRename(); return TRUE;
        case VK_F1 + 4: FillList(TRUE); return TRUE;
        default: break;
        }
    }
    return CNaviDlg::PreTranslateMessage(pMsg);
}

BOOL CNaviFavorite::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == VX_IDC_FAV_LIST) {
        if (hdr->code == LVN_BEGINLABELEDIT) {
            m_labelEditing = TRUE;
            *pResult = 0;
            return TRUE;
        }
        if (hdr->code == LVN_ENDLABELEDIT) {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
            *pResult = 0;
            m_labelEditing = FALSE;
            m_keyEditing = TRUE;
            const int index = int(m_list.GetItemData(info->item.iItem));
            CFavoriteList* files = m_pSideBar ? &m_pSideBar->m_pane.m_favorites : nullptr;
            if (files && info->item.pszText && index >= 0 && index < int(files->GetNames().size()) &&
                files->Rename(index, CString(info->item.pszText)) == 0) {
                FillList(FALSE);
                RefreshSideBar();
            }
            return TRUE;
        }
    }
    return CNaviDlg::OnNotify(wParam, lParam, pResult);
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

LRESULT CNaviFavorite::OnRefreshMsg(WPARAM wParam, LPARAM lParam)
{
    if (m_list.GetSafeHwnd()) {
        m_list.SendMessage(PBM_REFRESH, wParam, lParam);
        m_list.EnableWindow(GetActiveVxView() != nullptr);
    }
    return 1;
}
