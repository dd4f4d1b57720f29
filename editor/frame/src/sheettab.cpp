/*
 * Paints a tab control as slanted sheet tabs and lets the user rename a tab in place. The Qt tab
 * bar still lays out the tabs, while a style widens them and an event filter puts the picture from
 * Render in place of the bar's own painting. Renaming needs CreateEdit first: BeginRename lays the
 * edit over the selected tab, each change is copied to the tab, and EndRename settles the name on
 * Return, lost focus or scrolling. The parent window is told by messages while typing and at the
 * end.
 */
#include "vx/frame/sheettab.h"

#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {
// The limit is applied when inserting, setting, reading and typing a text, so names are compared
// at the same length.
constexpr int kMaxText = 256;
// Tabs below the body (the tab control's bottom style).
constexpr DWORD kTabsAtBottom = 0x0002;
// The padding each tab keeps for its slanted right edge.
constexpr int kPadding = 10;
constexpr COLORREF kGrayText = RGB(128, 128, 128);
constexpr COLORREF kButtonText = RGB(0, 0, 0);
constexpr COLORREF kGradientBottom = RGB(150, 150, 150);

QColor Q(COLORREF c, int alpha = 255) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha); }

// A tab's rectangle as laid out left to right: the tab bar reports where a right-to-left tab
// shows, and the drawing mirrors the logical rectangle itself.
bool LogicalTabRect(const CSheetTab& tabs, int index, CRect& rect)
{
    if (!tabs.GetItemRect(index, &rect))
        return false;
    if (tabs.GetExStyle() & WS_EX_LAYOUTRTL) {
        CRect client;
        tabs.GetClientRect(&client);
        // In a client 300 wide, a tab shown at 240 to 300 becomes 0 to 60.
        rect = CRect(client.Width() - rect.right, rect.top, client.Width() - rect.left, rect.bottom);
    }
    return true;
}

// Measures the tabs as the control lays them out: the text, the padding on both sides and the
// slanted edge; the height stays the style's.
class SheetTabStyle : public QProxyStyle {
public:
    explicit SheetTabStyle(const CSheetTab* tabs) : m_tabs(tabs) {}
    // Only the width of a tab is replaced; other requests keep the base style's answer. A text 40
    // wide with a control padding of 10 gives 40 + 2 * 10 + 10 = 70. The mnemonic flag keeps the
    // marker character out of the measured width.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (type != CT_TabBarTab || !tab || !widget)
            return result;
        const int text = widget->fontMetrics().size(Qt::TextShowMnemonic, tab->text).width();
        result.setWidth(text + 2 * int(m_tabs->GetPadding().cx) + kPadding);
        return result;
    }

private:
    const CSheetTab* m_tabs;
};

// Paints the control's own picture in place of the tab bar's, in one block.
class SheetTabPainter : public QObject {
public:
    // The parent is the watched widget, which therefore deletes the filter along with itself.
    SheetTabPainter(const CSheetTab* tabs, QObject* parent) : QObject(parent), m_tabs(tabs) {}
    // Returning true for a paint event stops the tab bar from painting over the picture. Other
    // events pass through, and so does painting while the control has no window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_tabs->GetSafeHwnd())
            return false;
        QImage image;
        m_tabs->Render(image);
        QPainter(static_cast<QWidget*>(watched)).drawImage(0, 0, image);
        return true;
    }

private:
    const CSheetTab* m_tabs;
};
} // namespace

// An empty name, or one that another tab already has, falls back to the earlier name. With tabs A
// and B, renaming B to A yields B. The renamed tab is left out of the comparison because it
// already shows the typed text and would always match itself.
CString vx::ResolveTabRename(const std::vector<CString>& tabs, int index, const CString& typed, const CString& before)
{
    if (typed.IsEmpty())
        return before;
    for (int i = 0; i < int(tabs.size()); ++i)
        if (i != index && tabs[size_t(i)] == typed)
            return before;
    return typed;
}

bool vx::SelectedTabTextIsBlack(COLORREF c)
{
    // The weights add up to 1, so the brightness runs from 0 to 255. Pure green gives 149.6 and
    // takes white text, yellow gives 225.8 and takes black.
    const double y = 0.29891 * GetRValue(c) + 0.58661 * GetGValue(c) + 0.11448 * GetBValue(c);
    return y >= 150.0;
}

// Return is swallowed here, so the edit never handles it. On losing focus the edit finishes its
// own handling before the rename ends. A second EndRename does no harm, as it returns once the
// edit is hidden.
LRESULT CSheetTabEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pTabs && message == WM_KEYDOWN && wParam == VK_RETURN) {
        m_pTabs->EndRename();
        return 0;
    }
    const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
    if (m_pTabs && message == WM_KILLFOCUS)
        m_pTabs->EndRename();
    return r;
}

// Until this has succeeded, BeginRename does nothing. The edit is made once, kept hidden between
// renames and reused.
BOOL CSheetTab::CreateEdit()
{
    m_edit.m_pTabs = this;
    if (!m_edit.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | 0x1 /* ES_CENTER */,
                         CRect(0, 0, 10, 10), this, kEditId))
        return FALSE;
    m_edit.ShowWindow(SW_HIDE);
    m_edit.SetLimitText(kMaxText);
    // Even a padding of zero stores the fixed part, and this also lays the tabs out again.
    SetPadding(CSize(0, 0));
    return TRUE;
}

int CSheetTab::InsertTab(int index, const CString& text)
{
    return int(InsertItem(index, text.Left(kMaxText).GetString()));
}

void CSheetTab::SetPadding(CSize padding)
{
    // The style adds the slanted edge's room separately, so a padding of 0 is stored as 10 and
    // costs 2 * 10 + 10 pixels per tab.
    m_padding = CSize(padding.cx + kPadding, padding.cy);
    Relayout();
}

void CSheetTab::Relayout()
{
    // Setting a tab's text makes the tab bar measure every tab again.
    for (int i = 0; i < GetItemCount(); ++i)
        SetTabText(i, GetTabText(i));
}

// Adds up single widths, so the sum does not depend on how far the tabs are scrolled. Tabs without
// a rectangle add nothing.
int CSheetTab::GetTabsWidth() const
{
    int width = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect r;
        if (GetItemRect(i, &r))
            width += r.Width();
    }
    return width;
}

void CSheetTab::SetTabText(int index, const CString& text)
{
    TCITEM item{};
    item.mask = TCIF_TEXT;
    // The item only points at this copy, which must live until SetItem returns.
    CString t = text.Left(kMaxText);
    item.pszText = const_cast<LPTSTR>(t.GetString());
    SetItem(index, &item);
}

CString CSheetTab::GetTabText(int index) const { return GetItemText(index).Left(kMaxText); }

// Finds the first exact match or returns -1, on which the two callers below leave the control as
// it is.
int CSheetTab::Find(const CString& text) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetTabText(i) == text)
            return i;
    return -1;
}

void CSheetTab::SelectTabByText(const CString& text)
{
    if (const int i = Find(text); i >= 0)
        SetCurSel(i);
}

void CSheetTab::DeleteTabByText(const CString& text)
{
    if (const int i = Find(text); i >= 0)
        DeleteItem(i);
}

// The edit's visibility is the only record of a rename in progress, so showing or hiding it starts
// or ends that state.
bool CSheetTab::IsRenaming() const { return m_edit.m_hWnd && m_edit.IsWindowVisible(); }

void CSheetTab::NotifyParent(UINT message)
{
    // Sent, not posted, so the parent has finished with the change before the caller goes on.
    if (CWnd* parent = GetParent())
        parent->SendMessage(message);
}

void CSheetTab::BeginRename()
{
    if (!m_edit.m_hWnd)
        return;
    // The index is kept because the selection is briefly cleared while the user types.
    m_nRenamed = GetCurSel();
    if (m_nRenamed < 0)
        return;
    const CString text = GetTabText(m_nRenamed);
    // A tab with an empty text leaves the name remembered from earlier in place, and the edit then
    // offers that one.
    if (!text.IsEmpty())
        m_strBefore = text;
    CRect r;
    GetItemRect(m_nRenamed, &r);
    if (QWidget* edit = m_edit.GetWidget(); edit && GetWidget())
        edit->setFont(GetWidget()->font());
    m_edit.MoveWindow(&r);
    // The text is set while the edit is still hidden, so a change message it raises is not taken
    // for typing.
    m_edit.SetWindowText(m_strBefore.GetString());
    m_edit.ShowWindow(SW_SHOW);
    m_edit.SetFocus();
    // Selects the whole name, so the first key typed replaces it.
    m_edit.SetSel(0, -1);
    Invalidate(FALSE);
}

void CSheetTab::EndRename()
{
    if (!IsRenaming())
        return;
    CString typed;
    m_edit.GetWindowText(typed);
    std::vector<CString> tabs;
    for (int i = 0; i < GetItemCount(); ++i)
        tabs.push_back(GetTabText(i));
    const CString name = vx::ResolveTabRename(tabs, m_nRenamed, typed, m_strBefore);
    // Needed even when the typed name is refused, since the tab already shows it and has to get
    // its old name back.
    SetTabText(m_nRenamed, name);
    m_edit.ShowWindow(SW_HIDE);
    Invalidate(FALSE);
    // Comes last, so the parent finds the final text in place. It is sent even if the name ended
    // up unchanged.
    NotifyParent(VXM_SHEETTAB_RENAMED);
}

LRESULT CSheetTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE && IsRenaming()) {
            // The tab takes the text at once and the tabs are laid out anew.
            CString typed;
            m_edit.GetWindowText(typed);
            SetTabText(m_nRenamed, typed);
            // Between these two calls no tab is selected, which is why the code relies on the
            // stored index.
            SetCurSel(-1);
            SetCurSel(m_nRenamed);
            CRect r;
            GetItemRect(m_nRenamed, &r);
            // Leaves the slanted edge uncovered, so a tab at 100 to 170 gets an edit ending at
            // 160. The lower limit prevents a negative width.
            r.right = std::max(r.left, r.right - kPadding);
            if (GetItemCount() >= 2) {
                // Room is left for the scroll arrows of the tabs.
                CRect client;
                GetClientRect(&client);
                const int scroll = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
                // With a client 300 wide and arrows of 16, the edit is at most 300 - 2 * 16 = 268
                // wide.
                r.right = std::max(r.left, std::min(r.right, r.left + client.Width() - 2 * scroll));
            }
            m_edit.MoveWindow(&r);
            NotifyParent(VXM_SHEETTAB_TYPING);
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (m_bRenameAllowed)
            BeginRename();
        return 0;
    case WM_HSCROLL:
        // The edit has a fixed place in the client area and would not move along with the scrolled
        // tabs.
        EndRename();
        break;
    case WM_RBUTTONDOWN: {
        TCHITTESTINFO hit{};
        hit.pt = POINT{vx::LoSigned(lParam), vx::HiSigned(lParam)};
        const int i = HitTest(&hit);
        if (i >= 0)
            SetCurSel(i);
        // SetCurSel does not report a change by itself, so the parent is notified here. This
        // happens even if the click missed the tabs or hit the selected one.
        NMHDR nm{m_hWnd, kId, TCN_SELCHANGE};
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_NOTIFY, WPARAM(kId), reinterpret_cast<LPARAM>(&nm));
        break;
    }
    default:
        break;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

QWidget* CSheetTab::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    QWidget* w = CTabCtrl::CreateWidget(cs, parentWidget);
    if (w) {
        w->installEventFilter(new SheetTabPainter(this, w));
        auto* style = new SheetTabStyle(this);
        // A widget does not own the style it is given; making it a child has it deleted with the
        // widget.
        style->setParent(w);
        w->setStyle(style);
    }
    return w;
}

// The order matters: background, then the frame, then the tabs over it from first to last, each
// face before its text. Both drawing calls get a reserve of 0, so no tab is dropped at the right.
void CSheetTab::Render(QImage& image) const
{
    CRect client;
    GetClientRect(&client);
    image = QImage(std::max(1, client.Width()), std::max(1, client.Height()), QImage::Format_RGB32);
    image.fill(Q(m_background));
    QPainter p(&image);
    if (m_bFrame)
        DrawSelectedFrame(p);
    for (int i = 0; i < GetItemCount(); ++i) {
        DrawTabFace(p, i, 0);
        DrawTabText(p, i, 0);
    }
}

// A tab whose left edge is scrolled out is skipped whole. With a client 300 wide and a reserve of
// 40, a tab at 250 is drawn and one at 251 is not, as 251 + 10 exceeds 260.
bool CSheetTab::SkipsTab(const RECT& tab, int reserve) const
{
    CRect client;
    GetClientRect(&client);
    return tab.left < 0 || (reserve > 0 && tab.left + kPadding > client.right - reserve);
}

// The line runs from the selected tab's left foot around the page and back to its right foot. It
// stays open under the tab, so that tab and page look joined.
void CSheetTab::DrawSelectedFrame(QPainter& p) const
{
    const int sel = GetCurSel();
    CRect tab;
    if (sel < 0 || !LogicalTabRect(*this, sel, tab))
        return;
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    p.save();
    // Maps x to w - 1 - x, so logical left-to-right coordinates come out mirrored: in a width of
    // 300, 0 becomes 299.
    if (IsMirrored())
        p.setTransform(QTransform(-1, 0, 0, 1, w - 1, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Q(kGrayText), 1.0));
    const QPointF line[] = {{double(tab.left), double(tab.bottom)}, {0, double(tab.bottom)}, {0, double(h - 1)},
                            {double(w - 1), double(h - 1)},           {double(w - 1), double(tab.bottom)},
                            {double(tab.right), double(tab.bottom)}};
    p.drawPolyline(line, 6);
    p.restore();
}

// Builds one closed outline in logical coordinates, then fills and strokes it. Tabs below the body
// are widest at the top and slant inwards going down; the others have rounded top corners and
// slant outwards.
void CSheetTab::DrawTabFace(QPainter& p, int index, int reserve) const
{
    CRect tab;
    if (!LogicalTabRect(*this, index, tab) || SkipsTab(tab, reserve))
        return;
    CRect client;
    GetClientRect(&client);
    const double l = tab.left, r = tab.right, b = tab.bottom;
    const bool selected = index == GetCurSel();
    QPainterPath shape;
    if (GetStyle() & kTabsAtBottom) {
        shape.moveTo(l, 0);
        shape.lineTo(l, b - 1);
        shape.lineTo(r - kPadding, b - 1);
        shape.lineTo(r, 0);
    } else {
        shape.moveTo(l, b);
        shape.arcTo(QRectF(l, 0, 5, 5), 180, -90);
        if (tab.right <= client.right - reserve) {
            // The right edge slants across the padding.
            shape.arcTo(QRectF(r - 12.5, 0, 5, 5), 90, -60);
            shape.lineTo(r, b);
        } else {
            // A tab that reaches past the usable width is cut off straight at that limit instead
            // of slanting.
            const double x = std::min(tab.right, client.right - reserve);
            shape.lineTo(x, 0);
            shape.lineTo(x, b);
        }
    }
    shape.closeSubpath();
    p.save();
    if (IsMirrored())
        p.setTransform(QTransform(-1, 0, 0, 1, client.Width() - 1, 0));
    if (selected) {
        p.fillPath(shape, Q(m_selectedColor));
    } else {
        QLinearGradient fill(QPointF(l, 0), QPointF(l, b));
        const QColor top = Q(m_tabColor), bottom = Q(kGradientBottom);
        auto mix = [&](double f) {
            // Adding 0.5 rounds to the nearest value, where the cast alone would cut off the
            // fraction.
            return QColor(int(top.red() + (bottom.red() - top.red()) * f + 0.5),
                          int(top.green() + (bottom.green() - top.green()) * f + 0.5),
                          int(top.blue() + (bottom.blue() - top.blue()) * f + 0.5));
        };
        fill.setColorAt(0, mix(0));
        // Most of the darkening lies near the bottom: a channel going from 240 to 150 is still 204
        // at four fifths of the height.
        fill.setColorAt(0.8, mix(0.4));
        fill.setColorAt(1, mix(1));
        p.fillPath(shape, fill);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool focused = GetWidget() && GetWidget()->hasFocus();
    p.setPen(QPen(Q(kGrayText), selected && focused ? 1.6 : 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

void CSheetTab::DrawTabText(QPainter& p, int index, int reserve) const
{
    CRect tab;
    if (!LogicalTabRect(*this, index, tab) || SkipsTab(tab, reserve))
        return;
    // The partly transparent ink lets the face show through, so unselected names look weaker.
    QColor ink = Q(kButtonText, 180);
    if (index == GetCurSel())
        ink = vx::SelectedTabTextIsBlack(m_selectedColor) ? QColor(0, 0, 0) : QColor(255, 255, 255);
    // Centres the text on the flat part, without the slanted edge.
    QRectF box(tab.left, tab.top, tab.Width() - kPadding, tab.Height());
    if (IsMirrored()) {
        // Mirrored with the tabs, but the text itself reads the right way round.
        CRect client;
        GetClientRect(&client);
        // Only the box is moved, by the same rule as the face: in a client 300 wide, a box at 0 to
        // 60 starts at 239. Mirroring the painter would reverse the letters.
        box.moveLeft(client.Width() - 1 - box.right());
    }
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (QWidget* w = GetWidget())
        p.setFont(w->font());
    p.setPen(ink);
    const CString text = GetTabText(index);
    p.drawText(box, Qt::AlignCenter, QString::fromUtf16(text.GetString(), text.GetLength()));
    p.restore();
}
