/*
 * Gives dialogs, property pages and the property sheet common tooltip, status text and help
 * handling, plus helpers for combo boxes and for enabling controls. When Qt wants a tip, an event
 * filter sends the owner window a WM_NOTIFY; the message map leads it to LoadResourceStringParts,
 * which loads the string numbered like the control, fills the request and writes the status bar.
 * When the pointer leaves, TTN_POP restores the idle message. OnInitDialog installs the filter on
 * the controls present then, so later ones need EnableControlToolTips. The help path and last
 * status text are shared by all windows.
 */
#include "vx/document/vxdlg.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/ui/app.h"
#include "vx/ui/bars.h"
#include "vx/ui/frame.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>

// DYNCREATE needs the default constructors that the dialog and page have. The sheet needs only
// run-time type information, which OnSetActive uses to recognise it.
IMPLEMENT_DYNCREATE(CDialogHelp, CDialog)
IMPLEMENT_DYNCREATE(CPropertyPageHelp, CPropertyPage)
IMPLEMENT_DYNAMIC(CVxPropertySheet, CPropertySheet)

namespace {

CString g_helpFilePath;
// Written by every SetMainFrameStatusText, but read back only while the main frame has no status
// bar.
CString g_lastStatusText;

CStatusBar* MainStatusBar()
{
    // Null when the main window is not a frame or has no status bar, so callers must test the
    // result.
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
    if (!frame)
        return nullptr;
    return DYNAMIC_DOWNCAST(CStatusBar, frame->GetControlBar(AFX_IDW_STATUS_BAR));
}

// Asks the dialog for a control's tooltip when Qt wants one, and tells it when the tip goes.
class ToolTipFilter : public QObject {
public:
    explicit ToolTipFilter(CWnd* owner) : m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Once the owner has lost its window there is nobody to ask, and the event goes on to Qt.
        if (!widget || !m_owner->m_hWnd)
            return false;
        if (event->type() == QEvent::ToolTip) {
            CWnd* control = CWnd::FromWidget(widget);
            if (!control)
                return false;
            TOOLTIPTEXTW request{};
            request.hdr.hwndFrom = nullptr;
            // Built like a Win32 request: the tool is named by window handle, and TTF_IDISHWND
            // says so. ToolTipControl refuses requests without that flag.
            request.hdr.idFrom = reinterpret_cast<UINT_PTR>(control->m_hWnd);
            request.hdr.code = TTN_NEEDTEXTW;
            request.uFlags = TTF_IDISHWND;
            // Points at the zeroed buffer, so an unanswered request reads as empty text. A handler
            // may point it elsewhere, which is why the answer is read through lpszText and not
            // from szText.
            request.lpszText = request.szText;
            m_owner->SendMessage(WM_NOTIFY, WPARAM(control->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&request));
            const CString text(request.lpszText ? request.lpszText : u"");
            auto* help = static_cast<QHelpEvent*>(event);
            if (text.IsEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), QString::fromUtf16(text.GetString()), widget);
            // Set even when the tip is empty: the request may already have changed the status
            // text, and only TTN_POP puts that back.
            m_shown = true;
            return true;
        }
        // Sends one TTN_POP for each answered request, not for every Leave. The Leave event itself
        // still reaches the widget.
        if (event->type() == QEvent::Leave && m_shown) {
            m_shown = false;
            NMHDR pop{nullptr, 0, TTN_POP};
            m_owner->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&pop));
        }
        return false;
    }

private:
    // Not owned, and used on each event, so it must stay valid as long as the filter does.
    CWnd* m_owner;
    bool m_shown = false;
};

// Tooltips on: every control of the window asks through the window's filter; off: none does.
// The filter belongs to the window, so a dialog shown again gets a new one.
void SwitchToolTips(CWnd* owner, BOOL on)
{
    QWidget* widget = owner->GetWidget();
    if (!widget)
        return;
    // The class has no Q_OBJECT, so the filter is found by object name and not by type. Searching
    // direct children only keeps a nested window's filter from being taken for this one.
    QObject* filter = widget->findChild<QObject*>(QStringLiteral("vxToolTipFilter"), Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new ToolTipFilter(owner);
        filter->setObjectName(QStringLiteral("vxToolTipFilter"));
        // The window's widget now owns the filter and deletes it with itself.
        filter->setParent(widget);
    }
    for (CWnd* child : owner->GetChildren()) {
        if (QWidget* w = child->GetWidget()) {
            // Removing comes first in both cases: it is all that switching off needs, and Qt
            // ignores it when the filter is not installed.
            w->removeEventFilter(filter);
            if (on)
                w->installEventFilter(filter);
        }
    }
}

// Shared by dialogs and pages: F1 never reaches the framework; Shift+F1 in a pane docked in
// the main frame starts context-help mode.
BOOL CommonHelp(CWnd* wnd)
{
    // The high bit means that the key is down now. A window whose parent is no CDialogBar, or that
    // has no parent, just swallows the request.
    if ((GetKeyState(VK_SHIFT) & 0x8000) && DYNAMIC_DOWNCAST(CDialogBar, wnd->GetParent())) {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, ID_CONTEXT_HELP, reinterpret_cast<LPARAM>(wnd->GetParent()->m_hWnd));
    }
    return TRUE;
}

// The control a TTN_NEEDTEXT of either width names by handle; null for any other request.
CWnd* ToolTipControl(NMHDR* hdr)
{
    if (!hdr)
        return nullptr;
    // The narrow and wide structures hold text buffers of different size in front of uFlags, so
    // the flags must be read through the type the code names. Any other code is read as wide;
    // callers pass tooltip requests only.
    const UINT flags = hdr->code == TTN_NEEDTEXTA ? reinterpret_cast<TOOLTIPTEXTA*>(hdr)->uFlags
                                                  : reinterpret_cast<TOOLTIPTEXTW*>(hdr)->uFlags;
    // Without the flag idFrom is a plain number and must not be used as a handle.
    if (!(flags & TTF_IDISHWND))
        return nullptr;
    return CWnd::FromHandle(reinterpret_cast<HWND>(hdr->idFrom));
}

// TTN_NEEDTEXT of either width; FALSE when the request does not name its tool by handle.
BOOL ToolTipRequest(NMHDR* hdr, LRESULT* result, UINT* idOut)
{
    CWnd* control = ToolTipControl(hdr);
    if (!control)
        return FALSE;
    const UINT id = UINT(control->GetDlgCtrlID());
    *idOut = id;
    // The result is ignored: a control without a string still counts as answered, with the
    // request's text left as it was.
    LoadResourceStringParts(id, hdr, result);
    return TRUE;
}

LRESULT ToolTipClosed()
{
    vx::SetMainFrameStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE).GetString());
    return 0;
}

void InitHelpBase(CWnd* wnd, CDWordArray& table, BOOL tooltips, BOOL noHelp, UINT templateId)
{
    // Must come before the table is built: BuildHelpIdArray computes help ids only for a window
    // without WS_EX_CONTEXTHELP.
    wnd->ModifyStyleEx(WS_EX_CONTEXTHELP, 0);
    SwitchToolTips(wnd, tooltips);
    // A built table holds at least its two closing zeros, so size 0 means it was never built. A
    // window initialised again keeps its first table.
    if (!noHelp && table.GetSize() == 0)
        BuildHelpIdArray(wnd, table, templateId);
}

} // namespace

namespace vx {

void SetHelpFilePath(LPCTSTR path)
{
    g_helpFilePath = path ? path : u"";
}

void SetMainFrameStatusText(LPCTSTR text)
{
    g_lastStatusText = text ? text : u"";
    if (CStatusBar* bar = MainStatusBar())
        bar->SetPaneText(0, g_lastStatusText.GetString());
}

CString GetMainFrameStatusText()
{
    // With a status bar the pane itself is read, so text put there by other code is returned too.
    if (CStatusBar* bar = MainStatusBar())
        return bar->GetPaneText(0);
    return g_lastStatusText;
}

} // namespace vx

// The tooltip requests of any control (both character widths) and the tooltip's closing, for
// the message maps of the dialog and page bases.
namespace {
// Adapts the message map's generic arguments to the handler. Its FALSE is passed on, so an
// unanswered request can be routed further.
template <class T>
BOOL ToolTipTextThunk(CCmdTarget* t, AFX_MSGARGS& a)
{
    auto* n = static_cast<AFX_NOTIFY*>(a.pExtra);
    return static_cast<T*>(t)->OnToolTipText(n->pNMHDR, n->pResult);
}
template <class T>
BOOL ToolTipPopThunk(CCmdTarget* t, AFX_MSGARGS& a)
{
    auto* n = static_cast<AFX_NOTIFY*>(a.pExtra);
    *n->pResult = static_cast<T*>(t)->OnToolTipPop();
    return TRUE;
}
} // namespace
// The id range takes in every control and also the 0 that the filter sends with TTN_POP. Codes are
// kept as their low 16 bits. The closing comma lets the next map entry follow.
#define VX_TOOLTIP_ENTRIES(T)                                                                          \
    {WM_NOTIFY, int(TTN_NEEDTEXTW & 0xFFFF), 0, 0xFFFFFFFFu, nullptr, &ToolTipTextThunk<T>},          \
        {WM_NOTIFY, int(TTN_NEEDTEXTA & 0xFFFF), 0, 0xFFFFFFFFu, nullptr, &ToolTipTextThunk<T>},      \
        {WM_NOTIFY, int(TTN_POP & 0xFFFF), 0, 0xFFFFFFFFu, nullptr, &ToolTipPopThunk<T>},

// ---- CDialogHelp ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDialogHelp, CDialog)
    ON_WM_HELPINFO()
    ON_WM_CONTEXTMENU()
    VX_TOOLTIP_ENTRIES(CDialogHelp)
END_MESSAGE_MAP()

CDialogHelp::CDialogHelp() = default;

CDialogHelp::CDialogHelp(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

CDialogHelp::~CDialogHelp() = default;

BOOL CDialogHelp::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Runs after the base call, when the controls exist. The tooltip and help switches are read
    // here, so they must be set before the dialog is initialised.
    InitHelpBase(this, m_helpIds, m_bToolTips, m_bNoHelp, m_nIDTemplate);
    return TRUE;
}

int CDialogHelp::OnControlToolTip(UINT, NMHDR*)
{
    return 0;
}

BOOL CDialogHelp::OnHelpInfo(HELPINFO*)
{
    return CommonHelp(this);
}

BOOL CDialogHelp::OnToolTipText(NMHDR* pNMHDR, LRESULT* pResult)
{
    UINT id = 0;
    if (!ToolTipRequest(pNMHDR, pResult, &id))
        return FALSE;
    // Called with the resource text already in the request, so an override can still replace it.
    // The return value is not used.
    OnControlToolTip(id, pNMHDR);
    return TRUE;
}

LRESULT CDialogHelp::OnToolTipPop()
{
    return ToolTipClosed();
}

// ---- CPropertyPageHelp ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertyPageHelp, CPropertyPage)
    ON_WM_HELPINFO()
    ON_WM_CONTEXTMENU()
    VX_TOOLTIP_ENTRIES(CPropertyPageHelp)
END_MESSAGE_MAP()

CPropertyPageHelp::CPropertyPageHelp() = default;

CPropertyPageHelp::CPropertyPageHelp(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage(nIDTemplate, nIDCaption) {}

CPropertyPageHelp::~CPropertyPageHelp() = default;

BOOL CPropertyPageHelp::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // As in the dialog, the controls must exist before the filter and the help table are set up.
    InitHelpBase(this, m_helpIds, m_bToolTips, m_bNoHelp, GetTemplateId());
    return TRUE;
}

BOOL CPropertyPageHelp::OnSetActive()
{
    const BOOL ok = CPropertyPage::OnSetActive();
    if (ok) {
        // The sheet's own index still names the page being left at this point.
        if (auto* sheet = DYNAMIC_DOWNCAST(CVxPropertySheet, GetSheet())) {
            // Reached only when the base class accepted the activation. A page the sheet does not
            // know gives a negative index and leaves the last value standing.
            const int index = sheet->GetPageIndex(this);
            if (index >= 0)
                sheet->m_nLastActivePage = index;
        }
    }
    return ok;
}

BOOL CPropertyPageHelp::OnHelpInfo(HELPINFO*)
{
    return CommonHelp(this);
}

BOOL CPropertyPageHelp::OnToolTipText(NMHDR* pNMHDR, LRESULT* pResult)
{
    UINT id = 0;
    return ToolTipRequest(pNMHDR, pResult, &id);
}

LRESULT CPropertyPageHelp::OnToolTipPop()
{
    return ToolTipClosed();
}

// ---- CVxPropertySheet ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVxPropertySheet, CPropertySheet)
    ON_WM_HELPINFO()
END_MESSAGE_MAP()

CVxPropertySheet::CVxPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage)
{
}

CVxPropertySheet::CVxPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

CVxPropertySheet::~CVxPropertySheet() = default;

INT_PTR CVxPropertySheet::DoModal()
{
    // The sheet and page flags are read when the window is created, so they must be set before the
    // base call. Clearing both help flags removes the Help button, PSH_NOAPPLYNOW removes Apply,
    // and PSH_USECALLBACK makes pfnCallback count.
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->m_psp.dwFlags &= ~PSP_HASHELP;
    m_psh.dwFlags &= ~PSH_HASHELP;
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_USECALLBACK;
    m_psh.pfnCallback = &CVxPropertySheet::SheetPreCreateCallback;
    return CPropertySheet::DoModal();
}

int CVxPropertySheet::SheetPreCreateCallback(HWND, UINT message, LPARAM lParam)
{
    // At PSCB_PRECREATE the sheet has no window yet and lParam points to its dialog template, so
    // the mirrored layout is written into the template.
    if (message != PSCB_PRECREATE || !lParam)
        return 0;
    CWnd* main = AfxGetMainWnd();
    CWnd* top = main ? main->GetTopLevelParent() : nullptr;
    if (!top)
        top = main;
    if (top && (top->GetExStyle() & WS_EX_LAYOUTRTL))
        reinterpret_cast<vx::DialogTemplate*>(lParam)->exStyle |= WS_EX_LAYOUTRTL | WS_EX_RTLREADING;
    return 0;
}

BOOL CVxPropertySheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    CPropertyPage* page = GetActivePage();
    // Covers a right-to-left page in a sheet that did not get the layout from the main window. The
    // styles are only added, so repeating them changes nothing.
    if (page && page->m_hWnd && (page->GetExStyle() & WS_EX_LAYOUTRTL)) {
        if (CTabCtrl* tab = GetTabControl())
            tab->ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
        ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
    }
    return result;
}

BOOL CVxPropertySheet::OnHelpInfo(HELPINFO* pHelpInfo)
{
    // Context help for single controls has no help file on this platform: the request is
    // taken and nothing is shown, the Help button included.
    (void)pHelpInfo;
    return TRUE;
}

// ---- free functions ------------------------------------------------------------------------

void BuildHelpIdArray(CWnd* dialog, CDWordArray& table, UINT templateId)
{
    // The table becomes pairs of control id and help id, closed by a pair of zeros. A null dialog
    // leaves it empty, without the closing pair.
    table.RemoveAll();
    table.SetSize(0, 10);
    if (!dialog)
        return;
    const DWORD exStyle = dialog->GetExStyle();
    for (CWnd* child : dialog->GetChildren()) {
        const int id = child->GetDlgCtrlID();
        // -1 and 0xFFFF are the same "no id" value, as an int and as 16 bits. OK and Cancel get no
        // entry either.
        if (id == -1 || id == 0 || id == IDOK || id == IDCANCEL || id == 0xFFFF)
            continue;
        // Controls carry no help id of their own here, so the computed one is used.
        DWORD help = 0;
        // The template goes into the high word with its top bit set, the control into the low
        // word: template 100 and control 1001 give 0x806403E9. With WS_EX_CONTEXTHELP on the
        // dialog help stays 0, and only the closing zeros are stored.
        if (!(exStyle & WS_EX_CONTEXTHELP))
            help = ((DWORD(templateId) + 0x8000u) << 16) + DWORD(id);
        if (help) {
            table.Add(DWORD(id));
            table.Add(help);
        }
    }
    table.Add(0);
    table.Add(0);
    table.FreeExtra();
}

BOOL OnToolTipNeedText(NMHDR* pRequest, LRESULT* pResult)
{
    // The code is checked first because ToolTipControl would read any other notification as a wide
    // tooltip request. Unlike ToolTipRequest, this returns FALSE when the control has no string.
    if (!pRequest || (pRequest->code != TTN_NEEDTEXTW && pRequest->code != TTN_NEEDTEXTA))
        return FALSE;
    CWnd* control = ToolTipControl(pRequest);
    return control && LoadResourceStringParts(UINT(control->GetDlgCtrlID()), pRequest, pResult);
}

void EnableControlToolTips(CWnd* owner, BOOL on)
{
    if (owner)
        SwitchToolTips(owner, on);
}

BOOL LoadResourceStringParts(UINT nID, NMHDR* pRequest, LRESULT* pResult)
{
    CString text;
    // Returns before anything is touched, so the status text and the request keep their content.
    if (nID == 0 || !vx::LoadString(text, nID))
        return FALSE;
    const int lf = text.Find(u'\n');
    CString first = lf < 0 ? text : text.Left(lf);
    CString second;
    if (lf >= 0) {
        second = text.Mid(lf + 1);
        const int next = second.Find(u'\n');
        if (next >= 0)
            second = second.Left(next);
    }
    first.Trim();
    // Happens on every successful call, even without a request to fill.
    vx::SetMainFrameStatusText(first.GetString());
    const bool detailed = vx::CurrentProfile().GetProfileIntW(u"Layout Settings", u"ShowDetailedToolTipText", 1) != 0;
    // For "Makes the text bold\nBold" the first line is the tip while the profile value is
    // nonzero, which is the default; at 0 the tip is "Bold". A first line over 80 characters also
    // gives way to the second, and a string of one line then leaves the tip empty.
    const CString tip = (detailed && !first.IsEmpty() && first.GetLength() <= 80) ? first : second;
    if (pRequest) {
        if (pRequest->code == TTN_NEEDTEXTA) {
            auto* req = reinterpret_cast<TOOLTIPTEXTA*>(pRequest);
            const std::string ansi = vx::ToAnsi(std::u16string_view(tip.GetString(), size_t(tip.GetLength())));
            // Counted after conversion, since one character may take several ANSI bytes. The
            // buffer has 80 places: up to 79 for text and one for the closing zero.
            const size_t n = std::min<size_t>(ansi.size(), 79);
            std::memcpy(req->szText, ansi.data(), n);
            req->szText[n] = 0;
            req->lpszText = req->szText;
        } else {
            auto* req = reinterpret_cast<TOOLTIPTEXTW*>(pRequest);
            const size_t n = std::min<size_t>(size_t(tip.GetLength()), 79);
            std::copy_n(tip.GetString(), n, req->szText);
            req->szText[n] = 0;
            // Must point into the request's own buffer, because tip is destroyed on return.
            req->lpszText = req->szText;
        }
    }
    if (pResult)
        *pResult = 0;
    return TRUE;
}

CString GetQHelpFilePath()
{
    CString path = g_helpFilePath;
    const int slash = path.ReverseFind(u'\\');
    // Puts a Q in front of the file name: in "C:\Help\label.hlp" the last backslash is at 7, so
    // the Q goes in at 8 and gives "C:\Help\Qlabel.hlp". Without a backslash it goes to the very
    // front.
    path.Insert(slash < 0 ? 0 : slash + 1, u'Q');
    return path;
}

void FillComboFromResource(CComboBox* combo, UINT nIDString, TCHAR separator)
{
    CString text;
    // Tested before the combo is cleared, so a missing string leaves its items in place.
    if (!combo || !vx::LoadString(text, nIDString))
        return;
    combo->ResetContent();
    int index = 0, start = 0;
    for (;;) {
        const int at = text.Find(separator, start);
        const CString part = at < 0 ? text.Mid(start) : text.Mid(start, at - start);
        const int item = combo->AddString(part.GetString());
        // The data is the part's position in the string, which holds even if the combo sorts its
        // items. "A;B;;C" split at ';' gives data 0 to 3, the empty part included, and a failed
        // add still uses up its number.
        if (item >= 0)
            combo->SetItemData(item, DWORD_PTR(index));
        ++index;
        if (at < 0)
            break;
        start = at + 1;
    }
}

void FillComboFromStringIds(CComboBox* combo, const UINT* ids, int count)
{
    if (!combo)
        return;
    combo->ResetContent();
    // The list ends at count or at the first zero id, whichever comes first. A null list just
    // leaves the combo empty.
    for (int i = 0; ids && i < count && ids[i] != 0; ++i) {
        CString text;
        if (!vx::LoadString(text, ids[i]))
            continue;
        const int lf = text.Find(u'\n');
        if (lf < 0)
            continue;
        // Shows everything after the first newline; strings without one are skipped. The item
        // carries its string id, so the choice can be read back without its position.
        const int item = combo->AddString(text.Mid(lf + 1).GetString());
        if (item >= 0)
            combo->SetItemData(item, DWORD_PTR(ids[i]));
    }
}

void FitComboDropWidth(CComboBox* combo)
{
    if (!combo || !combo->m_hWnd)
        return;
    // Measures with the application font. A widest text of 120 pixels and a scroll bar of 16 give
    // 120 + 16 + 10 = 146.
    const QFontMetrics metrics(QApplication::font());
    int widest = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        widest = std::max(widest, int(metrics.horizontalAdvance(QString::fromUtf16(text.GetString(), text.GetLength()))));
    }
    const int scroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    combo->SetDroppedWidth(UINT(widest + scroll + 10));
}

void EnableDlgItemSafe(CWnd* dialog, int nID, BOOL bEnable, int nFallbackID)
{
    if (!dialog)
        return;
    CWnd* control = dialog->GetDlgItem(nID);
    if (!control)
        return;
    // The dialog's own focus widget: the dialog need not be the active window.
    QWidget* focus = dialog->GetWidget() ? dialog->GetWidget()->focusWidget() : nullptr;
    // Either sign is enough: the framework's focus, or the widget the dialog remembers while
    // another window is active.
    const bool focused = CWnd::GetFocus() == control || (focus && focus == control->GetWidget());
    // Focus has to move before the control is disabled, or the dialog would be left with the
    // keyboard on a control that takes no input. The fallback is used only if it exists and is
    // enabled; otherwise WM_NEXTDLGCTL with zeros moves to the next tab stop.
    if (!bEnable && focused) {
        CWnd* fallback = nFallbackID ? dialog->GetDlgItem(nFallbackID) : nullptr;
        if (fallback && fallback->IsWindowEnabled())
            fallback->SetFocus();
        else
            dialog->SendMessage(WM_NEXTDLGCTL, 0, 0);
    }
    control->EnableWindow(bEnable);
}
