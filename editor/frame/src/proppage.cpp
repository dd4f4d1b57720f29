/*
 * Implements the page dialogs that live in a property bar, the two page tables, and the choice
 * between table rows by media. A page is created once through CreatePage as a child of its bar,
 * remembers its full size in OnInitDialog and can shrink to its collapse button. Commands from its
 * controls can switch the bar to another page or toggle the collapse, and SendToView and
 * PostToView reach the active view. The row functions remember their last answer in globals, so
 * they still give one when no document is open.
 */
#include "vx/frame/proppage.h"

#include "renderedwidget.h"

#include "vx/document/layoutpage.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/frame/propbar.h"
#include "vx/frame/propdock.h"
#include "vx/gdi/dc.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/view/vxview.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

constexpr UINT kVkCancel = 0x03;
constexpr DWORD kSsOwnerDraw = 0x0D;
constexpr DWORD kSsTypeMask = 0x1F;
constexpr UINT kNcLButtonDown = 0x00A1;
constexpr WPARAM kHtCaption = 2;

// The remembered variants of the paper and print rows.
int g_paperRow = VX_ROW_PAPER_TAPE;
int g_printRow = VX_ROW_PRINT;
// The counterparts of the two above. ResolveOtherPageIndex alone updates them from a sheet, so the
// two pairs are refreshed at different calls.
int g_otherPaperRow = VX_ROW_PAPER_OTHER;
int g_otherPrintRow = VX_ROW_PRINT_KIND10;

// The result points into the active page and holds only while that page exists, so callers use it
// at once.
const CLayoutSheet* ActiveSheet()
{
    CVxDoc* doc = vx::GetActiveVxDoc();
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    return page ? &page->m_sheet : nullptr;
}

// The position in the array is the row number. Classes start null, and a row left as {} also has
// template 0, which CreatePage refuses.
PropPageRow g_express[VX_PROPBAR_ROWS] = {
    {},
    {},
    {nullptr, 8106, 6556},
    {nullptr, 8105, 6552},
    {},
    {nullptr, 8102, 6551},
    {nullptr, 8103, 6551},
    {nullptr, 8107, 6557},
    {nullptr, 8108, 6557},
    {},
    {nullptr, 8111, 6553},
    {nullptr, 8112, 6555},
    {nullptr, 8114, 6553},
    {nullptr, 8115, 0},
    {nullptr, 8116, 0},
    {nullptr, 8113, 6554},
};

// Uses the same row numbers as g_express, so a row constant or a resolved index works with either
// table.
PropPageRow g_dock[VX_PROPBAR_ROWS] = {
    {},
    {},
    {nullptr, 8206, 0},
    {nullptr, 8205, 0},
    {},
    {nullptr, 8203, 0},
    {nullptr, 8204, 0},
    {nullptr, 8201, 0},
    {nullptr, 8202, 0},
    {nullptr, 8208, 0},
    {},
    {},
    {nullptr, 8210, 0},
    {nullptr, 8211, 0},
    {nullptr, 8212, 0},
    {},
};

// Update-UI of a page control.
class PageControlCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        if (m_pOther && m_pOther->IsWindowEnabled() != (bOn != FALSE))
            m_pOther->EnableWindow(bOn);
    }
    void SetCheck(int nCheck) override
    {
        if (m_pOther)
            m_pOther->SendMessage(BM_SETCHECK, WPARAM(nCheck), 0);
    }
    void SetText(LPCTSTR text) override
    {
        if (m_pOther)
            m_pOther->SetWindowText(text ? text : u"");
    }
};

QColor SysColor(int index)
{
    const COLORREF c = VxGetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }

// A page window is made at its template's fixed size; moving it to another size needs the
// size constraint lifted.
void SizeWindow(CWnd* wnd, int cx, int cy)
{
    if (!wnd || !wnd->GetWidget())
        return;
    // A fixed size sets the minimum and maximum together, so each later resize has to come through
    // here too; negative sizes become 0.
    wnd->GetWidget()->setFixedSize(std::max(cx, 0), std::max(cy, 0));
}

} // namespace

// ---- page table --------------------------------------------------------------------------------

PropPageRow* vx::ExpressPageTable() { return g_express; }
PropPageRow* vx::DockPageTable() { return g_dock; }

void vx::EnsurePropertyPagesRegistered()
{
    static bool done = false;
    if (done)
        return;
    // Set before the call, so a nested call returns at once instead of registering twice.
    done = true;
    RegisterPropertyPages();
}

// Either variant may be passed in: on tape media both paper rows give VX_ROW_PAPER_TAPE. With no
// active sheet the last answer stands, and rows without variants come back unchanged.
int ResolvePageIndex(int index)
{
    const CLayoutSheet* sheet = ActiveSheet();
    if (index == VX_ROW_PAPER_TAPE || index == VX_ROW_PAPER_OTHER) {
        if (sheet)
            g_paperRow = sheet->IsTapeMedia() ? VX_ROW_PAPER_TAPE : VX_ROW_PAPER_OTHER;
        return g_paperRow;
    }
    if (index == VX_ROW_PRINT || index == VX_ROW_PRINT_KIND10) {
        if (sheet)
            g_printRow = sheet->IsMediaKind10() ? VX_ROW_PRINT_KIND10 : VX_ROW_PRINT;
        return g_printRow;
    }
    return index;
}

// The mirror of ResolvePageIndex: on tape media both paper rows give VX_ROW_PAPER_OTHER, the one
// the dock hides.
int ResolveOtherPageIndex(int index)
{
    const CLayoutSheet* sheet = ActiveSheet();
    if (index == VX_ROW_PAPER_TAPE || index == VX_ROW_PAPER_OTHER) {
        if (sheet)
            g_otherPaperRow = sheet->IsTapeMedia() ? VX_ROW_PAPER_OTHER : VX_ROW_PAPER_TAPE;
        return g_otherPaperRow;
    }
    if (index == VX_ROW_PRINT || index == VX_ROW_PRINT_KIND10) {
        if (sheet)
            g_otherPrintRow = sheet->IsMediaKind10() ? VX_ROW_PRINT : VX_ROW_PRINT_KIND10;
        return g_otherPrintRow;
    }
    return index;
}

void ResetPageIndexVariants()
{
    g_paperRow = VX_ROW_PAPER_TAPE;
    g_printRow = VX_ROW_PRINT;
    g_otherPaperRow = VX_ROW_PAPER_OTHER;
    g_otherPrintRow = VX_ROW_PRINT_KIND10;
}

// ---- small routines ---------------------------------------------------------------------------

BOOL IsWindowClass(CWnd* wnd, LPCTSTR className)
{
    if (!wnd || !className)
        return FALSE;
    // Only 38 characters of the name are compared, without regard to case, so a longer className
    // never matches.
    CString name = wnd->GetClassName().Left(38);
    return name.CompareNoCase(className) == 0;
}

CComboBox* GetComboFromFocus(CWnd* wnd)
{
    if (!wnd)
        return nullptr;
    // An editable combo gives the focus to its inner edit, so the search goes up one level; an
    // edit with any other parent ends with null.
    if (IsWindowClass(wnd, u"edit"))
        wnd = wnd->GetParent();
    if (wnd && IsWindowClass(wnd, u"combobox"))
        return vx::DynamicDowncast<CComboBox>(wnd);
    return nullptr;
}

// TRUE means that a list was really open; the key handling in CPropertyBar consumes Esc only then.
BOOL CloseDroppedCombo(CComboBox* combo)
{
    auto* box = combo ? qobject_cast<QComboBox*>(combo->GetWidget()) : nullptr;
    if (!box || !box->view() || !box->view()->isVisible())
        return FALSE;
    box->hidePopup();
    return TRUE;
}

namespace {
BOOL IsComboDropped(CComboBox* combo)
{
    auto* box = combo ? qobject_cast<QComboBox*>(combo->GetWidget()) : nullptr;
    return box && box->view() && box->view()->isVisible();
}
} // namespace

// ---- title ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CExpressPropTitle, CStatic)

void CExpressPropTitle::SetTitle(const CString& title)
{
    m_title = title;
    Invalidate(FALSE);
}

void CExpressPropTitle::SetDescription(const CString& description)
{
    m_description = description;
    Invalidate(FALSE);
}

QWidget* CExpressPropTitle::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    return new RenderedWidget<CExpressPropTitle>(this, parentWidget);
}

void CExpressPropTitle::ApplyText(const CString&)
{
    // The two lines are set apart (SetTitle, SetDescription); the window text only keeps them.
    Invalidate(FALSE);
}

void CExpressPropTitle::Render(QImage& image) const
{
    CRect rc;
    GetClientRect(&rc);
    image = QImage(std::max(int(rc.Width()), 1), std::max(int(rc.Height()), 1), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(image.rect(), SysColor(15 /* COLOR_BTNFACE */));
    const QColor accent(228, 182, 11);
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    p.setPen(QPen(accent, 2));
    p.setBrush(SysColor(VX_COLOR_WINDOW));
    p.drawRoundedRect(QRectF(0, 0, w, h), 9, 9);
    const bool rtl = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    // The 7 pixel margin lies on the side where reading starts: a control 200 wide gives w = 199
    // and text 192 wide from x = 7, or from x = 0 right to left.
    const int left = rtl ? 0 : 7;
    QFont base = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const int flags = Qt::AlignTop | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    p.setFont(base);
    p.setPen(SysColor(VX_COLOR_WINDOWTEXT));
    p.drawText(QRect(left, 30, w - 7, h - 35), flags | Qt::TextWordWrap, ToQ(m_description));
    QFont bold = base;
    bold.setBold(true);
    // A font sized in points reports a pixel size of -1, so the two cases scale separately. The
    // cast cuts the fraction: 13 pixels become 16 and 9 points become 11.
    if (base.pixelSize() > 0)
        bold.setPixelSize(int(base.pixelSize() * 1.3));
    else
        bold.setPointSizeF(int(base.pointSizeF() * 1.3));
    p.setFont(bold);
    p.setPen(accent);
    p.drawText(QRect(left, 7, w - 7, 20), flags, ToQ(m_title));
}

void CExpressPropTitle::OnPaint()
{
    QImage image;
    Render(image);
    CPaintDC dc(GetWidget());
    if (QPainter* out = dc.GetPainter())
        out->drawImage(0, 0, image);
}

// ---- collapse button --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropBarBtn, CIconButton)

BOOL CPropBarBtn::Setup(UINT nID, CWnd* pParent, CImageList* list, int index)
{
    if (!CIconButton::Setup(nID, pParent, list, index, 0))
        return FALSE;
    // The pane decides the state: a click only tells the pane.
    m_toggles = false;
    if (!list || !list->GetIconSize(&m_nImageWidth, &m_nImageHeight))
        m_nImageWidth = m_nImageHeight = 0;
    return TRUE;
}

// ---- page base --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CNaviDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CNaviDlg, CDialogHelp)
    ON_WM_LBUTTONDOWN()
    ON_UPDATE_COMMAND_UI_RANGE(VX_ID_PB_PRINT, VX_ID_PB_DATABASE, OnUpdatePageCommand)
END_MESSAGE_MAP()

CNaviDlg::CNaviDlg() = default;

CNaviDlg::~CNaviDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CNaviDlg::CreatePage(CWnd* parentBar, int x, int y, UINT templateId)
{
    // A second call keeps the existing window, with its place and template, and counts as success.
    if (GetSafeHwnd())
        return TRUE;
    m_nTemplateId = templateId;
    if (!templateId || !parentBar)
        return FALSE;
    // GetOwnerBar relies on this until the window exists and GetParent can answer.
    m_pParentWnd = parentBar;
    if (!Create(templateId, parentBar))
        return FALSE;
    ModifyStyle(0, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_GROUP | WS_TABSTOP | DS_CONTROL);
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    // PrepareTemplate took WS_VISIBLE away, so the page stays hidden while it is being made and
    // shows only after Create has succeeded.
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    return TRUE;
}

void CNaviDlg::PrepareTemplate(vx::DialogTemplate& t)
{
    // A page is a control of its bar, whatever style the template gives it.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE)) | WS_CHILD;
    t.x = 0;
    t.y = 0;
}

BOOL CNaviDlg::OnInitDialog()
{
    AttachIcons();
    CDialogHelp::OnInitDialog();
    CRect rc;
    GetWindowRect(&rc);
    // Taken while the page still has its template size. Expanding later restores these numbers, so
    // they must not be read from a collapsed window.
    m_nFullWidth = rc.Width();
    m_nFullHeight = rc.Height();
    return TRUE;
}

BOOL CNaviDlg::SetupTitle(UINT controlId)
{
    // The placeholder control is replaced on the first call only; later calls just split the text
    // again.
    if (!m_title.GetSafeHwnd() && !vx::ReplaceDlgItem(m_title, int(controlId), this))
        return FALSE;
    m_title.ModifyStyle(kSsTypeMask, kSsOwnerDraw);
    CString text;
    m_title.GetWindowText(text);
    // The first line break separates title and description: in a text of Paper, a break and Media
    // size, brk is 5, so Left(5) and Mid(6) drop the break itself. Text without one is all title.
    const int brk = text.Find(u'\n');
    if (brk < 0) {
        m_title.SetTitle(text);
        m_title.SetDescription(CString());
    } else {
        m_title.SetTitle(text.Left(brk));
        m_title.SetDescription(text.Mid(brk + 1));
    }
    return TRUE;
}

void CNaviDlg::SetupHeading(UINT controlId)
{
    // The heading keeps its text; the layer's static draws it, in the title colour.
    CWnd* label = GetDlgItem(int(controlId));
    if (QWidget* w = label ? label->GetWidget() : nullptr) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, QColor(228, 182, 11));
        w->setPalette(pal);
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
}

LRESULT CNaviDlg::SendToView(UINT message, WPARAM wParam, LPARAM lParam, BOOL focusView)
{
    if (focusView)
        FocusView();
    CVxView* view = GetActiveVxView();
    if (!view || !view->GetSafeHwnd())
        return 0;
    return view->SendMessage(message, wParam, lParam);
}

// Queued instead of sent, so the view acts after the page has finished its current message, and
// pointers in the arguments have to live until then.
BOOL CNaviDlg::PostToView(UINT message, WPARAM wParam, LPARAM lParam, BOOL focusView)
{
    if (focusView)
        FocusView();
    CVxView* view = GetActiveVxView();
    if (!view || !view->GetSafeHwnd())
        return FALSE;
    return view->PostMessage(message, wParam, lParam);
}

void CNaviDlg::FocusView()
{
    // An open list keeps the focus, so that a choice in progress isn't cut off.
    if (IsComboDropped(GetComboFromFocus(CWnd::GetFocus())))
        return;
    CVxView* view = GetActiveVxView();
    if (view && view->GetSafeHwnd())
        view->SetFocus();
}

CPropertyBar* CNaviDlg::GetOwnerBar() const
{
    CWnd* parent = m_hWnd ? GetParent() : m_pParentWnd;
    return vx::DynamicDowncast<CPropertyBar>(parent);
}

void CNaviDlg::OnBarCommand(int pageIndex)
{
    if (CPropertyBar* bar = GetOwnerBar())
        bar->ShowPage(ResolvePageIndex(pageIndex));
}

// Offers each child control to the page's own handlers first, then to the view. The explicit
// CCmdTarget call goes past the page's OnCmdMsg override and its dialog routing, so the first
// search covers only the page's message maps.
void CNaviDlg::UpdateControlsFromView(BOOL disableIfNoHandler)
{
    if (!GetSafeHwnd())
        return;
    CVxView* view = GetActiveVxView();
    if (view && !view->GetSafeHwnd())
        view = nullptr;
    for (CWnd* child : GetChildren()) {
        const int id = child->GetDlgCtrlID();
        // Controls without an id of their own, such as plain labels, can't be matched to a
        // handler.
        if (id <= 0 || id == 0xFFFF || !child->GetSafeHwnd())
            continue;
        PageControlCmdUI ui;
        ui.m_nID = UINT(id);
        ui.m_pOther = child;
        // The page's own update handlers first, then the view's chain.
        if (CCmdTarget::OnCmdMsg(UINT(id), CN_UPDATE_COMMAND_UI, &ui, nullptr))
            continue;
        if (view && view->OnCmdMsg(UINT(id), CN_UPDATE_COMMAND_UI, &ui, nullptr))
            continue;
        if (disableIfNoHandler) {
            const DWORD type = child->GetStyle() & 0x0F;
            // Self-toggling buttons and group boxes stay as they are; the remaining controls are
            // greyed when nobody handles them.
            const bool keep = vx::DynamicDowncast<CButton>(child) &&
                              (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_GROUPBOX ||
                               type == BS_AUTORADIOBUTTON);
            if (!keep)
                ui.Enable(FALSE);
        } else {
            ui.Enable(view != nullptr);
        }
    }
}

BOOL CNaviDlg::PreTranslateMessage(MSG* pMsg)
{
    // Enter and Esc never close a page.
    if (pMsg && pMsg->message == WM_KEYDOWN &&
        (pMsg->wParam == kVkCancel || pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialogHelp::PreTranslateMessage(pMsg);
}

BOOL CNaviDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Print and paper are named by one variant here; OnBarCommand turns it into the row for the
    // media. -1 means the command is no page switch.
    int index = -1;
    switch (id) {
    case VX_ID_PB_HOME: index = 0; break;
    case VX_ID_PB_PRINT: index = VX_ROW_PRINT; break;
    case VX_ID_PB_LAYOUTSTYLE: index = 1; break;
    case VX_ID_PB_TEXT: index = VX_ROW_TEXT; break;
    case VX_ID_PB_OBJECTS: index = VX_ROW_LAYOUT; break;
    case VX_ID_PB_PAGESIZE: index = VX_ROW_PAPER_TAPE; break;
    case VX_ID_PB_DATABASE: index = VX_ROW_DATABASE; break;
    default: break;
    }
    if (index >= 0) {
        OnBarCommand(index);
        return TRUE;
    }
    if (id == ID_FILE_SAVE && HIWORD(wParam) == BN_CLICKED) {
        // A page's Save button saves under a new name.
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_COMMAND, ID_FILE_SAVE_AS, LPARAM(GetDlgCtrlID()));
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

void CNaviDlg::OnUpdatePageCommand(CCmdUI* pCmdUI)
{
    if (pCmdUI->m_nID != VX_ID_PB_DATABASE) {
        pCmdUI->Enable(TRUE);
        return;
    }
    CVxDoc* doc = vx::GetActiveVxDoc();
    const BOOL open = doc && doc->GetMergeBinding() && doc->GetMergeBinding()->IsTableOpen();
    // The database control disappears while no merge table is open, instead of just being greyed.
    if (pCmdUI->m_pOther)
        pCmdUI->m_pOther->ShowWindow(open ? SW_SHOW : SW_HIDE);
    pCmdUI->Enable(open);
}

void CNaviDlg::OnLButtonDown(UINT, CPoint point)
{
    // A press on the bare page drags the bar.
    CWnd* parent = GetParent();
    if (!parent)
        return;
    // Non-client messages carry screen coordinates, so the point is converted before the bar gets
    // it as a press on its caption.
    CPoint screen = point;
    ClientToScreen(&screen);
    parent->PostMessage(kNcLButtonDown, kHtCaption, MAKELPARAM(WORD(screen.x), WORD(screen.y)));
}

BOOL CNaviDlg::AttachCollapseButton(UINT controlId, int imageIndex)
{
    auto* dock = vx::DynamicDowncast<CPropertyDock>(GetOwnerBar());
    CImageList* list = dock ? dock->GetImageList() : nullptr;
    if (!m_collapseBtn.GetSafeHwnd() && !m_collapseBtn.Setup(controlId, this, list, imageIndex))
        return FALSE;
    m_nCollapseId = controlId;
    // Starts expanded; in the dock, LayoutPanes sets the saved state right after the window is
    // made.
    m_collapseBtn.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    return TRUE;
}

CPropBarBtn* CNaviDlg::GetCollapseButton() { return m_collapseBtn.GetSafeHwnd() ? &m_collapseBtn : nullptr; }

BOOL CNaviDlg::IsExpanded() const
{
    // A page without a collapse button can't be collapsed and counts as expanded. The cast is
    // needed because SendMessage isn't const.
    return !m_collapseBtn.GetSafeHwnd() ||
           const_cast<CPropBarBtn&>(m_collapseBtn).SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The check mark and the size change first, because ActivatePane leads to LayoutPanes, which reads
// the mark and then sets the final size. The toggled pane becomes the current one even when it
// collapses. When it expands, the layout may collapse another pane to make room.
void CNaviDlg::ToggleCollapsed()
{
    if (!m_collapseBtn.GetSafeHwnd())
        return;
    if (m_collapseBtn.SendMessage(BM_GETCHECK, 0, 0) != BST_CHECKED) {
        SizeWindow(this, m_nFullWidth, m_nFullHeight);
        m_collapseBtn.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    } else {
        CRect rc;
        m_collapseBtn.GetWindowRect(&rc);
        SizeWindow(this, rc.Width(), rc.Height());
        m_collapseBtn.SendMessage(BM_SETCHECK, BST_UNCHECKED, 0);
    }
    if (auto* dock = vx::DynamicDowncast<CPropertyDock>(GetParent()))
        dock->ActivatePane(GetPaneSlot());
}

void CNaviDlg::OnCollapseClicked() { ToggleCollapsed(); }

BOOL CNaviDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Every dock pane's collapse button, whatever its id.
    if (m_nCollapseId && nID == m_nCollapseId && nCode == int(BN_CLICKED)) {
        // A non-null pHandlerInfo only asks whether a handler exists, so the answer is TRUE
        // without toggling.
        if (!pHandlerInfo)
            ToggleCollapsed();
        return TRUE;
    }
    return CDialogHelp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Gives other files the sizing kept in the unnamed namespace here; LayoutPanes relies on it for
// both pane states.
void vx::SizePageWindow(CWnd* wnd, int cx, int cy) { SizeWindow(wnd, cx, cy); }
