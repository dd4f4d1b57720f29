/*
 * Fills and paints the program's About box on top of the shared CAboutBox, which receives the
 * control ids through AboutBoxParts. OnInitDialog lets the base set up the dialog first and then
 * sets the notice and the version. PaintFace draws the border, and the remaining methods pass a
 * link target to the shell and a text to the main frame's status bar.
 */
#include "vx/archive/aboutdlg.h"

#include "vx/archive/mainfrm.h"
#include "vx/archive/shelverapp.h"
#include "vx/base/pathnames.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/res.h"

#include <QtGui/QPainter>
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

} // namespace

CAboutDlg::CAboutDlg(CWnd* pParent)
    : CAboutBox(IDD_VX_ABOUTBOX, vx::AboutBoxParts{kCompany, kUser, kLink, kLinkPicture, kHandCursor, kIdsLinkTarget},
                pParent)
{
}
CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog()
{
    CAboutBox::OnInitDialog();
    // The notice keeps the dialog's wording with the version block's year.
    TakeLegalNotice(kNotice);
    // The mode is compared for equality, so the _Trn key is read only when the mode is exactly
    // VX_VIEW_TRANSFER. An empty value hides the control.
    if (GetDlgItem(kVersion)) {
        CString value;
        GetProfileStringDefault(value, u"Settings",
                                GetViewMode() == VX_VIEW_TRANSFER ? u"ProductVersion_Trn" : u"ProductVersion_Lib", u"");
        SetDlgItemText(kVersion, value.GetString());
        GetDlgItem(kVersion)->ShowWindow(value.IsEmpty() ? SW_HIDE : SW_SHOW);
    }
    return TRUE;
}

void CAboutDlg::OpenLinkTarget(const CString& target)
{
    if (!target.IsEmpty())
        CMainFrame::OpenWithShell(target);
}

void CAboutDlg::ShowStatusText(const CString& text)
{
    auto* frame = GetMainFrame();
    if (frame && frame->GetStatusBarCtl().GetSafeHwnd())
        frame->GetStatusBarCtl().SetPaneText(0, text);
}

void CAboutDlg::PaintFace()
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
    // Each pass shrinks the rectangle by one pixel per side: a 100 by 50 widget gets frames of 98
    // by 48, 96 by 46 and 94 by 44. Bottom and right are drawn last, so their colour takes the
    // shared corners.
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
