// Dialogs from resource templates.
#include "vx/ui/dlg.h"
#include "vx/ui/cursor.h"

#include "vx/base/exceptions.h"
#include "vx/ui/msgbox.h"

#include <QtCore/QEventLoop>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>

#include <algorithm>

// Dialogs are built here from templates measured in font-based units and driven until they end.
// Creation loads a template, derives the base units from its font, makes the hidden window, then
// the controls, and sends WM_INITDIALOG before anything is shown. A modal run adds a local event
// loop that EndDialog stops through m_pLoop, with m_bEnded and m_nModalResult carrying the
// outcome. OK passes through UpdateData and DoDataExchange first, while Cancel skips them. The key
// handling turns Return and Escape into WM_COMMAND messages, so keys and buttons reach the same
// handlers.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// Starts from the application font, so a template without a face or a positive size inherits that
// part.
QFont TemplateFont(const vx::DialogTemplate& t)
{
    QFont f = QApplication::font();
    if (!t.faceName.IsEmpty())
        f.setFamily(QString::fromUtf16(t.faceName.GetString(), t.faceName.GetLength()));
    if (t.pointSize > 0)
        f.setPointSize(t.pointSize);
    return f;
}

// The classic base units of a font: the average width of the Latin letters, rounded, and the
// character height.
SIZE BaseUnits(const QFont& f)
{
    QFontMetrics fm(f);
    int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves with rounding up: 52 letters measuring 338 pixels give 338 / 26 = 13, and (13 + 1) /
    // 2 = 7 for a true average of 6.5.
    SIZE s{(w / 26 + 1) / 2, fm.height()};
    // A unit of zero would collapse each mapped rectangle to nothing.
    if (s.cx <= 0)
        s.cx = 1;
    if (s.cy <= 0)
        s.cy = 1;
    return s;
}

} // namespace

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate)
{
    m_nIDHelp = nIDTemplate;
}

// m_bIndirect makes LoadTemplate use this copy and never look in the resource library.
CDialog::CDialog(const vx::DialogTemplate& dialogTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_pTemplate(std::make_shared<vx::DialogTemplate>(dialogTemplate)), m_bIndirect(true)
{
}

CDialog::~CDialog()
{
    // The window goes while the control objects still exist; they are freed only afterwards.
    if (m_hWnd)
        DestroyWindow();
    m_controls.clear();
}

// With a template id the lookup is repeated on each creation and replaces the previous copy; an id
// that is not found fails even if an earlier copy is still held. An indirect dialog just needs its
// stored template.
BOOL CDialog::LoadTemplate()
{
    if (m_nIDTemplate && !m_bIndirect) {
        vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
        const vx::DialogTemplate* t = lib ? lib->FindDialog(m_nIDTemplate) : nullptr;
        if (!t)
            return FALSE;
        // A copy: the library may be replaced while the dialog lives.
        m_pTemplate = std::make_shared<vx::DialogTemplate>(*t);
    }
    return m_pTemplate != nullptr;
}

// Works from the template's own font rather than m_baseUnits, so the size can be asked once a
// template is held, before a window exists. With units of 7 by 16, a template of 200 by 100 gives
// 350 by 200 pixels.
SIZE CDialog::GetTemplatePixelSize() const
{
    if (!m_pTemplate)
        return SIZE{0, 0};
    SIZE units = BaseUnits(TemplateFont(*m_pTemplate));
    return SIZE{MulDiv(m_pTemplate->cx, units.cx, 4), MulDiv(m_pTemplate->cy, units.cy, 8)};
}

// FALSE means the dialog does not own this control and has left it untouched. After TRUE the
// object is deleted and the caller's pointer is dead.
BOOL CDialog::ReleaseTemplateControl(CWnd* pControl)
{
    auto it = std::find_if(m_controls.begin(), m_controls.end(), [pControl](const auto& c) { return c.get() == pControl; });
    if (it == m_controls.end())
        return FALSE;
    // Ownership leaves the list before the window is destroyed, so code running during
    // DestroyWindow no longer finds the control in m_controls.
    std::unique_ptr<CWnd> gone = std::move(*it);
    m_controls.erase(it);
    if (gone->m_hWnd)
        gone->DestroyWindow();
    return TRUE;
}

QWidget* CDialog::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    // Dialogs and pages paint through WM_PAINT like any window: previews and owner-drawn faces
    // are drawn in their OnPaint.
    if (DWORD(cs.style) & WS_CHILD)
        return CreatePaintingWidget(parentWidget, false);
    QWidget* owner = cs.pParent ? cs.pParent->GetWidget() : nullptr;
    // The owner is the top-level window, even when the parent given is a control deep inside it.
    if (owner)
        owner = owner->window();
    return CreatePaintingWidget(owner, true);
}

// FALSE if a window already exists, no template is found, the window cannot be made, or it is
// destroyed during WM_INITDIALOG. TRUE does not mean the dialog is still running: OnInitDialog may
// already have called EndDialog.
BOOL CDialog::CreateFromTemplate(BOOL bModal)
{
    if (m_hWnd || !LoadTemplate())
        return FALSE;
    // Runs before the font, size and controls are read from the template, so what it does to the
    // template counts for all of them.
    PrepareTemplate(*m_pTemplate);
    const vx::DialogTemplate& t = *m_pTemplate;
    m_controls.clear();
    // Clears what an earlier run left, so one object can be shown again. The result stays -1
    // unless EndDialog sets another.
    m_bEnded = false;
    m_nModalResult = -1;
    const QFont font = TemplateFont(t);
    // Must be set before the first MapDialogRect call, which scales by it.
    m_baseUnits = BaseUnits(font);
    CRect rc(0, 0, t.cx, t.cy);
    MapDialogRect(&rc);
    // Kept hidden until the controls exist and OnInitDialog has filled them; t.style still tells
    // below whether to show it.
    DWORD style = t.style & ~WS_VISIBLE;
    // Only a child dialog takes its position from the template; others are centred below.
    if (style & WS_CHILD)
        rc.OffsetRect(MulDiv(t.x, m_baseUnits.cx, 4), MulDiv(t.y, m_baseUnits.cy, 8));
    if (!CWnd::CreateEx(t.exStyle, u"#32770", t.caption.GetString(), style, rc, m_pParentWnd, 0))
        return FALSE;
    m_pWidget->setFont(font);
    // The template gives the client size; a dialog keeps it.
    m_pWidget->setFixedSize(rc.Width(), rc.Height());
    if (!(style & WS_CHILD)) {
        QWidget* owner = m_pWidget->parentWidget();
        QRect area = owner ? owner->geometry() : QRect();
        if (!owner && QGuiApplication::primaryScreen())
            area = QGuiApplication::primaryScreen()->availableGeometry();
        // For an area of 1920 by 1080 at the origin the centre is (959, 539), so a 400 by 300
        // dialog lands at (759, 389).
        if (area.isValid())
            m_pWidget->move(area.center() - QPoint(rc.Width() / 2, rc.Height() / 2));
    }
    for (const vx::DialogControl& c : t.controls) {
        // Edges are mapped, not widths, so controls that touch in the template still touch after
        // rounding. With a unit width of 7, x 10 and width 25 give edges 18 and 61.
        CRect r(c.x, c.y, c.x + c.cx, c.y + c.cy);
        MapDialogRect(&r);
        CWnd* w = vx::CreateTemplateControl(c.className, c.text, c.style, c.exStyle, r, this, UINT(c.id));
        // A control that cannot be made is left out, and the dialog is still created without it.
        if (!w)
            continue;
        // The classic template height of a combo box includes its dropped list, so only the width
        // is taken from the template.
        if (auto* combo = qobject_cast<QComboBox*>(w->GetWidget()))
            combo->resize(r.Width(), combo->sizeHint().height());
        m_controls.emplace_back(w);
    }
    // OnInitDialog may destroy the window, so its handle is kept to test afterwards.
    HWND self = m_hWnd;
    // A nonzero answer asks for the default focus; a handler that has set the focus itself returns
    // FALSE.
    BOOL focusDefault = BOOL(SendMessage(WM_INITDIALOG));
    if (!IsWindow(self))
        return FALSE;
    // A window of its own (not a bar's or a sheet's page, whose window keeps its focus).
    if (focusDefault && !(style & WS_CHILD)) {
        // The children, not the template's list: DDX_Control may have put members in. The
        // dialog is not shown yet, so a control counts as visible unless it was hidden itself.
        for (CWnd* c : GetChildren()) {
            if ((c->GetStyle() & WS_TABSTOP) && c->IsWindowEnabled() && c->GetWidget() && !c->GetWidget()->isHidden()) {
                c->GetWidget()->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    // A modeless dialog shows itself only if the template says so; DoModal does its own showing.
    if (!bModal && (t.style & WS_VISIBLE) && !m_bEnded)
        ShowWindow(SW_SHOW);
    return TRUE;
}

// Returns the value given to EndDialog, or -1 when creation fails or the window goes away without
// EndDialog.
INT_PTR CDialog::DoModal()
{
    if (!CreateFromTemplate(TRUE))
        return -1;
    // EndDialog called from OnInitDialog skips the loop, and the dialog is never shown.
    if (!m_bEnded) {
        QEventLoop loop;
        m_pLoop = &loop;
        // If the widget is destroyed by other means than EndDialog, the loop must still end.
        QObject::connect(m_pWidget, &QObject::destroyed, &loop, &QEventLoop::quit);
        m_pWidget->setWindowModality(Qt::ApplicationModal);
        ShowWindow(SW_SHOW);
        // Showing can run handlers that end the dialog. A quit before exec has no effect, so
        // entering the loop then would hang.
        if (!m_bEnded)
            loop.exec(QEventLoop::DialogExec);
        // The loop is a local; a later EndDialog must not reach it.
        m_pLoop = nullptr;
    }
    INT_PTR result = m_nModalResult;
    if (m_hWnd)
        DestroyWindow();
    m_controls.clear();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_nIDHelp = nIDTemplate;
    m_bIndirect = false;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return CreateFromTemplate(FALSE);
}

BOOL CDialog::CreateIndirect(const vx::DialogTemplate& dialogTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = 0;
    m_bIndirect = true;
    m_pTemplate = std::make_shared<vx::DialogTemplate>(dialogTemplate);
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return CreateFromTemplate(FALSE);
}

// Hides the window but does not destroy it: DoModal does that once its loop returns, while a
// modeless dialog keeps its window until other code destroys it.
void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_pWidget)
        m_pWidget->hide();
    if (m_pLoop)
        m_pLoop->quit();
}

// Loads the members into the controls. An override that fills controls made by DDX_Control must
// call this first.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // Refused input leaves the dialog open, with the message already shown and the focus on the
    // field.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

// TRUE moves controls to members, FALSE members to controls. A refusal arrives as the
// CUserException thrown by CDataExchange::Fail and becomes FALSE; fields exchanged before it keep
// their new values.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException&) {
        return FALSE;
    }
    return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        // Closing the window is Cancel.
        SendMessage(WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_NEXTDLGCTL:
        // A nonzero low word of lParam means wParam is a control's handle; otherwise wParam is a
        // direction, nonzero for backwards.
        if (LOWORD(DWORD(lParam))) {
            CWnd* c = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
            if (c && IsChild(c))
                GotoDlgCtrl(c);
        } else if (wParam) {
            PrevDlgCtrl();
        } else {
            NextDlgCtrl();
        }
        return 0;
    case WM_HELP:
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// TRUE means the key is used up and goes no further. Only key presses are looked at; other
// messages go to CWnd.
BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN || !m_hWnd)
        return CWnd::PreTranslateMessage(pMsg);
    if (pMsg->wParam == VK_F1 && !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000) &&
        !(GetKeyState(VK_MENU) & 0x8000)) {
        // F1 asks the focus control for help; a control that does not answer passes it up.
        CWnd* target = CWnd::FromHandle(pMsg->hwnd);
        if (!target || (target != this && !IsChild(target)))
            target = this;
        HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, target->GetDlgCtrlID(), target->m_hWnd, 0, {0, 0}};
        GetCursorPos(&hi.MousePos);
        target->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        return TRUE;
    }
    if (pMsg->wParam == VK_ESCAPE) {
        CWnd* cancel = GetDlgItem(IDCANCEL);
        // A disabled Cancel button blocks Escape too, but a dialog with no such button can still
        // be cancelled.
        if (cancel && !cancel->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(IDCANCEL), WORD(BN_CLICKED))),
                    reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
        return TRUE;
    }
    if (pMsg->wParam == VK_RETURN) {
        // A multi-line edit that wants Return keeps it.
        CWnd* focus = CWnd::FromHandle(pMsg->hwnd);
        if (auto* edit = dynamic_cast<CEdit*>(focus);
            edit && (edit->GetStyle() & ES_MULTILINE) && (edit->GetStyle() & ES_WANTRETURN))
            return FALSE;
        CWnd* def = nullptr;
        // The first default push button wins, wherever the focus is.
        for (CWnd* c : GetChildren()) {
            auto* b = dynamic_cast<CButton*>(c);
            if (b && b->m_hWnd && b->GetButtonStyle() == BS_DEFPUSHBUTTON) {
                def = b;
                break;
            }
        }
        // Without a default button Return means IDOK, and the command is sent even if no such
        // control exists.
        int id = def ? def->GetDlgCtrlID() : IDOK;
        if (!def)
            def = GetDlgItem(IDOK);
        if (def && !def->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(id), WORD(BN_CLICKED))),
                    reinterpret_cast<LPARAM>(def ? def->m_hWnd : nullptr));
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (!pWndCtrl || !pWndCtrl->m_hWnd)
        return;
    pWndCtrl->SetFocus();
    // As the classic dialog does for the tab key: an edit gets its text selected.
    if (auto* e = dynamic_cast<CEdit*>(pWndCtrl); e && !(e->GetStyle() & ES_MULTILINE))
        e->SetSel(0, -1);
}

// Finds the next usable tab stop in child order, wrapping round; null when there is none.
CWnd* CDialog::StepDlgCtrl(int step) const
{
    std::vector<CWnd*> kids = GetChildren();
    if (kids.empty())
        return nullptr;
    // The dialog's own focus widget: the window need not be the active one.
    QWidget* fw = m_pWidget ? m_pWidget->focusWidget() : nullptr;
    // The focus may sit on an inner widget of a compound control, so ancestors match as well.
    auto at = std::find_if(kids.begin(), kids.end(), [fw](CWnd* c) {
        return fw && c->GetWidget() && (c->GetWidget() == fw || c->GetWidget()->isAncestorOf(fw));
    });
    const int n = int(kids.size());
    // With no focus, the start is chosen so that the first step lands on the first child going
    // forward, or the last going backward.
    int start = at == kids.end() ? (step > 0 ? n - 1 : 0) : int(at - kids.begin());
    // Running up to n comes back to the start, so a lone tab stop finds itself.
    for (int k = 1; k <= n; ++k) {
        // The second modulo keeps the index positive: from 0 with step -1 and five children, -1
        // becomes 4.
        CWnd* c = kids[size_t(((start + step * k) % n + n) % n)];
        QWidget* w = c->GetWidget();
        if ((c->GetStyle() & WS_TABSTOP) && c->IsWindowEnabled() && w && !w->isHidden())
            return c;
    }
    return nullptr;
}

void CDialog::NextDlgCtrl() const
{
    if (CWnd* c = StepDlgCtrl(+1))
        const_cast<CDialog*>(this)->GotoDlgCtrl(c);
}

void CDialog::PrevDlgCtrl() const
{
    if (CWnd* c = StepDlgCtrl(-1))
        const_cast<CDialog*>(this)->GotoDlgCtrl(c);
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. The
// base units come from CreateFromTemplate, so the result means nothing before that.
void CDialog::MapDialogRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    lpRect->left = MulDiv(lpRect->left, m_baseUnits.cx, 4);
    lpRect->right = MulDiv(lpRect->right, m_baseUnits.cx, 4);
    lpRect->top = MulDiv(lpRect->top, m_baseUnits.cy, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, m_baseUnits.cy, 8);
}

// ---- items ------------------------------------------------------------------------------------

void CDialog::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    if (CWnd* w = GetDlgItem(nID))
        w->SetWindowText(lpszString);
}

int CDialog::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    if (CWnd* w = GetDlgItem(nID))
        w->GetWindowText(rString);
    return rString.GetLength();
}

int CDialog::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    if (!lpStr || nMaxCount <= 0)
        return 0;
    CWnd* w = GetDlgItem(nID);
    if (!w) {
        lpStr[0] = 0;
        return 0;
    }
    return w->GetWindowText(lpStr, nMaxCount);
}

namespace vx {
// Spaces, an optional sign, decimal digits, spaces; FALSE for anything else or overflow.
bool ParseDialogInteger(const CString& text, bool allowMinus, long long limit, long long& out);
} // namespace vx

// A negative number may reach -limit - 1, as in two's complement. On failure out is left
// unchanged.
bool vx::ParseDialogInteger(const CString& text, bool allowMinus, long long limit, long long& out)
{
    const char16_t* p = text.GetString();
    const char16_t* end = p + text.GetLength();
    while (p < end && (*p == u' ' || *p == u'\t'))
        ++p;
    bool neg = false;
    if (p < end && (*p == u'-' || *p == u'+')) {
        neg = *p == u'-';
        if (neg && !allowMinus)
            return false;
        ++p;
    }
    if (p == end || *p < u'0' || *p > u'9')
        return false;
    long long v = 0;
    while (p < end && *p >= u'0' && *p <= u'9') {
        v = v * 10 + (*p - u'0');
        // Stopping here keeps v from overflowing. The extra one lets 2147483648 through until the
        // sign is applied: "-2147483648" then passes and "2147483648" fails.
        if (v > limit + 1)
            return false;
        ++p;
    }
    while (p < end && (*p == u' ' || *p == u'\t'))
        ++p;
    if (p != end)
        return false;
    if (neg)
        v = -v;
    if (v > limit || (neg && v < -limit - 1))
        return false;
    out = v;
    return true;
}

void CDialog::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    CString s;
    if (bSigned)
        s.Format(u"%d", int(nValue));
    else
        s.Format(u"%u", nValue);
    SetDlgItemText(nID, s.GetString());
}

// Zero is also the failure value, so only lpTrans tells a real 0 from bad text. A signed -5 comes
// back as 4294967291 and must be cast to int.
UINT CDialog::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    if (lpTrans)
        *lpTrans = FALSE;
    CWnd* w = GetDlgItem(nID);
    if (!w)
        return 0;
    CString s;
    w->GetWindowText(s);
    long long v = 0;
    if (!vx::ParseDialogInteger(s, bSigned != FALSE, bSigned ? 0x7FFFFFFFLL : 0xFFFFFFFFLL, v))
        return 0;
    if (lpTrans)
        *lpTrans = TRUE;
    return UINT(v);
}

void CDialog::CheckDlgButton(int nIDButton, UINT nCheck)
{
    if (CWnd* w = GetDlgItem(nIDButton))
        w->SendMessage(BM_SETCHECK, nCheck);
}

UINT CDialog::IsDlgButtonChecked(int nIDButton) const
{
    CWnd* w = GetDlgItem(nIDButton);
    return w ? UINT(w->SendMessage(BM_GETCHECK)) : 0;
}

// Both ends are included and missing ids are skipped. A checked id outside the range clears the
// whole group.
void CDialog::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        CheckDlgButton(id, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
}
