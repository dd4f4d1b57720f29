/*
 * Puts tool bars, status bars and dialog bars around a frame window, on QToolBar, QStatusBar and
 * QDockWidget. A Create call builds the Qt widget, places it in the frame's QMainWindow and passes
 * it to AttachToFrame, which binds it to the bar object and registers the bar with the frame.
 * Clicks and notices travel out as WM_COMMAND and WM_NOTIFY to the owner or the frame. State comes
 * back through OnUpdateCmdUI, which wraps a button, pane or control in a CCmdUI for the target's
 * handlers to set.
 */
#include "vx/ui/bars.h"
#include "vx/ui/ctl.h"
#include "vx/ui/frame.h"
#include "vx/ui/res.h"

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QApplication>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <algorithm>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BOOL CControlBar::AttachToFrame(CWnd* pParentWnd, QWidget* widget, UINT nID, DWORD dwStyle)
{
    auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd);
    // The widget belongs to this call: a failure deletes it, so a caller must not touch it after
    // FALSE. A bar that already has a window is refused.
    if (!frame || !frame->GetMainWindow() || m_hWnd) {
        delete widget;
        return FALSE;
    }
    m_pFrame = frame;
    // Window styles such as WS_VISIBLE (0x10000000) lie in the high word; the mask keeps the bar's
    // own bits.
    m_dwBarStyle = dwStyle & 0xFFFF;
    if (!SubclassWidget(widget, nID)) {
        delete widget;
        return FALSE;
    }
    m_dwStyle = WS_CHILD | (dwStyle & WS_VISIBLE);
    frame->AddControlBar(this);
    if (!(dwStyle & WS_VISIBLE))
        widget->hide();
    return TRUE;
}

BOOL CControlBar::DestroyWindow()
{
    // The frame lets go of the bar while its window still exists. The pointer is then cleared, so
    // a late click or notice finds no frame to go to.
    if (m_pFrame)
        m_pFrame->RemoveControlBar(this);
    m_pFrame = nullptr;
    return CWnd::DestroyWindow();
}

// Asks whether the bar itself was hidden, so a bar in a frame that is not shown yet still counts
// as visible.
BOOL CControlBar::IsVisible() const { return m_pWidget && !m_pWidget->isHidden(); }

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // An explicit owner takes the place of the frame; without either, the command stays unhandled.
    CWnd* owner = m_pOwner ? m_pOwner : static_cast<CWnd*>(m_pFrame);
    if (!owner || !owner->GetSafeHwnd())
        return FALSE;
    // The owner's answer is dropped: once sent, the command counts as handled.
    owner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CControlBar::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN)) {
        CWnd* owner = m_pOwner ? m_pOwner : static_cast<CWnd*>(m_pFrame);
        // A key pressed inside a bar is offered to the owner and then up its chain of parent
        // frames, so their shortcuts work while the bar has the focus. The bar's own translation
        // comes last.
        for (CWnd* w = owner; w && w->GetSafeHwnd(); w = w->GetParentFrame()) {
            if (w->PreTranslateMessage(pMsg))
                return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    CWnd* owner = m_pOwner ? m_pOwner : static_cast<CWnd*>(m_pFrame);
    if (!owner || !owner->GetSafeHwnd())
        return FALSE;
    // Unlike a command, a notice carries a result, so the owner's answer goes back to the sender.
    LRESULT r = owner->SendMessage(WM_NOTIFY, wParam, lParam);
    if (pResult)
        *pResult = r;
    return TRUE;
}

namespace {

Qt::ToolBarArea ToolBarArea(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomToolBarArea;
    // Any other value, the floating one included, falls back to the top.
    default: return Qt::TopToolBarArea;
    }
}

Qt::DockWidgetArea DockArea(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomDockWidgetArea;
    default: return Qt::TopDockWidgetArea;
    }
}

} // namespace

void CControlBar::PlaceInFrame(UINT nDockBarID, POINT ptFloat)
{
    // The request is stored before the early returns, so the members hold it even when the widget
    // is not moved.
    m_nDockBarID = nDockBarID;
    m_ptFloat = CPoint(ptFloat.x, ptFloat.y);
    auto* bar = qobject_cast<QToolBar*>(m_pWidget);
    QMainWindow* main = m_pFrame ? m_pFrame->GetMainWindow() : nullptr;
    if (!bar || !main)
        return;
    // Qt floats a tool bar only when the user drags it; a floating bar keeps its last side.
    if (nDockBarID == AFX_IDW_DOCKBAR_FLOAT)
        return;
    // Read before the move and put back after it, so that docking alone neither shows nor hides
    // the bar.
    const bool visible = !bar->isHidden();
    main->addToolBar(ToolBarArea(nDockBarID), bar);
    bar->setVisible(visible);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// ---- tool bars ----------------------------------------------------------------------------------

CToolBar::~CToolBar()
{
    // Done while the object is still a CToolBar; from the base destructor, virtual calls would no
    // longer reach this class.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    m_dwCtrlStyle = dwCtrlStyle;
    m_rcBorders = rcBorders;
    auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd);
    QMainWindow* main = frame ? frame->GetMainWindow() : nullptr;
    if (!main)
        return FALSE;
    auto* bar = new QToolBar(main);
    // QMainWindow saves and restores its layout by object name, so each bar needs a distinct id:
    // 100 gives "toolbar100".
    bar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    // If several alignment flags are set, the first match wins: bottom, then left, then right.
    // None of them means top.
    m_nDockBarID = (dwStyle & CBRS_ALIGN_BOTTOM) ? AFX_IDW_DOCKBAR_BOTTOM
                   : (dwStyle & CBRS_ALIGN_LEFT) ? AFX_IDW_DOCKBAR_LEFT
                   : (dwStyle & CBRS_ALIGN_RIGHT) ? AFX_IDW_DOCKBAR_RIGHT
                                                  : AFX_IDW_DOCKBAR_TOP;
    main->addToolBar(ToolBarArea(m_nDockBarID), bar);
    bar->setContentsMargins(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
    if (dwCtrlStyle & TBSTYLE_LIST)
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The bar already sits in the main window here; if attaching fails, its deletion takes it out
    // again.
    return AttachToFrame(pParentWnd, bar, nID, dwStyle);
}

QToolBar* CToolBar::GetToolBar() const { return qobject_cast<QToolBar*>(m_pWidget); }

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    QToolBar* bar = GetToolBar();
    if (!bar || nIDCount < 0)
        return FALSE;
    // The widget and m_buttons are emptied together, because entry i must describe the i-th action
    // of the bar.
    bar->clear();
    m_buttons.clear();
    for (int i = 0; i < nIDCount; ++i) {
        // A null id array makes nIDCount blank buttons with id 0, to be filled in later through
        // SetButtonInfo.
        UINT id = lpIDArray ? lpIDArray[i] : 0;
        if (lpIDArray && id == ID_SEPARATOR) {
            // A separator takes an index like any button: for 10, separator, 11, the command 11
            // sits at index 2.
            m_buttons.push_back(Button{ID_SEPARATOR, TBBS_SEPARATOR, bar->addSeparator(), nullptr});
            continue;
        }
        QAction* action = bar->addAction(QString());
        action->setData(id);
        // The command's string gives the status prompt and, after '\n', the tool tip.
        if (const vx::ResourceLibrary* lib = vx::CurrentResourceLibrary(); lib && id) {
            if (const CString* prompt = lib->FindString(id)) {
                QString p = QString::fromUtf16(prompt->GetString(), prompt->GetLength());
                // "Open a file\nOpen" gives the prompt "Open a file" and the tip "Open"; without a
                // line break the whole string is the prompt.
                const qsizetype nl = p.indexOf(u'\n');
                action->setStatusTip(nl < 0 ? p : p.left(nl));
                if (nl >= 0)
                    action->setToolTip(p.mid(nl + 1));
            }
        }
        const int index = i;
        QObject::connect(action, &QAction::triggered, action, [this, index] { Clicked(index); });
        m_buttons.push_back(Button{id, TBBS_BUTTON, action, nullptr});
    }
    return TRUE;
}

void CToolBar::Clicked(int index)
{
    // The frame pointer is null once the bar is destroyed, and a click then does nothing.
    if (index < 0 || index >= GetCount() || !m_pFrame)
        return;
    const Button& b = m_buttons[size_t(index)];
    // A check button's state comes from update-UI, not from the click.
    if ((b.style & TBBS_CHECKBOX) == 0 && b.action->isCheckable())
        b.action->setChecked(!b.action->isChecked());
    // The id is read at click time, so a button given a new id by SetButtonInfo sends the new
    // command.
    m_pFrame->SendMessage(WM_COMMAND, b.id, 0);
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        // Separators are passed over, so a search for the value of ID_SEPARATOR does not land on
        // one. The first match wins.
        if (m_buttons[i].id == nIDFind && !(m_buttons[i].style & TBBS_SEPARATOR))
            return int(i);
    }
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    // A bad index answers just as a separator does, so callers cannot tell the two apart.
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[size_t(nIndex)].id : ID_SEPARATOR;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Button& b = m_buttons[size_t(nIndex)];
    b.image = iImage;
    // A separator keeps its id and stays a separator; SetButtonStyle below leaves it alone as
    // well.
    if (!(b.style & TBBS_SEPARATOR)) {
        b.id = nID;
        b.action->setData(nID);
    }
    SetButtonStyle(nIndex, nStyle);
    ApplyImages();
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return 0;
    const Button& b = m_buttons[size_t(nIndex)];
    // The enabled and checked bits come from the live action, because update-UI changes the action
    // without touching the stored style.
    UINT style = b.style;
    if (b.action && !b.action->isEnabled())
        style |= TBBS_DISABLED;
    if (b.action && b.action->isChecked())
        style |= TBBS_CHECKED;
    return style;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Button& b = m_buttons[size_t(nIndex)];
    if (b.style & TBBS_SEPARATOR)
        return;
    // The two state bits are not stored, since GetButtonStyle reads them back from the action.
    b.style = nStyle & ~(TBBS_DISABLED | TBBS_CHECKED);
    b.action->setEnabled(!(nStyle & TBBS_DISABLED));
    // Must come before setChecked: Qt ignores a check on an action that is not checkable.
    // TBBS_CHECKED alone therefore makes the action checkable too.
    b.action->setCheckable((nStyle & (TBBS_CHECKBOX | TBBS_CHECKED)) != 0);
    b.action->setChecked((nStyle & TBBS_CHECKED) != 0);
    // The menu is made the first time the drop-down style is set; later calls keep the same menu
    // and its connection.
    if ((nStyle & TBBS_DROPDOWN) && !b.menu) {
        b.menu = new QMenu(m_pWidget);
        b.action->setMenu(b.menu);
        if (auto* button = qobject_cast<QToolButton*>(GetToolBar()->widgetForAction(b.action)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
        // The handler runs long after this call, when the reference b may no longer be valid, so
        // it keeps the id and looks the index up again.
        const UINT id = b.id;
        QMenu* menu = b.menu;
        // The owner fills the menu when the arrow opens it.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, id] {
            if (!m_pFrame)
                return;
            int index = CommandToIndex(id);
            // Qt emits aboutToShow before the menu appears, so the owner can fill it in time. The
            // close below is queued for the same reason: the menu is not open yet.
            DropDown(index);
            // An owner that showed its own popup leaves this menu empty: do not show it.
            if (index >= 0 && m_buttons[size_t(index)].menu && m_buttons[size_t(index)].menu->isEmpty())
                QMetaObject::invokeMethod(m_buttons[size_t(index)].menu, "close", Qt::QueuedConnection);
        });
    }
}

BOOL CToolBar::DropDown(int nIndex)
{
    // A bad index is refused, and so is a button without the drop-down style, before any notice is
    // built.
    if (nIndex < 0 || nIndex >= GetCount() || !(m_buttons[size_t(nIndex)].style & TBBS_DROPDOWN))
        return FALSE;
    CWnd* owner = m_pOwner ? m_pOwner : static_cast<CWnd*>(m_pFrame);
    if (!owner)
        return FALSE;
    NMTOOLBAR nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    nm.hdr.code = TBN_DROPDOWN;
    // The notice carries the command id, not the index.
    nm.iItem = int(m_buttons[size_t(nIndex)].id);
    GetItemRect(nIndex, &nm.rcButton);
    // The structure lives on this stack, which works because SendMessage returns after the handler
    // has run. A handler must not keep the pointer.
    owner->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
    return TRUE;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = RECT{0, 0, 0, 0};
    QToolBar* bar = GetToolBar();
    if (!bar || nIndex < 0 || nIndex >= GetCount())
        return;
    if (QWidget* w = bar->widgetForAction(m_buttons[size_t(nIndex)].action)) {
        // The position is relative to the bar. A RECT ends one past the last pixel, so the right
        // edge is left plus width: 10 and 24 give 34, where QRect::right() would give 33.
        QRect g = w->geometry();
        *lpRect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
}

void CToolBar::SetSizes(SIZE, SIZE sizeImage)
{
    // The button size is ignored and only the image size counts; a zero or negative one keeps the
    // former size.
    if (sizeImage.cx > 0 && sizeImage.cy > 0)
        m_sizeImage = CSize(sizeImage.cx, sizeImage.cy);
    if (QToolBar* bar = GetToolBar())
        bar->setIconSize(QSize(m_sizeImage.cx, m_sizeImage.cy));
    // The strip is cut by image width, so a new size means cutting every picture again.
    ApplyImages();
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const std::vector<BYTE>* bmp = lib ? lib->FindBitmap(nIDResource) : nullptr;
    if (!bmp)
        return FALSE;
    QImage probe;
    // A trial decode first, so that bad data leaves the present pictures in place.
    if (!probe.loadFromData(bmp->data(), int(std::min<size_t>(bmp->size(), 0x7FFFFFFF))))
        return FALSE;
    // The encoded bytes are kept, not the decoded strip, so ApplyImages can start afresh after a
    // change of buttons or size.
    m_bitmap = *bmp;
    ApplyImages();
    return TRUE;
}

void CToolBar::ApplyImages()
{
    if (m_bitmap.empty())
        return;
    QImage all;
    if (!all.loadFromData(m_bitmap.data(), int(std::min<size_t>(m_bitmap.size(), 0x7FFFFFFF))))
        return;
    // One 32-bit value per pixel is needed for the QRgb access below.
    all = all.convertToFormat(QImage::Format_ARGB32);
    // The classic tool bar background shows the button face.
    for (int y = 0; y < all.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(all.scanLine(y));
        for (int x = 0; x < all.width(); ++x) {
            // The mask drops the alpha byte, so any pixel of this grey matches; 0 makes it fully
            // transparent.
            if ((line[x] & 0xFFFFFF) == 0xC0C0C0)
                line[x] = 0;
        }
    }
    const int w = m_sizeImage.cx, h = m_sizeImage.cy;
    for (Button& b : m_buttons) {
        if ((b.style & TBBS_SEPARATOR) || b.image < 0 || !b.action)
            continue;
        // A picture that would reach past the strip is skipped and the button keeps its former
        // icon. At width 16, image 2 covers columns 32 to 47, so the strip must be at least 48
        // wide.
        if ((b.image + 1) * w > all.width() || h > all.height())
            continue;
        b.action->setIcon(QIcon(QPixmap::fromImage(all.copy(b.image * w, 0, w, h))));
    }
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const vx::ToolBarTemplate* t = lib ? lib->FindToolBar(nIDResource) : nullptr;
    if (!t || !GetToolBar())
        return FALSE;
    const std::vector<BYTE>* bmp = lib->FindBitmap(t->bitmapId);
    QImage probe;
    // The bitmap is checked before SetButtons clears the bar, so a bad one leaves the old buttons
    // standing.
    if (!bmp || !probe.loadFromData(bmp->data(), int(std::min<size_t>(bmp->size(), 0x7FFFFFFF))))
        return FALSE;
    std::vector<UINT> ids(t->buttons.begin(), t->buttons.end());
    if (!SetButtons(ids.data(), int(ids.size())))
        return FALSE;
    int image = 0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].style & TBBS_SEPARATOR)
            continue;
        // The strip has no pictures for separators: for 10, separator, 11, the two buttons get
        // images 0 and 1.
        m_buttons[i].image = image++;
        // The style list may be shorter than the button list; buttons past its end stay plain.
        UINT style = i < t->styles.size() ? t->styles[i] : 0;
        if (style)
            SetButtonStyle(int(i), style & (TBBS_DROPDOWN | TBBS_CHECKBOX));
    }
    // Must be set before SetSizes, whose call to ApplyImages cuts the icons from it.
    m_bitmap = *bmp;
    SetSizes(SIZE{t->buttonWidth + 7, t->buttonHeight + 7}, SIZE{t->buttonWidth, t->buttonHeight});
    return TRUE;
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    // GetButtonAction gives null for a bad index and for a separator, so neither can be given a
    // text.
    QAction* a = GetButtonAction(nIndex);
    if (!a)
        return FALSE;
    a->setText(QString::fromUtf16(lpszText ? lpszText : u""));
    return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const
{
    QAction* a = GetButtonAction(nIndex);
    return a ? CString(a->text().toStdU16String()) : CString();
}

void CToolBar::SetButtonIcon(int nIndex, const void* qicon)
{
    // The cast is unchecked: the caller must pass a pointer to a QIcon.
    if (QAction* a = GetButtonAction(nIndex); a && qicon)
        a->setIcon(*static_cast<const QIcon*>(qicon));
}

QAction* CToolBar::GetButtonAction(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount() || (m_buttons[size_t(nIndex)].style & TBBS_SEPARATOR))
        return nullptr;
    return m_buttons[size_t(nIndex)].action;
}

QMenu* CToolBar::GetDropDownMenu(int nIndex) const
{
    // Null until SetButtonStyle has given the button the drop-down style.
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[size_t(nIndex)].menu : nullptr;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& b = m_buttons[i];
        // An id of 0 names no command, so such a button keeps the state it was given.
        if ((b.style & TBBS_SEPARATOR) || b.id == 0)
            continue;
        CActionCmdUI ui(b.action);
        ui.m_nID = b.id;
        ui.m_nIndex = UINT(i);
        ui.m_nIndexMax = UINT(m_buttons.size());
        ui.m_pOther = this;
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- status bars --------------------------------------------------------------------------------

namespace {

// Lets an update handler set a status pane as if it were a command.
class PaneCmdUI : public CCmdUI {
public:
    explicit PaneCmdUI(QLabel* label) : m_label(label) {}
    // A disabled pane shows no text.
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        m_label->setEnabled(bOn != FALSE);
        // The text is dropped, not kept aside, so a handler that enables the pane again has to set
        // it again.
        if (!bOn)
            m_label->clear();
    }
    void SetText(LPCTSTR lpszText) override { m_label->setText(QString::fromUtf16(lpszText ? lpszText : u"")); }

private:
    QLabel* m_label;
};

} // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd);
    QMainWindow* main = frame ? frame->GetMainWindow() : nullptr;
    if (!main)
        return FALSE;
    auto* bar = new QStatusBar(main);
    // QMainWindow takes ownership of the bar and replaces a former status bar.
    main->setStatusBar(bar);
    return AttachToFrame(pParentWnd, bar, nID, dwStyle);
}

QStatusBar* CStatusBar::GetStatusBar() const { return qobject_cast<QStatusBar*>(m_pWidget); }

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    QStatusBar* bar = GetStatusBar();
    if (!bar || nIDCount < 0)
        return FALSE;
    // The labels are removed and deleted before the list is cleared, as it holds the pointers
    // needed to do so.
    for (Pane& p : m_panes) {
        bar->removeWidget(p.label);
        delete p.label;
    }
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        auto* label = new QLabel(bar);
        UINT id = lpIDArray ? lpIDArray[i] : 0;
        // The first pane stretches at the left, where temporary messages may cover it; the others
        // are permanent widgets at the right and stay in view.
        if (i == 0)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
        m_panes.push_back(Pane{id, 0, 0, label});
    }
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == nIDFind)
            return int(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[size_t(nIndex)].id : 0;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    m_panes[size_t(nIndex)].label->setText(QString::fromUtf16(lpszNewText ? lpszNewText : u""));
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    return CString(m_panes[size_t(nIndex)].label->text().toStdU16String());
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& p = m_panes[size_t(nIndex)];
    p.id = nID;
    p.style = nStyle;
    p.width = cxWidth;
    // The first pane takes the spare room and gets no minimum width. A width of 80 for pane 0 is
    // stored for GetPaneInfo but leaves its label alone.
    if (cxWidth > 0 && nIndex > 0)
        p.label->setMinimumWidth(cxWidth);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    // Cleared first, so a bad index yields zeros and not the caller's old values.
    nID = 0;
    nStyle = 0;
    cxWidth = 0;
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    const Pane& p = m_panes[size_t(nIndex)];
    nID = p.id;
    nStyle = p.style;
    cxWidth = p.width;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // Panes with id 0 have no handler to ask; their text comes from SetPaneText.
        if (m_panes[i].id == 0)
            continue;
        PaneCmdUI ui(m_panes[i].label);
        ui.m_nID = m_panes[i].id;
        ui.m_nIndex = UINT(i);
        ui.m_pOther = this;
        // Panes are not commands: without a handler they stay as they are.
        ui.DoUpdate(pTarget, FALSE);
    }
}

// ---- dialog bars --------------------------------------------------------------------------------

namespace {

// The base units of the template's font, as dialogs compute them.
SIZE TemplateBaseUnits(const vx::DialogTemplate& t, QFont* fontOut)
{
    // The application font supplies whatever the template leaves out, be it family or size.
    QFont f = QApplication::font();
    if (!t.faceName.IsEmpty())
        f.setFamily(QString::fromUtf16(t.faceName.GetString(), t.faceName.GetLength()));
    if (t.pointSize > 0)
        f.setPointSize(t.pointSize);
    QFontMetrics fm(f);
    int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average letter width, rounded: the 52 letters over 26 give twice the average, then one
    // is added and the sum halved. A width of 338 gives 13, then 14 / 2 = 7. The lower bound of 1
    // keeps later scaling from collapsing to zero.
    SIZE s{std::max((w / 26 + 1) / 2, 1), std::max(fm.height(), 1)};
    *fontOut = f;
    return s;
}

// Update-UI of a control of a dialog bar.
class ControlCmdUI : public CCmdUI {
public:
    // Here m_pOther is the control being updated; without one the request has no effect.
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        if (m_pOther)
            m_pOther->EnableWindow(bOn);
    }
    void SetCheck(int nCheck) override
    {
        if (m_pOther)
            m_pOther->SendMessage(BM_SETCHECK, WPARAM(nCheck), 0);
    }
    void SetText(LPCTSTR lpszText) override
    {
        if (m_pOther)
            m_pOther->SetWindowText(lpszText ? lpszText : u"");
    }
};

} // namespace

CDialogBar::~CDialogBar()
{
    // Runs before the members are destroyed, so m_controls still exists while the window goes
    // down.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    const vx::DialogTemplate* t = lib ? lib->FindDialog(nIDTemplate) : nullptr;
    return t ? Create(pParentWnd, *t, nStyle, nID) : FALSE;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, const vx::DialogTemplate& t, UINT nStyle, UINT nID)
{
    auto* frame = vx::DynamicDowncast<CFrameWnd>(pParentWnd);
    QMainWindow* main = frame ? frame->GetMainWindow() : nullptr;
    // Checked before anything is built, so a second Create on a live bar leaves it untouched.
    if (!main || m_hWnd)
        return FALSE;
    QFont font;
    // Must come before any MapDialogRect call, which scales by these units.
    m_baseUnits = TemplateBaseUnits(t, &font);
    CRect size(0, 0, t.cx, t.cy);
    MapDialogRect(&size);
    m_sizeDefault = CSize(size.Width(), size.Height());
    auto* dock = new QDockWidget(main);
    dock->setObjectName(QStringLiteral("dialogbar%1").arg(nID));
    // The close feature is left out: the user can move or float the bar but gets no close button.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_pContent = new QWidget(dock);
    // The font the base units were measured in, so widgets that inherit it suit the rectangles
    // mapped below.
    m_pContent->setFont(font);
    // Docking cannot squeeze the content below the template's size.
    m_pContent->setMinimumSize(m_sizeDefault.cx, m_sizeDefault.cy);
    dock->setWidget(m_pContent);
    if (!t.caption.IsEmpty())
        dock->setWindowTitle(QString::fromUtf16(t.caption.GetString(), t.caption.GetLength()));
    m_nDockBarID = (nStyle & CBRS_ALIGN_BOTTOM) ? AFX_IDW_DOCKBAR_BOTTOM
                   : (nStyle & CBRS_ALIGN_LEFT) ? AFX_IDW_DOCKBAR_LEFT
                   : (nStyle & CBRS_ALIGN_RIGHT) ? AFX_IDW_DOCKBAR_RIGHT
                                                 : AFX_IDW_DOCKBAR_TOP;
    main->addDockWidget(DockArea(m_nDockBarID), dock);
    // A dialog bar shows from the start; the frame hides it when it wants.
    if (!AttachToFrame(pParentWnd, dock, nID, nStyle | WS_VISIBLE)) {
        // The failed attach deleted the dock and, with it, this child widget, so the pointer must
        // not stay.
        m_pContent = nullptr;
        return FALSE;
    }
    // Kept in a local because a WM_INITDIALOG handler may destroy the bar; the result then reports
    // whether the window outlived its own set-up.
    HWND self = m_hWnd;
    for (const vx::DialogControl& c : t.controls) {
        // The template stores a position and an extent, while the mapping works on edges: x 7 with
        // width 50 becomes 7 to 57.
        CRect r(c.x, c.y, c.x + c.cx, c.y + c.cy);
        MapDialogRect(&r);
        // A control that cannot be created is left out, and the rest of the bar is still built.
        if (CWnd* w = vx::CreateTemplateControl(c.className, c.text, c.style, c.exStyle, r, this, UINT(c.id)))
            m_controls.emplace_back(w);
    }
    // Classes made from a template set their controls up here, as dialogs do.
    SendMessage(WM_INITDIALOG);
    return IsWindow(self);
}

QDockWidget* CDialogBar::GetDockWidget() const { return qobject_cast<QDockWidget*>(m_pWidget); }

void CDialogBar::MapDialogRect(LPRECT r) const
{
    if (!r)
        return;
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height. With a base of 8 by 16, x 40 becomes 80 and y 24 becomes 48.
    r->left = MulDiv(r->left, m_baseUnits.cx, 4);
    r->right = MulDiv(r->right, m_baseUnits.cx, 4);
    r->top = MulDiv(r->top, m_baseUnits.cy, 8);
    r->bottom = MulDiv(r->bottom, m_baseUnits.cy, 8);
}

void CDialogBar::PlaceInFrame(UINT nDockBarID, POINT ptFloat)
{
    m_nDockBarID = nDockBarID;
    m_ptFloat = CPoint(ptFloat.x, ptFloat.y);
    QDockWidget* dock = GetDockWidget();
    QMainWindow* main = m_pFrame ? m_pFrame->GetMainWindow() : nullptr;
    if (!dock || !main)
        return;
    // As for tool bars, the visibility is carried across the move.
    const bool visible = !dock->isHidden();
    if (nDockBarID == AFX_IDW_DOCKBAR_FLOAT) {
        // Floated first, because the main window's layout decides the position of a docked widget;
        // the move then places it on the screen.
        dock->setFloating(true);
        dock->move(ptFloat.x, ptFloat.y);
    } else {
        // Floating ends before the dock joins an area, so the bar lands docked on the side asked
        // for.
        dock->setFloating(false);
        main->addDockWidget(DockArea(nDockBarID), dock);
    }
    dock->setVisible(visible);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // The bar's windows as they are now: a control may have been replaced since creation.
    for (CWnd* w : GetChildren()) {
        const int id = w ? w->GetDlgCtrlID() : 0;
        // Controls without a usable id are skipped, 0xFFFF among them, which is the 16-bit form of
        // the -1 given to static labels.
        if (id <= 0 || id == 0xFFFF || !w->GetSafeHwnd())
            continue;
        // A fresh object for each control, so no flag set for one carries over to the next.
        ControlCmdUI ui;
        ui.m_nID = UINT(id);
        ui.m_pOther = w;
        // The bar's own handlers first; then the frame's chain.
        if (ui.DoUpdate(this, FALSE))
            continue;
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        // Given an info structure, OnCmdMsg looks a handler up without running it. This tells
        // whether the bar itself would take the click.
        const bool ownHandler = CWnd::OnCmdMsg(UINT(id), CN_COMMAND, nullptr, &info) != FALSE;
        // Only push buttons are commands; other controls are left alone without a handler.
        const bool pushButton = vx::DynamicDowncast<CButton>(w) && (w->GetStyle() & 0x0F) <= 1;
        // Disabling for want of a handler needs three things: the frame asks for it, the control
        // is a push button, and the bar has no handler of its own. A check box, style 2 or 3, thus
        // stays enabled.
        ui.DoUpdate(pTarget, bDisableIfNoHndler && pushButton && !ownHandler);
    }
}
