/*
 * Fills an about dialog with the company and user names from the profile, and makes one of its
 * controls behave as a link. Mouse work runs through WindowProc: cursor messages pick the hand and
 * the status text, and a press goes through ControlAt to ClickLink, or starts a window move if it
 * hits no link part. The link's colour is file state, so StyleLink must run again after a change
 * before the control shows it.
 */
#include "vx/ui/aboutbox.h"

#include "vx/base/pathnames.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msg.h"
#include "vx/ui/res.h"

#include <QtGui/QFont>
#include <QtGui/QPalette>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace {

// Shared by every about box of the run: once visited, the link stays purple.
COLORREF g_aboutLinkColor = RGB(0, 0, 255);

} // namespace

CString vx::VersionBlockLegalCopyright()
{
    // The notice counts only for a block that lists a language.
    const ResourceLibrary* lib = CurrentResourceLibrary();
    const auto* languages = lib ? lib->FindTranslations() : nullptr;
    if (!languages || languages->empty())
        return CString();
    const CString* notice = lib->FindVersionValue(u"LegalCopyright");
    return notice ? *notice : CString();
}

CAboutBox::CAboutBox(UINT nIDTemplate, const vx::AboutBoxParts& parts, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_parts(parts)
{
}

CAboutBox::~CAboutBox() = default;

COLORREF CAboutBox::LinkColor() { return g_aboutLinkColor; }

BOOL CAboutBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString value;
    GetProfileStringDefault(value, u"Settings", u"CompanyName", u"");
    SetDlgItemText(m_parts.company, value.GetString());
    GetProfileStringDefault(value, u"Settings", u"UserName", u"");
    SetDlgItemText(m_parts.user, value.GetString());
    // Styled at start as well as on a click, so a box opened after a visit already shows the
    // visited colour.
    StyleLink();
    return TRUE;
}

void CAboutBox::TakeLegalNotice(int nCtrlId)
{
    const CString notice = vx::VersionBlockLegalCopyright();
    // The search below drops the last four characters; a notice this short would leave nothing to
    // look for.
    if (notice.GetLength() <= 4)
        return;
    CString text;
    GetDlgItemText(nCtrlId, text);
    const int at = text.Find(notice.Left(notice.GetLength() - 4));
    if (at >= 0)
        SetDlgItemText(nCtrlId, (text.Left(at) + notice + text.Mid(at + notice.GetLength())).GetString());
}

void CAboutBox::StyleLink()
{
    CWnd* link = GetDlgItem(m_parts.link);
    QWidget* w = link ? link->GetWidget() : nullptr;
    if (!w)
        return;
    // Made once and kept, so the restyling after a click reuses the underlined font.
    if (!m_linkFont) {
        QWidget* dialog = GetWidget();
        m_linkFont = std::make_unique<QFont>(m_parts.linkFontFromDialog && dialog ? dialog->font() : w->font());
        m_linkFont->setUnderline(true);
    }
    w->setFont(*m_linkFont);
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText,
                     QColor(GetRValue(g_aboutLinkColor), GetGValue(g_aboutLinkColor), GetBValue(g_aboutLinkColor)));
    w->setPalette(palette);
    w->update();
}

int CAboutBox::ControlAt(POINT pt) const
{
    // The link is tested before its picture, so it wins where the two overlap. A hidden or absent
    // control takes no clicks, and 0 means that neither was hit.
    for (const int id : {m_parts.link, m_parts.linkPicture}) {
        CWnd* control = GetDlgItem(id);
        if (!control || !control->IsWindowVisible())
            continue;
        CRect r;
        control->GetWindowRect(&r);
        // The window rectangle is in screen coordinates while the point is in client ones, so the
        // rectangle is converted before the test.
        ScreenToClient(&r);
        if (r.PtInRect(pt))
            return id;
    }
    return 0;
}

void CAboutBox::ClickLink(int nCtrlId)
{
    OpenLinkTarget(vx::LoadStringOrEmpty(m_parts.linkTarget));
    // A click on the picture opens the target too but leaves the link's colour as it is.
    if (nCtrlId == m_parts.link) {
        g_aboutLinkColor = RGB(128, 0, 128);
        StyleLink();
    }
}

LRESULT CAboutBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintFace();
        return 0;
    case WM_SETCURSOR: {
        CWnd* under = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
        const int id = under && under != this ? under->GetDlgCtrlID() : 0;
        // The test against 0 keeps a part whose id is 0 from matching the bare dialog face.
        if (id != 0 && (id == m_parts.link || id == m_parts.linkPicture)) {
            HCURSOR hand = LoadCursor(nullptr, m_parts.handCursor);
            SetCursor(hand ? hand : LoadCursor(nullptr, IDC_HAND));
            ShowStatusText(vx::LoadStringOrEmpty(m_parts.linkTarget));
            // Handled here, so the base class does not get to replace the hand cursor.
            return TRUE;
        }
        // Off the link, the idle text replaces the link target in the status line.
        ShowStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE));
        break;
    }
    case WM_LBUTTONDOWN: {
        // The base class sees the press first, and its result is returned whatever the link or the
        // drag does.
        const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
        const int id = ControlAt(POINT{vx::LoSigned(lParam), vx::HiSigned(lParam)});
        if (id != 0) {
            ClickLink(id);
        } else if (QWidget* w = GetWidget()) {
            // Dragged by any point of its face, as by a caption.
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
