/*
 * Draws and runs two dialog bars: one with the mode buttons, the zoom controls and the printer
 * list, the other with the command buttons. Clicks either call CMainFrame directly or are posted
 * to the main window as commands, and most handlers first look for the active view. Setup has to
 * create the two lists before the first bar can lay out its controls; until then the layout and
 * display methods return without effect. The background is painted from the current place of the
 * zoom-out button, so layout and painting depend on each other.
 */
#include "vx/frame/modebars.h"

#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/exppropbar.h"
#include "vx/frame/mainfrm.h"
#include "vx/frame/proppage.h"
#include "vx/printer/vxprinter.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include "drawnbutton.h"

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace {

// Null when there is no main window or it is of another class, so callers test the result.
CMainFrame* MainFrame() { return vx::DynamicDowncast<CMainFrame>(AfxGetMainWnd()); }

// A click leaves the keyboard focus in the bar; this returns it to the active view so that the
// next keys reach the document.
void FocusView()
{
    if (CVxView* view = GetActiveVxView())
        view->SetFocus();
}

// The printer list is filled on the first drop-down only.
bool g_printerBoxFilled = false;

// A drop-down list with automatic horizontal scrolling (0x40) and strings (0x200).
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | 0x40 | 0x200;
constexpr UINT kIdNewLayout = 657;
constexpr UINT kIdPatternFrame = 6007;
constexpr UINT kIdInsertText = 6017;

} // namespace

// ---- the mode buttons

BOOL CModeChangeBtn::Subclass(int kind, UINT nID, CWnd* pParent)
{
    m_nKind = kind;
    if (!pParent || !vx::ReplaceDlgItem(*this, int(nID), pParent))
        return FALSE;
    // Snap hands the editor over to its own window: its button is never left pressed.
    if (kind == Snap)
        m_toggles = false;
    return TRUE;
}

int CModeChangeBtn::VisualState(UINT itemState) const { return vx::DrawnButtonState(*this, itemState); }

void CModeChangeBtn::Render(QImage& image, UINT itemState)
{
    // State 0 is the resting look and 1 the full one; other values give the look between them. For
    // Snap that means no box, a translucent box inset by 3, or an opaque box inset by 2.
    const int state = VisualState(itemState);
    vx::NoteDrawnButtonState(*this, state, m_nDrawState);
    vx::StartDrawnButtonImage(*this, image);
    const int w = image.width();
    const int h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor caption(255, 255, 255);
    QRectF textRect(0, 0, w, h);
    if (m_nKind == Snap) {
        if (state) {
            const double inset = state == 1 ? 3 : 2;
            const int alpha = state == 1 ? 180 : 255;
            const QRectF box = QRectF(0, 0, w, h).adjusted(inset, inset, -inset, -inset);
            QLinearGradient fill(0, box.top(), 0, box.bottom());
            fill.setColorAt(0, QColor(0xA6, 0xA6, 0xA6, alpha));
            fill.setColorAt(1, QColor(0x4D, 0x4D, 0x4D, alpha));
            QPainterPath path;
            path.addRoundedRect(box, 3, 3);
            p.fillPath(path, fill);
            p.setPen(QPen(QColor(255, 255, 255), 2));
            p.drawPath(path);
        }
        // The arrow mark: a shaft and the two strokes of its head.
        const double cy = h / 2.0;
        p.setPen(QPen(QColor(255, 255, 255), 2));
        p.drawLine(QPointF(7, cy), QPointF(15, cy));
        p.drawLine(QPointF(11, cy - 4), QPointF(15, cy));
        p.drawLine(QPointF(11, cy + 4), QPointF(15, cy));
        // Both sides move by ten, so the rectangle keeps its width and the caption is centred a
        // little to the right, clear of the arrow.
        textRect.adjust(10, 0, 10, 0);
    } else {
        struct Look {
            QColor top, middle, outline, text;
        };
        const bool express = m_nKind == Express;
        const Look pressed = express ? Look{QColor(255, 225, 104), QColor(172, 136, 0), QColor(128, 103, 25), Qt::white}
                                     : Look{QColor(155, 172, 210), QColor(91, 107, 148), QColor(68, 88, 132), Qt::white};
        // The full look is the starting point. Other states turn the fill grey, and except at rest
        // they keep the mode's own outline colour, using it for the text too.
        Look look = pressed;
        if (state != 1) {
            look.top = QColor(220, 220, 220);
            look.middle = QColor(230, 230, 230);
            look.outline = state == 0 ? QColor(128, 128, 128) : pressed.outline;
            look.text = state == 0 ? QColor(100, 100, 100) : pressed.outline;
        }
        // A tab: down the left side, round into the bottom, along it, round up the right side.
        const QRectF r = QRectF(0, 0, w, h).adjusted(1.25, 1.25, -1.25, -1.25);
        // The pen is 2.5 wide and centred on the path, so the inset of 1.25 keeps the outline
        // inside the image. Qt counts angles counterclockwise from three o'clock: the first arc
        // runs from 180 (left) to 270 (bottom), the second from 270 to 360 (right), each with a
        // radius of 4.
        QPainterPath tab;
        tab.moveTo(r.left(), r.top());
        tab.lineTo(r.left(), r.bottom() - 4);
        tab.arcTo(QRectF(r.left(), r.bottom() - 8, 8, 8), 180, 90);
        tab.lineTo(r.right() - 4, r.bottom());
        tab.arcTo(QRectF(r.right() - 8, r.bottom() - 8, 8, 8), 270, 90);
        tab.lineTo(r.right(), r.top());
        tab.closeSubpath();
        // The gradient ends at half height; below that its last colour simply continues.
        QLinearGradient fill(0, r.top(), 0, r.center().y());
        fill.setColorAt(0, look.top);
        fill.setColorAt(1, look.middle);
        p.fillPath(tab, fill);
        p.setPen(QPen(look.outline, 2.5));
        p.drawPath(tab);
        caption = look.text;
    }
    CString text;
    GetWindowText(text);
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(caption);
    p.drawText(textRect, Qt::AlignCenter, QString::fromUtf16(text.GetString(), text.GetLength()));
    // The painter must let go of the image before the image is replaced by its mirrored copy.
    // Everything above is drawn in left-to-right coordinates and turned as a whole, caption
    // included.
    p.end();
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        image = image.mirrored(true, false);
}

// ---- the mode change bar

IMPLEMENT_DYNAMIC(CModeChangeBar, CDialogBar)

BEGIN_MESSAGE_MAP(CModeChangeBar, CDialogBar)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_BN_CLICKED(VX_IDC_MODE_SNAP, OnSnap)
    ON_BN_CLICKED(VX_IDC_MODE_EXPRESS, OnExpress)
    ON_BN_CLICKED(VX_IDC_MODE_PRO, OnProfessional)
    ON_BN_CLICKED(VX_IDC_ZOOM_IN_BTN, OnZoomIn)
    ON_BN_CLICKED(VX_IDC_ZOOM_OUT_BTN, OnZoomOut)
    ON_CBN_SELCHANGE(VX_IDC_ZOOMBOX, OnZoomSelChange)
    ON_CBN_CLOSEUP(VX_IDC_ZOOMBOX, OnZoomCloseUp)
    ON_CBN_DROPDOWN(VX_IDC_PRINTERBOX, OnPrinterDropDown)
    ON_CBN_SELCHANGE(VX_IDC_PRINTERBOX, OnPrinterSelChange)
    ON_UPDATE_COMMAND_UI(VX_IDC_ZOOMBOX, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI(VX_IDC_PRINTERBOX, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI(VX_IDC_ZOOM_IN_BTN, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI(VX_IDC_ZOOM_OUT_BTN, OnUpdateLabelControl)
    ON_UPDATE_COMMAND_UI_RANGE(VX_IDC_MODE_SNAP, VX_IDC_MODE_PRO, OnUpdateModeButton)
END_MESSAGE_MAP()

BOOL CModeChangeBar::Setup()
{
    // The array is indexed by the kind itself. A button that cannot be replaced is not reported;
    // only a list that cannot be created makes Setup return FALSE.
    m_modeButtons[CModeChangeBtn::Snap].Subclass(CModeChangeBtn::Snap, VX_IDC_MODE_SNAP, this);
    m_modeButtons[CModeChangeBtn::Express].Subclass(CModeChangeBtn::Express, VX_IDC_MODE_EXPRESS, this);
    m_modeButtons[CModeChangeBtn::Professional].Subclass(CModeChangeBtn::Professional, VX_IDC_MODE_PRO, this);
    m_zoomIn.Subclass(0, VX_IDC_ZOOM_IN_BTN, this);
    m_zoomOut.Subclass(1, VX_IDC_ZOOM_OUT_BTN, this);
    if (!m_zoomBox.CreateEx(0, u"ComboBox", u"", kComboStyle, CRect(0, 3, 110, 200), this, VX_IDC_ZOOMBOX))
        return FALSE;
    m_zoomBox.FillZoomList();
    if (!m_printerBox.CreateEx(0, u"ComboBox", u"", kComboStyle | CBS_SORT, CRect(0, 3, 160, 200), this,
                               VX_IDC_PRINTERBOX))
        return FALSE;
    // The box is still empty here. OnPrinterDropDown fills it, and until then ShowActivePrinter
    // adds just the names it has to show.
    FitComboDropWidth(&m_printerBox);
    LayoutControls();
    return TRUE;
}

void CModeChangeBar::SetZoomDisplay(int zoom)
{
    if (m_zoomBox.GetSafeHwnd())
        m_zoomBox.SetZoom(zoom);
}

void CModeChangeBar::SetModeButton(int mode)
{
    // The place in this array is the mode number, so its order must match the modes. A mode
    // outside 0 to 2 releases all three buttons.
    const UINT ids[] = {VX_IDC_MODE_SNAP, VX_IDC_MODE_EXPRESS, VX_IDC_MODE_PRO};
    for (int i = 0; i < 3; ++i)
        if (auto* button = vx::DynamicDowncast<CButton>(GetDlgItem(int(ids[i]))))
            button->SetCheck(i == mode ? 1 : 0);
}

// Places the controls from the right edge leftwards, each at its gap from the one before. With a
// client width of 1000, zoom buttons 20 wide and lists of 110 and 160, zoom-in gets 970 to 990,
// the zoom list 850 to 960, zoom-out 820 to 840 and the printer list 630 to 790.
void CModeChangeBar::LayoutControls()
{
    if (!m_zoomBox.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    CRect modes(0, 0, 0, 0);
    for (UINT id : {VX_IDC_MODE_SNAP, VX_IDC_MODE_EXPRESS, VX_IDC_MODE_PRO}) {
        if (CWnd* w = GetDlgItem(int(id))) {
            CRect r;
            w->GetWindowRect(&r);
            ScreenToClient(&r);
            // The first button found replaces the empty rectangle; a plain union with it would
            // pull the left and top edges to 0.
            modes = modes.IsRectEmpty() ? r : CRect(std::min(modes.left, r.left), std::min(modes.top, r.top),
                                                     std::max(modes.right, r.right), std::max(modes.bottom, r.bottom));
        }
    }
    modes.right += 5;
    struct Item {
        UINT id;
        int gap;
    };
    const Item items[] = {{VX_IDC_ZOOM_IN_BTN, 10}, {VX_IDC_ZOOMBOX, 10}, {VX_IDC_ZOOM_OUT_BTN, 10}, {VX_IDC_PRINTERBOX, 30}};
    int right = client.right;
    for (const Item& item : items) {
        CWnd* w = GetDlgItem(int(item.id));
        if (!w)
            continue;
        CRect r;
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        const int width = r.Width();
        const int height = r.Height();
        const CRect placed(right - item.gap - width, 3, right - item.gap, 3 + height);
        w->MoveWindow(placed.left, placed.top, width, height, FALSE);
        CRect meet;
        // The intersection alone would miss a control pushed past the mode buttons to the left,
        // hence the second test. A hidden control still moves the right edge on, so those after it
        // are hidden as well.
        const bool hidden = meet.IntersectRect(&placed, &modes) || placed.left < modes.right;
        w->ShowWindow(hidden ? SW_HIDE : SW_SHOW);
        right = placed.left;
    }
    // The controls were moved without repainting. One repaint at the end also puts the background
    // panel at the new place of the zoom-out button.
    Invalidate(TRUE);
}

void CModeChangeBar::RenderBackground(QImage& image)
{
    CRect client;
    GetClientRect(&client);
    // A QImage without width or height is null and has no scan lines to write to, so each side is
    // at least 1.
    const int w = std::max(1, int(client.right));
    const int h = std::max(1, int(client.bottom));
    image = QImage(w, h, QImage::Format_RGB32);
    // A light upward diagonal hatch: a line every fourth diagonal.
    const QRgb fore = qRgb(128, 128, 128), back = qRgb(105, 105, 105);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Row 0 is light at x = 3, 7, 11 and row 1 at 2, 6, 10, which makes the lines climb to the
        // right.
        for (int x = 0; x < w; ++x)
            line[x] = (x + y) % 4 == 3 ? fore : back;
    }
    // The panel under the right-hand controls, from ten pixels left of the zoom-out button.
    int left = w;
    if (CWnd* zoomOut = GetDlgItem(int(VX_IDC_ZOOM_OUT_BTN))) {
        CRect r;
        zoomOut->GetWindowRect(&r);
        ScreenToClient(&r);
        left = r.left - 10;
    }
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        image = image.mirrored(true, false);
    // Without a zoom-out button the left edge is still w and no panel is drawn. Otherwise the
    // panel gets a transparent layer of its own, which is mirrored like the hatch was and then
    // laid over it.
    if (left < w) {
        QImage panel(w, h, QImage::Format_ARGB32);
        panel.fill(Qt::transparent);
        QPainter p(&panel);
        p.setRenderHint(QPainter::Antialiasing);
        // The top edge lies just outside the image, and the bottom leaves the last rows to the
        // hatch. With a height of 30 the bottom is 28: the left side runs down to 18, where the
        // corner of radius 10 begins.
        const double top = -1, bottom = h - 2;
        QPainterPath path;
        path.moveTo(left, top);
        path.lineTo(left, bottom - 10);
        path.arcTo(QRectF(left, bottom - 20, 20, 20), 180, 90);
        path.lineTo(w, bottom);
        path.lineTo(w, top);
        path.closeSubpath();
        QLinearGradient fill(0, top, 0, bottom);
        fill.setColorAt(0, QColor(240, 240, 240));
        fill.setColorAt(1, QColor(160, 160, 160));
        p.fillPath(path, fill);
        p.end();
        if (GetExStyle() & WS_EX_LAYOUTRTL)
            panel = panel.mirrored(true, false);
        // The painter is a temporary, so it has finished with the image when the statement ends.
        QPainter(&image).drawImage(0, 0, panel);
    }
}

// The background is built anew for each paint and no copy is kept, so it cannot lag behind a
// resize or a moved button.
void CModeChangeBar::OnPaint()
{
    QImage image;
    RenderBackground(image);
    CPaintDC dc(GetWidget());
    if (QPainter* out = dc.GetPainter())
        out->drawImage(0, 0, image);
}

void CModeChangeBar::OnSize(UINT nType, int cx, int cy)
{
    CDialogBar::OnSize(nType, cx, cy);
    if (m_zoomBox.GetSafeHwnd())
        LayoutControls();
}

void CModeChangeBar::OnSnap()
{
    if (CMainFrame* main = MainFrame())
        main->EnterSnapMode(0);
}

void CModeChangeBar::OnExpress()
{
    if (CMainFrame* main = MainFrame())
        main->EnterExpressMode(0);
    Invalidate(TRUE);
    FocusView();
}

void CModeChangeBar::OnProfessional()
{
    if (CMainFrame* main = MainFrame())
        main->EnterProfessionalMode(0);
    Invalidate(TRUE);
    FocusView();
}

void CModeChangeBar::OnZoomIn()
{
    // The command is posted, so it runs after this handler has returned and the view has the
    // focus. The 1 in the high word is what WM_COMMAND carries for an accelerator key; a menu
    // choice has 0.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(VX_ID_ZOOM_IN), 1)), 0);
    FocusView();
}

void CModeChangeBar::OnZoomOut()
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(VX_ID_ZOOM_OUT), 1)), 0);
    FocusView();
}

void CModeChangeBar::OnZoomSelChange()
{
    // The chosen zoom travels in the message; once it is posted, a reset of the box by
    // OnZoomCloseUp no longer changes it.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(VXM_SET_ZOOM, WPARAM(m_zoomBox.GetZoom()), 1);
}

void CModeChangeBar::OnZoomCloseUp()
{
    // The box goes back to the view's own zoom, so a list closed without a choice does not keep
    // showing an entry that was only passed over.
    if (CVxView* view = GetActiveVxView())
        m_zoomBox.SetZoom(view->m_nZoom);
    FocusView();
}

void CModeChangeBar::OnPrinterDropDown()
{
    if (!g_printerBoxFilled) {
        g_printerBoxFilled = true;
        // ShowActivePrinter may already have added a name, which would otherwise stay beside the
        // full list. Clearing also loses the selection, so the active printer is selected again
        // below.
        m_printerBox.ResetContent();
        FillPrinterComboBox(2, &m_printerBox, nullptr);
    }
    ShowActivePrinter();
}

// Selects the printer of the active page's sheet. Without a document, a page or a printer name the
// selection stays as it is.
void CModeChangeBar::ShowActivePrinter()
{
    if (!m_printerBox.GetSafeHwnd())
        return;
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    const CString printer = page ? page->m_sheet.GetPrinterName() : CString();
    if (!printer.IsEmpty()) {
        int index = m_printerBox.FindStringExact(-1, printer);
        // A printer that the list does not have is added so that it can be shown at all. The list
        // is sorted, so the index must be the one AddString returns and not the end of the list.
        if (index < 0)
            index = m_printerBox.AddString(printer);
        if (m_printerBox.GetCurSel() != index)
            m_printerBox.SetCurSel(index);
    }
    FitComboDropWidth(&m_printerBox);
}

void CModeChangeBar::OnPrinterSelChange()
{
    const int sel = m_printerBox.GetCurSel();
    CString name;
    if (sel >= 0)
        m_printerBox.GetLBText(sel, name);
    // Without a selection the name stays empty and nothing is applied, nor is it for a document
    // that is not a CVeDoc. The property bars are refreshed either way.
    if (auto* doc = vx::DynamicDowncast<CVeDoc>(vx::GetActiveVxDoc()); doc && !name.IsEmpty())
        doc->ApplyPrinterByName(name, 0);
    if (CMainFrame* main = MainFrame())
        main->RefreshPropertyBars();
}

void CModeChangeBar::OnUpdateLabelControl(CCmdUI* pCmdUI) { pCmdUI->Enable(GetActiveVxView() != nullptr); }

void CModeChangeBar::OnUpdateModeButton(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- the command bar

IMPLEMENT_DYNAMIC(CCommandBar, CDialogBar)

BEGIN_MESSAGE_MAP(CCommandBar, CDialogBar)
    ON_COMMAND_RANGE(VX_IDC_CMD_NEW, VX_IDC_CMD_SAVE, OnCommandButton)
    ON_UPDATE_COMMAND_UI_RANGE(VX_IDC_CMD_NEW, VX_IDC_CMD_SAVE, OnUpdateCommandButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

void CCommandBar::InitButtons() { SetCheckedButton(0); }

// Checks one button of the range from paper to layout and releases the rest, which requires
// consecutive ids. An id outside the range, such as the 0 from InitButtons, releases them all.
void CCommandBar::SetCheckedButton(UINT nID)
{
    for (UINT id = VX_IDC_CMD_PAPER; id <= VX_IDC_CMD_LAYOUT; ++id)
        if (auto* button = vx::DynamicDowncast<CButton>(GetDlgItem(int(id))))
            button->SetCheck(id == nID ? 1 : 0);
}

// Returns the first checked button of the same range, or 0, the value with which SetCheckedButton
// clears them.
UINT CCommandBar::GetCheckedButton() const
{
    for (UINT id = VX_IDC_CMD_PAPER; id <= VX_IDC_CMD_LAYOUT; ++id)
        if (auto* button = vx::DynamicDowncast<CButton>(GetDlgItem(int(id))); button && button->GetCheck() == 1)
            return id;
    return 0;
}

void CCommandBar::OnCommandButton(UINT nID)
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return;
    // A new layout needs no open document, so it is handled before the view is tested. The other
    // commands do nothing without a view.
    if (nID == VX_IDC_CMD_NEW) {
        main->PostMessage(WM_COMMAND, kIdNewLayout, 0);
        return;
    }
    CVxView* view = GetActiveVxView();
    CMainFrame* frame = vx::DynamicDowncast<CMainFrame>(main);
    if (!view)
        return;
    switch (nID) {
    case VX_IDC_CMD_FRAME:
        main->PostMessage(WM_COMMAND, kIdPatternFrame, 0);
        break;
    case VX_IDC_CMD_PRINT:
        main->PostMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        break;
    case VX_IDC_CMD_SAVE:
        main->PostMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        break;
    case VX_IDC_CMD_TEXT: {
        // A new text object, unless the selection or the text being edited already is one.
        bool insert = true;
        const int tool = vx::CurrentTool();
        if (tool == 0) {
            // An empty selection counts as no text, and the loop stops at the first object of
            // another class. Two selected texts thus only open the page, while a text and a
            // picture also start a new text.
            bool allText = !view->m_selection.IsEmpty();
            for (POSITION pos = view->m_selection.GetHeadPosition(); pos && allText;)
                allText = vx::DynamicDowncast<CTextObj>(view->m_selection.GetNext(pos)) != nullptr;
            insert = !allText;
        } else if (tool == 8 || tool == 9) {
            auto* edited = vx::DynamicDowncast<CTextObj>(view->m_selectText.m_pTextObj);
            // Only a text that is being edited and already has characters suppresses the
            // insertion; an empty one does not.
            insert = !view->m_selectText.m_bActive || !edited || edited->GetTextLength() == 0;
        } else if (tool == 10 && view->m_selectTable.HasSelection()) {
            // Cells chosen in a table: the page formats their texts; a new text would replace
            // the current cell's.
            insert = false;
        }
        // The page is shown at once, while the insertion is posted and follows after this handler.
        if (frame)
            frame->ShowExpressPage(VX_ROW_TEXT);
        if (insert)
            main->PostMessage(WM_COMMAND, kIdInsertText, 0);
        break;
    }
    case VX_IDC_CMD_IMAGE:
        if (frame)
            frame->StartPictureStep();
        break;
    case VX_IDC_CMD_PAPER:
        if (frame)
            frame->ShowExpressPage(VX_ROW_PAPER_TAPE);
        break;
    case VX_IDC_CMD_FAVOURITES:
        if (frame)
            frame->ShowExpressPage(VX_ROW_FAVORITES);
        break;
    case VX_IDC_CMD_LAYOUT:
        if (frame)
            frame->ShowExpressPage(VX_ROW_LAYOUT);
        break;
    default:
        break;
    }
}

void CCommandBar::OnUpdateCommandButton(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// Called for mouse presses that reach the bar itself. With a selection the property bar picks the
// page; without one, the Favourites and Layout pages give way to the paper page, by the same route
// as its button. Other pages stay.
void CCommandBar::SyncExpressPage()
{
    CMainFrame* main = MainFrame();
    CVxView* view = GetActiveVxView();
    CExpPropertyBar* bar = main ? main->GetExpressBar() : nullptr;
    if (!view || !bar || !bar->GetSafeHwnd())
        return;
    if (!view->m_selection.IsEmpty())
        bar->ShowPageForSelection();
    else if (bar->IsFavoritesPageCurrent() || bar->IsLayoutPageCurrent())
        OnCommandButton(VX_IDC_CMD_PAPER);
}

void CCommandBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    SyncExpressPage();
    CDialogBar::OnLButtonDown(nFlags, point);
}

void CCommandBar::OnRButtonDown(UINT, CPoint)
{
    SyncExpressPage();
    Default();
}
