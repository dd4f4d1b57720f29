/*
 * Runs the first page of the launcher sheet: printer and size lists, a tab strip, and a grid of
 * cells for new layouts or template folders. SelectTab is the hub. It fills the cells for a tab,
 * sets the wizard buttons and repaints, and runs again when the page becomes active or a new
 * printer or size changes the contents. On the template tabs a cell's text is the full folder
 * path, which keys its picture and becomes m_selectedFolder. m_media holds the chosen size, 0 for
 * all. Mouse moves reach ShowHint through both OnSetCursor and PreTranslateMessage.
 */
#include "vx/launcher/launchfirst.h"

#include "launchstrings.h"
#include "vx/base/fsutil.h"
#include "vx/base/file.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/unitconv.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/launcher/folders.h"
#include "vx/launcher/launchhist.h"
#include "vx/launcher/templates.h"
#include "vx/printer/vxprinter.h"
#include "vx/text/textdraw.h"
#include "vx/ui/app.h"
#include "vx/ui/cursor.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtCore/QEvent>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vx::launcher {

namespace {

constexpr UINT kIdsNewTab = 10127;
constexpr UINT kIdsByUseTab = 10128;
constexpr UINT kIdsHorizontal = 10150;
constexpr UINT kIdsVertical = 10151;
constexpr UINT kIdsAllSizes = 22851;
constexpr UINT kIdsNewLayoutHint = 10137;
constexpr UINT kIdsDontShowHint = 10157;
constexpr UINT kIdbBand = 592;
constexpr UINT kIdbButtonIcons = 594;
constexpr UINT kIdbLinkIcons = 595;
constexpr UINT kIdbFolder = 596;
constexpr UINT kIdbFolderEmpty = 597;
constexpr UINT kIdsMyTemplates = 323;
constexpr UINT kIdbNewHorizontal = 598;
constexpr UINT kIdbNewVertical = 599;
constexpr int kIdcBand = 10120;

// Null when the resource is missing or yields an empty image; callers store or test that rather
// than fail.
std::unique_ptr<QImage> BitmapPicture(UINT id)
{
    CBitmap bitmap;
    if (!vx::LoadBitmapResource(bitmap, id))
        return nullptr;
    auto image = std::make_unique<QImage>(bitmap.ToImage());
    return image->isNull() ? nullptr : std::move(image);
}

// Half of the colour over white.
COLORREF HalfOverWhite(COLORREF c)
{
    // Integer halves, so a grey of 180 becomes 217.
    return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 255) / 2, (GetBValue(c) + 255) / 2);
}

CString NameWithoutExtension(const CString& path)
{
    return CString(vx::WidePath(std::filesystem::path(vx::NativePath(path.View())).stem().string()));
}

} // namespace

// Fits a remembered tab to the tabs that exist now: with 3 tabs, 5 becomes 2 and -1 becomes 0. No
// tabs gives 0.
int ClampLaunchTab(int remembered, int tabCount)
{
    if (tabCount <= 0)
        return 0;
    return remembered < 0 ? 0 : (remembered >= tabCount ? tabCount - 1 : remembered);
}

// ---- the cells ----

CLaunchCells::CLaunchCells() = default;
CLaunchCells::~CLaunchCells() = default;

void CLaunchCells::LoadNewLayoutPictures()
{
    m_pictures.clear();
    // The index is the cell number on tab 0. A picture that fails to load keeps its place as null,
    // so the second one still belongs to cell 1.
    m_pictures.push_back(BitmapPicture(kIdbNewHorizontal));
    m_pictures.push_back(BitmapPicture(kIdbNewVertical));
}

// count is the number of templates that fit the chosen size. A folder with some shows its own
// Sample.bmp if that loads, else the general folder picture; one with none shows the empty folder.
void CLaunchCells::SetFolderPicture(const CString& path, int count)
{
    std::unique_ptr<QImage> picture;
    if (count < 1) {
        picture = BitmapPicture(kIdbFolderEmpty);
    } else {
        auto sample = std::make_unique<QImage>();
        const std::filesystem::path file = std::filesystem::path(vx::NativePath(path.View())) / "Sample.bmp";
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec) && sample->load(QString::fromStdString(file.string()), "BMP") &&
            !sample->isNull())
            picture = std::move(sample);
        else
            picture = BitmapPicture(kIdbFolder);
    }
    // Without a picture an old entry is removed, and DrawItem falls back to the base class
    // drawing.
    if (picture)
        m_folderPictures[std::u16string(path.View())] = std::move(picture);
    else
        m_folderPictures.erase(std::u16string(path.View()));
}

const QImage* CLaunchCells::FolderPicture(const CString& path) const
{
    auto it = m_folderPictures.find(std::u16string(path.View()));
    return it == m_folderPictures.end() ? nullptr : it->second.get();
}

// An index outside the cells means none and is stored as -1. Returning early on an unchanged cell
// matters because this is called for each mouse move over the cells; otherwise only the cell left
// and the cell entered are redrawn.
void CLaunchCells::SetHoverCell(int index)
{
    if (index < 0 || index >= m_cellCount)
        index = -1;
    if (index == m_hover)
        return;
    const int old = m_hover;
    m_hover = index;
    if (GetSafeHwnd()) {
        if (old >= 0)
            RedrawCell(old);
        if (index >= 0)
            RedrawCell(index);
    }
}

LRESULT CLaunchCells::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts through short keep coordinates left of or above the window negative.
    if (message == WM_MOUSEMOVE && IsWindowEnabled())
        SetHoverCell(HitTestCell(CPoint(int(short(LOWORD(DWORD_PTR(lParam)))), int(short(HIWORD(DWORD_PTR(lParam)))))));
    return CMultiCell::WindowProc(message, wParam, lParam);
}

void CLaunchCells::DrawItem(VXDRAWITEM* item)
{
    const size_t index = item ? size_t(item->itemID) : 0;
    CString text;
    if (item)
        GetCellText(int(index), text);
    // Tab 0 picks a picture by cell number, the other tabs by the folder path in the cell text.
    const QImage* shown = nullptr;
    if (item && m_tab == 0 && index < m_pictures.size())
        shown = m_pictures[index].get();
    else if (item && m_tab != 0)
        shown = FolderPicture(text);
    if (!shown || !item->pDC) {
        CMultiCell::DrawItem(item);
        return;
    }
    CDC* dc = item->pDC;
    CRect cell(item->rcItem);
    cell.DeflateRect(2, 2);
    if (cell.IsRectEmpty())
        return;
    const bool selected = (item->itemState & VX_ODS_SELECTED) != 0;
    const bool focused = (item->itemState & VX_ODS_FOCUS) != 0;
    dc->FillSolidRect(&cell, !selected ? RGB(255, 255, 255)
                                       : HalfOverWhite(focused ? RGB(220, 220, 255) : RGB(180, 180, 180)));
    // A new label's picture keeps its size in a roomy cell and is fitted into a small one; a
    // folder's is always fitted.
    const QImage& picture = *shown;
    // The picture gets the upper three quarters of the cell and the name the lower quarter.
    const CRect area(cell.left + 3, cell.top + 5, cell.right - 3, cell.top + cell.Height() * 3 / 4);
    int w = picture.width();
    int h = picture.height();
    const bool fit = m_tab != 0 || (cell.Width() <= picture.width() && cell.Height() <= picture.width());
    if (fit && area.Width() > 0 && area.Height() > 0) {
        // The smaller ratio keeps the proportions: a 120 by 120 picture in a 90 by 60 area gets k
        // 0.5 and is drawn 60 by 60.
        const double k = std::min(double(area.Width()) / w, double(area.Height()) / h);
        w = std::max(1, int(w * k));
        h = std::max(1, int(h * k));
    }
    QImage source = picture.convertToFormat(QImage::Format_RGB32);
    CDC from;
    if (area.Width() > 0 && area.Height() > 0 && from.AttachImage(&source)) {
        dc->SetStretchBltMode(HALFTONE);
        dc->StretchBlt(area.left + (area.Width() - w) / 2, area.top + (area.Height() - h) / 2, w, h, &from, 0, 0,
                       source.width(), source.height(), SRCCOPY);
        from.DeleteDC();
    }
    if (m_tab != 0) {
        // A folder is named by its last part; the user's own folder "." is "my templates".
        const std::filesystem::path p(vx::NativePath(text.View()));
        text = p.filename() == "." ? StringOr(kIdsMyTemplates, u"My Templates") : NameWithoutExtension(text);
    }
    CRect label(cell.left, cell.top + cell.Height() * 3 / 4, cell.right, cell.bottom);
    CFont font;
    LOGFONTW lf{};
    // Seven points at 96 pixels an inch: 7 * 96 / 72 rounds to 9, and the minus sign asks for
    // character height rather than cell height.
    lf.lfHeight = -MulDiv(7, 96, 72);
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Five characters, so that the terminating zero goes along.
    std::copy_n(u"Sans", 5, lf.lfFaceName);
    // Restoring the DC later takes the font out again before the CFont goes out of scope.
    const int saved = dc->SaveDC();
    if (font.CreateFontIndirect(&lf))
        dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(text, text.GetLength(), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc->RestoreDC(saved);
    // Selection wins over hovering, so a selected cell never takes the hover frame.
    const bool hover = !selected && m_hover >= 0 && size_t(m_hover) == index;
    CBrush frame(selected ? (focused ? RGB(155, 155, 255) : RGB(128, 128, 128))
                          : hover ? RGB(155, 155, 255) : RGB(232, 232, 232));
    dc->FrameRect(&cell, &frame);
}

// ---- the tab strip ----

namespace {

// Paints the strip's own picture in place of the tab bar's.
class ThemeTabPainter : public QObject {
public:
    ThemeTabPainter(const CThemeSheetTab* tabs, QObject* parent) : QObject(parent), m_tabs(tabs) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other events, and paints before the tab window is attached, go on to the tab bar.
        if (event->type() != QEvent::Paint || !m_tabs->GetSafeHwnd())
            return false;
        QImage image;
        m_tabs->RenderTheme(image);
        QPainter(static_cast<QWidget*>(watched)).drawImage(0, 0, image);
        // True ends the event here; the tab bar would otherwise paint over the picture.
        return true;
    }

private:
    const CThemeSheetTab* m_tabs;
};

} // namespace

CThemeSheetTab::CThemeSheetTab()
{
    m_background = m_tabColor = m_selectedColor = RGB(255, 255, 255);
    m_bFrame = 1;
    m_bRenameAllowed = 0;
}

BOOL CThemeSheetTab::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!CSheetTab::SubclassDlgItem(id, parent))
        return FALSE;
    // The widget is the filter's parent and deletes it. The filter keeps a bare pointer to this
    // object, which therefore has to stay alive as long as the widget paints.
    if (QWidget* w = GetWidget())
        w->installEventFilter(new ThemeTabPainter(this, w));
    return TRUE;
}

// Adds up the visible tool buttons directly under the tab bar, which Qt shows when the tabs do not
// fit. RenderTheme passes the width on as the reserve when it draws the tabs.
int CThemeSheetTab::ScrollButtonsWidth() const
{
    int width = 0;
    if (QWidget* w = GetWidget())
        for (QToolButton* button : w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (button->isVisible())
                width += button->width();
    return width;
}

void CThemeSheetTab::RenderTheme(QImage& image) const
{
    CRect client;
    GetClientRect(&client);
    // At least one pixel each way, since a QPainter cannot work on an empty image.
    image = QImage(std::max(1, client.Width()), std::max(1, client.Height()), QImage::Format_RGB32);
    image.fill(QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
    QPainter p(&image);
    // The frame goes first, so the tab faces are drawn over it.
    if (m_bFrame)
        DrawSelectedFrame(p);
    const int reserve = ScrollButtonsWidth();
    for (int i = 0; i < GetItemCount(); ++i) {
        DrawTabFace(p, i, reserve);
        DrawTabText(p, i, reserve);
    }
}

// ---- the buttons ----

void CLaunchBtn::DrawFace(QImage& image, QRect& rect, UINT state)
{
    const bool pressed = (state & ODS_SELECTED) != 0;
    const bool lit = pressed || IsHot();
    const int border = (state & ODS_FOCUS) ? 2 : 1;
    // The page behind the corners is white.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is drawn centred on its path. Moving in by half its width keeps the whole line inside
    // the rectangle: with a focus border of 2 that is 1 at the left and top, and 2 at the right
    // and bottom.
    const QRectF face = QRectF(rect).adjusted(border / 2.0, border / 2.0, -1 - border / 2.0, -1 - border / 2.0);
    QPainterPath path;
    path.addRoundedRect(face, 5, 5);
    p.fillPath(path, pressed ? QColor(225, 225, 255) : QColor(255, 255, 255));
    p.setPen(QPen(lit ? QColor(0, 0, 255) : QColor(128, 128, 128), border));
    p.drawPath(path);
}

IMPLEMENT_DYNAMIC(CLaunchDlg, CLaunchPropertyPage)

BEGIN_MESSAGE_MAP(CLaunchDlg, CLaunchPropertyPage)
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CLaunchDlg::CLaunchDlg() : CLaunchPropertyPage(kIddLaunchFirst) {}

void CLaunchDlg::PlaceCellsInTabs()
{
    if (!m_tabs.GetSafeHwnd() || !m_cells.GetSafeHwnd())
        return;
    if (QWidget* w = m_tabs.GetWidget()) {
        LOGFONTW stock{};
        CGdiObject* gui = CGdiObject::GetStockObject(DEFAULT_GUI_FONT);
        if (!gui)
            gui = CGdiObject::GetStockObject(SYSTEM_FONT);
        if (gui && gui->GetObject(sizeof(stock), &stock) && stock.lfFaceName[0]) {
            QFont font(QString::fromUtf16(stock.lfFaceName));
            // A negative height is a character height; either way its amount serves as the pixel
            // size.
            if (stock.lfHeight != 0)
                font.setPixelSize(std::abs(int(stock.lfHeight)));
            w->setFont(font);
        }
    }
    // The strip surrounds the cells: its frame runs round them below the tabs.
    CRect strip, cells;
    m_tabs.GetWindowRect(&strip);
    m_cells.GetWindowRect(&cells);
    ScreenToClient(&strip);
    ScreenToClient(&cells);
    const CRect tabsOnly = strip;
    strip.UnionRect(&tabsOnly, &cells);
    m_tabs.MoveWindow(&strip);
    // AdjustRect turns the strip's outer rectangle into the area inside its tabs and frame, which
    // the cells then fill.
    CRect display = strip;
    m_tabs.AdjustRect(FALSE, &display);
    m_cells.m_bkColor = RGB(255, 255, 255);
    m_cells.MoveWindow(&display);
    // The strip now covers the same area, so the cells have to come above it to stay visible and
    // get the mouse.
    m_cells.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int CLaunchDlg::GetTabCount() const { return m_tabs.GetSafeHwnd() ? m_tabs.GetItemCount() : 0; }

BOOL CLaunchDlg::OnInitDialog()
{
    CLaunchPropertyPage::OnInitDialog();
    m_cells.CreateFromDlgItem(this, kIdcCells);
    m_cells.LoadNewLayoutPictures();
    m_band = BitmapPicture(kIdbBand);
    LoadImageListFromBitmap(m_links, kIdbLinkIcons, false, 2);
    if (LoadImageListFromBitmap(m_buttonIcons, kIdbButtonIcons, false, 4)) {
        m_openButton.Setup(kIdcOpenFile, this, &m_buttonIcons, 2, CIconButton::ShowCaption);
        m_historyButton.Setup(kIdcHistory, this, &m_buttonIcons, 3, CIconButton::ShowCaption);
    }
    m_printers.SubclassDlgItem(kIdcPrinterList, this);
    m_sizes.SubclassDlgItem(kIdcSizeList, this);
    m_tabs.SubclassDlgItem(kIdcTabs, this);
    // The hint text starts empty, so nothing counts as shown.
    SetDlgItemText(kIdcHint, u"");
    LastHint() = 0;
    // The printer list holds the current printer until it is dropped down.
    m_printers.ResetContent();
    m_printerName = CLayoutSheet().GetPrinterName();
    if (!m_printerName.IsEmpty()) {
        m_printers.AddString(m_printerName);
        m_printers.SetCurSel(0);
    }
    if (m_printers.GetCount() == 0) {
        for (int id : {kIdcPrinterList, kIdcSizeList, kIdcCells})
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(FALSE);
        m_cells.EnableWindow(FALSE);
    } else {
        FillSizeList(m_printerName);
    }
    const int remembered = int((CLaunchPropertySheet::Settings() & kLaunchTabMask) >> 8);
    m_tabs.CreateEdit();
    m_tabs.CTabCtrl::SetPadding(CSize(20, 0));
    m_tabs.SetItemSize(CSize(0, 22));
    m_tabs.DeleteAllItems();
    m_tabs.InsertItem(0, StringOr(kIdsNewTab, u"Új"));
    m_tabs.InsertItem(1, StringOr(kIdsByUseTab, u"Használat alapján válogat"));
    // The category tabs have to exist before the remembered tab is clamped, or a remembered
    // category would always fall back to tab 1.
    RebuildCategoryTabs();
    m_tab = ClampLaunchTab(remembered, GetTabCount());
    m_tabs.SetCurSel(m_tab);
    // Category tabs start with all sizes: entry 0 of the size list carries the value 0.
    if (m_tab > 1) {
        m_sizes.SetCurSel(0);
        m_media = 0;
    }
    PlaceCellsInTabs();
    SelectTab(m_tab);
    // Read before UpdateSizeLabel writes to the control: the member keeps the %s for later
    // printers, while the control loses it.
    GetDlgItemText(kIdcSizeLabel, m_sizeLabelFormat);
    UpdateSizeLabel(m_printerName);
    if (CWnd* history = GetDlgItem(kIdcHistory)) {
        const std::vector<CString> recent = RecentLayoutFiles();
        history->EnableWindow(!recent.empty() && !recent.front().IsEmpty());
    }
    CheckDlgButton(kIdcDontShow, BST_UNCHECKED);
    if (!m_openedAtStart)
        if (CWnd* box = GetDlgItem(kIdcDontShow)) {
            box->EnableWindow(FALSE);
            box->ShowWindow(SW_HIDE);
        }
    return TRUE;
}

// Refills the sizes for a printer and sets m_media to match. The template formats held by the
// sample list are cleared at the same time. Returns FALSE, with the list empty, when no printer
// can be found or added.
BOOL CLaunchDlg::FillSizeList(const CString& printerName)
{
    m_sizes.ResetContent();
    m_paperNumbers.clear();
    if (CLaunchPropertySheet* sheet = GetLaunchSheet())
        sheet->Sample().m_list.ClearFormats();
    CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(printerName, 0);
    if (!printer)
        return FALSE;
    m_sizes.SetItemData(m_sizes.AddString(StringOr(kIdsAllSizes, u"All")), 0);
    if (const _MEDIARECORD* media = printer->GetMediaRecord()) {
        const bool inch = GetDisplayUnit(FALSE) != 0;
        for (INT_PTR i = 0; i < media->tapes.GetSize(); ++i) {
            const _TAPELIST& t = media->tapes[i];
            if ((t.dwFlags & 0x100) || t.bSubKind >= 2)
                continue;
            // Since tapes may be skipped, the list position does not match the tape index; the wId
            // stored with the entry identifies the size.
            const int at = m_sizes.AddString(inch ? t.szName2 : t.szName);
            m_sizes.SetItemData(at, t.wId);
        }
    }
    m_media = DWORD(SelectCurrentMedia());
    return TRUE;
}

// Puts the media word of the printer's class into the label text. An unknown printer leaves known
// null, which yields the word of class 0.
void CLaunchDlg::UpdateSizeLabel(const CString& printerName)
{
    FolderPrinter family;
    const FolderPrinter* known = nullptr;
    if (CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(printerName, 0)) {
        CLayoutSheet sheet;
        sheet.SetPrinter(printer);
        sheet.UpdateFromPrinter(0);
        family.printerClass = sheet.GetPrinterClass();
        known = &family;
    }
    CString text = m_sizeLabelFormat;
    text.Replace(u"%s", GetMediaFamilyDisplayName(known));
    SetDlgItemText(kIdcSizeLabel, text);
    if (CWnd* label = GetDlgItem(kIdcSizeLabel))
        label->Invalidate(TRUE);
}

// Selects the format the sheet takes from the printer, but only if the settings say a medium was
// chosen; otherwise, or without a match, entry 0 for all sizes. Returns the value to use as
// m_media.
int CLaunchDlg::SelectCurrentMedia()
{
    int at = 0;
    if (CLaunchPropertySheet::Settings() & kLaunchMediaChosen) {
        CLayoutSheet sheet;
        sheet.SetPrinter(GetPrinterList().FindOrAddPrinter(m_printerName, 0));
        sheet.UpdateFromPrinter(0);
        for (int i = m_sizes.GetCount() - 1; i >= 0; --i)
            if (m_sizes.GetItemData(i) == sheet.m_format) {
                at = i;
                break;
            }
    }
    m_sizes.SetCurSel(at);
    return m_sizes.GetCount() > 0 ? int(m_sizes.GetItemData(at)) : 0;
}

void CLaunchDlg::RebuildCategoryTabs()
{
    // Deleting from the end keeps the remaining indexes valid; tabs 0 and 1 are fixed.
    for (int i = GetTabCount() - 1; i >= 2; --i)
        m_tabs.DeleteItem(i);
    const CString packages = GetTemplateFolder(m_printerName, 2);
    if (packages.IsEmpty())
        return;
    int at = 2;
    for (const CString& folder : ListSubfolders(packages))
        m_tabs.InsertItem(at++, NameWithoutExtension(folder));
}

// Shows one cell for each folder, with the path as text and a picture that depends on how many
// templates fit m_media. The first cell is selected, and m_selectedFolder follows it or is
// emptied.
void CLaunchDlg::SetCells(const std::vector<CString>& folders, bool)
{
    m_cells.SetCellCount(int(folders.size()), 3, 2, TRUE);
    m_cells.ClearFolderPictures();
    const auto formatOf = [this](const CString& path) { return GetTemplateFormat(path); };
    for (size_t i = 0; i < folders.size(); ++i) {
        m_cells.SetCellText(int(i), folders[i]);
        m_cells.SetFolderPicture(folders[i], CountTemplates(folders[i], int(m_media), formatOf));
    }
    if (!folders.empty()) {
        m_cells.SelectCell(0);
        m_selectedFolder = folders[0];
    } else {
        m_selectedFolder.Empty();
    }
    m_cells.ShowScrollBar(SB_VERT, folders.size() > 3);
}

void CLaunchDlg::FillPrinterTemplates()
{
    const CString user = GetTemplateFolder(m_printerName, 0), installed = GetTemplateFolder(m_printerName, 1);
    std::vector<CString> cells;
    // The user's own folder gets a cell only if it holds templates itself. The appended "/." still
    // leads to the same folder but makes its last part ".", which DrawItem recognises.
    if (!user.IsEmpty() && CountTemplates(user, 0, nullptr) > 0)
        cells.push_back(user + u"/.");
    // Each base is sorted by itself, so the user's folders stay ahead of the installed ones.
    for (const CString& base : {user, installed}) {
        if (base.IsEmpty())
            continue;
        std::vector<CString> sub = ListSubfolders(base);
        SortNoCase(sub);
        cells.insert(cells.end(), sub.begin(), sub.end());
    }
    SetCells(cells, true);
}

// Unlike the printer tab, a category hides subfolders without templates.
void CLaunchDlg::FillCategory(const CString& folder)
{
    std::vector<CString> kept;
    for (const CString& sub : ListSubfolders(folder))
        if (!ListTemplateNames(sub).empty())
            kept.push_back(sub);
    SortNoCase(kept);
    SetCells(kept, false);
}

// Prefers the sheet's sample list, whose formats FillSizeList clears when the printer changes;
// without a sheet the file is read directly.
int CLaunchDlg::GetTemplateFormat(const CString& path)
{
    CLaunchPropertySheet* sheet = GetLaunchSheet();
    return sheet ? sheet->Sample().m_list.GetTemplateFormat(path) : ReadTemplateFormat(path);
}

// Tab 0 needs no further page and offers Finish. The template tabs offer Next, but only with a
// printer and at least one cell; otherwise no button is set.
void CLaunchDlg::UpdateNextButton()
{
    DWORD buttons = PSWIZB_BACK;
    if (m_tab == 0)
        buttons = PSWIZB_FINISH;
    else if (m_printers.GetCount() > 0 && m_cells.GetCellCount() > 0)
        buttons = PSWIZB_NEXT;
    else
        buttons = 0;
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM(buttons));
}

// Also used to refill the current tab. The first cell ends up selected, so a caller that wants to
// keep a selection must save it before.
void CLaunchDlg::SelectTab(int tab)
{
    m_tab = tab;
    m_cells.m_tab = tab;
    if (tab == 0) {
        m_cells.SetCellCount(2, 2, 1, TRUE);
        m_cells.SetCellText(0, StringOr(kIdsHorizontal, u"Vízszintes szöveg"));
        m_cells.SetCellText(1, StringOr(kIdsVertical, u"Függőleges szöveg"));
        m_cells.SelectCell(0);
        m_cells.ShowScrollBar(SB_VERT, FALSE);
        if (CPropertySheet* sheet = GetSheet())
            if (CWnd* back = sheet->GetDlgItem(kIdWizBack))
                back->ShowWindow(SW_HIDE);
    } else {
        if (tab == 1)
            FillPrinterTemplates();
        else
            FillCategory(GetTemplateFolder(m_printerName, 2) + u"/" + m_tabs.GetItemText(tab));
        if (CPropertySheet* sheet = GetSheet())
            if (CWnd* back = sheet->GetDlgItem(kIdWizBack))
                back->ShowWindow(SW_SHOW);
    }
    UpdateNextButton();
    SetFinishButtonText();
    if (m_cells.GetSafeHwnd())
        m_cells.Invalidate();
}

BOOL CLaunchDlg::OnSetActive()
{
    // Read before SelectTab, which goes back to cell 0. The cell is restored only if it still
    // exists, and m_selectedFolder is brought in line with it.
    const int remembered = m_cells.GetSelectedCell();
    SelectTab(m_tab);
    if (m_tab > 0 && remembered >= 0 && remembered < m_cells.GetCellCount()) {
        m_cells.SelectCell(remembered);
        m_cells.GetCellText(remembered, m_selectedFolder);
    }
    return CLaunchPropertyPage::OnSetActive();
}

BOOL CLaunchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    CPropertySheet* sheet = GetSheet();
    switch (id) {
    case kIdcPrinterList:
        if (code == CBN_DROPDOWN) {
            FillPrinterList();
            return TRUE;
        }
        if (code == CBN_SELCHANGE && m_printers.GetCurSel() >= 0) {
            m_printers.GetLBText(m_printers.GetCurSel(), m_printerName);
            FillSizeList(m_printerName);
            // Categories depend on the printer, so a category tab may be gone now; the page then
            // moves to tab 1. Tab 0 shows the same two cells for any printer and needs no refill.
            RebuildCategoryTabs();
            if (m_tab > 1) {
                m_tab = 1;
                m_tabs.SetCurSel(1);
            }
            if (m_tab == 1)
                SelectTab(1);
            if (CVXPrinter* printer = GetPrinterList().FindOrAddPrinter(m_printerName, 0))
                GetPrinterList().SetCurrentPrinter(printer);
        }
        if (code == CBN_SELCHANGE)
            UpdateSizeLabel(m_printerName);
        return TRUE;
    case kIdcSizeList:
        if (code == CBN_SELCHANGE && m_sizes.GetCurSel() >= 0) {
            m_media = DWORD(m_sizes.GetItemData(m_sizes.GetCurSel()));
            if (m_tab > 0)
                SelectTab(m_tab);
        }
        return TRUE;
    case kIdcOpenFile:
        if (code == BN_CLICKED) {
            // Posted rather than sent: the command waits in the queue while this handler ends the
            // sheet.
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, ID_FILE_OPEN, 0);
            if (sheet)
                sheet->EndDialog(IDCANCEL);
        }
        return TRUE;
    case kIdcHistory:
        if (code == BN_CLICKED)
            OnHistory();
        return TRUE;
    case kIdcUpdateIcon:
        if (code == BN_CLICKED)
            PostToMainWindow(kIdCheckForUpdates);
        return TRUE;
    case kIdcDontShow:
        if (code == BN_CLICKED)
            m_dontShow = IsDlgButtonChecked(kIdcDontShow) == BST_CHECKED;
        return TRUE;
    case kIdcCells:
        if (code == LBN_SELCHANGE && m_tab > 0 && m_cells.GetCellCount() > 0) {
            m_cells.GetCellText(m_cells.GetSelectedCell(), m_selectedFolder);
        } else if (code == LBN_DBLCLK) {
            // A double click acts as the wizard button of the tab: Finish on tab 0, Next
            // elsewhere, if the folder is still there.
            if (m_tab == 0) {
                PostSheet(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
            } else {
                CString folder;
                m_cells.GetCellText(m_cells.GetSelectedCell(), folder);
                if (vx::IsExistingFolder(folder.View()))
                    PostSheet(PSM_PRESSBUTTON, PSBTN_NEXT, 0);
            }
        }
        return TRUE;
    default:
        return CLaunchPropertyPage::OnCommand(wParam, lParam);
    }
}

void CLaunchDlg::FillPrinterList()
{
    // The full list is built once; dropping the list down or pressing an arrow key in it leads
    // here.
    if (m_printersFilled)
        return;
    FillPrinterComboBox(2, &m_printers, m_printerName);
    // A printer the enumeration does not know keeps its place in the list.
    if (!m_printerName.IsEmpty() && m_printers.FindStringExact(-1, m_printerName) < 0)
        m_printers.SetCurSel(m_printers.AddString(m_printerName));
    else if (!m_printerName.IsEmpty())
        m_printers.SetCurSel(m_printers.FindStringExact(-1, m_printerName));
    m_printers.EnableWindow(m_printers.GetCount() > 0);
    FitComboDropWidth(&m_printers);
    m_printersFilled = TRUE;
}

// One value for the whole program run, so OnInitDialog has to reset it; otherwise a reopened page
// could take an old hint for the one on show.
UINT& CLaunchDlg::LastHint()
{
    static UINT last = 0;
    return last;
}

// By default the hint string has the same number as the control. The cells follow that rule except
// on tab 0, and 0 means no hint.
UINT CLaunchDlg::HintFor(int controlId) const
{
    switch (controlId) {
    case 0:
        return 0;
    case kIdcCells:
        return m_tab == 0 ? kIdsNewLayoutHint : UINT(kIdcCells);
    case kIdcDontShow:
        return kIdsDontShowHint;
    default:
        return UINT(controlId);
    }
}

void CLaunchDlg::ShowHint(UINT id)
{
    if (id == LastHint())
        return;
    LastHint() = id;
    SetDlgItemText(kIdcHint, id ? vx::LoadStringOrEmpty(id) : CString());
    // The hint lies on the area OnPaint fills, so the page under it has to be redrawn too.
    if (CWnd* hint = GetDlgItem(kIdcHint)) {
        CRect rect;
        hint->GetWindowRect(&rect);
        ScreenToClient(&rect);
        InvalidateRect(&rect);
    }
}

// point is in page coordinates and serves only when wnd is the page itself. A window that does not
// lie under this page gives 0.
int CLaunchDlg::ControlAt(CWnd* wnd, CPoint point) const
{
    if (!wnd)
        return 0;
    if (wnd == this) {
        // The text links get no mouse messages of their own.
        for (int id : {kIdcUpdateText, kIdcHelpText}) {
            CWnd* link = GetDlgItem(id);
            if (!link || !link->IsWindowVisible())
                continue;
            CRect rect;
            link->GetWindowRect(&rect);
            ScreenToClient(&rect);
            if (rect.PtInRect(point))
                return id;
        }
        return 0;
    }
    // A part of a control (a list's drop-down, an edit inside) counts as the control.
    while (wnd && wnd->GetParent() != this)
        wnd = wnd->GetParent();
    return wnd ? wnd->GetDlgCtrlID() : 0;
}

BOOL CLaunchDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    const int id = ControlAt(pWnd, point);
    // Mouse moves over the controls reach the page here rather than through its message filter.
    if (message == WM_MOUSEMOVE) {
        ShowHint(HintFor(id));
        // Leaving the cells ends the hover, which the cells themselves cannot notice once the
        // moves go elsewhere.
        if (id != kIdcCells)
            m_cells.SetHoverCell(-1);
    }
    if (id == kIdcUpdateText || id == kIdcHelpText) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    (void)nHitTest;
    return BOOL(Default());
}

BOOL CLaunchDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_MOUSEMOVE && GetSafeHwnd()) {
        CWnd* wnd = CWnd::FromHandle(pMsg->hwnd);
        // The position is relative to the window that gets the message, so it is taken through
        // screen coordinates to the page's own.
        CPoint point(int(short(LOWORD(DWORD_PTR(pMsg->lParam)))), int(short(HIWORD(DWORD_PTR(pMsg->lParam)))));
        if (wnd && wnd != this) {
            wnd->ClientToScreen(&point);
            ScreenToClient(&point);
        }
        // Only windows of this page speak of its controls.
        CWnd* top = wnd;
        while (top && top != this)
            top = top->GetParent();
        if (top) {
            const int id = ControlAt(wnd, point);
            ShowHint(HintFor(id));
            if (id != kIdcCells)
                m_cells.SetHoverCell(-1);
        }
    }
    // An arrow key walks the full list, so it is filled first.
    if (pMsg && pMsg->message == WM_KEYDOWN && m_printers.GetSafeHwnd() && pMsg->hwnd == m_printers.GetSafeHwnd() &&
        (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_UP || pMsg->wParam == VK_RIGHT || pMsg->wParam == VK_DOWN))
        FillPrinterList();
    return CLaunchPropertyPage::PreTranslateMessage(pMsg);
}

void CLaunchDlg::OnHistory()
{
    CHistoryDlg history(this);
    // The dialog lives on the stack, so the pointer is good only while DoModal runs.
    m_history = &history;
    const INT_PTR result = history.DoModal();
    m_history = nullptr;
    // A confirmed history choice ends the sheet the same way as opening a file does.
    if (result == IDOK)
        if (CPropertySheet* sheet = GetSheet())
            sheet->EndDialog(IDCANCEL);
}

void CLaunchDlg::PostToMainWindow(UINT command)
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, command, 0);
}

void CLaunchDlg::OnPaint()
{
    CPaintDC dc(GetWidget());
    auto rectOf = [this](int id) {
        CRect r;
        if (CWnd* w = GetDlgItem(id)) {
            w->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r;
    };
    const CRect band = rectOf(kIdcBand);
    const CRect hint = rectOf(kIdcHint);
    CRect area;
    area.UnionRect(&band, &hint);
    if (m_band && !area.IsRectEmpty()) {
        dc.FillSolidRect(&area, RGB(255, 255, 255));
        // The picture is drawn for 96 pixels an inch and scaled to the screen's.
        const int dpi = std::max(1, GetWidget() ? GetWidget()->logicalDpiX() : 96);
        // A right-to-left page shows the band as a mirrored window would: turned over.
        QImage source = m_band->convertToFormat(QImage::Format_RGB32);
        if (GetExStyle() & WS_EX_LAYOUTRTL)
            source = source.mirrored(true, false);
        CDC from;
        if (from.AttachImage(&source)) {
            const int saved = dc.SaveDC();
            // The clip stops a scaled picture from running over the controls around it: at 120 dpi
            // a band 400 pixels wide is drawn 500 wide.
            dc.IntersectClipRect(&area);
            dc.SetStretchBltMode(HALFTONE);
            dc.StretchBlt(band.left, band.top, source.width() * dpi / 96, source.height() * dpi / 96, &from, 0, 0,
                          source.width(), source.height(), SRCCOPY);
            dc.RestoreDC(saved);
            from.DeleteDC();
        }
    }
    // The icon statics are plain labels: the page draws their icons under them.
    const int icons[] = {kIdcUpdateIcon, kIdcHelpIcon};
    // An icon strip that failed to load has no images, and the loop then draws nothing.
    for (int i = 0; i < 2 && i < m_links.GetImageCount(); ++i) {
        CWnd* icon = GetDlgItem(icons[i]);
        if (!icon || !icon->IsWindowVisible())
            continue;
        const CRect r = rectOf(icons[i]);
        // Centres a 16 pixel icon in height: in a static 20 high it sits 2 pixels down.
        m_links.Draw(&dc, i, CPoint(r.left, r.top + (r.Height() - 16) / 2), ILD_TRANSPARENT);
    }
}

void CLaunchDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CLaunchPropertyPage::OnLButtonDown(flags, point);
    // The link statics take no clicks of their own: the page finds the one under the point.
    for (int id : {kIdcUpdateText, kIdcUpdateIcon, kIdcHelpText, kIdcHelpIcon}) {
        CWnd* link = GetDlgItem(id);
        if (!link || !link->IsWindowVisible())
            continue;
        CRect rect;
        link->GetWindowRect(&rect);
        ScreenToClient(&rect);
        if (rect.PtInRect(point)) {
            // Text and icon of a link act alike: the first pair checks for updates, the second
            // asks for the user guide.
            PostToMainWindow(id == kIdcUpdateText || id == kIdcUpdateIcon ? kIdCheckForUpdates : kIdUserGuide);
            return;
        }
    }
}

BOOL CLaunchDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == UINT_PTR(kIdcTabs) && hdr->code == TCN_SELCHANGE) {
        const int tab = m_tabs.GetCurSel();
        // As at start, a category begins with all sizes. Going back to tab 1 keeps that choice, as
        // nothing here restores the former size.
        if (tab > 1) {
            m_sizes.SetCurSel(0);
            m_media = 0;
        }
        SelectTab(tab);
        return TRUE;
    }
    return CLaunchPropertyPage::OnNotify(wParam, lParam, pResult);
}

} // namespace vx::launcher
