/*
 * Implements a colour button and the pop-up palette it opens. The button owns the colour list and
 * the selected index, and the pop-up works directly on both through its owner pointer, so hovering
 * over a cell already changes the button's selection. A choice travels from the pop-up's mouse
 * release through Hide to the button's NotifyParent, which posts WM_COMMAND to the dialog. The
 * list is filled once from the chosen table rows, and its tail is rebuilt from the colour dialog's
 * custom colours whenever the pop-up opens or that dialog is accepted.
 */
#include "vx/document/colorbtn.h"

#include "vx/ui/capture.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"
#include "vx/ui/res.h"
#include "vx/gdi/dc.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CColorSelectButton, CWnd)

namespace {

// Frame and scroll-bar metrics of the classic layout, in pixels.
constexpr int kFrameX = 4;
constexpr int kFrameY = 4;
constexpr int kArrowWidth = 17;
constexpr int kCreateId = 102;
constexpr UINT kCreateString = 3700;
// RGB leaves the top byte 0, so this value cannot be mistaken for a real colour.
constexpr COLORREF kNoColor = 0xFFFFFFFF;

constexpr BYTE kTable[6][8][3] = {
    {{0, 0, 0}, {51, 51, 51}, {102, 102, 102}, {128, 128, 128}, {153, 153, 153}, {192, 192, 192}, {204, 204, 204}, {255, 255, 255}},
    {{255, 0, 0}, {255, 153, 0}, {255, 255, 0}, {0, 255, 51}, {0, 153, 153}, {0, 0, 255}, {102, 0, 255}, {204, 102, 255}},
    {{255, 102, 102}, {255, 204, 51}, {204, 255, 51}, {102, 204, 153}, {0, 204, 153}, {51, 153, 255}, {153, 153, 255}, {255, 153, 255}},
    {{128, 0, 128}, {153, 102, 51}, {128, 128, 0}, {51, 102, 51}, {51, 102, 102}, {0, 0, 128}, {51, 0, 153}, {153, 0, 153}},
    {{255, 204, 204}, {255, 204, 153}, {255, 255, 204}, {204, 255, 204}, {153, 255, 153}, {204, 255, 255}, {204, 204, 255}, {255, 204, 255}},
    {{153, 0, 0}, {153, 102, 51}, {204, 204, 102}, {153, 204, 153}, {153, 204, 204}, {102, 153, 204}, {102, 102, 153}, {153, 102, 153}},
};

// A size set by SetPaletteScreenSize; while either side is 0 the real screen is asked instead.
SIZE g_screen{0, 0};

QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

const QColor kFace(240, 240, 240);
const QColor kShadow(160, 160, 160);
const QColor kHighlight(255, 255, 255);
const QColor kDark(105, 105, 105);

// The bottom and right lines are drawn last, so they own the two corners they share with the other
// lines.
void Edge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

void RaisedEdge(QPainter& p, const QRect& r) { Edge(p, r, kHighlight, kDark); }

void SunkenEdge(QPainter& p, const QRect& r) { Edge(p, r, kShadow, kHighlight); }

// Paints an image onto the window's widget in one block.
void CopyToWidget(CWnd& wnd, const QImage& image)
{
    CPaintDC dc(wnd.GetWidget());
    if (QPainter* p = dc.GetPainter())
        p->drawImage(0, 0, image);
}

} // namespace

// Rows count from 1 and columns from 0, which leaves row 0 free to mean an unused byte in a row
// selector. Out of range gives kNoColor.
COLORREF vx::PaletteTableColor(int row, int column)
{
    if (row < 1 || row > 6 || column < 0 || column > 7)
        return kNoColor;
    const BYTE* c = kTable[row - 1][column];
    return RGB(c[0], c[1], c[2]);
}

// Each byte of the selector names one row, lowest byte first, and bytes outside 1 to 6 are
// skipped: 0x00000201 gives rows 1 and 2.
std::vector<int> vx::PaletteRows(DWORD rowSelector)
{
    std::vector<int> rows;
    for (int i = 0; i < 4; ++i) {
        const int row = int((rowSelector >> (8 * i)) & 0xFF);
        if (row >= 1 && row <= 6)
            rows.push_back(row);
    }
    return rows;
}

// Rows of eight cells, each 16 by 16 pixels. For 48 colours with the create button that is 6 rows,
// a width of 8 + 128 = 136 and a height of 24 + 2 * (4 + 48) = 128. GridRect takes the same
// margins off again, so the two must change together.
SIZE vx::PaletteSize(int colours, bool withCreateButton)
{
    const int rows = (colours + 7) / 8;
    const int band = withCreateButton ? kFrameY + 20 : 0;
    return SIZE{2 * kFrameX + 128, band + 2 * (kFrameY + 8 * rows)};
}

// Places the pop-up under its owner, or above it when it would pass the bottom of the screen. With
// the owner from 680 to 700, a height of 128 and a screen of 768, 828 is too low, so the top
// becomes 680 - 128 = 552. Past the right edge it is moved left.
POINT vx::PalettePosition(const RECT& owner, SIZE popup, SIZE screen)
{
    POINT at{owner.left, owner.bottom};
    if (at.y + popup.cy > screen.cy)
        at.y = owner.top - popup.cy;
    if (at.x + popup.cx > screen.cx)
        at.x = screen.cx - popup.cx;
    return at;
}

SIZE vx::PaletteScreenSize()
{
    if (g_screen.cx > 0 && g_screen.cy > 0)
        return g_screen;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // The virtual geometry spans all monitors. QRect's right and bottom are the last pixels
        // inside, hence the + 1.
        const QRect r = s->virtualGeometry();
        return SIZE{r.right() + 1, r.bottom() + 1};
    }
    return SIZE{1024, 768};
}

void vx::SetPaletteScreenSize(SIZE size) { g_screen = size; }

// ---- CColorPalette --------------------------------------------------------------------------

CColorPalette::CColorPalette() = default;

// The create button is made on demand by ShowFor and belongs to the palette.
CColorPalette::~CColorPalette()
{
    delete m_pCreate;
    m_pCreate = nullptr;
}

// The area of the colour cells. For the 136 by 128 pop-up with a create button it runs from (4, 4)
// to (132, 100), and the button's strip starts right below it.
RECT CColorPalette::GridRect() const
{
    CRect client;
    GetClientRect(&client);
    const bool band = m_pOwner && m_pOwner->Mode() != CBS_SIMPLE;
    return RECT{kFrameX, kFrameY, client.right - kFrameX, client.bottom - kFrameY - (band ? kFrameY + 20 : 0)};
}

// Gives the list index under a client point, or -1 outside the grid and over empty cells of the
// last row.
int CColorPalette::HitTest(POINT pt) const
{
    if (!m_pOwner || m_rows <= 0)
        return -1;
    const RECT g = GridRect();
    if (pt.x < g.left || pt.x >= g.right || pt.y < g.top || pt.y >= g.bottom)
        return -1;
    // Render works out its cells the same way; if only one of them changes, clicks hit the wrong
    // colour. In the grid from (4, 4) to (132, 100) with 6 rows, point (40, 25) gives column 36 /
    // 16 = 2, row 21 / 16 = 1 and index 10.
    const int cw = std::max(1, int((g.right - g.left + 1) / 8));
    const int ch = std::max(1, int((g.bottom - g.top + 1) / m_rows));
    const int column = (pt.x - g.left) / cw;
    const int row = (pt.y - g.top) / ch;
    const int index = row * 8 + column;
    return column < 8 && index < int(m_pOwner->m_palette.size()) ? index : -1;
}

void CColorPalette::ShowFor(CColorSelectButton* owner)
{
    if (!owner)
        return;
    m_pOwner = owner;
    // Has to come before the size is worked out, since it can change the number of colours.
    owner->SyncCustomColors();
    const int count = int(owner->m_palette.size());
    m_rows = (count + 7) / 8;
    const bool band = owner->Mode() != CBS_SIMPLE;
    const SIZE size = vx::PaletteSize(count, band);
    CRect ownerRect;
    owner->GetClientRect(&ownerRect);
    owner->ClientToScreen(&ownerRect);
    const POINT at = vx::PalettePosition(ownerRect, size, vx::PaletteScreenSize());
    const CRect r(at.x, at.y, at.x + size.cx, at.y + size.cy);
    // The window is created once and then reused; if creation fails, the palette stays marked as
    // not shown.
    if (!m_hWnd && !CreateEx(WS_EX_TOPMOST, nullptr, u"Color", WS_POPUP, r, nullptr, 0))
        return;
    SetOwner(owner);
    MoveWindow(&r, FALSE);
    if (band) {
        const CRect br(kFrameX, size.cy - kFrameY - (kFrameY + 20), size.cx - kFrameX, size.cy - kFrameY);
        if (!m_pCreate) {
            m_pCreate = new CButton;
            const CString text = vx::LoadStringOrEmpty(kCreateString);
            m_pCreate->CreateEx(0, u"Button", text.GetString(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, br, this,
                                kCreateId);
        }
        m_pCreate->MoveWindow(&br, FALSE);
        m_pCreate->ShowWindow(SW_SHOW);
    } else if (m_pCreate) {
        m_pCreate->ShowWindow(SW_HIDE);
    }
    // Kept so that a release or press off the cells can undo the selection that hovering has
    // changed.
    m_openIndex = owner->m_nSel;
    m_openColor = owner->GetColor(m_openIndex);
    m_bChosen = FALSE;
    m_bShown = TRUE;
    // Shown without activation, so the keyboard focus stays where it is.
    ShowWindow(SW_SHOWNOACTIVATE);
    Invalidate(FALSE);
}

void CColorPalette::Hide()
{
    if (!m_bShown)
        return;
    // Cleared first, so that a nested call returns at once.
    m_bShown = FALSE;
    ShowWindow(SW_HIDE);
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    // Only a marked choice is reported. The mark is cleared before the parent is told, so one
    // choice gives one message.
    if (m_bChosen && m_pOwner) {
        m_bChosen = FALSE;
        m_pOwner->Invalidate(FALSE);
        m_pOwner->NotifyParent(m_hWnd);
    }
}

// Runs the colour dialog and selects the result. Cancelling returns without a message to the
// parent.
void CColorPalette::CreateColor(bool sendNow)
{
    if (!m_pOwner)
        return;
    CColorSelectButton* owner = m_pOwner;
    // The dialog takes over: the pop-up goes without a choice.
    m_bChosen = FALSE;
    Hide();
    CColorDialog dlg(owner->GetColor(), CC_RGBINIT | CC_FULLOPEN, owner);
    // The dialog edits the saved custom colours in place, which is why the list is rebuilt from
    // them after OK.
    dlg.m_cc.lpCustColors = CColorDialog::GetSavedCustomColors();
    if (dlg.DoModal() != IDOK)
        return;
    owner->SyncCustomColors();
    // The colour is added after the rebuild, because the rebuild would cut it off again unless it
    // was selected.
    owner->SetCurSel(owner->AddColor(dlg.GetColor()));
    owner->Invalidate(FALSE);
    if (sendNow) {
        // Sent rather than posted, so the parent has handled the new colour before ChooseColor
        // returns.
        if (CWnd* parent = owner->GetParent())
            parent->SendMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(owner->GetDlgCtrlID()), 1)),
                                reinterpret_cast<LPARAM>(owner->m_hWnd));
    } else {
        owner->NotifyParent(m_hWnd);
    }
}

void CColorPalette::Render(QImage& image) const
{
    CRect client;
    GetClientRect(&client);
    image = QImage(std::max(1, int(client.right)), std::max(1, int(client.bottom)), QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), kFace);
    RaisedEdge(p, image.rect());
    if (!m_pOwner || m_rows <= 0)
        return;
    const RECT g = GridRect();
    const int cw = std::max(1, int((g.right - g.left + 1) / 8));
    const int ch = std::max(1, int((g.bottom - g.top + 1) / m_rows));
    const auto& list = m_pOwner->m_palette;
    for (int i = 0; i < int(list.size()); ++i) {
        const QRect cell(g.left + (i % 8) * cw, g.top + (i / 8) * ch, cw, ch);
        p.fillRect(cell, Q(list[size_t(i)]));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's size in each
        // direction, so the cell is shrunk to keep the frame inside.
        const QRect edge = cell.adjusted(0, 0, -1, -1);
        // This marks the hovered cell too, since mouse moves write m_nSel.
        if (i == m_pOwner->m_nSel) {
            // Etched: a groove of shadow and highlight.
            p.setPen(kShadow);
            p.drawRect(edge);
            p.setPen(kHighlight);
            p.drawRect(edge.adjusted(1, 1, -1, -1));
        } else {
            SunkenEdge(p, edge);
        }
    }
}

void CColorPalette::OnPaint()
{
    QImage image;
    Render(image);
    CopyToWidget(*this, image);
}

LRESULT CColorPalette::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read as signed, because under mouse capture the pointer can be left of or above the window.
    const CPoint pt(vx::LoSigned(lParam), vx::HiSigned(lParam));
    CRect client;
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kCreateId && HIWORD(wParam) == BN_CLICKED) {
            CreateColor();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (m_pOwner) {
            const int hit = HitTest(pt);
            if (hit >= 0 && hit != m_pOwner->m_nSel) {
                m_pOwner->m_nSel = hit;
                Invalidate(FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_pOwner) {
            // A release on a cell marks the choice that Hide then reports. Elsewhere the opening
            // selection comes back, and a release on the border closes the pop-up without a
            // message.
            if (HitTest(pt) >= 0)
                m_bChosen = TRUE;
            else
                m_pOwner->m_nSel = m_openIndex;
            GetClientRect(&client);
            // After a release outside, the pop-up stays so that a click can still choose.
            if (client.PtInRect(pt))
                Hide();
        }
        return 0;
    case WM_LBUTTONDOWN:
        GetClientRect(&client);
        // A press outside arrives here only under capture and cancels: the selection is put back
        // and the mark cleared before Hide, so nothing is reported.
        if (m_pOwner && !client.PtInRect(pt)) {
            m_pOwner->m_nSel = m_openIndex;
            m_bChosen = FALSE;
            Hide();
        }
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CColorSelectButton ---------------------------------------------------------------------

CColorSelectButton::CColorSelectButton() = default;

CColorSelectButton::~CColorSelectButton()
{
    if (m_palette_wnd.m_hWnd)
        m_palette_wnd.DestroyWindow();
}

CWnd* CColorSelectButton::ReplaceDlgItem(CWnd* dialog, UINT nID, DWORD rowSelector)
{
    // Must be set before the list is filled: EnsurePalette reads it only once, and WM_CREATE
    // already calls it.
    m_options = rowSelector;
    CWnd* old = dialog ? dialog->GetDlgItem(int(nID)) : nullptr;
    if (!old)
        return nullptr;
    // Read now, while the old control still stands in the dialog.
    const bool split = (old->GetStyle() & 0xF) == CBS_DROPDOWNLIST;
    if (!vx::ReplaceDlgItem(*this, int(nID), dialog))
        return nullptr;
    if (!split)
        ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    EnsurePalette();
    return this;
}

// Fills the list on first use; the methods that need colours call it, so they also work before a
// window exists. Colours found in more than one row are entered once.
void CColorSelectButton::EnsurePalette()
{
    if (m_bFilled)
        return;
    m_bFilled = true;
    for (int row : vx::PaletteRows(m_options)) {
        for (int c = 0; c < 8; ++c) {
            const COLORREF colour = vx::PaletteTableColor(row, c);
            if (std::find(m_palette.begin(), m_palette.end(), colour) == m_palette.end())
                m_palette.push_back(colour);
        }
    }
    SyncCustomColors();
}

// Rebuilds the list's tail from the custom colours and keeps the selection by colour, not by
// index. The first call records the length of the fixed part; later calls cut back to it, dropping
// old custom and added colours. With 40 fixed colours, 3 new custom ones and a selected added
// colour at index 45, the list shrinks to 40, grows to 43, and the kept colour returns at index
// 43.
void CColorSelectButton::SyncCustomColors()
{
    const bool hadSel = m_nSel >= 0 && m_nSel < int(m_palette.size());
    const COLORREF keep = hadSel ? m_palette[size_t(m_nSel)] : kNoColor;
    if (m_nBaseCount == 0)
        m_nBaseCount = int(m_palette.size());
    else if (int(m_palette.size()) > m_nBaseCount)
        m_palette.resize(size_t(m_nBaseCount));
    const COLORREF* custom = CColorDialog::GetSavedCustomColors();
    // The Windows colour dialog has 16 custom slots; repeated values, such as unused slots of one
    // colour, are taken once.
    for (int i = 0; i < 16; ++i) {
        if (std::find(m_palette.begin(), m_palette.end(), custom[i]) == m_palette.end())
            m_palette.push_back(custom[i]);
    }
    if (!hadSel) {
        m_nSel = -1;
        return;
    }
    auto at = std::find(m_palette.begin(), m_palette.end(), keep);
    if (at == m_palette.end()) {
        m_palette.push_back(keep);
        at = m_palette.end() - 1;
    }
    m_nSel = int(at - m_palette.begin());
}

// Returns the index of an equal colour if there is one, otherwise appends. An appended colour
// outlasts the next SyncCustomColors only while it is selected or is a custom colour.
int CColorSelectButton::AddColor(COLORREF colour)
{
    EnsurePalette();
    auto at = std::find(m_palette.begin(), m_palette.end(), colour);
    if (at != m_palette.end())
        return int(at - m_palette.begin());
    m_palette.push_back(colour);
    return int(m_palette.size()) - 1;
}

int CColorSelectButton::GetCount()
{
    EnsurePalette();
    return int(m_palette.size());
}

int CColorSelectButton::GetCurSel()
{
    EnsurePalette();
    return m_nSel >= 0 && m_nSel < int(m_palette.size()) ? m_nSel : -1;
}

// An index out of range clears the selection. Unlike Step, this does not tell the parent.
void CColorSelectButton::SetCurSel(int index)
{
    EnsurePalette();
    m_nSel = index >= 0 && index < int(m_palette.size()) ? index : -1;
    if (m_hWnd)
        Invalidate(FALSE);
}

COLORREF CColorSelectButton::GetColor(int index)
{
    EnsurePalette();
    return index >= 0 && index < int(m_palette.size()) ? m_palette[size_t(index)] : kNoColor;
}

void CColorSelectButton::ChooseColor()
{
    EnsurePalette();
    // Set here because the pop-up may never have been opened, and CreateColor does nothing without
    // an owner.
    m_palette_wnd.m_pOwner = this;
    m_palette_wnd.CreateColor(true);
}

// Posted, so the parent acts after the current mouse or key message is finished. The sender is the
// pop-up's handle for a palette choice and the button's own for a click or key step, so the parent
// can tell them apart.
void CColorSelectButton::NotifyParent(HWND sender)
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, WPARAM(MAKELONG(WORD(GetDlgCtrlID()), 1)), reinterpret_cast<LPARAM>(sender));
}

// In a right-to-left layout Render mirrors the whole picture, so the arrow is tested at the left
// edge.
bool CColorSelectButton::OnArrow(POINT p) const
{
    CRect client;
    GetClientRect(&client);
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        return p.x < kArrowWidth;
    return p.x >= client.right - kArrowWidth;
}

// Ignores steps past either end, so the keys stop there instead of wrapping. With no selection
// (-1), a step forward selects 0 and a step back does nothing.
void CColorSelectButton::Step(int index)
{
    const int count = GetCount();
    if (index < 0 || index >= count || index == m_nSel)
        return;
    m_nSel = index;
    Invalidate(FALSE);
    NotifyParent(m_hWnd);
}

void CColorSelectButton::Render(QImage& image)
{
    CRect client;
    GetClientRect(&client);
    const int w = std::max(1, int(client.right));
    const int h = std::max(1, int(client.bottom));
    image = QImage(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w, h, kFace);
    const bool enabled = IsWindowEnabled();
    // The arrow part.
    const QRect arrow(w - kArrowWidth, 0, kArrowWidth, h);
    p.fillRect(arrow, kFace);
    if (m_bArrowPressed)
        SunkenEdge(p, arrow.adjusted(0, 0, -1, -1));
    else
        RaisedEdge(p, arrow.adjusted(0, 0, -1, -1));
    const int cx = arrow.center().x() + (m_bArrowPressed ? 1 : 0);
    const int cy = h / 2 + (m_bArrowPressed ? 1 : 0);
    const QPoint tri[3] = {QPoint(cx - 3, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2)};
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? QColor(0, 0, 0) : kShadow);
    p.drawPolygon(tri, 3);
    p.setBrush(Qt::NoBrush);
    // The colour part.
    QRect colour(0, 0, w - kArrowWidth, h);
    if (IsSplitMode()) {
        if (m_bColorPressed)
            SunkenEdge(p, colour.adjusted(0, 0, -1, -1));
        else
            RaisedEdge(p, colour.adjusted(0, 0, -1, -1));
        colour.adjust(2, 2, -2, -2);
    }
    colour.adjust(1, 1, -1, -1);
    // A disabled button, or one without a selection, shows the plain face here.
    const COLORREF c = GetColor(GetCurSel());
    if (enabled && c != kNoColor)
        p.fillRect(colour, Q(c));
    colour.adjust(1, 1, -1, -1);
    if (CWnd::GetFocus() == this) {
        QPen dots(QColor(0, 0, 0));
        dots.setStyle(Qt::DotLine);
        p.setPen(dots);
        p.drawRect(colour.adjusted(0, 0, -1, -1));
    }
    // The painter must be finished before the image it draws on is replaced by its mirrored copy.
    p.end();
    // Right to left: the same drawing, mirrored as a whole.
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        image = image.mirrored(true, false);
}

void CColorSelectButton::OnPaint()
{
    QImage image;
    Render(image);
    CopyToWidget(*this, image);
}

LRESULT CColorSelectButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(vx::LoSigned(lParam), vx::HiSigned(lParam));
    CRect client;
    switch (message) {
    case WM_CREATE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        EnsurePalette();
        return r;
    }
    case WM_LBUTTONDOWN:
        EnsurePalette();
        SetFocus();
        if (OnArrow(pt)) {
            m_palette_wnd.ShowFor(this);
            m_bArrowPressed = TRUE;
        } else if (IsSplitMode()) {
            m_bColorPressed = TRUE;
            m_bColorTracking = TRUE;
        } else {
            m_palette_wnd.ShowFor(this);
        }
        // The button keeps the capture even with the pop-up open, so one press, drag and release
        // can choose a colour; the moves and the release are passed on below.
        SetCapture(m_hWnd);
        Invalidate(FALSE);
        return 0;
    case WM_MOUSEMOVE:
        GetClientRect(&client);
        if (m_palette_wnd.IsShown()) {
            CPoint p = pt;
            // Through screen coordinates into the pop-up's own, since captured mouse messages
            // arrive relative to the button.
            ClientToScreen(&p);
            m_palette_wnd.ScreenToClient(&p);
            CRect pr;
            m_palette_wnd.GetClientRect(&pr);
            if (pr.PtInRect(p))
                m_palette_wnd.SendMessage(WM_MOUSEMOVE, wParam, MAKELPARAM(WORD(p.x), WORD(p.y)));
            const BOOL over = client.PtInRect(pt) && OnArrow(pt);
            if (m_bArrowPressed != over && (m_bArrowPressed || over)) {
                m_bArrowPressed = over;
                Invalidate(FALSE);
            }
        } else if (m_bColorTracking) {
            // Dragging off the colour part lifts it and dragging back presses it again, so a
            // release elsewhere does not count as a click.
            const BOOL over = client.PtInRect(pt) && !OnArrow(pt);
            if (over != m_bColorPressed) {
                m_bColorPressed = over;
                Invalidate(FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_palette_wnd.IsShown()) {
            CPoint p = pt;
            ClientToScreen(&p);
            m_palette_wnd.ScreenToClient(&p);
            CRect pr;
            m_palette_wnd.GetClientRect(&pr);
            if (pr.PtInRect(p)) {
                m_palette_wnd.SendMessage(WM_LBUTTONUP, wParam, MAKELPARAM(WORD(p.x), WORD(p.y)));
            } else {
                // The user can still pick a colour with a click on the pop-up.
                SetCapture(m_palette_wnd.m_hWnd);
            }
        } else if (GetCapture() == m_hWnd) {
            ReleaseCapture();
        }
        m_bArrowPressed = FALSE;
        // Still set only if the pointer was last over the colour part, which makes this release a
        // click.
        if (m_bColorPressed) {
            m_bColorPressed = FALSE;
            NotifyParent(m_hWnd);
        }
        m_bColorTracking = FALSE;
        Invalidate(FALSE);
        return 0;
    case WM_KEYDOWN: {
        const int sel = GetCurSel();
        switch (UINT(wParam)) {
        case VK_LEFT:
        case VK_UP:
        case VK_PRIOR:
            Step(sel - 1);
            break;
        case VK_RIGHT:
        case VK_DOWN:
        case VK_NEXT:
            Step(sel + 1);
            break;
        case VK_HOME:
            Step(0);
            break;
        case VK_END:
            Step(GetCount() - 1);
            break;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // The dotted focus frame depends on the focus, so both changes need a repaint.
        Invalidate(FALSE);
        return r;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Loading adds the colour to the list if needed and selects it. Saving leaves the variable
// unchanged when nothing is selected, and a control of another class is ignored.
void DDX_ColorButton(CDataExchange* pDX, int nIDC, COLORREF& colour)
{
    auto* button = DYNAMIC_DOWNCAST(CColorSelectButton, pDX->m_pDlgWnd->GetDlgItem(nIDC));
    if (!button)
        return;
    if (pDX->m_bSaveAndValidate) {
        const COLORREF c = button->GetColor(button->GetCurSel());
        if (c != kNoColor)
            colour = c;
    } else {
        button->SetCurSel(button->AddColor(colour));
    }
}
