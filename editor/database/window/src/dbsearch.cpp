// The search and sort dialogs.
#include "vx/dbwindow/dbsearch.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

namespace vx::dbwindow {
bool IsRefusedSearchText(const CString& text)
{
    for (char16_t ch : text.View())
        if (ch == u'"' || ch == u'|' || ch == u'[' || ch == u']' || ch == u'\'' || ch == 0xFF3B)
            return true;
    return false;
}
} // namespace vx::dbwindow

namespace {
constexpr int kText = 11171;
constexpr int kMatchCase = 11173;
constexpr int kWhole = 11175;
constexpr int kSelected = 11176;
constexpr int kSelectFound = 11178;
constexpr int kMarkFound = 11179;
constexpr int kFirst = 11180;
constexpr int kNext = 11181;

BOOL IsXml(CDBView* view)
{
    CDBDoc* doc = view ? view->GetDBDoc() : nullptr;
    return doc && doc->m_strKind.CompareNoCase(u"xml") == 0;
}

void Enable(CWnd& dlg, int id, BOOL on)
{
    if (CWnd* w = dlg.GetDlgItem(id))
        w->EnableWindow(on);
}
} // namespace

CDBSearchDlg::CDBSearchDlg(CDBView* view) : CDialog(IDD_DB_SEARCH), m_pView(view) {}

BOOL CDBSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CDBGrid* g = m_pView ? m_pView->GetGrid() : nullptr;
    if (!g || !m_pView->GetDBDoc()) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_range[0] = g->GetRow();
    m_range[1] = g->GetCol();
    m_range[2] = g->GetRowSel() < 0 ? g->GetRow() : g->GetRowSel();
    m_range[3] = g->GetColSel();
    m_bSelectedOnly = m_pView->m_bSearchSelected;
    m_bWhole = m_pView->m_bSearchWhole;
    m_bMatchCase = m_pView->m_bSearchMatchCase;
    m_bMarkFound = m_pView->m_bSearchMarkFound;
    m_strText = m_pView->m_strSearchText;
    const BOOL rows = m_range[0] != m_range[2] || g->GetSelectionMode() == flexSelectionListBox;
    Enable(*this, kSelected, rows);
    if (!rows)
        m_bSelectedOnly = 0;
    if (IsXml(m_pView)) {
        m_bSelectedOnly = 0;
        Enable(*this, kSelectFound, FALSE);
        Enable(*this, kSelected, FALSE);
    }
    CheckDlgButton(kSelected, m_bSelectedOnly);
    CheckDlgButton(kWhole, m_bWhole);
    CheckDlgButton(kMatchCase, m_bMatchCase);
    CheckDlgButton(kMarkFound, m_bMarkFound);
    SetDlgItemText(kText, m_strText);
    TextRule();
    return TRUE;
}

void CDBSearchDlg::TextRule()
{
    CString text;
    GetDlgItemText(kText, text);
    Enable(*this, kFirst, !text.IsEmpty());
    Enable(*this, kNext, !text.IsEmpty());
    Enable(*this, kSelectFound, !text.IsEmpty() && !IsXml(m_pView));
    m_nRestart = 1;
}

void CDBSearchDlg::TakeControls()
{
    GetDlgItemText(kText, m_strText);
    if (m_strText.GetLength() > 256)
        m_strText = m_strText.Left(256);
    m_bWhole = int(IsDlgButtonChecked(kWhole));
    m_bMatchCase = int(IsDlgButtonChecked(kMatchCase));
    m_bSelectedOnly = int(IsDlgButtonChecked(kSelected));
    m_bMarkFound = int(IsDlgButtonChecked(kMarkFound));
}

void CDBSearchDlg::HandBack()
{
    TakeControls();
    m_pView->m_strSearchText = m_strText;
    m_pView->m_bSearchWhole = m_bWhole;
    m_pView->m_bSearchMatchCase = m_bMatchCase;
    m_pView->m_bSearchSelected = m_bSelectedOnly;
    m_pView->m_bSearchMarkFound = m_bMarkFound;
}

void CDBSearchDlg::Run(BOOL restart, BOOL collectAll)
{
    TakeControls();
    if (vx::dbwindow::IsRefusedSearchText(m_strText)) {
        RtlAwareMessageBoxId(IDS_DB_SEARCH_REFUSED, MB_OK);
        return;
    }
    HandBack();
    CDBGrid* g = m_pView->GetGrid();
    if (g && g->GetSelectionMode() == flexSelectionListBox) {
        g->SetCol(2);
        g->SetSelectionMode(flexSelectionFree);
    }
    const long* range = m_bSelectedOnly ? m_range : nullptr;
    if (collectAll) {
        if (!m_pView->SearchFromDialog(TRUE, TRUE, range)) {
            RtlAwareMessageBoxId(IDS_DB_SEARCH_DONE, MB_OK);
            m_nRestart = 1;
            return;
        }
        m_pView->SelectFoundRows(m_bMarkFound);
        EndDialog(IDOK);
        return;
    }
    if (m_pView->SearchFromDialog(restart || m_nRestart, FALSE, range)) {
        m_nRestart = 0;
        return;
    }
    RtlAwareMessageBoxId(IDS_DB_SEARCH_DONE, MB_OK);
    m_nRestart = 1;
}

BOOL CDBSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const int code = int(HIWORD(wParam));
    if (id == kText && code == EN_CHANGE) {
        TextRule();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case kFirst: Run(TRUE, FALSE); return TRUE;
        case kNext: Run(FALSE, FALSE); return TRUE;
        case kSelectFound: Run(TRUE, TRUE); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDBSearchDlg::OnCancel()
{
    HandBack();
    CDialog::OnCancel();
}

// ---- sort

namespace {
constexpr int kKeyCombo[3] = {11201, 11205, 11209};
constexpr int kAscending[3] = {11202, 11206, 11210};
constexpr int kDescending[3] = {11203, 11207, 11211};

CComboBox* Combo(CWnd& dlg, int id) { return dynamic_cast<CComboBox*>(dlg.GetDlgItem(id)); }
} // namespace

CDBSortDlg::CDBSortDlg(CDBView* view) : CDialog(IDD_DB_SORT), m_pView(view) {}

BOOL CDBSortDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString none = vx::LoadStringOrEmpty(IDS_DB_SORT_NONE);
    for (int key = 0; key < 3; ++key)
        if (CComboBox* c = Combo(*this, kKeyCombo[key])) {
            c->AddString(none);
            c->SetCurSel(0);
        }
    CDBGrid* g = m_pView ? m_pView->GetGrid() : nullptr;
    CDBDoc* doc = m_pView ? m_pView->GetDBDoc() : nullptr;
    CDBCtl* ctl = doc ? doc->GetDBCtl() : nullptr;
    auto* ex = dynamic_cast<CDBDocEx*>(doc);
    const BOOL labelList = ex && ex->IsLabelListMode();
    if (g && ctl) {
        const long count = g->GetCols() - (labelList ? 4 : 2);
        for (long i = 0; i < count; ++i) {
            const long field = m_pView->GetColumnField(2 + i);
            if (field < 0)
                continue;
            const long type = ctl->GetFieldType(field);
            if (!IsFieldTypeAllowed(labelList ? 0x40AFF : 0x402FF, type))
                continue;
            const CString name = ctl->GetFieldName(field);
            for (int key = 0; key < 3; ++key) {
                CComboBox* c = Combo(*this, kKeyCombo[key]);
                if (!c)
                    continue;
                const int at = c->AddString(name);
                m_names[key].Add(name);
                if (doc->m_sortKey[key] == name)
                    c->SetCurSel(at);
            }
        }
    }
    for (int key = 0; key < 3; ++key) {
        const BOOL descending = doc && doc->m_sortDir[key] > 0;
        CheckRadioButton(kAscending[key], kDescending[key], descending ? kDescending[key] : kAscending[key]);
    }
    EnableRule();
    return TRUE;
}

void CDBSortDlg::EnableRule()
{
    CDBDoc* doc = m_pView ? m_pView->GetDBDoc() : nullptr;
    BOOL any = FALSE;
    for (int key = 0; key < 3; ++key) {
        CComboBox* c = Combo(*this, kKeyCombo[key]);
        const BOOL chosen = c && c->GetCurSel() > 0;
        any = any || chosen;
        Enable(*this, kAscending[key], chosen);
        // Descending keys need an engine that sorts.
        Enable(*this, kDescending[key], chosen && doc);
    }
    Enable(*this, IDOK, any);
}

BOOL CDBSortDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    if (HIWORD(wParam) == CBN_SELCHANGE && (id == kKeyCombo[0] || id == kKeyCombo[1] || id == kKeyCombo[2])) {
        EnableRule();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDBSortDlg::OnOK()
{
    CDBDoc* doc = m_pView ? m_pView->GetDBDoc() : nullptr;
    if (!doc)
        return;
    for (int key = 0; key < 3; ++key) {
        CComboBox* c = Combo(*this, kKeyCombo[key]);
        const int sel = c ? c->GetCurSel() : 0;
        if (sel > 0 && sel - 1 < m_names[key].GetSize()) {
            doc->m_sortKey[key] = m_names[key][sel - 1];
            doc->m_sortDir[key] = IsDlgButtonChecked(kDescending[key]) ? 1 : -1;
        } else {
            doc->m_sortKey[key].Empty();
            doc->m_sortDir[key] = 0;
        }
    }
    EndDialog(IDOK);
}
