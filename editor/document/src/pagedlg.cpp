/*
 * Two dialogs work on the layout pages of a document. The move dialog copies page names and page
 * pointers into a list box, reorders only those rows, and hands the new order to the page list on
 * OK, so cancelling changes nothing. The select dialog holds a private label document: OpenLabel
 * has to fill it before the dialog is shown, because OnInitDialog lists the pages found there.
 * After OK, GetChosenPage gives the page made active; ask for it while the dialog object still
 * exists, since its destructor closes the document.
 */
#include "vx/document/pagedlg.h"

#include "vx/document/layoutpage.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"

#include <vector>

// ---- CLayoutMoveDlg --------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLayoutMoveDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CLayoutMoveDlg, CDialogHelp)
    ON_BN_CLICKED(VX_IDC_MOVE_UP, OnMoveUp)
    ON_BN_CLICKED(VX_IDC_MOVE_DOWN, OnMoveDown)
    ON_LBN_SELCHANGE(VX_IDC_MOVE_LIST, UpdateButtons)
END_MESSAGE_MAP()

CLayoutMoveDlg::CLayoutMoveDlg(CWnd* parent) : CDialogHelp(VX_IDD_LAYOUT_MOVE, parent) {}

void CLayoutMoveDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Control(pDX, VX_IDC_MOVE_LIST, m_list);
}

BOOL CLayoutMoveDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // m_pageList must be set before the dialog runs. Without it the list stays empty and OnOK
    // leaves the page order alone.
    if (!m_pageList)
        return FALSE;
    const CLayoutPage* active = m_pageList->GetActivePage();
    for (int i = 0; i < m_pageList->GetCount(); ++i) {
        CLayoutPage* page = m_pageList->GetAt(i);
        // The row index comes from AddString, not from i, so the page pointer is attached to the
        // row where the text really landed.
        const int item = m_list.AddString(page->m_name);
        m_list.SetItemData(item, reinterpret_cast<DWORD_PTR>(page));
        if (page == active)
            m_list.SetCurSel(item);
    }
    UpdateButtons();
    return TRUE;
}

void CLayoutMoveDlg::UpdateButtons()
{
    // Up needs a row above and Down a row below. With three rows, selection 0 enables only Down, 1
    // enables both and 2 only Up; with no selection (-1) both go grey.
    const int sel = m_list.GetCurSel();
    const int count = m_list.GetCount();
    CWnd* focus = CWnd::GetFocus();
    auto set = [&](int id, bool on, bool next) {
        CWnd* button = GetDlgItem(id);
        if (!button)
            return;
        // A button that goes grey must not keep the keyboard.
        if (!on && focus == button) {
            if (next)
                NextDlgCtrl();
            else
                PrevDlgCtrl();
        }
        button->EnableWindow(on);
    };
    set(VX_IDC_MOVE_UP, sel > 0, true);
    set(VX_IDC_MOVE_DOWN, sel >= 0 && sel < count - 1, false);
}

void CLayoutMoveDlg::MoveSelection(int step)
{
    const int sel = m_list.GetCurSel();
    const int count = m_list.GetCount();
    if (sel < 0 || count < 2)
        return;
    // DeleteString drops the text and the item data together, so both are saved first.
    CString text;
    m_list.GetText(sel, text);
    const DWORD_PTR page = m_list.GetItemData(sel);
    // Adding count keeps the left side from going negative. With 4 rows, row 0 and step -1 give 3,
    // and row 3 and step 1 give 0. The target counts as the index after the row is taken out.
    const int target = (sel + step + count) % count;
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    m_list.DeleteString(UINT(sel));
    const int item = m_list.InsertString(target, text);
    m_list.SetItemData(item, page);
    m_list.SetCurSel(item);
    m_list.SendMessage(WM_SETREDRAW, TRUE);
    m_list.Invalidate();
    // SetCurSel sends no selection message, so the buttons are brought up to date by hand.
    UpdateButtons();
}

void CLayoutMoveDlg::OnMoveUp() { MoveSelection(-1); }

void CLayoutMoveDlg::OnMoveDown() { MoveSelection(1); }

void CLayoutMoveDlg::OnOK()
{
    if (m_pageList) {
        std::vector<CLayoutPage*> order;
        for (int i = 0; i < m_list.GetCount(); ++i)
            order.push_back(reinterpret_cast<CLayoutPage*>(m_list.GetItemData(i)));
        m_pageList->SetPageOrder(order);
    }
    CDialogHelp::OnOK();
}

// ---- CLayoutSelectDlg ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLayoutSelectDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CLayoutSelectDlg, CDialogHelp)
    ON_LBN_SELCHANGE(VX_IDC_SELECT_LIST, OnSelChange)
    ON_LBN_DBLCLK(VX_IDC_SELECT_LIST, OnDblClk)
END_MESSAGE_MAP()

CLayoutSelectDlg::CLayoutSelectDlg(CWnd* parent) : CDialogHelp(VX_IDD_LAYOUT_SELECT, parent)
{
    m_document = DYNAMIC_DOWNCAST(CVxDoc, RUNTIME_CLASS(CVeDoc)->CreateObject());
    if (m_document)
        m_document->m_bAutoDelete = TRUE;
}

CLayoutSelectDlg::~CLayoutSelectDlg()
{
    // Closing deletes the private document.
    if (m_document)
        m_document->OnCloseDocument();
    m_document = nullptr;
}

// Returns the number of pages, or 0 when there is no document, the path is empty or the file does
// not open.
int CLayoutSelectDlg::OpenLabel(LPCTSTR path)
{
    auto* label = DYNAMIC_DOWNCAST(CVeDoc, m_document);
    if (!label || !path || !*path)
        return 0;
    if (!label->OpenDocumentEx(path, VX_OPEN_NO_DATABASE | VX_OPEN_REMEMBER))
        return 0;
    return label->GetPageList()->GetCount();
}

CLayoutPage* CLayoutSelectDlg::GetChosenPage() const
{
    return m_document ? m_document->GetActivePage() : nullptr;
}

void CLayoutSelectDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Control(pDX, VX_IDC_SELECT_LIST, m_list);
}

BOOL CLayoutSelectDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    if (CLayoutPageList* pages = m_document ? m_document->GetPageList() : nullptr)
        for (int i = 0; i < pages->GetCount(); ++i)
            m_list.AddString(pages->GetAt(i)->m_name);
    if (m_list.GetCount() > 0)
        m_list.SetCurSel(0);
    // Selecting row 0 in code raises no notification, so the state of the OK button is set here,
    // also for an empty list.
    OnSelChange();
    return TRUE;
}

void CLayoutSelectDlg::OnSelChange()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_list.GetCurSel() >= 0);
}

void CLayoutSelectDlg::OnDblClk()
{
    if (m_list.GetCurSel() >= 0)
        OnOK();
}

void CLayoutSelectDlg::OnOK()
{
    // With no row selected the base OnOK is not reached and the dialog stays open.
    const int sel = m_list.GetCurSel();
    if (sel < 0)
        return;
    // The page is found by its name, not by row number, so the list box may order its rows as it
    // likes.
    CString name;
    m_list.GetText(sel, name);
    if (m_document)
        m_document->GetPageList()->SelectPageByName(name);
    CDialogHelp::OnOK();
}
