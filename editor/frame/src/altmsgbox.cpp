/*
 * Shows messages that the user can switch off with a check box, and opens files or addresses with
 * the desktop's own program. DoModal asks IsMsgSuppressed first, runs the dialog if the message is
 * still wanted, and passes a checked box on to SuppressMsg. The caller sets m_nMessageId
 * beforehand, since it is the key of the stored setting.
 */
#include "vx/frame/altmsgbox.h"

#include "vx/base/profile.h"
#include "vx/ui/app.h"
#include "vx/ui/res.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace {
constexpr UINT kExclamation = 32515;
constexpr int kText = 150;
constexpr int kCheck = 151;
} // namespace

CAltMessageBox::CAltMessageBox(CWnd* pParent) : CDialog(101, pParent) {}

CAltMessageBox::CAltMessageBox(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

void CAltMessageBox::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, kCheck, m_bCheck);
}

// The result is -1 without any dialog for a message id of 0 and for a suppressed message, so a
// caller has to tell -1 from a real answer.
INT_PTR CAltMessageBox::DoModal()
{
    if (m_nMessageId == 0)
        return -1;
    m_bCheck = IsMsgSuppressed(m_nMessageId);
    if (m_bCheck)
        return -1;
    const INT_PTR result = CDialog::DoModal();
    // Only OK and Yes take the check box, so only a positive answer is recorded.
    if (m_bCheck)
        SuppressMsg(m_nMessageId);
    return result;
}

BOOL CAltMessageBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_nIcon == 0)
        m_nIcon = kExclamation;
    if (LPCTSTR title = AfxGetAppName())
        SetWindowText(title);
    // A text set by the caller wins over the string resource of the message id.
    if (m_nMessageId != 0)
        SetDlgItemText(kText, m_strMessage.IsEmpty() ? vx::LoadStringOrEmpty(m_nMessageId).GetString()
                                                     : m_strMessage.GetString());
    return TRUE;
}

CAltMessageBoxYesNo::CAltMessageBoxYesNo(CWnd* pParent) : CAltMessageBox(102, pParent) {}

BOOL CAltMessageBoxYesNo::OnInitDialog()
{
    CAltMessageBox::OnInitDialog();
    if (CWnd* first = GetDlgItem(m_nDefaultYes > 0 ? IDYES : IDNO)) {
        first->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
        GotoDlgCtrl(first);
        // FALSE says that the focus is already set; TRUE would let the dialog choose the first
        // control again.
        return FALSE;
    }
    return TRUE;
}

BOOL CAltMessageBoxYesNo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDYES) {
        if (UpdateData(TRUE))
            EndDialog(IDYES);
        // A failed exchange keeps the box open, yet the click counts as handled.
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDNO) {
        EndDialog(IDNO);
        return TRUE;
    }
    return CAltMessageBox::OnCommand(wParam, lParam);
}

int IsMsgSuppressed(UINT nID)
{
    CString entry;
    // Message 12, for example, is kept under NoMsg12; a missing entry reads as 0, which means it
    // is shown.
    entry.Format(u"NoMsg%d", int(nID));
    return int(vx::CurrentProfile().GetProfileIntW(u"Settings", entry.GetString(), 0));
}

void SuppressMsg(UINT nID)
{
    vx::SuppressMessage(nID, TRUE);
}

int ShellOpen(const CString& target)
{
    if (target.IsEmpty())
        return 0;
    const QString s = QString::fromUtf16(target.GetString());
    const QUrl url = s.contains(QStringLiteral("://")) ? QUrl(s) : QUrl::fromLocalFile(s);
    return QDesktopServices::openUrl(url) ? 1 : 0;
}
