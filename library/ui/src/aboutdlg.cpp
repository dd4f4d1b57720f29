#include "vx/archive/aboutdlg.h"

#include "vx/archive/mainfrm.h"
#include "vx/archive/shelverapp.h"
#include "vx/base/pathnames.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace {

constexpr int kCompany = 2000;
constexpr int kUser = 2001;
constexpr int kVersion = 2004;
constexpr int kNotice = 2005;
constexpr int kLink = 2007;
constexpr int kLinkPicture = 2008;
constexpr UINT kHandCursor = 170;
constexpr UINT kIdsLinkTarget = 3527;

COLORREF g_linkColor = RGB(0, 0, 255);

void SetStatusText(const CString& text)
{
    auto* frame = GetMainFrame();
    if (frame && frame->GetStatusBarCtl().GetSafeHwnd())
        frame->GetStatusBarCtl().SetPaneText(0, text);
}

} // namespace

CString GetLegalCopyright()
{
    // The program's version block is its resource library's: the notice counts only for a
    // block that lists a language.
    const vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const auto* languages = lib ? lib->FindTranslations() : nullptr;
    if (!languages || languages->empty())
        return CString();
    const CString* notice = lib->FindVersionValue(u"LegalCopyright");
    return notice ? *notice : CString();
}

COLORREF GetAboutLinkColor() { return g_linkColor; }

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_VX_ABOUTBOX, pParent) {}
CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString value;
    GetProfileStringDefault(value, u"Settings", u"CompanyName", u"");
    SetDlgItemText(kCompany, value.GetString());
    GetProfileStringDefault(value, u"Settings", u"UserName", u"");
    SetDlgItemText(kUser, value.GetString());
    // The notice keeps the dialog's wording with the version block's year.
    const CString notice = GetLegalCopyright();
    if (notice.GetLength() > 4) {
        CString text;
        GetDlgItemText(kNotice, text);
        const int at = text.Find(notice.Left(notice.GetLength() - 4));
        if (at >= 0)
            SetDlgItemText(kNotice, (text.Left(at) + notice + text.Mid(at + notice.GetLength())).GetString());
    }
    if (GetDlgItem(kVersion)) {
        GetProfileStringDefault(value, u"Settings",
                                GetViewMode() == VX_VIEW_TRANSFER ? u"ProductVersion_Trn" : u"ProductVersion_Lib", u"");
        SetDlgItemText(kVersion, value.GetString());
        GetDlgItem(kVersion)->ShowWindow(value.IsEmpty() ? SW_HIDE : SW_SHOW);
    }
    StyleLink();
    return TRUE;
}

void CAboutDlg::StyleLink()
{
    CWnd* link = GetDlgItem(kLink);
    QWidget* w = link ? link->GetWidget() : nullptr;
    if (!w)
        return;
    if (!m_linkFont) {
        m_linkFont = std::make_unique<QFont>(w->font());
        m_linkFont->setUnderline(true);
    }
    w->setFont(*m_linkFont);
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, QColor(GetRValue(g_linkColor), GetGValue(g_linkColor), GetBValue(g_linkColor)));
    w->setPalette(palette);
    w->update();
}

int CAboutDlg::ControlAt(POINT pt) const
{
    for (const int id : {kLink, kLinkPicture}) {
        CWnd* control = GetDlgItem(id);
        if (!control || !control->IsWindowVisible())
            continue;
        CRect r;
        control->GetWindowRect(&r);
        ScreenToClient(&r);
        if (r.PtInRect(pt))
            return id;
    }
    return 0;
}

void CAboutDlg::ClickLink(int nCtrlId)
{
    CString target;
    if (vx::LoadString(target, kIdsLinkTarget))
        CMainFrame::OpenWithShell(target);
    if (nCtrlId == kLink) {
        g_linkColor = RGB(128, 0, 128);
        StyleLink();
    }
}

void CAboutDlg::OnPaint()
{
    QWidget* w = GetWidget();
    CPaintDC dc(w);
    QPainter* p = dc.GetPainter();
    if (!p || !w)
        return;
    // Three nested one-pixel frames inside the client edge, from the outside in.
    const QColor pairs[3][2] = {{QColor(0, 0, 0), QColor(255, 255, 255)},
                                {QColor(160, 160, 160), QColor(160, 160, 160)},
                                {QColor(255, 255, 255), QColor(0, 0, 0)}};
    QRect r = w->rect().adjusted(1, 1, -1, -1);
    for (const auto& pair : pairs) {
        p->setPen(pair[0]);
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(pair[1]);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SETCURSOR: {
        CWnd* under = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
        const int id = under && under != this ? under->GetDlgCtrlID() : 0;
        if (id == kLink || id == kLinkPicture) {
            CWinApp* app = AfxGetApp();
            HCURSOR hand = app ? app->LoadCursor(kHandCursor) : nullptr;
            SetCursor(hand ? hand : (app ? app->LoadStandardCursor(IDC_HAND) : nullptr));
            SetStatusText(vx::LoadStringOrEmpty(kIdsLinkTarget));
            return TRUE;
        }
        SetStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE));
        break;
    }
    case WM_LBUTTONDOWN: {
        const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
        const int id = ControlAt(POINT{vx::LoSigned(lParam), vx::HiSigned(lParam)});
        if (id == kLink || id == kLinkPicture) {
            ClickLink(id);
        } else if (QWidget* w = GetWidget()) {
            // Dragged by any point of its client area, as by its caption.
            if (QWindow* window = w->window()->windowHandle())
                window->startSystemMove();
        }
        return r;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
