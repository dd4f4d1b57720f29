#include "vx/frame/aboutdlg.h"

#include "vx/document/vxdlg.h"
#include "vx/document/vxhelpers.h"
#include "vx/frame/altmsgbox.h"
#include "vx/gdi/dc.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

constexpr int kVersion = 130;
constexpr int kNotice = 131;
constexpr int kUser = 132;
constexpr int kCompany = 133;
constexpr int kLink = 134;
constexpr int kLinkPicture = 135;
constexpr int kUserLabel = 137;
constexpr UINT kHandCursor = 55;
constexpr UINT kIdsProductName = 90;

// Shared by every about box of the run: once visited, the link stays purple.
COLORREF g_linkColor = RGB(0, 0, 255);

RECT Place(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

} // namespace

std::vector<vx::AboutControlPlace> vx::AboutControlPlaces(int dpi)
{
    const int h = dpi * 13 / 96;
    const int hb = dpi * 21 / 96;
    return {
        {kCompany, Place(23, 273, 300, h)},
        {kUser, Place(23, 258, 300, h)},
        {kVersion, Place(23, 168, 300, std::max(h, 18))},
        {kNotice, Place(23, 186, 350, std::max(h, 17))},
        {kLink, Place(23, 203, 200, h)},
        {kUserLabel, Place(23, 231, 350, h)},
        {IDOK, Place(333, 263, 88, hb)},
    };
}

COLORREF vx::AboutLinkColor() { return g_linkColor; }

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(vx::kAboutTemplate, pParent) {}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_skin.Load(vx::kAboutFaceBitmap) && m_skin.Apply(this)) {
        // A dialog keeps its template's size: the face's size replaces it.
        const SIZE face = m_skin.Size();
        if (QWidget* w = GetWidget())
            w->setFixedSize(face.cx, face.cy);
    }
    if (m_bSplash)
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->ShowWindow(SW_HIDE);
    CDC screen;
    for (const vx::AboutControlPlace& place : vx::AboutControlPlaces(screen.GetDeviceCaps(LOGPIXELSY)))
        if (CWnd* control = GetDlgItem(place.id))
            control->MoveWindow(&place.rect);
    CString value;
    GetProfileStringDefault(value, u"Settings", u"CompanyName", u"");
    SetDlgItemText(kCompany, value.GetString());
    GetProfileStringDefault(value, u"Settings", u"UserName", u"");
    SetDlgItemText(kUser, value.GetString());
    GetProfileStringDefault(value, u"Settings", u"ProductVersion", u"");
    if (!value.IsEmpty())
        SetDlgItemText(kVersion, value.GetString());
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
        m_linkFont = std::make_unique<QFont>(GetWidget() ? GetWidget()->font() : w->font());
        m_linkFont->setUnderline(true);
    }
    w->setFont(*m_linkFont);
    QPalette palette = w->palette();
    const QColor ink(GetRValue(g_linkColor), GetGValue(g_linkColor), GetBValue(g_linkColor));
    palette.setColor(QPalette::WindowText, ink);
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

void CAboutDlg::OnPaint()
{
    QWidget* w = GetWidget();
    CPaintDC dc(w);
    QPainter* p = dc.GetPainter();
    if (!p || !w)
        return;
    // The face goes to the screen in one block, under the controls.
    QImage frame(w->size(), QImage::Format_RGB32);
    frame.fill(Qt::white);
    if (!m_skin.Face().IsNull()) {
        QPainter face(&frame);
        face.drawImage(0, 0, m_skin.Face().ToImage());
    }
    p->drawImage(0, 0, frame);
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
            HCURSOR hand = LoadCursor(nullptr, kHandCursor);
            SetCursor(hand ? hand : LoadCursor(nullptr, IDC_HAND));
            vx::SetMainFrameStatusText(vx::LoadStringOrEmpty(vx::kIdsMakerWebAddress).GetString());
            return TRUE;
        }
        vx::SetMainFrameStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE).GetString());
        break;
    }
    case WM_LBUTTONDOWN: {
        const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
        const int id = ControlAt(POINT{vx::LoSigned(lParam), vx::HiSigned(lParam)});
        if (id == kLink || id == kLinkPicture) {
            ShellOpen(vx::LoadStringOrEmpty(vx::kIdsMakerWebAddress));
            if (id == kLink) {
                g_linkColor = RGB(128, 0, 128);
                StyleLink();
            }
        } else if (QWidget* w = GetWidget()) {
            // The shaped window has no caption: it is dragged from any point of its face.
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

CAboutSplashDlg::CAboutSplashDlg(CWnd* pParent) : CAboutDlg(pParent) { m_bSplash = 1; }

CAboutSplashDlg::~CAboutSplashDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CAboutSplashDlg::ShowSplash()
{
    if (!Create(vx::kAboutTemplate, nullptr))
        return FALSE;
    CString title;
    if (vx::LoadString(title, kIdsProductName))
        SetWindowText(title.GetString());
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}
