#include "vx/frame/pbfav.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/frame/favlist.h"
#include "vx/ui/app.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/msg.h"
#include "vx/view/vxview.h"

#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

const char16_t* kSection = u"ExpPropertyBar";
const char16_t* kStyleEntry = u"FavListViewStyle";
constexpr UINT kViewCommands[] = {8750, 8753, 8751, 8752};
// The cursor of an item dragged over a label view.
constexpr UINT kDropCursor = 53;
// What the side bar's list menu has that this list leaves out.
constexpr UINT kLeftOut[] = {VX_ID_SBLIST_CLEARHISTORY, 2374, 701, VX_ID_SBLIST_DOCK, VX_ID_SBLIST_HIDE,
                             VX_ID_SBLIST_SETTINGS};

bool CtrlOrShift() { return (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_SHIFT) & 0x8000); }

// The label view whose window lies under a screen point, if any.
CVxView* ViewAt(CPoint screen)
{
    for (QWidget* w = QApplication::widgetAt(QPoint(screen.x, screen.y)); w; w = w->parentWidget())
        if (auto* view = vx::DynamicDowncast<CVxView>(CWnd::FromWidget(w)))
            return view;
    CVxView* active = GetActiveVxView();
    CRect rc;
    if (active && active->GetSafeHwnd()) {
        active->GetWindowRect(&rc);
        if (rc.PtInRect(screen))
            return active;
    }
    return nullptr;
}

// The list's surface reports no drag and no right click: a press and a move make the page's
// drag, the release its drop; a right release asks for the list's menu.
class FavoriteDragFilter : public QObject {
public:
    FavoriteDragFilter(CNaviFavorite* page, QTreeWidget* tree) : QObject(tree), m_page(page), m_tree(tree) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_page->m_bClickWithCtrlOrShift = (mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
            if (mouse->button() == Qt::LeftButton) {
                m_press = mouse->position().toPoint();
                const QModelIndex index = m_tree->indexAt(m_press);
                m_item = index.isValid() ? index.row() : -1;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint global = mouse->globalPosition().toPoint();
            if (!m_page->IsDragging()) {
                if (m_item < 0 || !(mouse->buttons() & Qt::LeftButton) ||
                    (mouse->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
                    return false;
                const QPoint press = m_tree->viewport()->mapToGlobal(m_press);
                m_page->BeginListDrag(m_item, CPoint(press.x(), press.y()), CPoint(global.x(), global.y()));
                if (!m_page->IsDragging())
                    return false;
                m_tree->viewport()->grabMouse();
            }
            switch (m_page->MoveListDrag(CPoint(global.x(), global.y()))) {
            case CSideBarDock::kDragOverList: m_tree->viewport()->setCursor(Qt::ArrowCursor); break;
            case CSideBarDock::kDragOverView:
                if (const QCursor* shape = vx::CursorShape(LoadCursor(nullptr, kDropCursor)))
                    m_tree->viewport()->setCursor(*shape);
                else
                    m_tree->viewport()->setCursor(Qt::DragCopyCursor);
                break;
            default: m_tree->viewport()->setCursor(Qt::ForbiddenCursor); break;
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The click that the release makes is judged by its own keys.
            m_page->m_bClickWithCtrlOrShift = (mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
            const QPoint global = mouse->globalPosition().toPoint();
            if (mouse->button() == Qt::RightButton && !m_page->IsDragging()) {
                m_page->SendMessage(WM_CONTEXTMENU, WPARAM(m_page->m_list.GetSafeHwnd()),
                                    MAKELPARAM(WORD(global.x()), WORD(global.y())));
                return true;
            }
            m_item = -1;
            if (!m_page->IsDragging())
                return false;
            m_tree->viewport()->releaseMouse();
            m_tree->viewport()->unsetCursor();
            m_page->EndListDrag(CPoint(global.x(), global.y()));
            return true;
        }
        default: return false;
        }
    }

private:
    CNaviFavorite* m_page;
    QTreeWidget* m_tree;
    QPoint m_press;
    int m_item = -1;
};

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
    // The filter goes with the list's window.
    if (auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget()))
        tree->viewport()->installEventFilter(new FavoriteDragFilter(this, tree));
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
        const QFileInfo file(QString::fromUtf16(files.GetPath(name).GetString()));
        if (!file.isReadable())
            continue;
        const int at = m_list.InsertItem(item++, name, pictures ? index : -1);
        m_list.SetItemData(at, DWORD_PTR(index));
        // The details view shows when the file was written.
        const QString time = file.lastModified().toString(u"yyyy/MM/dd HH:mm"_qs);
        m_list.SetItemText(at, 1, CString(reinterpret_cast<const char16_t*>(time.utf16())));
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

void CNaviFavorite::InsertSelected(const POINT* point)
{
    CVxView* view = GetActiveVxView();
    if (!view || !m_pSideBar)
        return;
    std::vector<int> items;
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
        items.push_back(i);
    CFavoriteList& files = m_pSideBar->m_pane.m_favorites;
    for (int item : items) {
        const int data = int(m_list.GetItemData(item));
        m_list.SetItemState(item, 0, LVIS_SELECTED);
        if (data < 0 || data >= int(files.GetNames().size()))
            continue;
        if (!view->InsertPartsFileAt(files.GetPath(files.GetNames()[std::size_t(data)]), point)) {
            // The file went or does not read: the list as the folder is now.
            FillList(TRUE);
            break;
        }
    }
    view->SetFocus();
}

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

int CNaviFavorite::ListItemAt(CPoint screen) const
{
    auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget());
    if (!tree)
        return -1;
    const QModelIndex index = tree->indexAt(tree->viewport()->mapFromGlobal(QPoint(screen.x, screen.y)));
    return index.isValid() ? index.row() : -1;
}

void CNaviFavorite::BeginListDrag(int item, CPoint press, CPoint pointer)
{
    if (item < 0 || item >= m_list.GetItemCount())
        return;
    m_nDragItem = item;
    m_bDragging = TRUE;
    m_nDragOver = CSideBarDock::kDragOverList;
    m_list.SetItemState(-1, 0, LVIS_SELECTED);
    m_list.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    // The item's picture follows the pointer, held where the item was pressed.
    m_dragImage.DeleteImageList();
    POINT corner{};
    if (!m_dragImage.Attach(vx::CreateListDragImage(m_list, item, &corner)))
        return;
    CPoint at(press);
    m_list.ScreenToClient(&at);
    if (ImageList_BeginDrag(m_dragImage, 0, at.x - corner.x, at.y - corner.y))
        ImageList_DragEnter(nullptr, pointer.x, pointer.y);
    else
        m_dragImage.DeleteImageList();
}

int CNaviFavorite::MoveListDrag(CPoint screen)
{
    if (!m_bDragging)
        return CSideBarDock::kDragElsewhere;
    CRect list;
    m_list.GetWindowRect(&list);
    if (list.PtInRect(screen))
        m_nDragOver = CSideBarDock::kDragOverList;
    else if (ViewAt(screen))
        m_nDragOver = CSideBarDock::kDragOverView;
    else
        m_nDragOver = CSideBarDock::kDragElsewhere;
    if (m_dragImage.GetSafeHandle()) {
        ImageList_DragMove(screen.x, screen.y);
        ImageList_DragShowNolock(m_nDragOver != CSideBarDock::kDragElsewhere);
    }
    return m_nDragOver;
}

void CNaviFavorite::EndListDrag(CPoint screen)
{
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    if (m_dragImage.GetSafeHandle()) {
        ImageList_DragLeave(nullptr);
        ImageList_EndDrag();
        m_dragImage.DeleteImageList();
    }
    CRect list;
    m_list.GetWindowRect(&list);
    if (list.PtInRect(screen)) {
        const int target = ListItemAt(screen);
        if (target >= 0 && target != m_nDragItem)
            MoveFavorite(m_nDragItem, target);
        return;
    }
    CVxView* view = ViewAt(screen);
    if (!view || view != GetActiveVxView())
        return;
    CPoint at(screen);
    view->ScreenToClient(&at);
    InsertSelected(&at);
}

void CNaviFavorite::PrepareListMenu(CMenu& popup, int itemUnderPointer)
{
    for (UINT id : kLeftOut)
        popup.DeleteMenu(id, MF_BYCOMMAND);
    // No separator is left at the end.
    for (int last = int(popup.GetMenuItemCount()) - 1;
         last >= 0 && (popup.GetMenuState(UINT(last), MF_BYPOSITION) & MF_SEPARATOR); --last)
        popup.DeleteMenu(UINT(last), MF_BYPOSITION);
    const bool on = GetActiveVxView() != nullptr && itemUnderPointer >= 0;
    for (UINT id : {VX_ID_SBLIST_INSERT, VX_ID_SBLIST_DELETE, VX_ID_SBLIST_RENAME})
        popup.EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    popup.CheckMenuRadioItem(VX_ID_SBLIST_LARGE, VX_ID_SBLIST_DETAILS, m_viewCommand, MF_BYCOMMAND);
}

void CNaviFavorite::ShowListMenu(CPoint screen)
{
    CMenu menu;
    if (!menu.LoadMenu(VX_IDM_SIDEBAR_LIST))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    PrepareListMenu(*popup, ListItemAt(screen));
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

BOOL CNaviFavorite::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(DWORD(wParam));
    switch (id) {
    case VX_ID_SBLIST_INSERT:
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
    return CNaviDlg::WindowProc(message, wParam, lParam);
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
