#include "vx/frame/sheettab.h"

#include <algorithm>

namespace {
constexpr int kMaxText = 256;
}

CString vx::ResolveTabRename(const std::vector<CString>& tabs, int index, const CString& typed, const CString& before)
{
    if (typed.IsEmpty())
        return before;
    for (int i = 0; i < int(tabs.size()); ++i)
        if (i != index && tabs[size_t(i)] == typed)
            return before;
    return typed;
}

bool vx::SelectedTabTextIsBlack(COLORREF c)
{
    const double y = 0.29891 * GetRValue(c) + 0.58661 * GetGValue(c) + 0.11448 * GetBValue(c);
    return y >= 150.0;
}

LRESULT CSheetTabEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pTabs && message == WM_KEYDOWN && wParam == VK_RETURN) {
        m_pTabs->EndRename();
        return 0;
    }
    const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
    if (m_pTabs && message == WM_KILLFOCUS)
        m_pTabs->EndRename();
    return r;
}

BOOL CSheetTab::CreateEdit()
{
    m_edit.m_pTabs = this;
    if (!m_edit.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | 0x1 /* ES_CENTER */,
                         CRect(0, 0, 10, 10), this, kEditId))
        return FALSE;
    m_edit.ShowWindow(SW_HIDE);
    m_edit.SetLimitText(kMaxText);
    return TRUE;
}

int CSheetTab::InsertTab(int index, const CString& text)
{
    return int(InsertItem(index, text.Left(kMaxText).GetString()));
}

void CSheetTab::SetTabText(int index, const CString& text)
{
    TCITEM item{};
    item.mask = TCIF_TEXT;
    CString t = text.Left(kMaxText);
    item.pszText = const_cast<LPTSTR>(t.GetString());
    SetItem(index, &item);
}

CString CSheetTab::GetTabText(int index) const { return GetItemText(index).Left(kMaxText); }

int CSheetTab::Find(const CString& text) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetTabText(i) == text)
            return i;
    return -1;
}

void CSheetTab::SelectTabByText(const CString& text)
{
    if (const int i = Find(text); i >= 0)
        SetCurSel(i);
}

void CSheetTab::DeleteTabByText(const CString& text)
{
    if (const int i = Find(text); i >= 0)
        DeleteItem(i);
}

bool CSheetTab::IsRenaming() const { return m_edit.m_hWnd && m_edit.IsWindowVisible(); }

void CSheetTab::NotifyParent(UINT message)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(message);
}

void CSheetTab::BeginRename()
{
    if (!m_edit.m_hWnd)
        return;
    m_nRenamed = GetCurSel();
    if (m_nRenamed < 0)
        return;
    const CString text = GetTabText(m_nRenamed);
    if (!text.IsEmpty())
        m_strBefore = text;
    CRect r;
    GetItemRect(m_nRenamed, &r);
    m_edit.MoveWindow(&r);
    m_edit.SetWindowText(m_strBefore.GetString());
    m_edit.ShowWindow(SW_SHOW);
    m_edit.SetFocus();
    m_edit.SetSel(0, -1);
    Invalidate(FALSE);
}

void CSheetTab::EndRename()
{
    if (!IsRenaming())
        return;
    CString typed;
    m_edit.GetWindowText(typed);
    std::vector<CString> tabs;
    for (int i = 0; i < GetItemCount(); ++i)
        tabs.push_back(GetTabText(i));
    const CString name = vx::ResolveTabRename(tabs, m_nRenamed, typed, m_strBefore);
    SetTabText(m_nRenamed, name);
    m_edit.ShowWindow(SW_HIDE);
    Invalidate(FALSE);
    NotifyParent(VXM_SHEETTAB_RENAMED);
}

LRESULT CSheetTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE && IsRenaming()) {
            // The tab takes the text at once and the tabs are laid out anew.
            CString typed;
            m_edit.GetWindowText(typed);
            SetTabText(m_nRenamed, typed);
            SetCurSel(-1);
            SetCurSel(m_nRenamed);
            CRect r;
            GetItemRect(m_nRenamed, &r);
            r.right = std::max(r.left, r.right - 10);
            m_edit.MoveWindow(&r);
            NotifyParent(VXM_SHEETTAB_TYPING);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (m_bRenameAllowed)
            BeginRename();
        return 0;
    case WM_HSCROLL:
        EndRename();
        break;
    case WM_RBUTTONDOWN: {
        TCHITTESTINFO hit{};
        hit.pt = POINT{vx::LoSigned(lParam), vx::HiSigned(lParam)};
        const int i = HitTest(&hit);
        if (i >= 0)
            SetCurSel(i);
        NMHDR nm{m_hWnd, kId, TCN_SELCHANGE};
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_NOTIFY, WPARAM(kId), reinterpret_cast<LPARAM>(&nm));
        break;
    }
    default:
        break;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}
