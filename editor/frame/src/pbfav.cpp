/*
 * Lists the side bar's favourite files on a panel of its own, where they can be inserted, renamed,
 * deleted and reordered. The names belong to the side bar's CFavoriteList; this page keeps a
 * pointer to the bar and stores in each row the name's index in that list, which the editing
 * methods use instead of the row number. Mouse events reach the page through an event filter that
 * drives the drag. Clicks, keys and menu commands end in the same few methods, which change the
 * file list first and then refill the rows and refresh the side bar.
 */
#include "vx/frame/pbfav.h"

#include "listdragfilter.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxdlg.h"
#include "vx/frame/favlist.h"
#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/msg.h"
#include "vx/view/vxview.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

const char16_t* kSection = u"ExpPropertyBar";
const char16_t* kStyleEntry = u"FavListViewStyle";
// The position is the style number kept in the profile, so style 1 is command 8753. Another order
// would give stored numbers a different view.
constexpr UINT kViewCommands[] = {8750, 8753, 8751, 8752};
// What the side bar's list menu has that this list leaves out.
constexpr UINT kLeftOut[] = {VX_ID_SBLIST_CLEARHISTORY, 2374, 701, VX_ID_SBLIST_DOCK, VX_ID_SBLIST_HIDE,
                             VX_ID_SBLIST_SETTINGS};

// The high bit of GetKeyState is set while the key is down.
bool CtrlOrShift() { return (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_SHIFT) & 0x8000); }

// The list's mouse makes the page's drag; a right release asks for the list's menu.
class FavoriteDragFilter : public CListDragFilter {
public:
    FavoriteDragFilter(CNaviFavorite* page, QTreeWidget* tree, CListDrag& drag)
        : CListDragFilter(tree, page->m_list, drag), m_page(page)
    {
    }

protected:
    void EndDrag(CPoint screen) override { m_page->EndListDrag(screen); }
    void OnPress(const QMouseEvent& mouse) override { TakeKeys(mouse); }
    void OnHover(CPoint screen) override { m_page->ShowListStatus(m_page->ListItemAt(screen)); }
    void OnLeave() override { m_page->LeaveListStatus(); }
    bool OnRelease(const QMouseEvent& mouse) override
    {
        // The click that the release makes is judged by its own keys.
        TakeKeys(mouse);
        if (mouse.button() != Qt::RightButton || m_page->IsDragging())
            return false;
        const QPoint global = mouse.globalPosition().toPoint();
        // The list's window goes along in wParam, which is how WindowProc knows the list's menu is
        // meant. Each coordinate is cut to 16 bits and read back as signed there, so -200 on a
        // screen left of the main one survives.
        m_page->SendMessage(WM_CONTEXTMENU, WPARAM(m_page->m_list.GetSafeHwnd()),
                            MAKELPARAM(WORD(global.x()), WORD(global.y())));
        return true;
    }

private:
    void TakeKeys(const QMouseEvent& mouse)
    {
        // Kept from the mouse event itself, since the keys may have changed by the time the click
        // notification is handled.
        m_page->m_bClickWithCtrlOrShift = (mouse.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
    }

    CNaviFavorite* m_page;
};

} // namespace

// A style outside 0..3, as a changed profile could hold, falls back to the first command.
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
    // Must follow the call above: a null entry name deletes the whole section, and the style would
    // go with it.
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
    // Without the side bar the list gets no columns, filter or rows; the methods that need the bar
    // test m_pSideBar again.
    if (!m_pSideBar)
        return FALSE;
    m_list.SetupColumns(VX_SBTAB_FAVORITES);
    m_list.SetViewStyle(m_viewCommand);
    // The filter goes with the list's window.
    if (auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget()))
        tree->viewport()->installEventFilter(new FavoriteDragFilter(this, tree, m_drag));
    // Comes after the columns are set up, since the rows also fill a second column.
    FillList(TRUE);
    return TRUE;
}

// Rebuilds the rows from the side bar's names. With force, or if the names were never read, they
// are first synchronized; callers that have just changed the file list pass FALSE.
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
        // The index is the position among all names, not among the shown ones: with names a, b, c
        // and c shown first, row 0 stores 2. It also picks the thumbnail, which is why the picture
        // count must match the names.
        const int index = int(std::find(names.begin(), names.end(), name) - names.begin());
        const QFileInfo file(QString::fromUtf16(files.GetPath(name).GetString()));
        // A file that cannot be read gets no row. The row counter is not advanced, so the rows
        // stay without gaps.
        if (!file.isReadable())
            continue;
        const int at = m_list.InsertItem(item++, name, pictures ? index : -1);
        m_list.SetItemData(at, DWORD_PTR(index));
        // The details view shows when the file was written.
        const QString time = file.lastModified().toString(u"yyyy/MM/dd HH:mm"_qs);
        // utf16() points into time, so the CString is built while time is still alive.
        m_list.SetItemText(at, 1, CString(reinterpret_cast<const char16_t*>(time.utf16())));
    }
}

// Skips the work while the side bar shows another tab.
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
    // Turns off the shortcut keys in PreTranslateMessage until the end of the label edit sets the
    // flag again.
    m_keyEditing = FALSE;
    m_list.EditLabel(item);
}

void CNaviFavorite::DeleteSelected()
{
    if (!m_pSideBar)
        return;
    std::vector<int> indices;
    // The stored indices are gathered before anything is deleted, because the rows are rebuilt
    // afterwards.
    for (int item = m_list.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = m_list.GetNextItem(item, LVNI_SELECTED))
        indices.push_back(int(m_list.GetItemData(item)));
    if (indices.empty())
        return;
    // From the last name back, so that the indices still to delete stay valid.
    std::sort(indices.rbegin(), indices.rend());
    CFavoriteList& files = m_pSideBar->m_pane.m_favorites;
    // With 1 and 3 selected, 3 goes first and 1 stays valid; the other way round, the old 3 would
    // have become 2.
    for (int index : indices)
        if (index >= 0 && index < int(files.GetNames().size()))
            files.Delete(index);
    FillList(FALSE);
    RefreshSideBar();
}

// Passes each selected file to the view. The point is where a drag was dropped; clicks, Enter and
// the menu pass null.
void CNaviFavorite::InsertSelected(const POINT* point)
{
    CVxView* view = GetActiveVxView();
    if (!view || !m_pSideBar)
        return;
    // The rows are collected first, because the loop below deselects them as it goes.
    std::vector<int> items;
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
        items.push_back(i);
    CFavoriteList& files = m_pSideBar->m_pane.m_favorites;
    for (int item : items) {
        const int data = int(m_list.GetItemData(item));
        m_list.SetItemState(item, 0, LVIS_SELECTED);
        if (data < 0 || data >= int(files.GetNames().size()))
            continue;
        // After a failure the list is filled anew and the collected row numbers no longer fit, so
        // the remaining files are not inserted.
        if (!view->InsertPartsFileAt(files.GetPath(files.GetNames()[std::size_t(data)]), point)) {
            // The file went or does not read: the list as the folder is now.
            FillList(TRUE);
            break;
        }
    }
    view->SetFocus();
}

// Takes row numbers and translates them to name indices for the file list. Rows outside the list,
// among them -1 for no row, and a move onto itself do nothing.
void CNaviFavorite::MoveFavorite(int from, int to)
{
    const int count = m_list.GetItemCount();
    if (!m_pSideBar || from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    CFavoriteList& files = m_pSideBar->m_pane.m_favorites;
    files.Move(int(m_list.GetItemData(from)), int(m_list.GetItemData(to)));
    // The side bar's thumbnails (and its list) take the new order before this list uses them.
    m_pSideBar->RefreshTab(VX_SBTAB_FAVORITES, FALSE);
    FillList(FALSE);
    m_list.EnsureVisible(to, FALSE);
}

int CNaviFavorite::ListItemAt(CPoint screen) const { return vx::ListItemAtScreen(m_list, screen); }

void CNaviFavorite::ShowListStatus(int item)
{
    // The space below the last row counts as empty, and then the text for free space is shown.
    const bool over = item >= 0 && item < m_list.GetItemCount();
    vx::SetMainFrameStatusText(over ? vx::ListInsertStatusText(vx::ListFileKindName(0)) : vx::ListSpaceStatusText());
    m_bListStatus = TRUE;
}

void CNaviFavorite::BeginListDrag(int item, CPoint press, CPoint pointer) { m_drag.Begin(m_list, item, press, pointer); }

int CNaviFavorite::MoveListDrag(CPoint screen) { return m_drag.Move(m_list, screen, true); }

void CNaviFavorite::EndListDrag(CPoint screen)
{
    // A drop on a row reorders the list, a drop on the view inserts at that point, and any other
    // drop has no effect.
    const CListDrag::Drop drop = m_drag.End(m_list, screen, true);
    if (drop.where == CListDrag::kOverList && drop.target >= 0)
        MoveFavorite(m_drag.GetItem(), drop.target);
    else if (drop.where == CListDrag::kOverView)
        InsertSelected(&drop.point);
}

void CNaviFavorite::PrepareListMenu(CMenu& popup, int itemUnderPointer)
{
    // Taking entries out can leave separators at the bottom, which the next loop removes from the
    // end upwards.
    for (UINT id : kLeftOut)
        popup.DeleteMenu(id, MF_BYCOMMAND);
    // No separator is left at the end.
    for (int last = int(popup.GetMenuItemCount()) - 1;
         last >= 0 && (popup.GetMenuState(UINT(last), MF_BYPOSITION) & MF_SEPARATOR); --last)
        popup.DeleteMenu(UINT(last), MF_BYPOSITION);
    // Insert, delete and rename need an open view and a row under the pointer; a menu opened on
    // empty space shows them grayed.
    const bool on = GetActiveVxView() != nullptr && itemUnderPointer >= 0;
    for (UINT id : {VX_ID_SBLIST_INSERT, VX_ID_SBLIST_DELETE, VX_ID_SBLIST_RENAME})
        popup.EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    popup.CheckMenuRadioItem(VX_ID_SBLIST_LARGE, VX_ID_SBLIST_DETAILS, m_viewCommand, MF_BYCOMMAND);
}

void CNaviFavorite::ShowListMenu(CPoint screen)
{
    // Looked up before the menu opens, at the place where it was asked for.
    const int under = ListItemAt(screen);
    vx::TrackPreparedMenu(VX_IDM_SIDEBAR_LIST, screen, this, [&](CMenu& popup) { PrepareListMenu(popup, under); });
}

BOOL CNaviFavorite::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(DWORD(wParam));
    switch (id) {
    case VX_ID_SBLIST_INSERT:
        // With Ctrl or Shift held the command still counts as handled but inserts nothing.
        if (!CtrlOrShift())
            InsertSelected(nullptr);
        return TRUE;
    case VX_ID_SBLIST_DELETE: DeleteSelected(); return TRUE;
    case VX_ID_SBLIST_RENAME: StartRename(); return TRUE;
    default: break;
    }
    if (id >= VX_ID_SBLIST_LARGE && id <= VX_ID_SBLIST_DETAILS) {
        m_list.SetViewStyle(id);
        m_viewCommand = id;
        // Turns the command back into its style number for the destructor to store; 8751 gives 2.
        const auto style = std::find(std::begin(kViewCommands), std::end(kViewCommands), id);
        m_viewStyle = int(style - std::begin(kViewCommands));
        return TRUE;
    }
    return CNaviDlg::OnCommand(wParam, lParam);
}

LRESULT CNaviFavorite::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU && m_list.GetSafeHwnd() && HWND(wParam) == m_list.GetSafeHwnd()) {
        ShowListMenu(CPoint(vx::LoSigned(lParam), vx::HiSigned(lParam)));
        return 0;
    }
    if (message == WM_HELPHITTEST) {
        CPoint at(vx::LoSigned(lParam), vx::HiSigned(lParam));
        // The message brings client coordinates, while GetWindowRect below gives screen ones.
        ClientToScreen(&at);
        CRect list;
        if (!m_list.GetSafeHwnd() || !m_list.IsWindowVisible())
            return 0;
        m_list.GetWindowRect(&list);
        return list.PtInRect(at) ? kListHelp : 0;
    }
    return CNaviDlg::WindowProc(message, wParam, lParam);
}

BOOL CNaviFavorite::PreTranslateMessage(MSG* pMsg)
{
    // The shortcuts rest while a label is being edited, so that Delete then removes a character
    // and not the favourite.
    if (pMsg->message == WM_KEYDOWN && m_keyEditing && !m_labelEditing && m_list.GetSafeHwnd() &&
        !m_list.GetEditControl()) {
        switch (pMsg->wParam) {
        case VK_DELETE: DeleteSelected(); return TRUE;
        // VK_F1 + 1 is F2, and VK_F1 + 4 below is F5, which reads the list afresh.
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
        if (hdr->code == NM_CLICK) {
            // One click on one item inserts it; Ctrl and Shift only select.
            if (reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem >= 0 && m_list.GetSelectedCount() == 1 &&
                !CtrlOrShift() && !m_bClickWithCtrlOrShift)
                InsertSelected(nullptr);
            *pResult = 0;
            return TRUE;
        }
        if (hdr->code == LVN_KEYDOWN) {
            // Enter inserts as a click does.
            if (reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey == VK_RETURN && m_list.GetSelectedCount() == 1 &&
                !CtrlOrShift() && !m_list.GetEditControl())
                InsertSelected(nullptr);
            *pResult = 0;
            return TRUE;
        }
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
            // Read before the refill below, which rebuilds the rows and makes iItem meaningless.
            const int index = int(m_list.GetItemData(info->item.iItem));
            CFavoriteList* files = m_pSideBar ? &m_pSideBar->m_pane.m_favorites : nullptr;
            // The text is null when the edit was cancelled, and Rename returns 0 on success. The
            // result stays 0, so the control does not take the text itself; the refill shows the
            // new name.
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
    // The list reaches down to the page's lower edge: height 400 and top 60 give 340. A page that
    // ends above the list's top would give no positive height, so the list then keeps its size.
    if (cy > rect.top)
        list->MoveWindow(rect.left, rect.top, rect.Width(), cy - rect.top);
}

LRESULT CNaviFavorite::OnRefreshMsg(WPARAM wParam, LPARAM lParam)
{
    if (m_list.GetSafeHwnd()) {
        m_list.SendMessage(PBM_REFRESH, wParam, lParam);
        // The list is usable only while there is an active view to insert into.
        m_list.EnableWindow(GetActiveVxView() != nullptr);
    }
    return 1;
}
