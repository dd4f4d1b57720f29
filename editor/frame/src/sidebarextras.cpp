#include "vx/frame/sidebarextras.h"

#include "vx/document/frameservices.h"
#include "vx/document/proppages.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxobj.h"
#include "vx/ui/ctl.h"
#include "vx/view/vxview.h"

namespace {

constexpr BYTE kUndoKindChange = 3;
constexpr int kName = 3510, kAttribute = 3513, kNoEdit = 3514, kNoMove = 3515, kStyles = 3517;
constexpr int kTarget = 3519, kEntry = 3521, kField = 3528;
// What enabling the page enables (the head texts and the labels without a partner stay).
constexpr int kEnabledWithPage[] = {3528, 3510, 3511, 3512, 3513, 3514, 3515, 3517, 3518, 3519, 3520, 3521, 3522, 3523};
// The object answers this state query with bit 0x80 when it takes an attribute id.
constexpr int kStateAttribute = 22;

} // namespace

BOOL CSideBarExtraWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_owner.OnControl(LOWORD(DWORD(wParam)), HIWORD(DWORD(wParam))))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

CSideBarExtraDlg::CSideBarExtraDlg()
{
    m_page.inSheet = FALSE;
    vx::SetExtraPane(this);
}

CSideBarExtraDlg::~CSideBarExtraDlg()
{
    if (vx::GetExtraPane() == this)
        vx::SetExtraPane(nullptr);
}

void CSideBarExtraDlg::ShowObject(CVxObj* obj)
{
    if (!obj) {
        Enable(FALSE);
        return;
    }
    m_page.object = obj;
    m_page.inSheet = FALSE;
    m_bEnabled = TRUE;
    m_bPending = FALSE;
    obj->InitExtraPage(&m_page, FALSE);
    FillControls();
}

void CSideBarExtraDlg::Enable(BOOL enable)
{
    if (enable) {
        m_bEnabled = TRUE;
        EnableControls(TRUE);
        return;
    }
    if (!m_bEnabled)
        return;
    m_bEnabled = FALSE;
    m_bPending = FALSE;
    m_page.object = nullptr;
    m_page.name.Empty();
    m_page.attributeId = 0;
    m_page.field = nullptr;
    m_page.noEdit = FALSE;
    m_page.noMove = FALSE;
    m_page.modifyDataInStyles = FALSE;
    if (!m_wnd.GetSafeHwnd())
        return;
    EnableControls(FALSE);
    for (int id : {kField, kAttribute, kTarget, kEntry})
        if (auto* combo = static_cast<CComboBox*>(m_wnd.GetDlgItem(id)))
            combo->SetCurSel(-1);
    m_wnd.SetDlgItemText(kName, u"");
    for (int id : {kNoEdit, kNoMove, kStyles})
        m_wnd.CheckDlgButton(id, BST_UNCHECKED);
}

BOOL CSideBarExtraDlg::CreatePage(CWnd* parent, const RECT& rect)
{
    if (m_wnd.GetSafeHwnd())
        return TRUE;
    if (!m_wnd.Create(VX_IDD_SIDEBAR_EXTRAS, parent))
        return FALSE;
    m_wnd.MoveWindow(&rect);
    FillAttributeIdCombo(static_cast<CComboBox*>(m_wnd.GetDlgItem(kAttribute)));
    if (m_bEnabled && m_page.object)
        FillControls();
    else
        EnableControls(FALSE);
    return TRUE;
}

void CSideBarExtraDlg::EnableControls(BOOL enable)
{
    if (!m_wnd.GetSafeHwnd())
        return;
    for (int id : kEnabledWithPage)
        if (CWnd* w = m_wnd.GetDlgItem(id))
            w->EnableWindow(enable);
}

void CSideBarExtraDlg::FillControls()
{
    if (!m_wnd.GetSafeHwnd() || !m_page.object)
        return;
    EnableControls(TRUE);
    m_wnd.SetDlgItemText(kName, m_page.name);
    m_wnd.CheckDlgButton(kNoEdit, m_page.noEdit ? BST_CHECKED : BST_UNCHECKED);
    m_wnd.CheckDlgButton(kNoMove, m_page.noMove ? BST_CHECKED : BST_UNCHECKED);
    m_wnd.CheckDlgButton(kStyles, m_page.modifyDataInStyles ? BST_CHECKED : BST_UNCHECKED);
    // Only objects that take an attribute id offer it; the first item when none matches.
    const BOOL takesId = (m_page.object->QueryState(kStateAttribute) & 0x80) != 0;
    for (int id : {3512, kAttribute})
        if (CWnd* w = m_wnd.GetDlgItem(id))
            w->EnableWindow(takesId);
    if (auto* ids = static_cast<CComboBox*>(m_wnd.GetDlgItem(kAttribute))) {
        int sel = 0;
        for (int i = 0; takesId && i < ids->GetCount(); ++i)
            if (ids->GetItemData(i) == DWORD_PTR(m_page.attributeId))
                sel = i;
        ids->SetCurSel(sel);
    }
    // Only an object with editable text can be locked against editing.
    if (CWnd* w = m_wnd.GetDlgItem(kNoEdit))
        w->EnableWindow(m_page.object->QueryState(4) != 0);
}

void CSideBarExtraDlg::ReadControls()
{
    if (!m_wnd.GetSafeHwnd() || !m_page.object)
        return;
    m_wnd.GetDlgItemText(kName, m_page.name);
    m_page.noEdit = m_wnd.IsDlgButtonChecked(kNoEdit) == BST_CHECKED;
    m_page.noMove = m_wnd.IsDlgButtonChecked(kNoMove) == BST_CHECKED;
    m_page.modifyDataInStyles = m_wnd.IsDlgButtonChecked(kStyles) == BST_CHECKED;
    if (auto* ids = static_cast<CComboBox*>(m_wnd.GetDlgItem(kAttribute)); ids && ids->IsWindowEnabled()) {
        const int sel = ids->GetCurSel();
        if (sel >= 0)
            m_page.attributeId = WORD(ids->GetItemData(sel));
    }
}

BOOL CSideBarExtraDlg::OnControl(UINT id, UINT code)
{
    const auto read = [this](CExtraPage&) { ReadControls(); };
    switch (id) {
    case kNoEdit:
    case kStyles:
        if (code != BN_CLICKED)
            return FALSE;
        ApplyChange(read, FALSE);
        return TRUE;
    case kNoMove:
        if (code != BN_CLICKED)
            return FALSE;
        if (CVxView* view = GetActiveVxView())
            view->SetFocus();
        ApplyChange(read, FALSE);
        return TRUE;
    case kName: {
        // Typing changes nothing until the edit loses the focus; an unchanged name is no change.
        if (code != EN_KILLFOCUS || !m_page.object)
            return code == EN_CHANGE;
        CString typed;
        m_wnd.GetDlgItemText(kName, typed);
        if (typed == m_page.name)
            return TRUE;
        ApplyChange(read, TRUE);
        return TRUE;
    }
    case kAttribute:
        if (code != CBN_SELCHANGE)
            return FALSE;
        ApplyChange(read, TRUE);
        return TRUE;
    case kField:
    case kTarget:
    case kEntry:
        if (code != CBN_SELCHANGE)
            return FALSE;
        ApplyChange(read, FALSE);
        return TRUE;
    default: return FALSE;
    }
}

void CSideBarExtraDlg::ExchangeWithObject()
{
    CVxObj* obj = m_page.object;
    if (!obj)
        return;
    if (m_bPending) {
        ReadControls();
        m_page.changed = TRUE;
        obj->InitExtraPage(&m_page, TRUE);
        m_bPending = FALSE;
        return;
    }
    ShowObject(obj);
}

BOOL CSideBarExtraDlg::ApplyChange(const std::function<void(CExtraPage&)>& change, BOOL writeNow)
{
    CVxObj* obj = m_page.object;
    CVxDoc* doc = obj ? obj->m_document : nullptr;
    if (!obj || !doc)
        return FALSE;
    doc->RecordUndo(obj, kUndoKindChange, VX_IDS_OBJECT_CHANGE_UNDO);
    if (change)
        change(m_page);
    m_page.changed = TRUE;
    // Writing now takes along what the controls changed before.
    if (writeNow)
        obj->InitExtraPage(&m_page, TRUE);
    m_bPending = !writeNow;
    doc->SetModifiedFlag(TRUE);
    return TRUE;
}
