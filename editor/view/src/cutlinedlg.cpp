/*
 * Edits a page's cut lines: a regular spacing and a list of single positions. The dialog works on
 * its own members and the list box, and OnOK alone writes them to the CCutline it was given. Typed
 * text is taken over when a field loses focus, and also by AddPosition and OnOK, which call those
 * handlers themselves. UpdateButtons follows each change of the list and reloads the position
 * field from it. VxEditCutLines runs the dialog on the active page and refreshes the document
 * after OK.
 */
#include "vx/view/cutlinedlg.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vxdoc.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/document/cutline.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CCutlineDlg, CDialogHelp)

namespace {

constexpr int kRegular = 2810;
constexpr int kSpacingCaption = 2811;
constexpr int kSpacing = 2812;
constexpr int kSpacingSpin = 2813;
constexpr int kPosition = 2816;
constexpr int kPositionSpin = 2817;
constexpr int kAdd = 2818;
constexpr int kList = 2819;
constexpr int kDelete = 2820;
constexpr int kDeleteAll = 2821;

CSpinButtonCtrl* Spin(CWnd* dlg, int id) { return static_cast<CSpinButtonCtrl*>(dlg->GetDlgItem(id)); }

} // namespace

BEGIN_MESSAGE_MAP(CCutlineDlg, CDialogHelp)
    ON_BN_CLICKED(kRegular, OnRegularClicked)
    ON_NOTIFY(UDN_DELTAPOS, kSpacingSpin, OnSpacingSpin)
    ON_NOTIFY(UDN_DELTAPOS, kPositionSpin, OnPositionSpin)
    ON_EN_KILLFOCUS(kSpacing, OnSpacingKillFocus)
    ON_EN_KILLFOCUS(kPosition, OnPositionKillFocus)
    ON_BN_CLICKED(kAdd, OnAdd)
    ON_BN_CLICKED(kDelete, OnDelete)
    ON_BN_CLICKED(kDeleteAll, OnDeleteAll)
    ON_LBN_SELCHANGE(kList, OnListChanged)
END_MESSAGE_MAP()

CCutlineDlg::CCutlineDlg(CVxDoc* doc, CCutline* cuts, CWnd* parent)
    : CDialogHelp(VX_IDD_CUTLINE, parent), m_doc(doc), m_cuts(cuts)
{
    m_unit.InitDisplayUnit();
}

BOOL CCutlineDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    if (!m_cuts) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // m_distance is the least gap between cuts and the least spacing; m_low and m_high bound the
    // positions.
    m_distance = m_cuts->GetCutRange(m_low, m_high);
    // The default position: the used tape, but not beyond six tape widths.
    CLayoutPage* page = m_doc ? m_doc->GetActivePage() : nullptr;
    int end = m_high;
    if (page)
        end = std::min(page->m_sheet.m_height, 6 * page->m_sheet.m_width);
    // With a sheet 100 wide and 900 high, end is min(900, 600) = 600, which is then held within
    // the cut range.
    m_defaultPosition = std::clamp(end, m_low, m_high);
    m_regular = m_cuts->m_interval != 0 ? TRUE : FALSE;
    m_spacing = m_regular ? m_cuts->m_interval : std::clamp(720, m_low, m_high);
    CheckDlgButton(kRegular, m_regular ? 1 : 0);
    for (int id : {kSpacingCaption, kSpacing, kSpacingSpin})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(m_regular);
    // The range has to be set before ShowSpacing, because a spin control forces a new position
    // into its current range.
    if (CSpinButtonCtrl* spin = Spin(this, kSpacingSpin))
        spin->SetRange32(m_distance, m_high);
    ShowSpacing();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kList))) {
        for (INT_PTR i = 0; i < m_cuts->m_positions.GetSize(); ++i) {
            const int v = int(m_cuts->m_positions[i]);
            // The item data keeps the exact value, so nothing has to be parsed back from the
            // formatted text.
            list->SetItemData(list->AddString(m_unit.Format(v, TRUE, FALSE)), DWORD_PTR(v));
        }
    }
    UpdateButtons();
    return TRUE;
}

void CCutlineDlg::ShowSpacing()
{
    if (CSpinButtonCtrl* spin = Spin(this, kSpacingSpin))
        spin->SetPos32(m_spacing);
    SetDlgItemText(kSpacing, m_unit.Format(m_spacing, TRUE, FALSE));
}

void CCutlineDlg::ShowPosition()
{
    if (CSpinButtonCtrl* spin = Spin(this, kPositionSpin)) {
        spin->SetRange32(m_low, m_high);
        spin->SetPos32(m_position);
    }
    SetDlgItemText(kPosition, m_unit.Format(m_position, TRUE, FALSE));
}

// Besides enabling the delete buttons, this overwrites m_position: with the value of the caret
// item, or, when there is none, with half the default position but at least m_low. A default of
// 600 thus proposes 300.
void CCutlineDlg::UpdateButtons()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kList));
    const int count = list ? list->GetCount() : 0;
    const bool selected = list && list->GetSelCount() > 0;
    for (auto [id, on] : {std::pair{kDelete, selected}, std::pair{kDeleteAll, count > 0}}) {
        CWnd* button = GetDlgItem(id);
        if (!button)
            continue;
        // Focus moves to the add button first, since a disabled button holding the focus would
        // leave the keyboard without a target.
        if (!on && CWnd::GetFocus() == button)
            if (CWnd* add = GetDlgItem(kAdd))
                add->SetFocus();
        button->EnableWindow(on ? TRUE : FALSE);
    }
    const int anchor = list ? list->GetCaretIndex() : -1;
    if (count > 0 && anchor >= 0 && anchor < count)
        m_position = int(list->GetItemData(anchor));
    else
        m_position = std::max(m_defaultPosition / 2, m_low);
    ShowPosition();
}

void CCutlineDlg::OnRegularClicked()
{
    m_regular = IsDlgButtonChecked(kRegular) ? TRUE : FALSE;
    for (int id : {kSpacingCaption, kSpacing, kSpacingSpin})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(m_regular);
}

void CCutlineDlg::OnSpacingSpin(NMHDR* header, LRESULT* result)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(header);
    int delta = ud->iDelta;
    m_spacing = m_unit.StepSpinValue(m_spacing, delta, m_distance, m_high);
    // The handler sets the new position itself; the nonzero result then keeps the spin control
    // from applying its own step as well.
    ShowSpacing();
    *result = 1;
}

void CCutlineDlg::OnPositionSpin(NMHDR* header, LRESULT* result)
{
    auto* ud = reinterpret_cast<NMUPDOWN*>(header);
    int delta = ud->iDelta;
    m_position = m_unit.StepSpinValue(m_position, delta, m_low, m_high);
    ShowPosition();
    *result = 1;
}

void CCutlineDlg::OnSpacingKillFocus()
{
    CString text;
    GetDlgItemText(kSpacing, text);
    // Unchanged text is not parsed, so rounding in the display can't alter the stored value.
    if (text == m_unit.Format(m_spacing, TRUE, FALSE))
        return;
    // The lower limit is applied last and wins if m_distance exceeds m_high, a case std::clamp
    // doesn't permit.
    m_spacing = std::max(std::min(m_unit.Parse(text, m_spacing), m_high), m_distance);
    ShowSpacing();
}

void CCutlineDlg::OnPositionKillFocus()
{
    CString text;
    GetDlgItemText(kPosition, text);
    if (text == m_unit.Format(m_position, TRUE, FALSE))
        return;
    m_position = std::clamp(m_unit.Parse(text, m_position), m_low, m_high);
    ShowPosition();
}

BOOL CCutlineDlg::AddPosition()
{
    // The field may still have the focus, so its text is taken over before the checks.
    OnPositionKillFocus();
    auto* list = static_cast<CListBox*>(GetDlgItem(kList));
    if (!list)
        return FALSE;
    // Both ends of the range are excluded: a cut at exactly m_low or m_high is refused.
    bool refused = !(m_position > m_low && m_position < m_high);
    int at = list->GetCount();
    for (int i = 0; !refused && i < list->GetCount(); ++i) {
        const int v = int(list->GetItemData(i));
        // With m_distance 100 and cuts at 300 and 700, 650 is refused, being 50 from 700, while
        // 500 goes in at index 1. Stopping at the first larger value relies on the list being in
        // ascending order.
        if (std::abs(v - m_position) < m_distance)
            refused = true;
        if (v > m_position) {
            at = i;
            break;
        }
    }
    if (refused) {
        RtlAwareMessageBoxId(VX_IDS_CUT_TOO_CLOSE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const int position = m_position;
    at = list->InsertString(at, m_unit.Format(position, TRUE, FALSE));
    list->SetItemData(at, DWORD_PTR(position));
    list->SetSel(-1, FALSE);
    list->SetSel(at, TRUE);
    // UpdateButtons reads the caret item, so the caret must be on the new entry for the field to
    // keep showing its position.
    list->SendMessage(LB_SETCARETINDEX, WPARAM(at), 0);
    UpdateButtons();
    return TRUE;
}

void CCutlineDlg::OnAdd() { AddPosition(); }

void CCutlineDlg::OnDelete()
{
    // Going backwards keeps the indexes of items not yet visited valid after a deletion.
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kList)))
        for (int i = list->GetCount() - 1; i >= 0; --i)
            if (list->GetSel(i) > 0)
                list->DeleteString(UINT(i));
    UpdateButtons();
}

void CCutlineDlg::OnDeleteAll()
{
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kList)))
        list->ResetContent();
    UpdateButtons();
}

void CCutlineDlg::OnListChanged() { UpdateButtons(); }

void CCutlineDlg::OnOK()
{
    if (!m_cuts)
        return;
    // Takes over spacing text still being edited. A position typed but never added is not stored.
    OnSpacingKillFocus();
    // An interval of 0 stands for no regular cuts, which is how OnInitDialog reads it back.
    m_cuts->m_interval = m_regular ? m_spacing : 0;
    m_cuts->m_positions.RemoveAll();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kList)))
        for (int i = 0; i < list->GetCount(); ++i) {
            const int v = int(list->GetItemData(i));
            // -1 is the list box's error value, and 0 is not kept as a cut.
            if (v != -1 && v != 0)
                m_cuts->m_positions.Add(DWORD(v));
        }
    EndDialog(IDOK);
}

BOOL VxEditCutLines(CVxDoc* doc, CWnd* parent)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return FALSE;
    // The dialog holds a bare pointer into the page, so the page must outlive the modal loop.
    CCutlineDlg dlg(doc, &page->m_cutlines, parent);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    page->m_cutlines.CollectCuts();
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr);
    return TRUE;
}
