/*
 * Runs the small topmost window that takes the main frame's place: SetSnapMode hides one and shows
 * the other, and ReturnToEditor swaps them back. The action button captures while the text box is
 * empty and prints once it holds text. Printing takes two steps, as PrintTypedText opens a label
 * and posts a message on which OnViewReady fills, prints and closes it. Drags are judged by the
 * label view's drop target, but Drop decides where the data goes. A change of size, looked at when
 * the move ends, leads to Recreate or back to the editor.
 */
#include "vx/frame/snapwnd.h"

#include "drawnbutton.h"
#include "mainfrmcapture.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/document/doctemplate.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxhelpers.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/sidebardock.h"
#include "vx/frame/vxapp.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/res.h"
#include "vx/view/printjob.h"
#include "vx/view/vxview.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ui/cursor.h"
#include "vx/ui/app.h"
#include "vx/ui/dlg.h"
#include "vx/ui/doc.h"

#include <QtCore/QEvent>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char16_t kSettings[] = u"Settings";
constexpr char16_t kPosX[] = u"SnapPosX";
constexpr char16_t kPosY[] = u"SnapPosY";
// Stands for a coordinate that was never saved; 0 and negative values are real positions on a
// desktop with several screens.
constexpr int kNoPosition = INT_MAX;
// The veil goes on at ticks 1, 3 and 5 and off at 2, 4 and 6; the seventh tick ends the blinking,
// which makes three flashes.
constexpr int kBlinkTicks = 7;
constexpr int kCornerRadius = 3;
constexpr UINT kIdInsertText = 6012;
constexpr UINT kIdInsertTypedText = 6017;
constexpr int kButtonCells = 3;
const QColor kCrossNormal(255, 255, 255);
const QColor kCrossHot(170, 170, 255);
const QColor kCrossPressed(180, 180, 180);
const QColor kGrayText(109, 109, 109);
// The prompt keeps clear of the box's right end.
constexpr int kPromptRightGap = 10;
// The text box's font: 11520 / LOGPIXELSY tenths of a point is 16 pixels on any display.
constexpr int kTextFontScale = 11520;
constexpr DWORD kExRight = 0x00001000; // WS_EX_RIGHT

QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }

// The template's count of untitled documents, which only the template itself moves.
struct UntitledCount : CMultiDocTemplate {
    // Naming the member through the derived struct gives access to it; the result is a plain
    // member pointer of the base, so it works on any template and no cast is needed.
    static UINT& Of(CMultiDocTemplate& t) { return t.*(&UntitledCount::m_nUntitledCount); }
};

void LowerUntitledCount(CDocTemplate* docTemplate)
{
    if (auto* multi = dynamic_cast<CMultiDocTemplate*>(docTemplate)) {
        // The count is unsigned, so lowering it from 0 would wrap to a huge number.
        UINT& count = UntitledCount::Of(*multi);
        if (count > 0)
            --count;
    }
}

LOGFONTW GuiLogFont()
{
    // Zeroed first: without the stock font the callers get an empty face name and a height of 0,
    // which PixelFont raises to 1.
    LOGFONTW lf{};
    if (auto* font = static_cast<CFont*>(CGdiObject::GetStockObject(DEFAULT_GUI_FONT)))
        font->GetLogFont(&lf);
    return lf;
}

QFont PixelFont(const LOGFONTW& lf, int pixels)
{
    QFont font(QString::fromUtf16(lf.lfFaceName));
    font.setPixelSize(std::max(1, pixels));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

bool AnyDocumentModified()
{
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return false;
    for (CDocTemplate* t : app->m_pDocManager->GetTemplates()) {
        // GetNextDoc moves pos on by itself and sets it to null after the last document, which
        // ends the loop.
        POSITION pos = t->GetFirstDocPosition();
        while (pos)
            if (t->GetNextDoc(pos)->IsModified())
                return true;
    }
    return false;
}

CMainFrame* MainFrameOf(CWnd* wnd) { return vx::DynamicDowncast<CMainFrame>(wnd); }

// The drop target of the Snap window: while a label view exists the view's own target judges
// what is dragged over, so the window accepts what the label would take.
class CFrmOleDropTarget : public COleDropTarget {
public:
    explicit CFrmOleDropTarget(CAsstDlg* owner, CWnd* mainFrame) : m_pOwner(owner), m_pMainFrame(mainFrame) {}

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override
    {
        m_pOwner->ShowDropFace(TRUE);
        CVxView* view = nullptr;
        // The view is passed on in place of this window, so its target works as if the drag were
        // over the label.
        if (COleDropTarget* target = ViewTarget(view))
            return target->OnDragEnter(view, data, keys, point);
        return COleDropTarget::OnDragEnter(pWnd, data, keys, point);
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override
    {
        CVxView* view = nullptr;
        if (COleDropTarget* target = ViewTarget(view))
            return target->OnDragOver(view, data, keys, point);
        // Without a view nothing can be dropped here, and OnDragLeave brings the editor back
        // instead.
        return DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override
    {
        m_pOwner->ShowDropFace(FALSE);
        CVxView* view = nullptr;
        if (COleDropTarget* target = ViewTarget(view)) {
            target->OnDragLeave(view);
            return;
        }
        // Nothing here can take it: the editor comes back so that it can be dropped there.
        const QPoint at = QCursor::pos();
        // A drag that moved off the window ends outside the shape and changes nothing; one that
        // ends with the cursor still on it calls for the editor.
        if (m_pOwner->IsInShape(CPoint(at.x(), at.y())))
            m_pOwner->SendMessage(WM_COMMAND, VX_IDC_SNAP_RETURN, 0);
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override
    {
        m_pOwner->ShowDropFace(FALSE);
        // The view's drag feedback ends here; the data goes in by the window's own rules.
        CVxView* view = nullptr;
        if (COleDropTarget* target = ViewTarget(view))
            target->OnDragLeave(view);
        return data ? m_pOwner->Drop(*data) : FALSE;
    }

private:
    // The active view is looked up at each call and never kept, since it can change or close
    // between two drag messages. view is set even when the result is null.
    COleDropTarget* ViewTarget(CVxView*& view) const
    {
        CMainFrame* frame = MainFrameOf(m_pMainFrame);
        view = frame ? frame->GetActiveLabelView() : nullptr;
        return view ? COleDropTarget::FromWindow(view) : nullptr;
    }

    CAsstDlg* m_pOwner;
    CWnd* m_pMainFrame;
};

// While a button's tip shows, the status bar tells what the button does; once the mouse has
// left it, the idle text comes back.
class SnapTipFilter : public QObject {
public:
    explicit SnapTipFilter(CAsstDlg* owner) : m_pOwner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        CWnd* control = widget ? CWnd::FromWidget(widget) : nullptr;
        if (!control)
            return false;
        if (event->type() == QEvent::ToolTip) {
            // An id of 0 means a control without a tip, and the status bar is left alone.
            if (const UINT id = m_pOwner->GetToolTipId(UINT(control->GetDlgCtrlID())))
                m_bShown = LoadResourceStringParts(id, nullptr, nullptr) != FALSE;
        } else if (event->type() == QEvent::Leave && m_bShown) {
            m_bShown = false;
            vx::SetMainFrameStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE).GetString());
        }
        // The event is only watched, so Qt still shows the tip.
        return false;
    }

private:
    CAsstDlg* m_pOwner;
    bool m_bShown = false;
};

} // namespace

// ---- the text box ---------------------------------------------------------------------------

CAsstEdit::CAsstEdit()
{
    CDC screen;
    // Used as a divisor in PaintPrompt, hence at least 1.
    m_nLogPixelsY = std::max(1, screen.GetDeviceCaps(LOGPIXELSY));
}

BOOL CAsstEdit::ShowsPrompt() const
{
    return m_pWidget && GetWindowTextLength() == 0 && !m_pWidget->hasFocus();
}

void CAsstEdit::SetReadingOrder(BOOL rightToLeft)
{
    const DWORD bits = kExRight | WS_EX_RTLREADING;
    // The first argument takes styles away and the second adds them, so both bits go on or off
    // together.
    ModifyStyleEx(rightToLeft ? 0 : bits, rightToLeft ? bits : 0);
    if (auto* e = qobject_cast<QLineEdit*>(m_pWidget)) {
        const bool mirrored = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
        // In a mirrored window the direction stays right to left even for text read from the left;
        // the alignment below follows the reading order alone.
        e->setLayoutDirection(rightToLeft || mirrored ? Qt::RightToLeft : Qt::LeftToRight);
        e->setAlignment(Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    }
}

void CAsstEdit::PaintPrompt()
{
    QPainter p(m_pWidget);
    const QRect client = m_pWidget->rect();
    p.fillRect(client, Qt::white);
    const LOGFONTW gui = GuiLogFont();
    p.setRenderHint(QPainter::TextAntialiasing);
    // Brings the font's height back to 96 dots per inch: a height of -15 at 120 dots gives -12, so
    // 12 pixels.
    p.setFont(PixelFont(gui, std::abs(MulDiv(gui.lfHeight, 96, m_nLogPixelsY))));
    p.setPen(kGrayText);
    p.drawText(client.adjusted(0, 0, -kPromptRightGap, 0), Qt::AlignLeft | Qt::AlignVCenter,
               ToQ(vx::LoadStringOrEmpty(VX_IDS_SNAP_TEXT_PROMPT)));
}

BOOL CAsstEdit::TranslateWidgetEvent(QObject* watched, void* qevent)
{
    auto* event = static_cast<QEvent*>(qevent);
    if (watched == m_pWidget && m_hWnd) {
        switch (event->type()) {
        case QEvent::Paint:
            // The box draws nothing of its own while it is empty and unfocused.
            if (ShowsPrompt()) {
                // Returning TRUE ends the paint event here, otherwise the line edit would draw its
                // own empty box over the prompt.
                PaintPrompt();
                return TRUE;
            }
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::KeyPress:
            // Focus and keys can turn the prompt on or off, so the whole box is redrawn; the event
            // itself still goes on to the edit.
            m_pWidget->update();
            break;
        default:
            break;
        }
    }
    return CEdit::TranslateWidgetEvent(watched, qevent);
}

// ---- the buttons ----------------------------------------------------------------------------

void CImageButton::SetCells(CImageList* cells)
{
    m_pCells = cells;
    if (m_hWnd)
        Invalidate(FALSE);
}

int CImageButton::VisualState(UINT itemState) const { return vx::DrawnButtonState(*this, itemState); }

bool CImageButton::Paint(QImage& image, UINT itemState)
{
    const int state = VisualState(itemState);
    const bool changed = vx::NoteDrawnButtonState(*this, state, m_nLastState);
    vx::StartDrawnButtonImage(*this, image);
    // With missing or too few cells the button keeps the bare started image, but a change of state
    // is still reported.
    if (!m_pCells || m_pCells->GetImageCount() < kButtonCells)
        return changed;
    // The states and the cells are numbered differently: state 2, the mouse over the button, is
    // cell 1, and state 1, pressed, is cell 2.
    const int cell = state == 2 ? 1 : state == 1 ? 2 : 0;
    CDC dc;
    if (dc.AttachImage(&image)) {
        m_pCells->Draw(&dc, cell, POINT{0, 0}, ILD_TRANSPARENT);
        dc.DeleteDC();
    }
    return changed;
}

int CAsstCloseButton::VisualState(UINT itemState) const { return vx::DrawnButtonState(*this, itemState); }

bool CAsstCloseButton::Paint(QImage& image, UINT itemState)
{
    const int state = VisualState(itemState);
    const bool changed = vx::NoteDrawnButtonState(*this, state, m_nLastState);
    vx::StartDrawnButtonImage(*this, image);
    // The cross keeps two pixels off each edge: an image 12 wide and 13 high gives right 9 and
    // bottom 10.
    const double right = image.width() - 1 - 2, bottom = image.height() - 1 - 2;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(state == 2 ? kCrossHot : state == 1 ? kCrossPressed : kCrossNormal, 2.2));
    p.drawLine(QPointF(2, 2), QPointF(right, bottom));
    p.drawLine(QPointF(right, 2), QPointF(2, bottom));
    return changed;
}

// ---- the window -----------------------------------------------------------------------------

CPoint VxSnapWindowPosition(const CPoint* stored, const CSize& size, const CRect& workArea, int captionHeight)
{
    // Without a stored place the window goes to the bottom right, two caption heights up. For an
    // area of 1920 by 1040, a size of 240 by 36 and a caption of 20 that is 1680, 964.
    CPoint at = stored ? *stored
                       : CPoint(workArea.right - size.cx, workArea.bottom - size.cy - 2 * captionHeight);
    // Right and bottom first, so that a window larger than the area keeps its top left inside.
    at.x = std::max(std::min(at.x, int(workArea.right - size.cx)), int(workArea.left));
    // A stored y of 1030 in an area ending at 1040 becomes 1004 for a window 36 high, so a place
    // saved on a larger screen still shows the whole window.
    at.y = std::max(std::min(at.y, int(workArea.bottom - size.cy)), int(workArea.top));
    return at;
}

CAsstDlg::CAsstDlg() = default;

CRect CAsstDlg::ControlPlace(UINT controlId)
{
    // x, y, width and height in pixels, fitted to the face.
    switch (controlId) {
    case VX_IDC_SNAP_RETURN: return CRect(CPoint(3, 5), CSize(27, 26));
    case VX_IDC_SNAP_ACTION: return CRect(CPoint(201, 8), CSize(21, 23));
    case VX_IDC_SNAP_CLOSE: return CRect(CPoint(224, 8), CSize(12, 13));
    case VX_IDC_SNAP_TEXT: return CRect(CPoint(74, 8), CSize(100, 20));
    default: return CRect();
    }
}

CAsstDlg::~CAsstDlg()
{
    // Destroyed here, while the object is still a CAsstDlg, so that WM_DESTROY reaches its own
    // WindowProc; in the base destructor it no longer would.
    if (m_hWnd)
        DestroyWindow();
}

// Recreate runs this again on the same object, so everything tied to the old window is built anew
// here. After FALSE the window may exist in part.
BOOL CAsstDlg::Create(CWnd* mainFrame)
{
    m_pMainFrame = mainFrame;
    // The template gives the controls and, without a face, the window's size.
    CDialog layout(VX_IDD_SNAP);
    if (!layout.LoadTemplate() || !layout.GetTemplate())
        return FALSE;
    const vx::DialogTemplate& t = *layout.GetTemplate();
    const SIZE templateSize = layout.GetTemplatePixelSize();
    // A right-to-left editor gets a mirrored window, its controls and its button cells.
    const DWORD rtl = mainFrame && mainFrame->GetSafeHwnd() && (mainFrame->GetExStyle() & WS_EX_LAYOUTRTL) ? WS_EX_LAYOUTRTL : 0;
    const bool haveFace = m_skin.Load(VX_IDB_SNAP_FACE) != FALSE;
    // The face decides the size and the template is second choice; with neither, m_sizeNatural
    // keeps the value it had.
    if (haveFace)
        m_sizeNatural = CSize(m_skin.Size().cx, m_skin.Size().cy);
    else if (templateSize.cx > 0 && templateSize.cy > 0)
        m_sizeNatural = CSize(templateSize.cx, templateSize.cy);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | rtl, nullptr, u"Snap", WS_POPUP,
                  CRect(0, 0, m_sizeNatural.cx, m_sizeNatural.cy), mainFrame, 0))
        return FALSE;
    if (QWidget* w = GetWidget()) {
        // On top of the other windows, without a frame, in the shape of its face.
        w->setWindowFlags(w->windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        if (haveFace) {
            m_skin.Apply(this);
        } else {
            QPainterPath face;
            face.addRoundedRect(QRectF(0, 0, m_sizeNatural.cx, m_sizeNatural.cy), 8, 8);
            w->setMask(QRegion(face.toFillPolygon().toPolygon()));
        }
        // It stays hidden until SetShown is called.
        w->hide();
    }
    const bool mirror = rtl != 0;
    m_pReturnCells = std::make_unique<CImageList>();
    m_pCaptureCells = std::make_unique<CImageList>();
    m_pPrintCells = std::make_unique<CImageList>();
    LoadImageListFromBitmap(*m_pReturnCells, VX_IDB_SNAP_RETURN, mirror, kButtonCells);
    LoadImageListFromBitmap(*m_pCaptureCells, VX_IDB_SNAP_CAPTURE, mirror, kButtonCells);
    LoadImageListFromBitmap(*m_pPrintCells, VX_IDB_SNAP_PRINT, mirror, kButtonCells);
    // The template's buttons and text box, made where the template puts them, then placed in
    // pixels over the face.
    const int unitsX = std::max<int>(1, t.cx), unitsY = std::max<int>(1, t.cy);
    for (const vx::DialogControl& c : t.controls) {
        // Dialog units become pixels by the ratio of the template's two sizes. With 160 units over
        // 240 pixels, a control at 20 and 14 wide runs from 30 to 51. Both edges are converted
        // rather than the width, so controls that touch in units also touch in pixels.
        const CRect at(MulDiv(c.x, templateSize.cx, unitsX), MulDiv(c.y, templateSize.cy, unitsY),
                       MulDiv(c.x + c.cx, templateSize.cx, unitsX), MulDiv(c.y + c.cy, templateSize.cy, unitsY));
        const DWORD style = c.style | WS_CHILD;
        const UINT id = UINT(c.id);
        BOOL made = TRUE;
        switch (id) {
        case VX_IDC_SNAP_RETURN: made = m_return.CreateEx(c.exStyle, nullptr, c.text, style, at, this, id); break;
        case VX_IDC_SNAP_ACTION: made = m_action.CreateEx(c.exStyle, nullptr, c.text, style, at, this, id); break;
        case VX_IDC_SNAP_CLOSE: made = m_close.CreateEx(c.exStyle, nullptr, c.text, style, at, this, id); break;
        case VX_IDC_SNAP_TEXT: made = m_text.CreateEx(c.exStyle, nullptr, c.text, style, at, this, id); break;
        default: break; // the window knows no other control
        }
        if (!made)
            return FALSE;
    }
    for (CWnd* control : {static_cast<CWnd*>(&m_return), static_cast<CWnd*>(&m_action), static_cast<CWnd*>(&m_close),
                          static_cast<CWnd*>(&m_text)}) {
        // A template that lacks one of the four controls makes the creation fail.
        if (!control->GetSafeHwnd())
            return FALSE;
        const CRect place = ControlPlace(UINT(control->GetDlgCtrlID()));
        control->MoveWindow(&place, FALSE);
    }
    // The buttons hold plain pointers to cells the window owns, so the lists are loaded first. The
    // action button gets its cells from UpdateActionButton, which picks them by the text.
    m_return.SetCells(m_pReturnCells.get());
    PrepareTextBox();
    UpdateActionButton();
    UpdateReturnButton();
    // The close button's string has no tooltip part: the whole text is the tip.
    if (QWidget* w = m_close.GetWidget()) {
        CString tip;
        vx::LoadString(tip, VX_IDS_SNAP_CLOSE);
        w->setToolTip(QString::fromUtf16(static_cast<LPCTSTR>(tip), tip.GetLength()));
    }
    m_pTipFilter = std::make_unique<SnapTipFilter>(this);
    for (CWnd* button : {static_cast<CWnd*>(&m_return), static_cast<CWnd*>(&m_action), static_cast<CWnd*>(&m_close)})
        if (QWidget* w = button->GetWidget())
            w->installEventFilter(m_pTipFilter.get());
    ApplyTrackingLimits();
    // Registering needs the window's handle, so the target comes after CreateEx; WM_DESTROY
    // revokes it again.
    m_pDropTarget = std::make_unique<CFrmOleDropTarget>(this, mainFrame);
    m_pDropTarget->Register(this);
    if (!m_tray.Create(this))
        return FALSE;
    m_tray.AddSnapIcon();
    return TRUE;
}

void CAsstDlg::PrepareTextBox()
{
    // A white ground, and the GUI font's face at 16 pixels.
    m_pEditBrush = std::make_unique<CBrush>(RGB(255, 255, 255));
    m_pTextFont = std::make_unique<CFont>();
    const LOGFONTW gui = GuiLogFont();
    CDC screen;
    const int dpi = std::max(1, screen.GetDeviceCaps(LOGPIXELSY));
    // At 96 dots per inch this asks for 120 tenths, or 12 points, and at 120 dots for 96 tenths,
    // or 9.6 points; both are 16 pixels.
    m_pTextFont->CreatePointFont(kTextFontScale / dpi, gui.lfFaceName, &screen);
    QWidget* w = m_text.GetWidget();
    if (!w)
        return;
    LOGFONTW lf{};
    m_pTextFont->GetLogFont(&lf);
    // A font made from points has a negative height, the sign meaning character height, so its
    // absolute value is the pixel size.
    w->setFont(PixelFont(lf, std::abs(lf.lfHeight)));
    QPalette palette = w->palette();
    const QColor white(GetRValue(m_pEditBrush->m_color), GetGValue(m_pEditBrush->m_color), GetBValue(m_pEditBrush->m_color));
    palette.setColor(QPalette::Base, white);
    palette.setColor(QPalette::Window, white);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

UINT CAsstDlg::GetToolTipId(UINT controlId) const
{
    switch (controlId) {
    case VX_IDC_SNAP_RETURN:
        return GetReturnTipId();
    case VX_IDC_SNAP_ACTION:
        return GetActionTipId();
    case VX_IDC_SNAP_CLOSE:
        return VX_IDS_SNAP_CLOSE;
    default:
        return 0;
    }
}

void CAsstDlg::ApplyReadingOrder()
{
    const CVxDoc* doc = vx::GetActiveVxDoc();
    // Without an active document the text reads from left to right.
    m_text.SetReadingOrder(doc && doc->m_textDirection != 0);
}

CString CAsstDlg::GetTypedText() const
{
    CString text;
    // Gives an empty text while the box does not exist, so callers need no check of their own.
    if (m_text.GetSafeHwnd())
        m_text.GetWindowText(text);
    return text;
}

// Whether the box is empty decides the tip, the cells and, in WindowProc, the command itself; the
// three tests have to stay alike or the button would show one thing and do another.
UINT CAsstDlg::GetActionTipId() const { return GetTypedText().IsEmpty() ? VX_IDS_SNAP_CAPTURE : VX_IDS_SNAP_PRINT; }

CImageList* CAsstDlg::GetActionCells() const
{
    return GetTypedText().IsEmpty() ? m_pCaptureCells.get() : m_pPrintCells.get();
}

void CAsstDlg::UpdateActionButton()
{
    // Compared first because this runs at each change of the text: only the step from empty to
    // filled or back gives new cells and a repaint.
    if (m_action.GetSafeHwnd() && m_action.GetCells() != GetActionCells())
        m_action.SetCells(GetActionCells());
    if (QWidget* w = m_action.GetWidget()) {
        const CString tip = VxShortResourceText(GetActionTipId());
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
        const CString tip = VxShortResourceText(GetReturnTipId());
        w->setToolTip(QString::fromUtf16(static_cast<LPCTSTR>(tip), tip.GetLength()));
    }
}

void CAsstDlg::PrintTypedText()
{
    // m_pPrintDoc is set from here until OnViewReady has finished, so a second press meanwhile
    // opens no second label.
    if (m_pPrintDoc || GetTypedText().IsEmpty())
        return;
    auto* app = vx::DynamicDowncast<CVxApp>(AfxGetApp());
    CVxDocTemplate* docTemplate = app ? app->GetDocTemplate() : nullptr;
    // A null path asks for a new document. It is then picked up as the active one, so this relies
    // on the opening having made it active.
    if (!docTemplate || !docTemplate->OpenDocumentFile(nullptr, TRUE))
        return;
    CVxDoc* doc = vx::GetActiveVxDoc();
    if (!doc)
        return;
    // Done before any text is added, because AddTypedText fits its object to this page.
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
    // Fitted only once the text is in, since it is the content that has to fit; the layout is then
    // worked out for the final place.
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
        // A command sent to the view goes to it and its label only; the print the view leaves
        // to the main frame is run here for this label, as the frame would.
        if (!view->OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr))
            VxRunPrintCommand(doc, FALSE, m_pMainFrame);
    }
    // The printed label takes no number from the next new one.
    if (CDocTemplate* docTemplate = doc->GetDocTemplate())
        LowerUntitledCount(docTemplate);
    // Closing comes after the count is lowered, because the template is reached through the
    // document and the document may be gone afterwards.
    doc->OnCloseDocument();
    // Cleared last, so the action button stays without effect during the whole print.
    m_pPrintDoc = nullptr;
}

CRect CAsstDlg::GetWorkArea() const
{
    // A work area set beforehand takes precedence over the screen's.
    if (!m_rcWorkArea.IsRectEmpty())
        return m_rcWorkArea;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // QRect::right() is the last pixel inside, while CRect wants the edge just past it: a
        // screen 1920 wide from 0 has right() 1919 but needs 1920, hence left plus width.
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
    // Both coordinates have to be stored; a single one is ignored and the default place is used.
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
    // Noted even without a window, and read by Recreate to bring the new window up as the old one
    // was.
    m_bShown = on ? TRUE : FALSE;
    if (m_hWnd) {
        // Shown without being activated, so it does not take the focus from the program being
        // worked in.
        ShowWindow(on ? SW_SHOWNOACTIVATE : SW_HIDE);
        EnableWindow(on);
    }
    m_tray.StartIconUpdate(on);
}

void CAsstDlg::SetSnapMode(BOOL on)
{
    // Both values are reduced to true or false first, so any nonzero on counts as the same state.
    // A repeated call must stop here, or leaving twice would move the main frame again.
    if (!m_hWnd || (on != FALSE) == (m_bSnapOn != FALSE))
        return;
    m_bSnapOn = on ? TRUE : FALSE;
    // Place, reading order, tips and cells are brought up to date while the window is still
    // hidden; SetShown comes last.
    if (on) {
        Place();
        ApplyReadingOrder();
        UpdateReturnButton();
        UpdateActionButton();
    } else {
        // The main frame gets its old rectangle back before it is shown, so it does not appear
        // elsewhere and jump.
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
    // A running blink is not started over, so repeated calls cannot keep it going past its seven
    // ticks.
    if (m_bBlinking || !m_hWnd)
        return;
    m_bBlinking = TRUE;
    m_bStopBlink = FALSE;
    m_nBlinkCount = 0;
    SetTimer(VX_SNAP_BLINK_TIMER, VX_SNAP_BLINK_MS);
}

void CAsstDlg::StartCapture()
{
    vx::frame::StartCaptureFromSnap(MainFrameOf(m_pMainFrame));
}

void CAsstDlg::ApplyFace(UINT bitmapId)
{
    // Both faces have the same size and outline; only the picture changes.
    if (!m_skin.Load(bitmapId))
        return;
    m_skin.Apply(this);
}

void CAsstDlg::ShowDropFace(BOOL on)
{
    // Brought to TRUE or FALSE for the comparison, which spares loading the bitmap again when the
    // face is already the wanted one.
    on = on ? TRUE : FALSE;
    if (on == m_bDropFace)
        return;
    m_bDropFace = on;
    ApplyFace(on ? VX_IDB_SNAP_FACE_DROP : VX_IDB_SNAP_FACE);
    if (m_hWnd)
        Invalidate(FALSE);
}

BOOL CAsstDlg::IsInShape(CPoint screenPoint) const
{
    if (!m_hWnd)
        return FALSE;
    CRect r;
    GetWindowRect(&r);
    if (!r.PtInRect(screenPoint))
        return FALSE;
    const QWidget* w = GetWidget();
    const QRegion mask = w ? w->mask() : QRegion();
    // The mask is in window coordinates: with the window at 1680, 964 the screen point 1690, 970
    // is looked up at 10, 6. An empty mask means no shape was set, and the whole rectangle counts.
    return mask.isEmpty() || mask.contains(QPoint(screenPoint.x - r.left, screenPoint.y - r.top));
}

BOOL CAsstDlg::TextBoxHasFocus() const
{
    const CWnd* focus = CWnd::GetFocus();
    // The box must have a handle of its own, otherwise two null handles would compare as equal.
    return focus && m_text.GetSafeHwnd() && focus->GetSafeHwnd() == m_text.GetSafeHwnd();
}

BOOL CAsstDlg::DropText(const COleDataObject& data)
{
    std::vector<BYTE> bytes;
    CString dropped;
    // Unicode is tried first, since the ANSI form can hold only the characters of its code page.
    if (data.GetBytes(CF_UNICODETEXT, bytes)) {
        std::u16string s(bytes.size() / 2, u'\0');
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
        // The text ends at the first null, as the data may be longer than the string: a, b, null,
        // x gives ab. Without a null, find returns npos and all of it is taken. An odd last byte
        // was already dropped by the division.
        dropped = CString(s.substr(0, s.find(u'\0')).c_str());
    } else if (data.GetBytes(CF_TEXT, bytes)) {
        std::string s(bytes.begin(), bytes.end());
        dropped = CString(vx::FromAnsi(s.substr(0, s.find('\0'))).c_str());
    } else {
        return FALSE;
    }
    // Without the focus the text goes at the end of what is there.
    if (!TextBoxHasFocus()) {
        const int end = m_text.GetWindowTextLength();
        m_text.SetSel(end, end);
    }
    m_text.ReplaceSel(dropped, TRUE);
    UpdateActionButton();
    return TRUE;
}

void CAsstDlg::DropIntoLabel(const COleDataObject& data)
{
    CMainFrame* frame = MainFrameOf(m_pMainFrame);
    // The editor comes back even if nothing can be inserted, and before the view is looked up, so
    // a new label opens in a visible frame.
    ReturnToEditor();
    if (!frame)
        return;
    CVxView* view = frame->GetActiveLabelView();
    if (!view) {
        if (CWinApp* app = AfxGetApp())
            app->OnCmdMsg(ID_FILE_NEW, 0, nullptr, nullptr);
        // Looked up again after the command for a new label; it may still be null, and then the
        // frame is only raised.
        view = frame->GetActiveLabelView();
    }
    if (view) {
        UINT kind = view->GetDataObjectKind(data);
        // Plain text is taken in its Unicode form when the data offers both, as in DropText.
        if (kind == CF_TEXT && data.IsDataAvailable(CF_UNICODETEXT))
            kind = CF_UNICODETEXT;
        if (kind)
            view->DropDataObject(data, kind, 0);
    }
    frame->ShowWindow(SW_SHOW);
    if (QWidget* w = frame->GetWidget()) {
        w->raise();
        w->activateWindow();
    }
}

BOOL CAsstDlg::Drop(const COleDataObject& data)
{
    // Text goes to the box only when it is in use, meaning focused or already filled; everything
    // else, and text that DropText cannot read, goes into the label.
    const bool textBox = m_text.GetSafeHwnd() && (TextBoxHasFocus() || !GetTypedText().IsEmpty());
    if (textBox && (data.IsDataAvailable(CF_UNICODETEXT) || data.IsDataAvailable(CF_TEXT)) && DropText(data))
        return TRUE;
    DropIntoLabel(data);
    return TRUE;
}

void CAsstDlg::ReturnToEditor()
{
    // Leaving Snap mode restores and shows the main frame, and only then does the frame run its
    // own return.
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
    if (m_skin.Face().IsNull())
        p->fillRect(face, QColor(0x59, 0x67, 0xC8));
    else
        p->drawImage(0, 0, m_skin.Face().ToImage());
    // The blink lays a half-clear white over the face; at alpha 0 the face shows plainly.
    if (m_nBlinkAlpha > 0) {
        QPainterPath path;
        path.addRoundedRect(face, kCornerRadius, kCornerRadius);
        p->fillPath(path, QColor(255, 255, 255, m_nBlinkAlpha));
    }
}

// ---- mouse, keys and sizes ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAsstDlg, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

void CAsstDlg::OnLButtonDown(UINT, CPoint point)
{
    // The controls take their own presses: this one is on the face, which moves the window.
    ClientToScreen(&point);
    // The press is handed on as one on a caption, in screen coordinates as that message carries
    // them, and WindowProc starts the drag from it.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(WORD(point.x), WORD(point.y)));
}

void CAsstDlg::OnMouseMove(UINT flags, CPoint point)
{
    // A look at the window ends the blinking at the next tick.
    if (m_bBlinking)
        m_bStopBlink = TRUE;
    if (!m_bDragging)
        return;
    // If the button came up without a message reaching the window, the drag ends at the next mouse
    // move instead of sticking to the cursor.
    if (!(flags & MK_LBUTTON)) {
        OnLButtonUp(flags, point);
        return;
    }
    ClientToScreen(&point);
    // The place is the starting rectangle plus the whole way since the press, not step by step, so
    // no error builds up. Start left 100, pressed at 150, now at 170 gives 120. Screen coordinates
    // are needed because the window itself moves.
    SetWindowPos(nullptr, m_rcSizeMoveStart.left + point.x - m_ptDragStart.x,
                 m_rcSizeMoveStart.top + point.y - m_ptDragStart.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAsstDlg::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    // Cleared before the mouse is released, so a move arriving meanwhile no longer drags the
    // window.
    m_bDragging = FALSE;
    if (QWidget* w = GetWidget())
        w->releaseMouse();
    // Posted: what follows the move may make the window anew, which is not done inside one
    // of its own mouse events.
    PostMessage(WM_EXITSIZEMOVE, 0, 0);
}

void CAsstDlg::OnRButtonDown(UINT, CPoint point)
{
    CRect r;
    GetWindowRect(&r);
    ShowMenuAt(CPoint(r.left + point.x, r.top + point.y));
}

BOOL CAsstDlg::OnSetCursor(CWnd* wnd, UINT, UINT)
{
    // Over the controls their own cursors show.
    if (wnd != this)
        return FALSE;
    SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
    return TRUE;
}

void CAsstDlg::ShowMenuAt(CPoint screenPoint) { m_tray.ShowMenu(screenPoint); }

BOOL CAsstDlg::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN)
        return CWnd::PreTranslateMessage(pMsg);
    switch (UINT(pMsg->wParam)) {
    case VK_RETURN:
    case VK_ESCAPE:
        // There is no default button to press and nothing to cancel.
        return TRUE;
    case VK_APPS: {
        POINT at{};
        GetCursorPos(&at);
        ShowMenuAt(CPoint(at.x, at.y));
        return TRUE;
    }
    case VK_F1:
        if (m_pMainFrame)
            m_pMainFrame->PostMessage(WM_COMMAND, ID_HELP_FINDER, 0);
        return TRUE;
    case UINT('E'):
        // GetKeyState is negative while a key is down. Without both Ctrl and Shift the E goes on
        // to the text box as typing.
        if (GetKeyState(int(VK_CONTROL)) < 0 && GetKeyState(int(VK_SHIFT)) < 0) {
            ReturnToEditor();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CAsstDlg::GetTrackingLimits(MINMAXINFO& info) const
{
    if (m_sizeMin.cx != 0 || m_sizeMin.cy != 0)
        info.ptMinTrackSize = POINT{m_sizeMin.cx, m_sizeMin.cy};
    // The natural size is an upper limit only while m_bSizeLimit is set, which OnSizeMoveEnded
    // decides.
    if (m_bSizeLimit && (m_sizeNatural.cx != 0 || m_sizeNatural.cy != 0))
        info.ptMaxTrackSize = POINT{m_sizeNatural.cx, m_sizeNatural.cy};
}

void CAsstDlg::ApplyTrackingLimits()
{
    // The window system keeps the user's sizes within what the window answers.
    QWidget* w = GetWidget();
    if (!w)
        return;
    MINMAXINFO info{};
    // Starts from no limits, 0 below and Qt's largest size above; the handler overwrites only
    // those the window has.
    info.ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    w->setMinimumSize(int(info.ptMinTrackSize.x), int(info.ptMinTrackSize.y));
    w->setMaximumSize(int(info.ptMaxTrackSize.x), int(info.ptMaxTrackSize.y));
}

void CAsstDlg::OnSizeMoveEnded()
{
    // m_bSized is set when a move begins, so each move is judged once; if only the place changed,
    // the sizes are equal and nothing more happens.
    if (!m_bSized || !m_hWnd)
        return;
    m_bSized = FALSE;
    CRect now;
    GetWindowRect(&now);
    const CSize size(now.Width(), now.Height());
    if (size == CSize(m_rcSizeMoveStart.Width(), m_rcSizeMoveStart.Height()))
        return;
    // Pulling the window larger than its natural size, in either direction, is taken as the wish
    // to have the editor back.
    if (size.cx > m_sizeNatural.cx || size.cy > m_sizeNatural.cy) {
        ReturnToEditor();
        return;
    }
    // True when both sides lie below the middle between smallest and natural size; doubling avoids
    // the rounding of a halved sum. With 100 by 20 and 240 by 36 the middle is 170 by 28: 160 by
    // 26 passes, 180 by 26 does not.
    const BOOL limit = 2 * size.cx < m_sizeMin.cx + m_sizeNatural.cx && 2 * size.cy < m_sizeMin.cy + m_sizeNatural.cy;
    const BOOL unchanged = limit == m_bSizeLimit;
    m_bSizeLimit = limit;
    // At one of the two end sizes and with the same limit there is nothing to rebuild; in all
    // other cases the window is made anew.
    if (unchanged && (size == m_sizeNatural || size == m_sizeMin))
        return;
    Recreate();
}

void CAsstDlg::Recreate()
{
    // Made anew, the window has its natural size again; what it showed stays.
    CWnd* mainFrame = m_pMainFrame;
    // Read before the window is destroyed, because the text box goes with it.
    m_strSavedText = GetTypedText();
    const BOOL shown = m_bShown;
    // In Snap mode WM_DESTROY saves the position on the way, and Place below reads it back, so the
    // new window comes up where the old one was.
    DestroyWindow();
    if (!Create(mainFrame))
        return;
    m_text.SetWindowText(m_strSavedText);
    UpdateActionButton();
    if (m_bSnapOn) {
        Place();
        ApplyReadingOrder();
    }
    SetShown(shown);
}

LRESULT CAsstDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCLBUTTONDOWN:
        if (wParam != HTCAPTION)
            break;
        // The window follows the mouse until the button comes up.
        m_ptDragStart = CPoint(vx::LoSigned(lParam), vx::HiSigned(lParam));
        // Sent and not posted, so the starting rectangle is stored before the first mouse move
        // adds to it.
        SendMessage(WM_ENTERSIZEMOVE, 0, 0);
        m_bDragging = TRUE;
        if (QWidget* w = GetWidget())
            w->grabMouse();
        return 0;
    case WM_ENTERSIZEMOVE:
        m_bSized = TRUE;
        GetWindowRect(&m_rcSizeMoveStart);
        return 0;
    case WM_EXITSIZEMOVE:
        OnSizeMoveEnded();
        return 0;
    case WM_GETMINMAXINFO:
        if (lParam)
            GetTrackingLimits(*reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_TIMER:
        if (wParam != VX_SNAP_BLINK_TIMER)
            break;
        ++m_nBlinkCount;
        m_nBlinkAlpha = m_nBlinkAlpha ? 0 : 100;
        // Whichever way the blinking ends, the alpha goes back to 0, so the face is not left
        // white.
        if (m_bStopBlink || m_nBlinkCount >= kBlinkTicks) {
            m_nBlinkAlpha = 0;
            m_bBlinking = FALSE;
            KillTimer(VX_SNAP_BLINK_TIMER);
        }
        Invalidate(FALSE);
        return 0;
    case WM_CLOSE:
        // Closing this window means leaving the program: the main frame is asked to exit and the
        // window is not destroyed here.
        if (m_pMainFrame)
            m_pMainFrame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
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
            if (GetTypedText().IsEmpty())
                StartCapture();
            else
                PrintTypedText();
            return 0;
        case VX_IDC_SNAP_RETURN:
            ReturnToEditor();
            return 0;
        case VX_IDC_SNAP_CLOSE:
            // The save questions come over the editor.
            if (AnyDocumentModified())
                ReturnToEditor();
            // Posted, so this command has returned before the exit starts to take windows down.
            if (m_pMainFrame)
                m_pMainFrame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_DESTROY:
        // The last chance to read the window's rectangle; outside Snap mode SetSnapMode has
        // already saved it.
        if (m_bSnapOn)
            SavePosition();
        // The window's timers and mouse go with it.
        m_bBlinking = m_bStopBlink = m_bDragging = m_bSized = FALSE;
        m_nBlinkAlpha = 0;
        if (m_pDropTarget)
            m_pDropTarget->Revoke();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CAsstDlg* CMainFrame::GetSnapWindow()
{
    // Made at the first request and kept only if the creation succeeds, so after a failure the
    // next call tries again. The frame keeps ownership; callers get a plain pointer or null.
    if (!m_pSnapWnd) {
        auto snap = std::make_shared<CAsstDlg>();
        if (!snap->Create(this))
            return nullptr;
        m_pSnapWnd = std::move(snap);
    }
    return m_pSnapWnd.get();
}
