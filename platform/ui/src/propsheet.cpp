// Property sheets, property pages and wizards.
#include "vx/ui/propsheet.h"

#include "vx/ui/res.h"

#include <QtCore/QEventLoop>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace vx {
// One set of texts shared by all sheets and handed out by reference, so a program can replace
// them. Button texts are read while a sheet is being created, so changes must come before that.
PropertySheetTexts& PropertySheetMessages()
{
    static PropertySheetTexts texts;
    return texts;
}
} // namespace vx

// ---- CPropertyPage --------------------------------------------------------------------------------

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate)
{
    if (nIDCaption)
        vx::LoadString(m_strCaption, nIDCaption);
}

CPropertyPage::CPropertyPage(const vx::DialogTemplate& dialogTemplate, LPCTSTR lpszCaption)
    : CDialog(dialogTemplate)
{
    if (lpszCaption)
        m_strCaption = lpszCaption;
}

CPropertyPage::~CPropertyPage()
{
    if (m_pSheet) {
        // A page that goes before its sheet leaves it.
        CPropertySheet* sheet = m_pSheet;
        // The page is looked up by pointer, and RemovePage clears m_pSheet, so the sheet keeps no
        // pointer to a page that is gone.
        int i = sheet->GetPageIndex(this);
        if (i >= 0)
            sheet->RemovePage(i);
    }
}

CString CPropertyPage::GetCaption() const
{
    // The first source that has a title wins: the header's title if its flag is set, then the
    // page's own caption, then the template's.
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return CString(m_psp.pszTitle);
    if (!m_strCaption.IsEmpty())
        return m_strCaption;
    return GetTemplate() ? GetTemplate()->caption : CString();
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    if (m_pSheet)
        m_pSheet->PageChanged(this, bChanged);
}

BOOL CPropertyPage::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

BOOL CPropertyPage::OnSetActive()
{
    // The first time OnInitDialog has put the data in already.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

// UpdateData(TRUE) moves the controls' contents into the members. If it fails, the FALSE travels
// through OnNotify as a refusal and the page stays in front.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Only notifications from the page's own sheet are handled below; those from child controls go
    // the normal dialog way.
    if (!hdr || !m_pSheet || hdr->hwndFrom != m_pSheet->m_hWnd)
        return CDialog::OnNotify(wParam, lParam, pResult);
    LRESULT r = 0;
    switch (hdr->code) {
    case PSN_SETACTIVE:
        // Here 0 means accepted and -1 refused, and ChangePage reads it so. The handlers return
        // TRUE for success, so most results are turned round before they are sent back.
        r = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        r = OnKillActive() ? FALSE : TRUE;
        break;
    case PSN_APPLY:
        r = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        break;
    case PSN_RESET:
        OnReset();
        break;
    case PSN_QUERYCANCEL:
        r = OnQueryCancel() ? FALSE : TRUE;
        break;
    case PSN_WIZBACK:
        // The wizard handlers' results pass through unchanged: 0 moves to the neighbouring page,
        // -1 stays, and any other value is the template id of the page to go to.
        r = OnWizardBack();
        break;
    case PSN_WIZNEXT:
        r = OnWizardNext();
        break;
    case PSN_WIZFINISH:
        r = OnWizardFinish() ? FALSE : TRUE;
        break;
    case PSN_HELP:
        break;
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = r;
    return TRUE;
}

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg) { return CWnd::PreTranslateMessage(pMsg); }

BOOL CPropertyPage::CreatePage(CPropertySheet* pSheet)
{
    // Page windows are created once, on first need, and calling this again is harmless. Resetting
    // m_bFirstSetActive belongs to creation, because a new window runs OnInitDialog again.
    if (m_hWnd)
        return TRUE;
    m_pSheet = pSheet;
    m_pParentWnd = pSheet;
    m_bFirstSetActive = true;
    return CreateFromTemplate(FALSE);
}

void CPropertyPage::PrepareTemplate(vx::DialogTemplate& t)
{
    // A page is a child of the sheet whatever its template says.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED)) |
              WS_CHILD;
    // Position comes from the sheet's Layout, and WS_VISIBLE was dropped above so that ShowPage
    // decides which page is seen.
    t.x = 0;
    t.y = 0;
}

// ---- CPropertySheet -------------------------------------------------------------------------------

CPropertySheet::CPropertySheet() { m_psh.pszCaption = m_strCaption.GetString(); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    vx::LoadString(m_strCaption, nIDCaption);
    // pszCaption points into m_strCaption's buffer, so it has to be set again after each change of
    // the string, as SetTitle does.
    m_psh.pszCaption = m_strCaption.GetString();
    m_psh.pParent = pParentWnd;
    m_psh.nStartPage = iSelectPage;
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_strCaption = pszCaption ? pszCaption : u"";
    m_psh.pszCaption = m_strCaption.GetString();
    m_psh.pParent = pParentWnd;
    m_psh.nStartPage = iSelectPage;
}

CPropertySheet::~CPropertySheet()
{
    // The sheet does not own its pages. They are cut loose first, so a page destroyed later does
    // not call RemovePage on a sheet that no longer exists.
    for (CPropertyPage* p : m_pages)
        p->m_pSheet = nullptr;
    if (m_hWnd)
        DestroyWindow();
    for (CWnd* w : m_ownControls)
        delete w;
}

QWidget* CPropertySheet::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    if (DWORD(cs.style) & WS_CHILD)
        return new QWidget(parentWidget);
    QWidget* owner = cs.pParent ? cs.pParent->GetWidget() : nullptr;
    // The dialog belongs to the parent's top-level window, even when the parent is a control deep
    // inside it. CreateSheet centres the sheet over that owner.
    if (owner)
        owner = owner->window();
    return new QWidget(owner, Qt::Dialog);
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage || std::find(m_pages.begin(), m_pages.end(), pPage) != m_pages.end())
        return;
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    if (m_hWnd) {
        // On a sheet that is already open the template is needed at once for the tab's caption. If
        // it cannot be loaded, the page is taken out again.
        if (!pPage->LoadTemplate()) {
            m_pages.pop_back();
            pPage->m_pSheet = nullptr;
            return;
        }
        AddTab(pPage, int(m_pages.size()) - 1);
    }
}

void CPropertySheet::AddTab(CPropertyPage* page, int at)
{
    // A wizard has no tab control, so there is nothing to add.
    if (m_pTab)
        m_pTab->InsertItem(at, page->GetCaption().GetString());
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= int(m_pages.size()))
        return;
    CPropertyPage* page = m_pages[size_t(nPage)];
    if (m_hWnd && nPage == m_nCurPage) {
        // Another page takes its place before it goes.
        int other = nPage + 1 < int(m_pages.size()) ? nPage + 1 : nPage - 1;
        // With no current page, ChangePage does not send PSN_KILLACTIVE, so the page that is
        // leaving cannot veto its own removal. The direction leads away from it, and ShowPage
        // forces the neighbour to the front if activation is refused.
        m_nCurPage = -1;
        if (other >= 0 && !ChangePage(other, nPage + 1 < int(m_pages.size()) ? 1 : -1))
            ShowPage(other);
    }
    m_pages.erase(m_pages.begin() + nPage);
    page->m_pSheet = nullptr;
    if (page->m_hWnd)
        page->DestroyWindow();
    if (m_pTab) {
        m_pTab->DeleteItem(nPage);
    }
    // Pages behind the removed one move down by one. With three pages and page 1 current, page 2
    // is activated first, and after the erase it is index 1, which is then selected in the tab.
    if (m_nCurPage > nPage)
        --m_nCurPage;
    else if (m_nCurPage == nPage)
        m_nCurPage = -1;
    if (m_pTab && m_nCurPage >= 0)
        m_pTab->SetCurSel(m_nCurPage);
    if (!m_hWnd && m_psh.nStartPage >= UINT(m_pages.size()) && m_psh.nStartPage > 0)
        m_psh.nStartPage = UINT(m_pages.size()) - 1;
    UpdateButtons();
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < int(m_pages.size()) ? m_pages[size_t(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

int CPropertySheet::GetActiveIndex() const
{
    // Before the window exists the start page counts as active, limited to the last page. With no
    // pages this is 0, for which GetPage returns null.
    if (!m_hWnd)
        return int(std::min<size_t>(m_psh.nStartPage, m_pages.empty() ? 0 : m_pages.size() - 1));
    return m_nCurPage;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= int(m_pages.size()))
        return FALSE;
    // Before creation the choice is only noted as the start page; no page is notified.
    if (!m_hWnd) {
        m_psh.nStartPage = UINT(nPage);
        return TRUE;
    }
    return ChangePage(nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

CTabCtrl* CPropertySheet::GetTabControl() const { return m_pTab; }

namespace {

// The title bar's text: the caption, in its properties form when the header asks for it.
CString ShownTitle(const CString& caption, DWORD headerFlags)
{
    // The caption is put where %1 stands in the shared "properties" text.
    if (!(headerFlags & PSH_PROPTITLE))
        return caption;
    CString t = vx::PropertySheetMessages().propertiesFor;
    t.Replace(u"%1", caption.GetString());
    return t;
}

} // namespace

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle)
{
    // The caption stays as given; the header's style says how the title bar shows it.
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    m_strCaption = lpszText ? lpszText : u"";
    m_psh.pszCaption = m_strCaption.GetString();
    if (m_hWnd)
        SetWindowText(ShownTitle(m_strCaption, m_psh.dwFlags).GetString());
}

CButton* CPropertySheet::Button(int id) const { return dynamic_cast<CButton*>(GetDlgItem(id)); }

BOOL CPropertySheet::CreateSheet(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle, bool modal)
{
    // A sheet that is open, or has no pages, cannot be created. Everything from here to the page
    // sizes resets what an earlier showing left behind, so the same object can be shown again.
    if (m_hWnd || m_pages.empty())
        return FALSE;
    m_bModal = modal;
    m_bEnded = false;
    m_nResult = -1;
    m_nCurPage = -1;
    m_bFinishShown = false;
    m_bCancelToClose = false;
    m_dwWizButtons = PSWIZB_BACK | PSWIZB_NEXT;
    for (CWnd* w : m_ownControls)
        delete w;
    m_ownControls.clear();
    m_pTab = nullptr;
    // The sheet is as big as its biggest page.
    m_pageSize = SIZE{0, 0};
    for (CPropertyPage* p : m_pages) {
        // All templates are loaded now because the common size is needed before any page window
        // exists. The windows themselves come later, when a page is first activated.
        if (!p->LoadTemplate())
            return FALSE;
        SIZE s = p->GetTemplatePixelSize();
        m_pageSize.cx = std::max(m_pageSize.cx, s.cx);
        m_pageSize.cy = std::max(m_pageSize.cy, s.cy);
    }
    QFontMetrics fm(QApplication::font());
    int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average character width over the 52 letters, rounded: a text width of 364 gives 364 / 26 =
    // 14, then (14 + 1) / 2 = 7. Both values are kept at 1 or more.
    m_baseUnits = SIZE{std::max(1, (w / 26 + 1) / 2), std::max(1, fm.height())};

    vx::DialogTemplate t;
    t.style = dwStyle == DWORD(-1) ? (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) : dwStyle;
    t.exStyle = dwExStyle;
    t.caption = ShownTitle(m_strCaption, m_psh.dwFlags);
    // The callback gets the template before the window is made, so changes it makes to style or
    // caption still take effect below.
    if ((m_psh.dwFlags & PSH_USECALLBACK) && m_psh.pfnCallback)
        m_psh.pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(&t));
    CWnd* parent = pParentWnd ? pParentWnd : m_psh.pParent;
    // Created hidden and at a token size; Layout sets the real size, and the caller shows the
    // sheet once it is complete.
    if (!CWnd::CreateEx(t.exStyle, u"#32770", t.caption.GetString(), t.style & ~WS_VISIBLE, CRect(0, 0, 10, 10), parent, 0))
        return FALSE;
    const vx::PropertySheetTexts& texts = vx::PropertySheetMessages();
    auto button = [this](int id, const CString& text, DWORD style) {
        auto* b = new CButton;
        // Listed before its window is created, so the object is freed with the sheet even if
        // creation fails.
        m_ownControls.push_back(b);
        b->CreateEx(0, u"Button", text.GetString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, CRect(0, 0, 10, 10), this,
                    UINT(id));
    };
    if (IsWizard()) {
        button(ID_WIZBACK, texts.back, BS_PUSHBUTTON);
        button(ID_WIZNEXT, texts.next, BS_DEFPUSHBUTTON);
        button(ID_WIZFINISH, texts.finish, BS_PUSHBUTTON);
        button(IDCANCEL, texts.cancel, BS_PUSHBUTTON);
    } else {
        m_pTab = new CTabCtrl;
        m_ownControls.push_back(m_pTab);
        m_pTab->CreateEx(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), this,
                         AFX_IDC_TAB_CONTROL);
        for (size_t i = 0; i < m_pages.size(); ++i)
            AddTab(m_pages[i], int(i));
        button(IDOK, texts.ok, BS_DEFPUSHBUTTON);
        button(IDCANCEL, texts.cancel, BS_PUSHBUTTON);
        if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
            button(ID_APPLY_NOW, texts.apply, BS_PUSHBUTTON);
    }
    if (m_psh.dwFlags & PSH_HASHELP)
        button(IDHELP, texts.help, BS_PUSHBUTTON);
    Layout();
    // Page handlers and the callback run during the next steps and may close the sheet. The saved
    // handle is what tells whether the window is still there.
    HWND self = m_hWnd;
    int start = int(std::min<size_t>(m_psh.nStartPage, m_pages.size() - 1));
    // If every candidate refuses activation there is no old page to return to, so the start page
    // is shown regardless. A sheet is not opened without a page.
    if (!ChangePage(start, 1) && m_nCurPage < 0 && !ShowPage(start)) {
        DestroyWindow();
        return FALSE;
    }
    if (!IsWindow(self))
        return FALSE;
    if ((m_psh.dwFlags & PSH_USECALLBACK) && m_psh.pfnCallback)
        m_psh.pfnCallback(m_hWnd, PSCB_INITIALIZED, 0);
    // Sent once the buttons and the first page exist, so a derived OnInitDialog can already work
    // with them.
    SendMessage(WM_INITDIALOG);
    if (!IsWindow(self))
        return FALSE;
    UpdateButtons();
    // A popup is centred over its owner's window, or on the primary screen's free area when it has
    // no owner. A child sheet stays where its parent puts it.
    if (!(t.style & WS_CHILD)) {
        QWidget* owner = m_pWidget->parentWidget();
        QRect area = owner ? owner->geometry() : QRect();
        if (!owner && QGuiApplication::primaryScreen())
            area = QGuiApplication::primaryScreen()->availableGeometry();
        if (area.isValid())
            m_pWidget->move(area.center() - QPoint(m_pWidget->width() / 2, m_pWidget->height() / 2));
    }
    return TRUE;
}

void CPropertySheet::Layout()
{
    // Dialog units to pixels: a horizontal unit is a quarter of the base width, a vertical one an
    // eighth of the base height. With base units 7 by 16 the margins are 12 and 14, and a button
    // is 88 by 28, as MulDiv rounds 87.5 up.
    const int mx = MulDiv(7, m_baseUnits.cx, 4), my = MulDiv(7, m_baseUnits.cy, 8);
    const int bw = MulDiv(50, m_baseUnits.cx, 4), bh = MulDiv(14, m_baseUnits.cy, 8);
    const int gap = MulDiv(4, m_baseUnits.cx, 4);
    int pageX = mx, pageY = my;
    if (m_pTab && m_pTab->GetWidget()) {
        int th = std::max(m_pTab->GetWidget()->sizeHint().height(), bh);
        m_pTab->MoveWindow(mx, my, m_pageSize.cx + 2 * gap, th);
        pageX = mx + gap;
        pageY = my + th + gap;
    }
    const int buttonsY = pageY + m_pageSize.cy + my;
    // Wide enough for the page, but never narrower than four buttons with their gaps and the
    // margins. With the numbers above that minimum is 4 * (88 + 7) + 24 = 404.
    const int width = std::max(pageX + m_pageSize.cx + mx + (m_pTab ? gap : 0), 4 * (bw + gap) + 2 * mx);
    // Right to left: help, apply / cancel, then OK or the wizard's pair.
    int x = width - mx - bw;
    auto place = [&](int id, bool skipGap = false) {
        // x moves left only when the button exists, so a missing Help or Apply leaves no hole in
        // the row.
        if (CWnd* b = GetDlgItem(id)) {
            b->MoveWindow(x, buttonsY, bw, bh);
            x -= bw + (skipGap ? 0 : gap);
        }
    };
    place(IDHELP);
    if (IsWizard()) {
        place(IDCANCEL);
        x -= gap;
        // Next and Finish share one place.
        if (CWnd* f = GetDlgItem(ID_WIZFINISH))
            f->MoveWindow(x, buttonsY, bw, bh);
        // The gap is skipped, so Back sits directly against Next.
        place(ID_WIZNEXT, true);
        place(ID_WIZBACK);
    } else {
        place(ID_APPLY_NOW);
        place(IDCANCEL);
        place(IDOK);
    }
    // Only pages that have a window can be moved, which is why Layout runs again whenever a page
    // has just been created.
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd)
            p->MoveWindow(pageX, pageY, m_pageSize.cx, m_pageSize.cy);
    m_pWidget->setFixedSize(width, buttonsY + bh + my);
}

LRESULT CPropertySheet::NotifyPage(CPropertyPage* page, UINT code, LPARAM lParam)
{
    // A page that was never opened has no objection: 0 is the accepting answer to each of the
    // sheet's questions.
    if (!page || !page->m_hWnd)
        return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = m_hWnd;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lParam;
    // SendMessage returns only after the page has handled the notification, so the structure can
    // live on the stack. Its hwndFrom is what the page's OnNotify checks.
    return page->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

int CPropertySheet::FindPageById(UINT id) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->GetTemplateId() == id)
            return int(i);
    return -1;
}

// Brings a page to the front without asking anyone; the questions belong to ChangePage. The page's
// window is created here if it is still missing, and m_nCurPage changes only once that has worked.
BOOL CPropertySheet::ShowPage(int nPage)
{
    CPropertyPage* page = GetPage(nPage);
    if (!page || (!page->m_hWnd && !page->CreatePage(this)))
        return FALSE;
    Layout();
    for (CPropertyPage* p : m_pages)
        if (p != page && p->m_hWnd)
            p->ShowWindow(SW_HIDE);
    page->ShowWindow(SW_SHOW);
    m_nCurPage = nPage;
    if (m_pTab)
        m_pTab->SetCurSel(nPage);
    return TRUE;
}

BOOL CPropertySheet::ChangePage(int nPage, int dir)
{
    // Refuses to nest: a page that asks for another page from inside its own activation handler
    // gets FALSE. The guard below clears the flag on every way out.
    if (m_bChanging || nPage < 0 || nPage >= int(m_pages.size()))
        return FALSE;
    struct Guard {
        bool& f;
        ~Guard() { f = false; }
    } guard{m_bChanging};
    m_bChanging = true;
    const int old = m_nCurPage;
    // The old page stores its data here and may refuse to go. Choosing the page that is already
    // current skips this question but still sends PSN_SETACTIVE.
    if (old >= 0 && old != nPage && NotifyPage(m_pages[size_t(old)], PSN_KILLACTIVE) != 0)
        return FALSE;
    // A page that refuses activation passes it on in the direction of travel.
    int candidate = nPage;
    // The limit on tries stops pages that keep redirecting to each other by id.
    for (size_t tries = 0; candidate >= 0 && candidate < int(m_pages.size()) && tries <= m_pages.size(); ++tries) {
        CPropertyPage* page = m_pages[size_t(candidate)];
        if (!page->m_hWnd && !page->CreatePage(this))
            return FALSE;
        if (!m_hWnd)
            return FALSE;
        Layout();
        LRESULT r = NotifyPage(page, PSN_SETACTIVE);
        // The handler may have closed the sheet, so the window is checked before anything else is
        // touched.
        if (!m_hWnd)
            return FALSE;
        if (r == 0)
            return ShowPage(candidate);
        if (r == -1) {
            // Without a direction, as after a click on a tab, there is no next page to try. With
            // dir 1, a refusal by page 1 leads to page 2.
            if (dir == 0)
                break;
            candidate += dir;
        } else {
            // Any other answer is a template id; an unknown one gives -1, which ends the loop.
            candidate = FindPageById(UINT(r));
        }
    }
    // Nobody took it: the old page stays.
    if (old >= 0 && old < int(m_pages.size())) {
        // The old page has already been told that it is being left, so it is activated again. Its
        // answer is ignored, as there is nowhere else to go.
        NotifyPage(m_pages[size_t(old)], PSN_SETACTIVE);
        ShowPage(old);
    }
    return FALSE;
}

void CPropertySheet::PageChanged(CPropertyPage* pPage, BOOL bChanged)
{
    if (pPage)
        pPage->m_bModified = bChanged;
    UpdateButtons();
}

void CPropertySheet::UpdateButtons()
{
    if (!m_hWnd)
        return;
    if (!IsWizard()) {
        // Apply is enabled while at least one opened page has unsaved changes.
        if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
            apply->EnableWindow(std::any_of(m_pages.begin(), m_pages.end(),
                                            [](CPropertyPage* p) { return p->m_hWnd && p->IsModified(); }));
        return;
    }
    CWnd* back = GetDlgItem(ID_WIZBACK);
    CWnd* next = GetDlgItem(ID_WIZNEXT);
    CWnd* finish = GetDlgItem(ID_WIZFINISH);
    if (!back || !next || !finish)
        return;
    // Once a finish text has been set, Finish stands alone and the button flags no longer matter.
    if (m_bFinishShown) {
        back->ShowWindow(SW_HIDE);
        next->ShowWindow(SW_HIDE);
        finish->ShowWindow(SW_SHOW);
        finish->EnableWindow(TRUE);
        return;
    }
    back->EnableWindow((m_dwWizButtons & PSWIZB_BACK) != 0);
    // Next and Finish occupy the same place, so just one of them is shown. PSWIZB_DISABLEDFINISH
    // shows Finish greyed, because only PSWIZB_FINISH enables it.
    const bool finishing = m_dwWizButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    next->ShowWindow(finishing ? SW_HIDE : SW_SHOW);
    next->EnableWindow((m_dwWizButtons & PSWIZB_NEXT) != 0);
    finish->ShowWindow(finishing ? SW_SHOW : SW_HIDE);
    finish->EnableWindow((m_dwWizButtons & PSWIZB_FINISH) != 0);
}

BOOL CPropertySheet::Apply(BOOL bOK)
{
    CPropertyPage* cur = GetActivePage();
    // The current page must hand over its data before any page applies it; if its data is not
    // valid, nothing is applied at all.
    if (cur && NotifyPage(cur, PSN_KILLACTIVE) != 0)
        return FALSE;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CPropertyPage* p = m_pages[i];
        // Pages that were never opened have nothing to apply. Pages that applied before a later
        // one refuses are not rolled back.
        if (!p->m_hWnd)
            continue;
        LRESULT r = NotifyPage(p, PSN_APPLY, bOK);
        if (!m_hWnd)
            return FALSE;
        if (r == PSNRET_INVALID) {
            // The page that refused comes to the front.
            if (int(i) != m_nCurPage)
                ChangePage(int(i), 0);
            return FALSE;
        }
        if (r == PSNRET_INVALID_NOCHANGEPAGE)
            return FALSE;
    }
    // The changed marks are cleared only after every page has agreed, so Apply stays available
    // after a refusal.
    for (CPropertyPage* p : m_pages)
        p->m_bModified = FALSE;
    UpdateButtons();
    return TRUE;
}

void CPropertySheet::DoCancel()
{
    CPropertyPage* cur = GetActivePage();
    // Only the page in front may veto the cancel. After that each opened page gets PSN_RESET.
    if (cur && NotifyPage(cur, PSN_QUERYCANCEL) != 0)
        return;
    for (CPropertyPage* p : m_pages)
        if (p->m_hWnd)
            NotifyPage(p, PSN_RESET);
    EndDialog(IDCANCEL);
}

void CPropertySheet::DoButton(int id)
{
    if (!m_hWnd || m_bEnded)
        return;
    CWnd* b = GetDlgItem(id);
    // Clicks, keys and posted messages all end up here, so a disabled button is ignored however it
    // was triggered.
    if (b && !b->IsWindowEnabled())
        return;
    CPropertyPage* cur = GetActivePage();
    switch (id) {
    case ID_WIZBACK:
    case ID_WIZNEXT: {
        if (!IsWizard() || !cur)
            return;
        const bool forward = id == ID_WIZNEXT;
        LRESULT r = NotifyPage(cur, forward ? PSN_WIZNEXT : PSN_WIZBACK);
        if (r == -1 || !m_hWnd)
            return;
        // Next on page 1 with answer 0 leads to page 2. From the last page the target is out of
        // range, and nothing happens.
        int target = r == 0 ? m_nCurPage + (forward ? 1 : -1) : FindPageById(UINT(r));
        if (target < 0 || target >= int(m_pages.size()))
            return;
        ChangePage(target, forward ? 1 : -1);
        return;
    }
    case ID_WIZFINISH:
        if (!IsWizard() || (cur && NotifyPage(cur, PSN_WIZFINISH) != 0))
            return;
        EndDialog(ID_WIZFINISH);
        return;
    case IDOK:
        if (Apply(TRUE))
            EndDialog(IDOK);
        return;
    case ID_APPLY_NOW:
        Apply(FALSE);
        return;
    case IDCANCEL:
        DoCancel();
        return;
    case IDHELP:
        NotifyPage(cur, PSN_HELP);
        return;
    default:
        return;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const bool own = id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW || id == IDHELP || id == ID_WIZBACK ||
                     id == ID_WIZNEXT || id == ID_WIZFINISH;
    if (own && HIWORD(wParam) == BN_CLICKED) {
        // A handler of the derived sheet's map may take the command first.
        if (CWnd::OnCommand(wParam, lParam))
            return TRUE;
        DoButton(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && m_pTab && hdr->hwndFrom == m_pTab->m_hWnd) {
        if (hdr->code == TCN_SELCHANGE) {
            int want = m_pTab->GetCurSel();
            // The tab control has already moved its selection, so a refused change has to put it
            // back on the page still shown.
            if (!ChangePage(want, 0) && m_nCurPage >= 0)
                m_pTab->SetCurSel(m_nCurPage);
            if (pResult)
                *pResult = 0;
            return TRUE;
        }
        if (hdr->code == TCN_SELCHANGING) {
            // FALSE lets the tab control go ahead. The page is asked afterwards, at TCN_SELCHANGE.
            if (pResult)
                *pResult = FALSE;
            return TRUE;
        }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN || !m_hWnd)
        return CWnd::PreTranslateMessage(pMsg);
    auto usable = [this](int id) {
        CWnd* b = GetDlgItem(id);
        // Shown or not yet: hidden only when the sheet hid it.
        return b && b->IsWindowEnabled() && b->GetWidget() && !b->GetWidget()->isHidden();
    };
    if (pMsg->wParam == VK_ESCAPE) {
        if (usable(IDCANCEL))
            DoButton(IDCANCEL);
        // Escape is consumed even when Cancel cannot be used, so it does not reach the page.
        return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) {
        CWnd* focus = CWnd::FromHandle(pMsg->hwnd);
        // A multi-line edit that wants Return keeps the key for its line breaks.
        if (auto* edit = dynamic_cast<CEdit*>(focus);
            edit && (edit->GetStyle() & ES_MULTILINE) && (edit->GetStyle() & ES_WANTRETURN))
            return FALSE;
        if (!IsWizard())
            DoButton(IDOK);
        else if (usable(ID_WIZNEXT))
            DoButton(ID_WIZNEXT);
        else if (usable(ID_WIZFINISH))
            DoButton(ID_WIZFINISH);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Finds a page by window handle if one is given and known, otherwise takes the other parameter
    // as the index.
    auto pageOf = [this](WPARAM w, LPARAM l) {
        if (auto h = reinterpret_cast<HWND>(l))
            for (size_t i = 0; i < m_pages.size(); ++i)
                if (m_pages[i]->m_hWnd == h)
                    return int(i);
        return int(w);
    };
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        DoButton(IDCANCEL);
        return 0;
    case PSM_SETCURSEL:
        return SetActivePage(pageOf(wParam, lParam));
    case PSM_REMOVEPAGE:
        RemovePage(pageOf(wParam, lParam));
        return 0;
    case PSM_ADDPAGE:
        AddPage(reinterpret_cast<CPropertyPage*>(lParam));
        return TRUE;
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
        // These two messages carry the page's handle in wParam, so the arguments are swapped. The
        // index -1 makes an unknown handle match no page, and the message is ignored.
        int i = pageOf(WPARAM(-1), LPARAM(wParam));
        if (CPropertyPage* p = GetPage(i))
            PageChanged(p, message == PSM_CHANGED);
        return 0;
    }
    case PSM_CANCELTOCLOSE:
        // Nothing can be undone any more: Cancel goes, OK closes.
        m_bCancelToClose = true;
        if (CWnd* c = GetDlgItem(IDCANCEL))
            c->EnableWindow(FALSE);
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->SetWindowText(vx::PropertySheetMessages().close.GetString());
        return 0;
    case PSM_APPLY:
        return Apply(FALSE);
    case PSM_SETTITLEW:
        SetTitle(reinterpret_cast<LPCTSTR>(lParam), UINT(wParam));
        return 0;
    case PSM_SETWIZBUTTONS:
        m_dwWizButtons = DWORD(lParam);
        UpdateButtons();
        return 0;
    case PSM_SETFINISHTEXTW:
        if (CWnd* f = GetDlgItem(ID_WIZFINISH))
            f->SetWindowText(reinterpret_cast<LPCTSTR>(lParam) ? reinterpret_cast<LPCTSTR>(lParam) : u"");
        m_bFinishShown = true;
        UpdateButtons();
        return 0;
    case PSM_PRESSBUTTON: {
        // The order follows the PSBTN_ numbers, which index this table: PSBTN_OK is 3 and gives
        // IDOK.
        static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
        if (wParam >= std::size(ids))
            return FALSE;
        const int id = ids[wParam];
        if (id == ID_WIZFINISH)
            m_nResult = ID_WIZFINISH;
        CWnd* b = GetDlgItem(id);
        // Posted rather than sent, so a page can press a button from its own handler and return
        // before the sheet acts on it or closes.
        return PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(BN_CLICKED))),
                           reinterpret_cast<LPARAM>(b ? b->m_hWnd : nullptr));
    }
    case PSM_GETTABCONTROL:
        return reinterpret_cast<LRESULT>(m_pTab ? m_pTab->m_hWnd : nullptr);
    case PSM_GETCURRENTPAGEHWND: {
        // Once the sheet has ended no page is reported, even though a modal sheet's windows still
        // exist until DoModal cleans up.
        CPropertyPage* p = m_bEnded ? nullptr : GetPage(m_nCurPage);
        return reinterpret_cast<LRESULT>(p ? p->m_hWnd : nullptr);
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CPropertySheet::EndDialog(int nEndID)
{
    m_nResult = nEndID;
    m_bEnded = true;
    // A modal sheet is only hidden here and its loop stopped. DoModal destroys the window later,
    // so handlers still running further up keep valid windows; a modeless sheet has no such caller
    // and goes at once.
    if (m_bModal) {
        if (m_pWidget)
            m_pWidget->hide();
        if (m_pLoop)
            m_pLoop->quit();
    } else if (m_hWnd) {
        DestroyWindow();
    }
}

INT_PTR CPropertySheet::DoModal()
{
    // -1 reports that the sheet could not be created; a window left half built is removed first.
    if (!CreateSheet(m_psh.pParent, DWORD(-1), 0, true)) {
        if (m_hWnd)
            DestroyWindow();
        return -1;
    }
    // A handler may have ended the sheet while it was being created, and then the loop must not
    // start.
    if (!m_bEnded) {
        QEventLoop loop;
        m_pLoop = &loop;
        // If the widget is destroyed without EndDialog, this still ends the loop, and the result
        // below becomes IDCANCEL.
        QObject::connect(m_pWidget, &QObject::destroyed, &loop, &QEventLoop::quit);
        m_pWidget->setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        // Asked again because showing the sheet can run handlers too. A quit given before exec has
        // no effect, so the loop would not end.
        if (!m_bEnded)
            loop.exec(QEventLoop::DialogExec);
        m_pLoop = nullptr;
    }
    INT_PTR result = m_bEnded ? m_nResult : IDCANCEL;
    if (m_hWnd)
        DestroyWindow();
    m_nCurPage = -1;
    return result;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    if (dwStyle == DWORD(-1))
        dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    m_psh.dwFlags |= PSH_MODELESS;
    if (!CreateSheet(pParentWnd, dwStyle, dwExStyle, false))
        return FALSE;
    // CreateSheet strips WS_VISIBLE from the window's style, so a sheet meant to be visible is
    // shown here, after its pages and buttons are in place.
    if (dwStyle & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}
