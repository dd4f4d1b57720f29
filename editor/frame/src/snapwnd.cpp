#include "vx/frame/snapwnd.h"

#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/document/doctemplate.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/vxapp.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/res.h"
#include "vx/view/vxview.h"
#include "vx/gdi/dc.h"
#include "vx/ui/app.h"
#include "vx/ui/doc.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>

namespace {

constexpr char16_t kSettings[] = u"Settings";
constexpr char16_t kPosX[] = u"SnapPosX";
constexpr char16_t kPosY[] = u"SnapPosY";
constexpr int kNoPosition = INT_MAX;
constexpr int kBlinkTicks = 7;
constexpr UINT kIdAppExit = 57665;
constexpr int kCornerRadius = 3;
constexpr UINT kIdFilePrint = 57607;
constexpr UINT kIdInsertText = 6012;
constexpr UINT kIdInsertTypedText = 6017;

CString SecondPart(UINT id)
{
    CString s;
    if (!vx::LoadString(s, id))
        return CString();
    const int nl = s.Find(u'\n');
    return nl >= 0 ? s.Mid(nl + 1) : s;
}

bool AnyDocumentModified()
{
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return false;
    for (CDocTemplate* t : app->m_pDocManager->GetTemplates()) {
        POSITION pos = t->GetFirstDocPosition();
        while (pos)
            if (t->GetNextDoc(pos)->IsModified())
                return true;
    }
    return false;
}

} // namespace

CPoint VxSnapWindowPosition(const CPoint* stored, const CSize& size, const CRect& workArea, int captionHeight)
{
    CPoint at = stored ? *stored
                       : CPoint(workArea.right - size.cx, workArea.bottom - size.cy - 2 * captionHeight);
    // Right and bottom first, so that a window larger than the area keeps its top left inside.
    at.x = std::max(std::min(at.x, int(workArea.right - size.cx)), int(workArea.left));
    at.y = std::max(std::min(at.y, int(workArea.bottom - size.cy)), int(workArea.top));
    return at;
}

CAsstDlg::CAsstDlg() = default;

CAsstDlg::~CAsstDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CAsstDlg::Create(CWnd* mainFrame)
{
    m_pMainFrame = mainFrame;
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, u"Snap", WS_POPUP,
                  CRect(0, 0, m_sizeNatural.cx, m_sizeNatural.cy), nullptr, 0))
        return FALSE;
    if (QWidget* w = GetWidget()) {
        // On top of the other windows, without a frame, in the shape of its face.
        w->setWindowFlags(w->windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QPainterPath face;
        face.addRoundedRect(QRectF(0, 0, m_sizeNatural.cx, m_sizeNatural.cy), 8, 8);
        w->setMask(QRegion(face.toFillPolygon().toPolygon()));
        w->hide();
    }
    // The buttons and the text box, placed in pixels.
    if (!m_return.CreateEx(0, nullptr, u"&B", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(3, 5, 30, 31), this, VX_IDC_SNAP_RETURN) ||
        !m_action.CreateEx(0, nullptr, u"&A", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(201, 8, 222, 31), this, VX_IDC_SNAP_ACTION) ||
        !m_close.CreateEx(0, nullptr, u"&X", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(224, 8, 236, 21), this, VX_IDC_SNAP_CLOSE) ||
        !m_text.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(74, 8, 174, 28), this, VX_IDC_SNAP_TEXT))
        return FALSE;
    UpdateActionButton();
    UpdateReturnButton();
    // The close button's string has no tooltip part: the whole text is the tip.
    if (QWidget* w = m_close.GetWidget()) {
        CString tip;
        vx::LoadString(tip, VX_IDS_SNAP_CLOSE);
        w->setToolTip(QString::fromUtf16(static_cast<LPCTSTR>(tip), tip.GetLength()));
    }
    if (!m_tray.Create(this))
        return FALSE;
    m_tray.AddSnapIcon();
    return TRUE;
}

CString CAsstDlg::GetTypedText() const
{
    CString text;
    if (m_text.GetSafeHwnd())
        m_text.GetWindowText(text);
    return text;
}

UINT CAsstDlg::GetActionTipId() const { return GetTypedText().IsEmpty() ? VX_IDS_SNAP_CAPTURE : VX_IDS_SNAP_PRINT; }

void CAsstDlg::UpdateActionButton()
{
    if (QWidget* w = m_action.GetWidget()) {
        const CString tip = SecondPart(GetActionTipId());
        w->setToolTip(QString::fromUtf16(static_cast<LPCTSTR>(tip), tip.GetLength()));
    }
}

UINT CAsstDlg::GetReturnTipId() const
{
    auto* frame = vx::DynamicDowncast<CMainFrame>(m_pMainFrame);
    return frame && frame->GetPreviousMode() == VX_MODE_PROFESSIONAL ? VX_IDS_SNAP_TO_PROFESSIONAL : VX_IDS_SNAP_TO_EXPRESS;
}

void CAsstDlg::UpdateReturnButton()
{
    if (QWidget* w = m_return.GetWidget()) {
        const CString tip = SecondPart(GetReturnTipId());
        w->setToolTip(QString::fromUtf16(static_cast<LPCTSTR>(tip), tip.GetLength()));
    }
}

void CAsstDlg::PrintTypedText()
{
    if (m_pPrintDoc || GetTypedText().IsEmpty())
        return;
    auto* app = vx::DynamicDowncast<CVxApp>(AfxGetApp());
    CVxDocTemplate* docTemplate = app ? app->GetDocTemplate() : nullptr;
    if (!docTemplate || !docTemplate->OpenDocumentFile(nullptr, TRUE))
        return;
    CVxDoc* doc = vx::GetActiveVxDoc();
    if (!doc)
        return;
    if (CLayoutPage* page = doc->GetActivePage())
        page->m_sheet.UpdateFromPrinter(0);
    m_pPrintDoc = doc;
    // The new label's view is made by now; the text follows once the messages of its opening
    // have run.
    PostMessage(VXM_SNAP_VIEW_READY, 0, 0);
}

CVxObj* CAsstDlg::AddTypedText(CVxView* view)
{
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    if (!doc || !doc->GetActivePage())
        return nullptr;
    RECT rect{};
    view->GetInsertRect(rect, kIdInsertText);
    auto* text = new CTextObj(rect);
    doc->AddObject(text, FALSE, 0);
    text->InitForInsert(doc, kIdInsertTypedText, FALSE);
    text->SetText(GetTypedText());
    view->FitObjectInPage(text, nullptr);
    text->RecalcLayout(0, 1, 0);
    return text;
}

void CAsstDlg::OnViewReady()
{
    CVxDoc* doc = m_pPrintDoc;
    if (!doc)
        return;
    if (CVxView* view = doc->GetFirstLabelView()) {
        AddTypedText(view);
        view->SendMessage(WM_COMMAND, kIdFilePrint, 0);
    }
    doc->OnCloseDocument();
    m_pPrintDoc = nullptr;
}

CRect CAsstDlg::GetWorkArea() const
{
    if (!m_rcWorkArea.IsRectEmpty())
        return m_rcWorkArea;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    return CRect(0, 0, 1024, 768);
}

void CAsstDlg::Place()
{
    const vx::AppProfile& profile = vx::CurrentProfile();
    const int x = int(profile.GetProfileIntW(kSettings, kPosX, kNoPosition));
    const int y = int(profile.GetProfileIntW(kSettings, kPosY, kNoPosition));
    const CPoint stored(x, y);
    const bool has = x != kNoPosition && y != kNoPosition;
    const int caption = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
    const CPoint at = VxSnapWindowPosition(has ? &stored : nullptr, m_sizeNatural, GetWorkArea(), caption);
    SetWindowPos(nullptr, at.x, at.y, m_sizeNatural.cx, m_sizeNatural.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAsstDlg::SavePosition()
{
    if (!m_hWnd)
        return;
    CRect r;
    GetWindowRect(&r);
    vx::CurrentProfile().WriteProfileInt(kSettings, kPosX, r.left);
    vx::CurrentProfile().WriteProfileInt(kSettings, kPosY, r.top);
}

void CAsstDlg::SetShown(BOOL on)
{
    m_bShown = on ? TRUE : FALSE;
    if (m_hWnd) {
        ShowWindow(on ? SW_SHOWNOACTIVATE : SW_HIDE);
        EnableWindow(on);
    }
    m_tray.StartIconUpdate(on);
}

void CAsstDlg::SetSnapMode(BOOL on)
{
    if (!m_hWnd || (on != FALSE) == (m_bSnapOn != FALSE))
        return;
    m_bSnapOn = on ? TRUE : FALSE;
    if (on) {
        Place();
        UpdateReturnButton();
    } else {
        if (m_pMainFrame)
            m_pMainFrame->SetWindowPos(nullptr, m_rcMainFrame.left, m_rcMainFrame.top, m_rcMainFrame.Width(),
                                       m_rcMainFrame.Height(), SWP_NOZORDER);
        SavePosition();
    }
    if (m_pMainFrame) {
        m_pMainFrame->ShowWindow(on ? SW_HIDE : SW_SHOW);
        m_pMainFrame->EnableWindow(!on);
    }
    SetShown(on);
}

void CAsstDlg::StartBlink()
{
    if (m_bBlinking || !m_hWnd)
        return;
    m_bBlinking = TRUE;
    m_bStopBlink = FALSE;
    m_nBlinkCount = 0;
    SetTimer(VX_SNAP_BLINK_TIMER, VX_SNAP_BLINK_MS);
}

void CAsstDlg::ReturnToEditor()
{
    SetSnapMode(FALSE);
    if (auto* frame = vx::DynamicDowncast<CMainFrame>(m_pMainFrame))
        frame->ReturnFromSnap();
}

void CAsstDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    QPainter* p = dc.GetPainter();
    if (!p)
        return;
    CRect client;
    GetClientRect(&client);
    const QRectF face(0, 0, client.Width(), client.Height());
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(face, QColor(0x59, 0x67, 0xC8));
    if (m_nBlinkAlpha > 0) {
        QPainterPath path;
        path.addRoundedRect(face, kCornerRadius, kCornerRadius);
        p->fillPath(path, QColor(255, 255, 255, m_nBlinkAlpha));
    }
}

LRESULT CAsstDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_TIMER:
        if (wParam != VX_SNAP_BLINK_TIMER)
            break;
        ++m_nBlinkCount;
        m_nBlinkAlpha = m_nBlinkAlpha ? 0 : 100;
        if (m_bStopBlink || m_nBlinkCount >= kBlinkTicks) {
            m_nBlinkAlpha = 0;
            m_bBlinking = FALSE;
            KillTimer(VX_SNAP_BLINK_TIMER);
        }
        Invalidate(FALSE);
        return 0;
    case WM_MOUSEMOVE:
        // A look at the window ends the blinking at the next tick.
        if (m_bBlinking)
            m_bStopBlink = TRUE;
        break;
    case WM_RBUTTONDOWN: {
        CRect r;
        GetWindowRect(&r);
        m_tray.ShowMenu(CPoint(r.left + vx::LoSigned(lParam), r.top + vx::HiSigned(lParam)));
        return 0;
    }
    case WM_CLOSE:
        if (m_pMainFrame)
            m_pMainFrame->PostMessage(WM_COMMAND, kIdAppExit, 0);
        return 0;
    case VXM_SNAP_VIEW_READY:
        OnViewReady();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(DWORD(wParam))) {
        case VX_IDC_SNAP_TEXT:
            if (HIWORD(DWORD(wParam)) == EN_CHANGE)
                UpdateActionButton();
            return 0;
        case VX_IDC_SNAP_ACTION:
            // The screen capture from here is not built; typed text is printed.
            PrintTypedText();
            return 0;
        case VX_IDC_SNAP_RETURN:
            ReturnToEditor();
            return 0;
        case VX_IDC_SNAP_CLOSE:
            // The save questions come over the editor.
            if (AnyDocumentModified())
                ReturnToEditor();
            if (m_pMainFrame)
                m_pMainFrame->PostMessage(WM_COMMAND, kIdAppExit, 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        if (m_bSnapOn)
            SavePosition();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CAsstDlg* CMainFrame::GetSnapWindow()
{
    if (!m_pSnapWnd) {
        auto snap = std::make_shared<CAsstDlg>();
        if (!snap->Create(this))
            return nullptr;
        m_pSnapWnd = std::move(snap);
    }
    return m_pSnapWnd.get();
}
