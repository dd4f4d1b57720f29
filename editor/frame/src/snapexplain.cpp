/*
 * Shows an explanation with pictures and a box that keeps it from coming up again, remembered in
 * the current profile. m_bFromMenu and m_bNoCancel have to be set before DoModal, because it and
 * OnInitDialog act on them.
 */
#include "vx/frame/snapexplain.h"

#include "vx/base/profile.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"

#include <QtWidgets/QWidget>

namespace {
constexpr char16_t kSettings[] = u"Settings";
constexpr char16_t kSilenced[] = u"NoMsgSnapExplain";
} // namespace

int IsSnapExplainSilenced() { return int(vx::CurrentProfile().GetProfileIntW(kSettings, kSilenced, 0)); }

CAsstExplainDlg::CAsstExplainDlg(CWnd* pParent) : CDialogHelp(VX_IDD_SNAP_EXPLAIN, pParent) {}

CAsstExplainDlg::~CAsstExplainDlg() = default;

void CAsstExplainDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Check(pDX, int(VX_IDC_SNAP_EXPLAIN_NOMORE), m_bCheck);
}

INT_PTR CAsstExplainDlg::DoModal()
{
    if (!m_bFromMenu) {
        m_bCheck = IsSnapExplainSilenced();
        // A silenced explanation answers as if OK had been pressed, so the caller goes on without
        // seeing a window.
        if (m_bCheck)
            return IDOK;
    } else {
        m_bCheck = 0;
    }
    const INT_PTR result = CDialogHelp::DoModal();
    // The box is read only through OK, and from the menu it cannot be ticked.
    if (result == IDOK && m_bCheck && !m_bFromMenu)
        vx::CurrentProfile().WriteProfileInt(kSettings, kSilenced, 1);
    return result;
}

BOOL CAsstExplainDlg::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // The picture controls are handed pointers to these bitmaps, so the array is a member and
    // lasts beyond this call.
    m_pictures = std::make_unique<CBitmap[]>(VX_SNAP_EXPLAIN_PICTURES);
    for (int i = 0; i < VX_SNAP_EXPLAIN_PICTURES; ++i) {
        CWnd* target = GetDlgItem(int(VX_IDC_SNAP_EXPLAIN_PICTURE_FIRST) + i);
        if (target && vx::LoadBitmapResource(m_pictures[size_t(i)], VX_IDB_SNAP_EXPLAIN_FIRST + UINT(i)))
            target->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(&m_pictures[size_t(i)]));
    }
    if (m_bNoCancel) {
        if (CWnd* cancel = GetDlgItem(IDCANCEL))
            cancel->EnableWindow(FALSE);
        // Taking away the close button covers the title bar only; a WM_CLOSE that comes another
        // way is stopped in WindowProc.
        if (QWidget* w = GetWidget())
            w->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    if (m_bFromMenu)
        if (CWnd* box = GetDlgItem(int(VX_IDC_SNAP_EXPLAIN_NOMORE)))
            box->EnableWindow(FALSE);
    return TRUE;
}

LRESULT CAsstExplainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without Cancel the window's close does nothing either.
    if (message == WM_CLOSE && m_bNoCancel)
        return 0;
    return CDialogHelp::WindowProc(message, wParam, lParam);
}
