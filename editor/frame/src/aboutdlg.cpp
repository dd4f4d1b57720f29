/*
 * Fills and paints the about box and the splash window built on it. OnInitDialog loads the face
 * picture, fits the window to it, places the controls for the screen's dpi and writes the version
 * text from the settings; PaintFace then draws the same face beneath those controls. The splash
 * differs by m_bSplash, which its constructor sets and OnInitDialog reads to hide OK, so the flag
 * has to be set before the window is created.
 */
#include "vx/frame/aboutdlg.h"

#include "vx/document/vxdlg.h"
#include "vx/document/vxhelpers.h"
#include "vx/frame/altmsgbox.h"
#include "vx/gdi/dc.h"
#include "vx/ui/res.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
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

RECT Place(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

} // namespace

// Just the row height h and the button height hb follow the dpi; positions and widths are fixed
// pixels. At 96 dpi they are 13 and 21, at 144 dpi 19 and 31, as the division rounds down. The
// version row still gets 18 at 96 dpi because of its minimum.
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

CAboutDlg::CAboutDlg(CWnd* pParent)
    : CAboutBox(vx::kAboutTemplate,
                vx::AboutBoxParts{kCompany, kUser, kLink, kLinkPicture, kHandCursor, vx::kIdsMakerWebAddress, true},
                pParent)
{
}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog()
{
    CAboutBox::OnInitDialog();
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
    GetProfileStringDefault(value, u"Settings", u"ProductVersion", u"");
    // An empty value leaves the control with the text it already has.
    if (!value.IsEmpty())
        SetDlgItemText(kVersion, value.GetString());
    return TRUE;
}

void CAboutDlg::PaintFace()
{
    QWidget* w = GetWidget();
    CPaintDC dc(w);
    QPainter* p = dc.GetPainter();
    if (!p || !w)
        return;
    // The face goes to the screen in one block, under the controls.
    QImage frame(w->size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled first; the white stays visible where the
    // face does not reach.
    frame.fill(Qt::white);
    if (!m_skin.Face().IsNull()) {
        // The inner block ends this painter before the frame itself is drawn.
        QPainter face(&frame);
        face.drawImage(0, 0, m_skin.Face().ToImage());
    }
    p->drawImage(0, 0, frame);
}

void CAboutDlg::ShowStatusText(const CString& text) { vx::SetMainFrameStatusText(text.GetString()); }

void CAboutDlg::OpenLinkTarget(const CString& target) { ShellOpen(target); }

CAboutSplashDlg::CAboutSplashDlg(CWnd* pParent) : CAboutDlg(pParent) { m_bSplash = 1; }

CAboutSplashDlg::~CAboutSplashDlg()
{
    // The splash is made with Create and has no modal loop to end it, so a window that still
    // exists is taken down here.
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
