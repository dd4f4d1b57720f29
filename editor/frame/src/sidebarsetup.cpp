/*
 * The dialog edits a copy of the side bar's entries: which of them show, in what order, which are
 * deleted, and two check boxes beside the list. TakeOver has to run before the dialog opens,
 * because OnInitDialog fills the list from what it copied. Each row carries the index of its entry
 * as item data, so rows can trade places or vanish while the entries stay where they are. OnOK
 * turns the rows back into an order, the matching check values and the positions of the deleted
 * entries.
 */
#include "vx/frame/sidebarsetup.h"

#include "vx/frame/favlist.h"
#include "vx/frame/sidebardock.h"
#include "vx/ui/ctl.h"

#include <QtGui/QImage>

#include <algorithm>
#include <tuple>

CObjectDockSetup::CObjectDockSetup(CWnd* pParent) : CDialogHelp(VX_IDD_SIDEBAR_SETUP, pParent) {}

void CObjectDockSetup::TakeOver(const CObjectDockSettings& settings, BOOL docked,
                                const std::vector<CString>& favoriteNames)
{
    m_entries = settings.m_entries;
    m_initialOrder = settings.m_order;
    // One flag for each entry, indexed by entry and not by row, so a mark stays right after rows
    // have moved.
    m_isDeleted.assign(m_entries.size(), FALSE);
    m_bOleRegst = settings.m_oleRegst != 0;
    m_bDocked = docked;
    m_favoriteNames = favoriteNames;
}

BOOL CObjectDockSetup::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    if (!m_list.SubclassDlgItem(VX_IDC_SETUP_LIST, this))
        return TRUE;
    // The check box style has to be on before FillList, which sets a check on each row it inserts.
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    if (m_pIcons && m_pIcons->GetSafeHandle())
        m_list.SetImageList(m_pIcons, LVSIL_SMALL);
    m_list.InsertColumn(0, u"", LVCFMT_LEFT, 260);
    FillList();
    for (auto [button, id, arrow] : {std::tuple{&m_up, VX_IDC_SETUP_UP, 2}, {&m_down, VX_IDC_SETUP_DOWN, 3}})
        if (button->Setup(id, this, nullptr, -1, 0))
            button->SetIconImage(VxSideBarPicture(arrow, 12), VX_SIDEBAR_PICTURE_GROUND);
    CheckDlgButton(VX_IDC_SETUP_OLE, m_bOleRegst ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(VX_IDC_SETUP_DOCKED, m_bDocked ? BST_CHECKED : BST_UNCHECKED);
    UpdateButtons();
    return TRUE;
}

void CObjectDockSetup::FillList()
{
    m_list.DeleteAllItems();
    int row = 0;
    // The order holds entry indices, and row advances only for entries that are inserted, so no
    // gaps arise. With the order 2, 0, 1 and entry 0 unavailable, row 0 is entry 2 and row 1 is
    // entry 1.
    for (UINT e : m_initialOrder) {
        if (e >= m_entries.size() || !m_entries[e].available || m_isDeleted[e])
            continue;
        const VxObjectProfile& entry = m_entries[e];
        const CString name = entry.resourceId ? VxShortResourceText(entry.resourceId) : entry.name;
        const int at = m_list.InsertItem(row++, name, entry.icon);
        m_list.SetItemData(at, DWORD_PTR(e));
        m_list.SetCheck(at, entry.shown);
    }
}

int CObjectDockSetup::Selected() const { return m_list.GetNextItem(-1, LVNI_SELECTED); }

void CObjectDockSetup::UpdateButtons()
{
    const int row = Selected(), count = m_list.GetItemCount();
    // Without a selection e becomes the entry count, which fails the range test below, so Delete
    // is turned off without reading past the array.
    const std::size_t e = row >= 0 ? std::size_t(m_list.GetItemData(row)) : m_entries.size();
    auto enable = [this](UINT id, bool on) {
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(on);
    };
    enable(VX_IDC_SETUP_DELETE, e < m_entries.size() && m_entries[e].resourceId == 0);
    enable(VX_IDC_SETUP_RENAME, row >= 0);
    // Of three rows, the first can only go down, the last only up and the middle one both ways.
    enable(VX_IDC_SETUP_UP, row > 0 && count > 1);
    enable(VX_IDC_SETUP_DOWN, row >= 0 && row < count - 1 && count > 1);
}

void CObjectDockSetup::MoveSelected(int step)
{
    const int row = Selected(), other = row + step;
    if (row < 0 || other < 0 || other >= m_list.GetItemCount())
        return;
    // The two rows change places with their text, icon, data and check.
    auto take = [this](int r) {
        LVITEM it{};
        it.mask = LVIF_IMAGE | LVIF_PARAM;
        it.iItem = r;
        m_list.GetItem(&it);
        return std::tuple{m_list.GetItemText(r, 0), it.iImage, it.lParam, m_list.GetCheck(r)};
    };
    auto put = [this](int r, const auto& row) {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        it.iItem = r;
        // SetItem wants a pointer it could write to; the string belongs to the tuple, which
        // outlives the call.
        it.pszText = const_cast<LPWSTR>(std::get<0>(row).GetString());
        it.iImage = std::get<1>(row);
        it.lParam = std::get<2>(row);
        m_list.SetItem(&it);
        m_list.SetCheck(r, std::get<3>(row));
    };
    // Both rows are read before either is written; otherwise the second put would copy back what
    // the first had just stored.
    const auto a = take(row), b = take(other);
    put(row, b);
    put(other, a);
    // The exchange leaves the selection behind, so it is moved by hand and the next press of an
    // arrow moves the same entry again.
    m_list.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetItemState(other, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(other, FALSE);
    UpdateButtons();
    // At either end the focus goes to the arrow that can still move it.
    if (other == 0 || other == m_list.GetItemCount() - 1)
        if (CWnd* w = GetDlgItem(int(other == 0 ? VX_IDC_SETUP_DOWN : VX_IDC_SETUP_UP)))
            w->SetFocus();
}

void CObjectDockSetup::DeleteSelected()
{
    const int row = Selected();
    if (row < 0)
        return;
    const std::size_t e = std::size_t(m_list.GetItemData(row));
    // Only entries without a resource id can be deleted, the same rule by which UpdateButtons
    // enables the button.
    if (e >= m_entries.size() || m_entries[e].resourceId != 0)
        return;
    m_isDeleted[e] = TRUE;
    m_list.DeleteItem(row);
    const int count = m_list.GetItemCount();
    if (count > 0)
        m_list.SetItemState(std::min(row, count - 1), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateButtons();
    m_list.SetFocus();
}

// The row being renamed is left out of the comparison, so its own old text does not stop a change
// of case only.
BOOL CObjectDockSetup::IsNameTaken(const CString& name, int row) const
{
    for (const CString& favorite : m_favoriteNames)
        if (favorite.CompareNoCase(name) == 0)
            return TRUE;
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        if (r != row && m_list.GetItemText(r, 0).CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

void CObjectDockSetup::OnOK()
{
    m_bOleRegst = IsDlgButtonChecked(VX_IDC_SETUP_OLE) == BST_CHECKED;
    m_bDocked = IsDlgButtonChecked(VX_IDC_SETUP_DOCKED) == BST_CHECKED;
    m_order.clear();
    m_shown.clear();
    m_deleted.clear();
    // Each entry may enter the order once; the flag drops a repeated index and tells the second
    // loop what is still to come.
    std::vector<bool> listed(m_entries.size(), false);
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        const UINT e = UINT(m_list.GetItemData(r));
        if (e >= m_entries.size() || listed[e])
            continue;
        listed[e] = true;
        m_order.push_back(e);
        m_shown.push_back(m_list.GetCheck(r));
    }
    // The entries that were not listed keep their place behind, the deleted ones last.
    for (int pass = 0; pass < 2; ++pass)
        for (UINT e : m_initialOrder) {
            // Pass 0 takes the unlisted entries that were not deleted, pass 1 the deleted ones.
            // With the initial order 0, 1, 2, 3, entry 1 unavailable, entry 2 deleted and the rows
            // 3, 0, the result is 3, 0, 1, 2.
            if (e >= m_entries.size() || listed[e] || (m_isDeleted[e] != 0) != (pass == 1))
                continue;
            listed[e] = true;
            // m_deleted holds positions in m_order, not entry indices, so the size is taken before
            // the push.
            if (pass == 1)
                m_deleted.push_back(int(m_order.size()));
            m_order.push_back(e);
            m_shown.push_back(m_entries[e].shown);
        }
    CDialogHelp::OnOK();
}

BOOL CObjectDockSetup::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(DWORD(wParam)) == BN_CLICKED) {
        switch (LOWORD(DWORD(wParam))) {
        case VX_IDC_SETUP_UP: MoveSelected(-1); return TRUE;
        case VX_IDC_SETUP_DOWN: MoveSelected(1); return TRUE;
        case VX_IDC_SETUP_DELETE: DeleteSelected(); return TRUE;
        case VX_IDC_SETUP_RENAME:
            if (Selected() >= 0)
                m_list.EditLabel(Selected());
            return TRUE;
        default: break;
        }
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

BOOL CObjectDockSetup::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == VX_IDC_SETUP_LIST) {
        switch (hdr->code) {
        case LVN_ITEMCHANGED: UpdateButtons(); break;
        case LVN_BEGINLABELEDIT: *pResult = 0; return TRUE;
        case LVN_ENDLABELEDIT: {
            auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
            *pResult = FALSE;
            // A null text means that the edit was cancelled; the FALSE result keeps the old label.
            if (!info->item.pszText)
                return TRUE;
            const CString name(info->item.pszText);
            // An invalid name is refused with a message, an empty or taken one silently.
            if (!VxIsFavoriteNameValid(name)) {
                VxShowBadNameMessage();
                return TRUE;
            }
            // Only the row's text changes.
            *pResult = !name.IsEmpty() && !IsNameTaken(name, info->item.iItem);
            return TRUE;
        }
        default: break;
        }
    }
    return CDialogHelp::OnNotify(wParam, lParam, pResult);
}
