/*
 * Builds the main tool bar: picture buttons chosen by view mode and folder selection, followed by
 * a label and a printer combo. LoadImages must succeed first, since it sets the sizes the buttons
 * use. RebuildButtons then refills m_entries, ApplyEntries copies that list to the bar, and
 * PlaceControls moves the label and combo behind the last button, again after each resize or
 * layout request of the bar. Context help works in two steps, with the control id kept between
 * them.
 */
#include "vx/archive/cnttoolbar.h"

#include "vx/archive/mainfrm.h"
#include "vx/archive/shelverapp.h"
#include "vx/ui/cursor.h"
#include "vx/ui/res.h"

#include <QtCore/QEvent>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QLayout>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CCntToolBar, CVxToolBar)

BEGIN_MESSAGE_MAP(CCntToolBar, CVxToolBar)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_CBN_SELCHANGE(IDC_VX_PRINTER_COMBO, OnPrinterSelChange)
END_MESSAGE_MAP()

namespace {

// Button styles of the classic tool bar control that the layout follows.
constexpr UINT kBtnsAutoSize = 0x0010;
constexpr UINT kBtnsShowText = 0x0040;
constexpr UINT kBtnsWholeDropDown = 0x0080;
constexpr QRgb kTransparent = 0xFF00FF;
constexpr int kCellWidth = 40;
constexpr UINT kHelpContext = 1;

struct Slot {
    int slot;
    UINT command;
    UINT text;
};

// Empty or undecodable bytes give a null image, which the callers test for. The length is capped
// because it is passed on as an int.
QImage LoadImage(const std::vector<BYTE>& bytes)
{
    QImage image;
    if (!bytes.empty())
        image.loadFromData(bytes.data(), int(std::min<size_t>(bytes.size(), 0x7FFFFFFF)));
    return image;
}

} // namespace

CCntToolBar::CCntToolBar() = default;
CCntToolBar::~CCntToolBar() = default;

// Keeps the undecoded bytes of the normal, hot and disabled strips. Only the normal strip is
// required, as the sizes come from it; a missing hot or disabled strip stays empty and MakeIcon
// passes over it.
BOOL CCntToolBar::LoadImages(int nImagesPerStrip, UINT nNormal, UINT nHot, UINT nDisabled)
{
    vx::ResourceLibrary* lib = vx::CurrentResourceLibrary();
    if (!lib || nImagesPerStrip <= 0)
        return FALSE;
    const UINT ids[3] = {nNormal, nHot, nDisabled};
    for (int i = 0; i < 3; ++i) {
        const std::vector<BYTE>* bmp = lib->FindBitmap(ids[i]);
        m_images[i] = bmp ? *bmp : std::vector<BYTE>();
    }
    const QImage normal = LoadImage(m_images[0]);
    if (normal.isNull())
        return FALSE;
    // A strip of 320 by 32 pixels with 8 images gives images of 40 by 32 and buttons of 90 by 52.
    m_sizeImage = CSize(normal.width() / nImagesPerStrip, normal.height());
    m_sizeButton = CSize(m_sizeImage.cx + 50, m_sizeImage.cy + 20);
    SetSizes(m_sizeButton, m_sizeImage);
    if (QToolBar* bar = GetToolBar()) {
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        bar->setIconSize(QSize(m_sizeImage.cx, m_sizeImage.cy));
    }
    return TRUE;
}

// Cuts one picture out of each strip and adds it under the icon mode of that strip. Cells start
// every kCellWidth pixels, whatever m_sizeImage.cx is: picture 2 starts at x = 80 and needs a
// strip at least 120 pixels wide. A narrower strip adds nothing for its mode.
QIcon CCntToolBar::MakeIcon(int nImage) const
{
    QIcon icon;
    const QIcon::Mode modes[3] = {QIcon::Normal, QIcon::Active, QIcon::Disabled};
    for (int i = 0; i < 3; ++i) {
        QImage strip = LoadImage(m_images[i]);
        if (strip.isNull() || (nImage + 1) * kCellWidth > strip.width())
            continue;
        QImage cell = strip.copy(nImage * kCellWidth, 0, std::min<int>(kCellWidth, int(m_sizeImage.cx)), strip.height())
                          .convertToFormat(QImage::Format_ARGB32);
        // The alpha byte is masked off for the comparison, because the converted pixels carry one.
        // Matching pixels become 0, which is fully transparent in ARGB32.
        for (int y = 0; y < cell.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
            for (int x = 0; x < cell.width(); ++x)
                if ((line[x] & 0xFFFFFF) == kTransparent)
                    line[x] = 0;
        }
        icon.addPixmap(QPixmap::fromImage(cell), modes[i]);
    }
    return icon;
}

// Adds the entry to m_entries and applies the whole list again, so the buttons already added are
// set up anew with each call.
void CCntToolBar::AddButton(int nImage, UINT nCommand, UINT nString)
{
    Entry e{nCommand, nImage, kBtnsShowText, CString()};
    // A missing string leaves the button without text.
    vx::LoadString(e.text, nString);
    if (!e.text.IsEmpty()) {
        QToolBar* bar = GetToolBar();
        const QString text = QString::fromUtf16(e.text.GetString(), e.text.GetLength());
        // The 12 pixels are room beside the text: with 90-pixel buttons, a text of 78 pixels or
        // more makes its button auto-sized. Without a tool bar the width counts as 0.
        const int width = bar ? QFontMetrics(bar->font()).horizontalAdvance(text) : 0;
        if (width + 12 >= m_sizeButton.cx)
            e.style |= kBtnsAutoSize;
    }
    m_entries.push_back(e);
    ++m_nButtons;
    ApplyEntries();
}

// Makes the bar match m_entries. SetButtons must come first, because the styles, texts and icons
// are then set by index. A later change to an entry shows only after another call.
void CCntToolBar::ApplyEntries()
{
    std::vector<UINT> ids;
    for (const Entry& e : m_entries)
        ids.push_back(e.command);
    SetButtons(ids.data(), int(ids.size()));
    QToolBar* bar = GetToolBar();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        const int index = int(i);
        SetButtonInfo(index, e.command, e.style, e.image);
        SetButtonText(index, e.text);
        QIcon icon = MakeIcon(e.image);
        SetButtonIcon(index, &icon);
        auto* button = bar ? qobject_cast<QToolButton*>(bar->widgetForAction(GetButtonAction(index))) : nullptr;
        if (!button)
            continue;
        // Equal buttons; a text that does not fit widens its own button only.
        if (e.style & kBtnsAutoSize) {
            button->setMinimumWidth(int(m_sizeButton.cx));
            button->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            button->setFixedWidth(int(m_sizeButton.cx));
        }
        button->setMinimumHeight(int(m_sizeButton.cy));
        if (e.style & kBtnsWholeDropDown)
            button->setPopupMode(QToolButton::InstantPopup);
    }
}

BOOL CCntToolBar::CreateControls()
{
    CString text;
    vx::LoadString(text, IDS_VX_PRINTER_LABEL);
    if (!m_label.Create(u"Static", text, WS_CHILD | WS_VISIBLE, CRect(0, 6, 150, 20), this, IDC_VX_PRINTER_LABEL))
        return FALSE;
    if (!m_combo.Create(u"ComboBox", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST,
                        CRect(0, 20, 150, 100), this, IDC_VX_PRINTER_COMBO))
        return FALSE;
    // The two children take the bar's font with their widgets.
    return TRUE;
}

// Refills the bar for the current view mode and folder selection, then refreshes and places the
// printer controls.
void CCntToolBar::RebuildButtons()
{
    // Resetting the combo refreshes the tree, whose new selection asks the frame for another
    // rebuild (1171): the rebuild under way already serves it.
    if (m_bRebuilding)
        return;
    m_bRebuilding = TRUE;
    // Clears the flag when the function is left, by whatever way; a flag left set would block
    // later rebuilds.
    struct Done {
        BOOL& flag;
        ~Done() { flag = FALSE; }
    } done{m_bRebuilding};
    const short mode = GetViewMode();
    // Button 0 carries the package command when the folder's printer takes packages (or the
    // folder is a printer's settings folder) and no reachable printer's folder is selected.
    m_bButtonZeroPackage = FALSE;
    if (CMainFrame* frame = GetMainFrame()) {
        m_bButtonZeroPackage = !frame->IsPrinterSubfolderSelected(FALSE) &&
                               (frame->CanMakePackage(FALSE) || frame->IsSettingsFolderSelected(FALSE));
    }
    // AddButton applies the whole list each time, so painting is held back until the bar is
    // complete.
    QToolBar* bar = GetToolBar();
    if (bar)
        bar->setUpdatesEnabled(false);
    m_entries.clear();
    m_nButtons = 0;
    // The mode is tested bit by bit here, so a mode with both bits would get the buttons of both.
    const bool transfer = (mode & VX_VIEW_TRANSFER) != 0;
    const bool library = (mode & VX_VIEW_LIBRARY) != 0;
    if (transfer) {
        if (m_bButtonZeroPackage)
            AddButton(0, ID_VX_TRANSFER_PACKAGE, 10010);
        else
            AddButton(0, ID_VX_TRANSFER, 10000);
        AddButton(1, ID_VX_BACKUP_FROM_PRINTER, 10001);
    }
    AddButton(2, ID_VX_EDIT, 10002);
    if (library)
        AddButton(3, ID_FILE_PRINT, 10003);
    AddButton(5, ID_EDIT_FIND, 10005);
    AddButton(7, ID_VX_VIEW_STYLE_MENU, 10007);
    // AddButton has already applied this entry without the drop-down styles, so the list has to be
    // applied once more.
    m_entries.back().style |= TBBS_DROPDOWN | kBtnsWholeDropDown;
    ApplyEntries();
    SetProp(u"LabelManagerWindow", reinterpret_cast<HANDLE>(1));

    // Without the two child windows only the buttons are rebuilt. Outside transfer mode the hidden
    // combo is also set back to entry 0.
    if (m_combo.GetSafeHwnd() && m_label.GetSafeHwnd()) {
        if (transfer) {
            m_combo.FillPrinters();
            m_label.ShowWindow(SW_SHOW);
            m_combo.ShowWindow(SW_SHOW);
        } else {
            m_label.ShowWindow(SW_HIDE);
            m_combo.ShowWindow(SW_HIDE);
            m_combo.SelectPrinter(0);
        }
    }
    PlaceControls();
    if (bar)
        bar->setUpdatesEnabled(true);
}

// Moving the children can make the bar send new layout events, which come back here through
// TranslateWidgetEvent; m_bPlacing stops that recursion. An empty bar has no last button to
// follow, so nothing moves.
void CCntToolBar::PlaceControls()
{
    QToolBar* bar = GetToolBar();
    if (!bar || m_bPlacing || !m_combo.GetSafeHwnd() || !m_label.GetSafeHwnd() || GetCount() == 0)
        return;
    m_bPlacing = TRUE;
    // The bar places its buttons; the controls follow the last one.
    if (QLayout* layout = bar->layout())
        layout->activate();
    // Read only after the layout has been activated, since a pending layout would still give the
    // button's old position.
    CRect last;
    GetItemRect(GetCount() - 1, &last);
    const int x = last.right + VX_TOOLBAR_CONTROL_GAP;
    m_label.MoveWindow(x, 6, 150, 14);
    // 80 is the height with the list dropped; the box itself keeps the height it needs.
    QWidget* box = m_combo.GetWidget();
    m_combo.MoveWindow(x, 20, 150, box ? std::min(80, box->sizeHint().height()) : 80);
    m_bPlacing = FALSE;
}

// The base class sees the event first and its answer is returned, so placing the controls does not
// change how the event is handled.
BOOL CCntToolBar::TranslateWidgetEvent(QObject* watched, void* qevent)
{
    const BOOL handled = CVxToolBar::TranslateWidgetEvent(watched, qevent);
    auto* e = static_cast<QEvent*>(qevent);
    if (watched == m_pWidget && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
        PlaceControls();
    return handled;
}

void CCntToolBar::OnPrinterSelChange() { m_combo.OnSelChange(); }

LRESULT CCntToolBar::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    // The words are read as signed, so a point left of or above the bar stays negative: 0xFFF6
    // becomes -10.
    const CPoint pt{short(LOWORD(DWORD_PTR(lParam))), short(HIWORD(DWORD_PTR(lParam)))};
    // Holds the id of the visible label or combo under the point, or 0 for neither, until WinHelp
    // uses it.
    m_nHelpCtrlId = 0;
    for (CWnd* child : {static_cast<CWnd*>(&m_label), static_cast<CWnd*>(&m_combo)}) {
        if (!child->GetSafeHwnd() || !child->IsWindowVisible())
            continue;
        CRect r;
        child->GetWindowRect(&r);
        ScreenToClient(&r);
        if (r.PtInRect(pt))
            m_nHelpCtrlId = UINT(child->GetDlgCtrlID());
    }
    return Default();
}

// Shows the help text of the control found by OnHelpHitTest. The id is cleared afterwards, also
// for other commands, so one hit test serves one request.
void CCntToolBar::WinHelp(DWORD_PTR, UINT nCmd)
{
    if (!m_nHelpCtrlId)
        return;
    CWaitCursor wait;
    if (nCmd == kHelpContext) {
        const CString text = LoadHelpPopup(m_nHelpCtrlId);
        if (!text.IsEmpty() && m_pWidget)
            QToolTip::showText(QCursor::pos(), QString::fromUtf16(text.GetString(), text.GetLength()), m_pWidget);
    }
    m_nHelpCtrlId = 0;
}
