/*
 * Runs the editor's dockable side bar: a column of tab buttons beside one area that shows an
 * insert list, a favourites or history file list, the order pane or the extras page. Init builds
 * the child windows and loads the settings before it sets m_bInitialised, without which refreshing
 * and saving do nothing. A tab is picked through SelectTab, which fills the page by RefreshTab and
 * lets ShowPanes settle visibility and folding. Clicks, Enter, the menu and drops meet in
 * InsertSelected, which reads the indexes that the fill methods stored as item data. The settings
 * are saved on WM_DESTROY.
 */
#include "vx/frame/sidebardock.h"

#include "vx/frame/sidebarextras.h"
#include "vx/frame/sidebarsetup.h"

#include "listdragfilter.h"

#include "vx/barcode/bcdpanel.h"
#include "vx/base/profile.h"
#include "vx/document/frameservices.h"
#include "vx/document/thumb.h"
#include "vx/document/vxdlg.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/layoutpage.h"
#include "vx/launcher/folders.h"
#include "vx/objects/montage.h"
#include "vx/gdi/dc.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/view/selstate.h"
#include "vx/view/vxview.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QEvent>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <tuple>

namespace {

constexpr UINT kIdPane = 8579;
// The main frame's command that shows or hides the side bar.
constexpr UINT kViewSideBar = 753;
// Ctrl+Break.
constexpr WPARAM kKeyCancel = 0x03;
constexpr WPARAM kKeyInsert = 0x2D;
// The settings command as the bar posts it to itself.
constexpr UINT kRunSettings = 0x8760;
constexpr UINT kIconsLarge = 8500, kIconsSmall = 8501, kTabPictures = 8502;
constexpr int kIconCount = 18;
// The pictures that stand in for a file that does not draw.
constexpr int kFavoritesIcon = 16;
constexpr int kHistoryIcon = 17;
// The label view's object menu and its stacking sub-menu; the order menu's placeholder.
constexpr UINT kObjectMenu = 2200;
constexpr int kOrderSubMenu = 5;
constexpr UINT kOrderPlaceholder = 2374;
// The head text of tabs 0 to 4.
constexpr UINT kTabNames[] = {8701, 8703, 8704, 8705, 8702};
// "ListViewStyle" (0 large icons, 1 details, 2 small icons, 3 list) of the commands 8750 ...
constexpr int kStyleOfCommand[] = {0, 2, 3, 1};

CString ShortText(UINT id) { return VxShortResourceText(id); }

// Returns the index-th field of a separated string, counted from 0: of "A|B|C" field 1 is "B", and
// field 2 runs to the end because no separator follows it. An index past the last field gives an
// empty string.
CString Part(const CString& s, int index, char16_t separator)
{
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int at = s.Find(separator, start);
        if (at < 0)
            return CString();
        start = at + 1;
    }
    const int end = s.Find(separator, start);
    return end < 0 ? s.Mid(start) : s.Mid(start, end - start);
}

// The top bit, 0x8000, of GetKeyState is set while the key is down. The callers use this to leave
// a click or Enter with Ctrl or Shift to the list's multiple selection.
bool CtrlOrShift() { return (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_SHIFT) & 0x8000); }

QString ToQ(const CString& s) { return QString::fromUtf16(static_cast<LPCTSTR>(s), s.GetLength()); }

// The list's mouse makes the bar's drag; hovering shows the status texts.
class ListDragFilter : public CListDragFilter {
public:
    ListDragFilter(CSideBarDock* bar, QTreeWidget* tree, CListDrag& drag)
        : CListDragFilter(tree, bar->m_list, drag), m_bar(bar)
    {
    }

protected:
    // The order tab takes no drop on the label.
    bool ViewsTake() const override { return m_bar->GetCurrentTab() != VX_SBTAB_ORDER; }
    void EndDrag(CPoint screen) override { m_bar->EndListDrag(screen); }
    void OnHover(CPoint screen) override { m_bar->ShowListStatus(m_bar->ListItemAt(screen)); }
    void OnLeave() override { m_bar->LeaveListStatus(); }

private:
    CSideBarDock* m_bar;
};

// A control's status half of its string while the pointer is over it; the idle text after.
class StatusHintFilter : public QObject {
public:
    // Init passes the watched widget as the parent, so Qt deletes the filter together with the
    // widget and nothing else has to own it.
    StatusHintFilter(QObject* parent, CString text) : QObject(parent), m_text(std::move(text)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Enter && !m_text.IsEmpty())
            vx::SetMainFrameStatusText(m_text);
        else if (event->type() == QEvent::Leave && !m_text.IsEmpty())
            vx::SetMainFrameStatusText(vx::LoadStringOrEmpty(AFX_IDS_IDLEMESSAGE));
        // False lets the event travel on; the filter only listens, and the control still gets its
        // own enter and leave handling.
        return false;
    }

private:
    CString m_text;
};

} // namespace

// Draws a dark glyph on the ground colour: 0 to 3 are triangles pointing left, right, up and down,
// any other kind is a plus sign. Init and UpdateCollapseArrow hand the same ground colour to
// SetIconImage along with the picture, so the two must stay equal.
QImage VxSideBarPicture(int kind, int size)
{
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(QColor(GetRValue(VX_SIDEBAR_PICTURE_GROUND), GetGValue(VX_SIDEBAR_PICTURE_GROUND),
                        GetBValue(VX_SIDEBAR_PICTURE_GROUND)));
    QPainter p(&picture);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    // The glyph keeps a quarter of the size free on each side: at size 12, m is 3, c is 6 and e is
    // 9, so kind 0 has its tip at (3, 6) and its base from (9, 3) to (9, 9).
    const double m = size / 4.0, c = size / 2.0, e = size - size / 4.0;
    QPolygonF shape;
    switch (kind) {
    case 0: shape << QPointF(m, c) << QPointF(e, m) << QPointF(e, e); break;
    case 1: shape << QPointF(e, c) << QPointF(m, m) << QPointF(m, e); break;
    case 2: shape << QPointF(c, m) << QPointF(m, e) << QPointF(e, e); break;
    case 3: shape << QPointF(c, e) << QPointF(m, m) << QPointF(e, m); break;
    default: {
        // The bars of the plus are a sixth of the size thick, but at least 2 pixels so that small
        // pictures keep them visible. At size 12 they are 2 thick and start at 5, which centres
        // them.
        const int w = std::max(2, size / 6), at = (size - w) / 2;
        p.drawRect(QRect(int(m), at, int(e - m), w));
        p.drawRect(QRect(at, int(m), w, int(e - m)));
        return picture;
    }
    }
    p.drawPolygon(shape);
    return picture;
}

// Gives the part of a string resource after its first line break, which serves here as tooltip,
// head text and entry name. A string without a break is returned whole, and one that does not load
// gives an empty string.
CString VxShortResourceText(UINT id)
{
    CString s;
    if (!vx::LoadString(s, id))
        return CString();
    const int nl = s.Find(u'\n');
    return nl >= 0 ? s.Mid(nl + 1) : s;
}

// ---- the list ----------------------------------------------------------------------------

void CObjectDockListCtrl::SetViewStyle(UINT command)
{
    // Indexed by the distance from VX_ID_SBLIST_LARGE, so the order must follow the command ids,
    // as that of kStyleOfCommand does. The range check below keeps other commands from reading
    // past the table.
    static constexpr DWORD kStyles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    if (command < VX_ID_SBLIST_LARGE || command > VX_ID_SBLIST_DETAILS)
        return;
    ModifyStyle(LVS_TYPEMASK, kStyles[command - VX_ID_SBLIST_LARGE]);
    if (auto* tree = qobject_cast<QTreeWidget*>(GetWidget()))
        tree->setHeaderHidden(command != VX_ID_SBLIST_DETAILS);
}

// Rebuilds both columns from one resource string with titles split by '|': field 0 heads the
// names, and the second column takes field 1 on the insert tab or field 2 on the file tabs. The
// old columns go first, since each refill of the list calls this again.
void CObjectDockListCtrl::SetupColumns(int tab)
{
    CString titles;
    vx::LoadString(titles, VX_IDS_SBLIST_COLUMNS);
    while (GetColumnCount() > 0)
        DeleteColumn(0);
    CRect client;
    GetClientRect(&client);
    // The names get a third of the width and the second column the rest less 16 pixels: a list 300
    // wide gives 100 and 184. The lower bound of 0 covers a list that is still very narrow.
    InsertColumn(0, Part(titles, 0, u'|'), LVCFMT_LEFT, client.Width() / 3);
    InsertColumn(1, Part(titles, tab == VX_SBTAB_INSERT ? 1 : 2, u'|'), LVCFMT_LEFT,
                 std::max(0, client.Width() * 2 / 3 - 16));
}

// ---- the tab buttons ----------------------------------------------------------------------

namespace {
// The classic system colours of a button.
constexpr QRgb kButtonFace = 0xFFF0F0F0;
constexpr QRgb kButtonShadow = 0xFFA0A0A0;
constexpr QRgb kButtonHighlight = 0xFFFFFFFF;
constexpr QRgb kGrayText = 0xFF6D6D6D;
} // namespace

CSideBarBtn::CSideBarBtn() : m_first(kButtonFace), m_second(kButtonShadow) {}

// Paints the tab shape and then shrinks rect, which is passed by reference, to the part left for
// picture and caption. A face under 3 pixels in either direction is not painted and its rect stays
// as it was.
void CSideBarBtn::DrawFace(QImage& image, QRect& rect, UINT state)
{
    const int width = rect.width(), height = rect.height();
    if (width < 3 || height < 3)
        return;
    QRgb first = m_first, second = m_second;
    // Pressed and checked come before hot, so the current tab keeps its light look while the
    // pointer is over it.
    if ((state & ODS_SELECTED) || GetCheckState() == 1) {
        first = kButtonFace;
        second = kButtonHighlight;
    } else if (IsHot()) {
        // The mask keeps the colour and cuts an opaque alpha of 0xFF to 0x80, so a hot tab is
        // painted about half transparent over what the image already holds.
        first &= 0x80FFFFFF;
        second &= 0x80FFFFFF;
    }
    // A tab: the top edge, down the right edge to four fifths, then slanted to the bottom left.
    const int h4 = ((height - 1) / 5) * 4;
    QPainterPath tab;
    tab.moveTo(1, 0);
    tab.lineTo(width - 2, 0);
    tab.lineTo(width - 1, 1);
    // With a height of 24, h4 is (23 / 5) * 4 = 16 in whole numbers: the right edge runs down to
    // 16 and the slant goes from there to the bottom left at 23.
    tab.lineTo(width - 1, h4);
    tab.lineTo(1, height - 1);
    tab.closeSubpath();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, QColor::fromRgba(first));
    gradient.setColorAt(1, QColor::fromRgba(second));
    p.fillPath(tab, gradient);
    p.setPen(QPen(QColor::fromRgba(kGrayText), 1.0));
    p.drawPath(tab);
    // The picture and the caption keep to five sixths of the height, centred.
    const int inner = (height / 6) * 5;
    // For a height of 24 inner is 20, and the rect moves down by 2, which leaves 2 pixels free
    // above and below.
    rect = QRect(rect.left(), rect.top() + (height - inner) / 2, width, inner);
}

// ---- the bar ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSideBarDock, CDialogBar)

CSideBarDock::CSideBarDock() = default;

// The window must go while the object is still a CSideBarDock: WM_DESTROY then reaches this
// class's WindowProc, which saves the settings. In a base destructor the virtual call would no
// longer arrive here.
CSideBarDock::~CSideBarDock()
{
    if (m_hWnd)
        DestroyWindow();
}

// The bar starts at the right and may dock at the left or right. The result is that of Init, so a
// bar whose children could not be made reports failure even though its own window exists.
BOOL CSideBarDock::Create(CWnd* parent)
{
    if (!CDialogBar::Create(parent, VX_IDD_SIDEBAR, CBRS_ALIGN_RIGHT, VX_ID_SIDEBAR))
        return FALSE;
    CString caption;
    if (vx::LoadString(caption, VX_IDS_SIDEBAR))
        SetWindowText(caption);
    EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    return Init();
}

// Builds the bar once; a later call returns TRUE at once. The order matters: the list comes first
// because the extras page takes its rectangle, and the settings are loaded before the list style,
// the tab and the folding are taken from them. A failed step leaves m_bInitialised unset.
BOOL CSideBarDock::Init()
{
    if (m_bInitialised)
        return TRUE;
    if (!m_list.SubclassDlgItem(VX_IDC_SIDEBAR_LIST, this))
        return FALSE;
    // The order pane takes its placeholder's place.
    CRect rc(0, 0, 100, 100);
    // The rectangle is read before the placeholder is destroyed. Its id has to be free afterwards,
    // because the order grid inside the pane is created with the same one. Without a placeholder
    // the 100 by 100 default stands until Layout moves the pane.
    if (CWnd* holder = GetDlgItem(int(VX_IDC_ORDER_GRID))) {
        holder->GetWindowRect(&rc);
        ScreenToClient(&rc);
        holder->DestroyWindow();
    }
    if (!m_pane.CreatePane(this, rc, kIdPane))
        return FALSE;
    // The extras page lies over the list.
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    if (!m_pane.m_extras.CreatePage(this, listRect))
        return FALSE;
    // The filter sits on the viewport, since that is the widget of a Qt item view that receives
    // the mouse events of the items.
    if (auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget()))
        tree->viewport()->installEventFilter(new ListDragFilter(this, tree, m_drag));
    CObjectDockSettings& settings = m_pane.m_settings;
    settings.Load(vx::CurrentProfile());
    ApplyAvailability();
    // Mirrored in a right-to-left bar.
    const bool mirrored = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    LoadImageListFromBitmap(m_iconsLarge, kIconsLarge, mirrored, kIconCount);
    LoadImageListFromBitmap(m_iconsSmall, kIconsSmall, mirrored, kIconCount);
    m_pane.m_favorites.SetFolder(vx::launcher::GetKnownFolder(vx::launcher::kFolderFavorites, nullptr));
    m_pane.m_history.SetFolder(vx::launcher::GetKnownFolder(vx::launcher::kFolderHistory, nullptr));
    // The tab pictures; the caption stands in when the bitmap is missing.
    const bool tabPictures = LoadImageListFromBitmap(m_tabImages, kTabPictures, mirrored, 4);
    for (int i = 0; i < 4; ++i)
        m_tabs[i].Setup(VX_IDC_SIDEBAR_TAB0 + UINT(i), this, tabPictures ? &m_tabImages : nullptr, tabPictures ? i : -1,
                        tabPictures ? 0 : CIconButton::ShowCaption);
    // The collapse and add-to-favourites buttons show pictures (the arrow is set by the side
    // the bar is docked at).
    if (m_collapse.Setup(VX_IDC_SIDEBAR_COLLAPSE, this, nullptr, -1, 0))
        m_collapse.SetIconImage(VxSideBarPicture(1, 12), VX_SIDEBAR_PICTURE_GROUND);
    if (m_addFavorite.Setup(VX_IDC_SIDEBAR_ADDFAV, this, nullptr, -1, 0))
        m_addFavorite.SetIconImage(VxSideBarPicture(4, 12), VX_SIDEBAR_PICTURE_GROUND);
    // Tooltips: the part after the line break of the control's string.
    for (UINT id : {VX_IDC_SIDEBAR_TAB0, VX_IDC_SIDEBAR_TAB0 + 1, VX_IDC_SIDEBAR_TAB0 + 2, VX_IDC_SIDEBAR_TAB3,
                    VX_IDC_SIDEBAR_COLLAPSE, VX_IDC_SIDEBAR_ADDFAV})
        if (CWnd* w = GetDlgItem(int(id)); w && w->GetWidget()) {
            w->GetWidget()->setToolTip(ToQ(ShortText(id)));
            // The part before the line break goes to the status bar.
            w->GetWidget()->installEventFilter(new StatusHintFilter(w->GetWidget(), vx::ResourceStatusText(id)));
        }
    // Turns the stored style back into its command: style 1, details, is at position 3 and gives
    // VX_ID_SBLIST_LARGE + 3. An unknown style makes find return the end, position 4, which the
    // remainder turns into 0, large icons.
    m_list.SetViewStyle(VX_ID_SBLIST_LARGE + UINT(std::find(std::begin(kStyleOfCommand), std::end(kStyleOfCommand),
                                                            settings.m_listViewStyle) -
                                                  std::begin(kStyleOfCommand)) % 4);
    if (CWnd* tab0 = GetDlgItem(int(VX_IDC_SIDEBAR_TAB0))) {
        CRect tabs;
        tab0->GetWindowRect(&tabs);
        ScreenToClient(&tabs);
        m_nTabLeft = tabs.left;
        // The folded bar keeps the tab column and a margin of 4, the x at which ApplyFolding
        // places the buttons. With a default width of 200 and tabs at 160 that is 40 + 4 = 44. The
        // value stays out of use while it is 0.
        m_nFoldedWidth = std::max(0, int(m_sizeDefault.cx) - tabs.left) + 4;
    }
    // A stored tab outside the range would index past kTabNames in UpdateHeadText, so it is
    // brought into range before its first use.
    m_nTab = std::clamp(settings.m_tab, 0, int(VX_SBTAB_HISTORY));
    m_bPaneShown = settings.m_showSideBar != 0;
    // Set before SelectTab, because RefreshTab returns at once while the flag is unset and the
    // first page would stay empty.
    m_bInitialised = TRUE;
    SelectTab(m_nTab);
    return TRUE;
}

// The file list behind the current tab, or null on the tabs that show no files; callers use the
// null to tell the two cases apart.
CFavoriteList* CSideBarDock::CurrentFiles()
{
    if (m_nTab == VX_SBTAB_FAVORITES)
        return &m_pane.m_favorites;
    if (m_nTab == VX_SBTAB_HISTORY)
        return &m_pane.m_history;
    return nullptr;
}

void CSideBarDock::FillInsertList()
{
    m_list.DeleteAllItems();
    m_list.SetImageList(m_iconsLarge.GetSafeHandle() ? &m_iconsLarge : nullptr, LVSIL_NORMAL);
    m_list.SetImageList(m_iconsSmall.GetSafeHandle() ? &m_iconsSmall : nullptr, LVSIL_SMALL);
    m_list.SetupColumns(VX_SBTAB_INSERT);
    const CObjectDockSettings& settings = m_pane.m_settings;
    int item = 0;
    // The item data is the index into m_entries, not the row. Hidden entries and a changed order
    // make the two differ, and InsertSelected, ShowListStatus and MoveListItem look the entry up
    // by this index.
    for (int e : settings.ShownEntries()) {
        const VxObjectProfile& entry = settings.m_entries[std::size_t(e)];
        const CString name = entry.resourceId ? ShortText(entry.resourceId) : entry.name;
        const int at = m_list.InsertItem(item, name, entry.icon);
        m_list.SetItemText(at, 1, name);
        m_list.SetItemData(at, DWORD_PTR(e));
        ++item;
    }
}

// Rebuilds both image lists of a file list, 32 and 16 pixels wide, with pictures in the order of
// GetNames. FillFileList uses a name's index there as its picture number, so a file that does not
// draw still needs a picture, or those after it would shift.
void CSideBarDock::MakeThumbnails(const CFavoriteList& files, CImageList& large, CImageList& small)
{
    // Grey is the transparent colour; a file that does not draw shows its list's icon.
    constexpr COLORREF kGrey = RGB(128, 128, 128);
    const BOOL mirrored = (GetExStyle() & WS_EX_LAYOUTRTL) != 0;
    const int fallback = files.GetKind() == CFavoriteList::Favorites ? kFavoritesIcon : kHistoryIcon;
    for (auto [list, edge, icons] : {std::tuple<CImageList*, int, CImageList*>{&large, 32, &m_iconsLarge},
                                     {&small, 16, &m_iconsSmall}}) {
        list->DeleteImageList();
        list->Create(edge, edge, ILC_COLOR24 | ILC_MASK, int(files.GetNames().size()), 1000);
        // A one-pixel image serves as the reference DC, so the bitmaps get its colour format and
        // no window is needed.
        QImage screenImage(1, 1, QImage::Format_RGB32);
        CDC screen;
        if (!screen.AttachImage(&screenImage, 96, 96))
            continue;
        for (const CString& name : files.GetNames()) {
            CDC memory;
            CBitmap bitmap;
            if (!memory.CreateCompatibleDC(&screen) || !bitmap.CreateCompatibleBitmap(&screen, edge, edge)) {
                break;
            }
            CBitmap* old = memory.SelectObject(&bitmap);
            const CRect cell(0, 0, edge, edge);
            memory.FillSolidRect(&cell, kGrey);
            if (!DrawObjectFileThumbnail(files.GetPath(name), &memory, cell, mirrored) && icons->GetSafeHandle() &&
                fallback < icons->GetImageCount())
                icons->Draw(&memory, fallback, CPoint(0, 0), ILD_TRANSPARENT);
            // The bitmap is taken out of the DC before the image list reads it; GDI does not allow
            // a bitmap that is still selected into a DC to be used there.
            memory.SelectObject(old);
            list->Add(&bitmap, kGrey);
        }
    }
}

// Fills the list from the shown names, but numbers each item by its place in the full list of
// names, which is both its picture and its item data. If names are A, B, C and B is not readable,
// C lands in row 1 with index 2.
void CSideBarDock::FillFileList(CFavoriteList& files)
{
    m_list.DeleteAllItems();
    const bool favorites = files.GetKind() == CFavoriteList::Favorites;
    CImageList& large = favorites ? m_favLarge : m_histLarge;
    CImageList& small = favorites ? m_favSmall : m_histSmall;
    MakeThumbnails(files, large, small);
    m_list.SetImageList(&large, LVSIL_NORMAL);
    m_list.SetImageList(&small, LVSIL_SMALL);
    m_list.SetupColumns(m_nTab);
    const std::vector<CString>& names = files.GetNames();
    int item = 0;
    for (const CString& name : files.GetShownNames()) {
        const auto found = std::find(names.begin(), names.end(), name);
        const int index = int(found - names.begin());
        const QFileInfo info(ToQ(files.GetPath(name)));
        // Such files get no row. The row counter does not advance either, so the rows stay without
        // gaps.
        if (!info.isReadable())
            continue;
        const int at = m_list.InsertItem(item++, name, index);
        m_list.SetItemData(at, DWORD_PTR(index));
        const QString time = info.lastModified().toString(u"yyyy/MM/dd HH:mm"_qs);
        m_list.SetItemText(at, 1, CString(reinterpret_cast<const char16_t*>(time.utf16())));
    }
}

// Brings one tab's content up to date and lays the bar out again. For the file tabs force reads
// the folder anew; without it the folder is read the first time only, while the rows and
// thumbnails are rebuilt on each call for the tab shown.
void CSideBarDock::RefreshTab(int tab, BOOL force)
{
    if (!m_bInitialised)
        return;
    switch (tab) {
    case VX_SBTAB_INSERT: FillInsertList(); break;
    case VX_SBTAB_FAVORITES:
    case VX_SBTAB_HISTORY: {
        CFavoriteList& files = tab == VX_SBTAB_FAVORITES ? m_pane.m_favorites : m_pane.m_history;
        if (force || !files.IsRead())
            files.Synchronize();
        // The list belongs to the tab shown; another tab's thumbnails still follow its names.
        if (tab == m_nTab)
            FillFileList(files);
        else if (tab == VX_SBTAB_FAVORITES)
            MakeThumbnails(files, m_favLarge, m_favSmall);
        else
            MakeThumbnails(files, m_histLarge, m_histSmall);
        break;
    }
    case VX_SBTAB_ORDER: {
        CVxView* view = GetActiveVxView();
        m_pane.FillOrder(view ? view->GetVxDoc() : nullptr);
        break;
    }
    // The 1 is the force flag of the pane's OnSelectionChanged: the page loads the object afresh
    // even when it is the one already shown.
    case VX_SBTAB_EXTRAS: m_pane.SendMessage(VXM_SIDEBAR_SELECTION, 1, 0); break;
    default: break;
    }
    Layout();
}

void CSideBarDock::ApplyAvailability()
{
    m_pane.m_settings.ApplyAvailability(CanUseBarcodes(), IsMontageAvailable(), IsPostalCodeDbAvailable());
}

// Runs on each selection message, which the frame sends at every idle, so it must be cheap when
// nothing changed: it compares the active document and page with those last seen and refreshes the
// tab on a difference.
void CSideBarDock::OnDocumentChanged()
{
    if (!m_bInitialised)
        return;
    CVxView* view = GetActiveVxView();
    CVxDoc* doc = view ? view->GetVxDoc() : nullptr;
    const void* page = doc ? doc->GetActivePage() : nullptr;
    if (!view) {
        // The last label has closed: its objects are gone with it.
        if (m_pane.m_orderGrid.GetCellCount() > 0)
            m_pane.FillOrder(nullptr);
        // Both are forgotten when no view is left. A document opened later might be given the same
        // address, and would then be taken for the one already shown.
        m_pSeenDoc = nullptr;
        m_pSeenPage = nullptr;
        return;
    }
    if (doc == m_pSeenDoc && page == m_pSeenPage)
        return;
    // Noted before the refresh, so a selection message that arrives while the tab is being filled
    // finds nothing new and does not start a second refresh.
    m_pSeenDoc = doc;
    m_pSeenPage = page;
    ApplyAvailability();
    RefreshTab(m_nTab, TRUE);
}

// Shows what a click at this place of the list would do. A row outside the list, such as -1 for
// the space beside the items, gets the text for empty space.
void CSideBarDock::ShowListStatus(int item)
{
    CString text;
    if (item < 0 || item >= m_list.GetItemCount()) {
        text = vx::ListSpaceStatusText();
    } else {
        CString name;
        if (m_nTab == VX_SBTAB_INSERT) {
            const std::size_t e = std::size_t(m_list.GetItemData(item));
            const auto& entries = m_pane.m_settings.m_entries;
            if (e < entries.size())
                name = entries[e].resourceId ? ShortText(entries[e].resourceId) : entries[e].name;
        } else {
            name = vx::ListFileKindName(m_nTab == VX_SBTAB_HISTORY ? 1 : 0);
        }
        text = vx::ListInsertStatusText(name);
    }
    vx::SetMainFrameStatusText(text);
    // Remembered so that the selection message can restore the idle text when the pointer is gone
    // from the list and no leave event came.
    m_bListStatus = TRUE;
}

void CSideBarDock::LeaveListStatus() { vx::LeaveListStatus(m_bListStatus); }

void CSideBarDock::UpdateHeadText()
{
    if (CWnd* head = GetDlgItem(int(VX_IDC_SIDEBAR_HEAD)))
        head->SetWindowText(ShortText(kTabNames[m_nTab]));
}

// The one way to change tabs. m_nTab is set first because the head text, the refresh and ShowPanes
// all read it. Picking the current tab again is allowed and refreshes it; a tab out of range
// changes nothing.
BOOL CSideBarDock::SelectTab(int tab)
{
    if (tab < 0 || tab > VX_SBTAB_HISTORY)
        return FALSE;
    m_nTab = tab;
    UpdateHeadText();
    // There are buttons for tabs 0 to 3; a tab beyond them, such as the history if it is the
    // fifth, leaves them all unchecked.
    for (int i = 0; i < 4; ++i)
        if (auto* button = vx::DynamicDowncast<CButton>(GetDlgItem(int(VX_IDC_SIDEBAR_TAB0) + i)))
            button->SetCheck(i == tab ? 1 : 0);
    RefreshTab(tab, FALSE);
    ShowPanes();
    return TRUE;
}

// Clicks that follow too closely on the last accepted one of the same button are dropped, since
// the second click of a double click would fold the pane that the first one opened. Each button
// has its own filter, so a quick change to another tab still works.
void CSideBarDock::OnTabClicked(int tab)
{
    if (tab >= 0 && tab < 4 && !m_clickFilter[tab].Accept(vx::TimerClockNow()))
        return;
    if (tab == m_nTab && m_bPaneShown && !IsFloating()) {
        // The current tab folds the pane away.
        m_bPaneShown = FALSE;
        SelectTab(tab);
        return;
    }
    // Set before SelectTab, which ends in ShowPanes and reads the flag there. A click on another
    // tab, or on any tab of a floating bar, therefore opens the pane.
    m_bPaneShown = TRUE;
    SelectTab(tab);
}

// Derives all visibility from the tab, m_bPaneShown and whether the bar floats; callers change
// these first and then call it. The list, the order pane and the extras page share one place, so
// at most one of them is shown. A floating bar counts as open and has no collapse button.
void CSideBarDock::ShowPanes()
{
    const BOOL pane = m_bPaneShown || IsFloating();
    const bool list = pane && (m_nTab == VX_SBTAB_INSERT || m_nTab == VX_SBTAB_FAVORITES || m_nTab == VX_SBTAB_HISTORY);
    m_list.ShowWindow(list ? SW_SHOW : SW_HIDE);
    m_pane.ShowWindow(pane && m_nTab == VX_SBTAB_ORDER ? SW_SHOW : SW_HIDE);
    if (m_pane.m_extras.m_wnd.GetSafeHwnd())
        m_pane.m_extras.m_wnd.ShowWindow(pane && m_nTab == VX_SBTAB_EXTRAS ? SW_SHOW : SW_HIDE);
    if (CWnd* add = GetDlgItem(int(VX_IDC_SIDEBAR_ADDFAV)))
        add->ShowWindow(pane && m_nTab == VX_SBTAB_FAVORITES ? SW_SHOW : SW_HIDE);
    if (CWnd* collapse = GetDlgItem(int(VX_IDC_SIDEBAR_COLLAPSE)))
        collapse->ShowWindow(IsFloating() ? SW_HIDE : SW_SHOW);
    UpdateCollapseArrow();
    if (CWnd* head = GetDlgItem(int(VX_IDC_SIDEBAR_HEAD)))
        head->ShowWindow(pane ? SW_SHOW : SW_HIDE);
    ApplyFolding();
}

void CSideBarDock::UpdateCollapseArrow()
{
    // Docked at the left the arrow points left, elsewhere right.
    const UINT side = GetDockBarID() == AFX_IDW_DOCKBAR_LEFT ? AFX_IDW_DOCKBAR_LEFT : AFX_IDW_DOCKBAR_RIGHT;
    // m_nArrowSide holds the side the picture was last made for. This runs on each WM_SIZE, and
    // the check spares drawing the same arrow again.
    if (side == m_nArrowSide || !m_collapse.GetSafeHwnd())
        return;
    m_nArrowSide = side;
    m_collapse.SetIconImage(VxSideBarPicture(side == AFX_IDW_DOCKBAR_LEFT ? 0 : 1, 12), VX_SIDEBAR_PICTURE_GROUND);
}

// Narrows the bar to its tab column or opens it again, and acts only when the state really
// changes. The tab buttons move to x 4 when folded and back to the place Init measured.
void CSideBarDock::ApplyFolding()
{
    const BOOL folded = !m_bPaneShown && !IsFloating() && m_nFoldedWidth > 0;
    if (folded == m_bFolded)
        return;
    m_bFolded = folded;
    const int x = folded ? 4 : m_nTabLeft;
    for (UINT id = VX_IDC_SIDEBAR_TAB0; id <= VX_IDC_SIDEBAR_TAB3; ++id)
        if (CWnd* button = GetDlgItem(int(id))) {
            CRect r;
            button->GetWindowRect(&r);
            ScreenToClient(&r);
            button->SetWindowPos(nullptr, x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    if (QDockWidget* dock = GetDockWidget(); dock && dock->widget()) {
        // Equal minimum and maximum fix the content's width while folded. QWIDGETSIZE_MAX is Qt's
        // value for no limit and lifts this on opening.
        QWidget* content = dock->widget();
        content->setMinimumWidth(folded ? m_nFoldedWidth : int(m_sizeDefault.cx));
        content->setMaximumWidth(folded ? m_nFoldedWidth : QWIDGETSIZE_MAX);
        // The dock is wider than its content by its own frame, so that difference is added: a
        // folded width of 44 in a dock 6 wider gives 50.
        dock->setMaximumWidth(folded ? m_nFoldedWidth + (dock->width() - content->width()) : QWIDGETSIZE_MAX);
    }
    Layout();
}

// Places the pages from the current positions of the tab column and the favourites button, so
// those two must be placed first. When folded the tabs are at 4, and the right edge is held at
// button.left at least, which gives a page of no width instead of a negative one.
void CSideBarDock::Layout()
{
    CWnd* tab0 = GetDlgItem(int(VX_IDC_SIDEBAR_TAB0));
    CWnd* add = GetDlgItem(int(VX_IDC_SIDEBAR_ADDFAV));
    if (!tab0 || !add || !m_list.GetSafeHwnd())
        return;
    CRect client, tabs, button;
    GetClientRect(&client);
    tab0->GetWindowRect(&tabs);
    ScreenToClient(&tabs);
    add->GetWindowRect(&button);
    ScreenToClient(&button);
    // The pane fills the bar left of the tab column; the favourites list starts below its button.
    CRect pane(button.left, button.top, std::max(button.left, tabs.left - 2), std::max(button.top, client.bottom - 4));
    CRect list(pane);
    if (m_nTab == VX_SBTAB_FAVORITES)
        list.top = button.bottom + 2;
    m_list.MoveWindow(&list);
    m_pane.MoveWindow(&pane);
    if (m_pane.m_extras.m_wnd.GetSafeHwnd())
        m_pane.m_extras.m_wnd.MoveWindow(&pane);
    CRect grid;
    m_pane.GetClientRect(&grid);
    if (m_pane.m_orderGrid.GetSafeHwnd())
        m_pane.m_orderGrid.MoveWindow(&grid);
}

// Inserts the selected items into the active label, at point after a drop or without a place when
// it is null. Entries of the insert tab are posted as commands and run later; files are inserted
// at once. The focus then goes to the view so that the keyboard works on the label.
void CSideBarDock::InsertSelected(const POINT* point)
{
    CVxView* view = GetActiveVxView();
    if (!view)
        return;
    // The rows are collected first, because the loop below deselects each one and GetNextItem
    // searches by selection.
    std::vector<int> items;
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
        items.push_back(i);
    for (int item : items) {
        const int data = int(m_list.GetItemData(item));
        m_list.SetItemState(item, 0, LVIS_SELECTED);
        if (m_nTab == VX_SBTAB_INSERT) {
            const auto& entries = m_pane.m_settings.m_entries;
            if (data < 0 || data >= int(entries.size()))
                continue;
            const UINT kind = entries[std::size_t(data)].resourceId;
            // An OLE class has no server to insert it here.
            if (kind == 0)
                continue;
            if (point)
                view->PostMessage(VXM_INSERT_KIND_AT, kind, MAKELPARAM(point->x, point->y));
            else if (CFrameWnd* frame = GetDockingFrame())
                frame->PostMessage(WM_COMMAND, kind, 0);
            continue;
        }
        CFavoriteList* files = CurrentFiles();
        if (!files || data < 0 || data >= int(files->GetNames().size()))
            continue;
        if (!view->InsertPartsFileAt(files->GetPath(files->GetNames()[std::size_t(data)]), point)) {
            // After a failed insertion the files are read again and the list is refilled. The
            // remaining rows and indexes belong to the old list, so the loop must stop here.
            RefreshTab(m_nTab, TRUE);
            break;
        }
    }
    view->SetFocus();
}

int CSideBarDock::ListItemAt(CPoint screen) const { return vx::ListItemAtScreen(m_list, screen); }

void CSideBarDock::BeginListDrag(int item, CPoint press, CPoint pointer) { m_drag.Begin(m_list, item, press, pointer); }

int CSideBarDock::MoveListDrag(CPoint screen)
{
    // The order tab takes no drop on the label.
    return m_drag.Move(m_list, screen, m_nTab != VX_SBTAB_ORDER);
}

// A drop on another item of the list reorders it, and a drop on the label inserts the selection at
// that point. A drop anywhere else, or on empty list space, does nothing.
void CSideBarDock::EndListDrag(CPoint screen)
{
    const CListDrag::Drop drop = m_drag.End(m_list, screen, m_nTab != VX_SBTAB_ORDER);
    if (drop.where == CListDrag::kOverList && drop.target >= 0)
        MoveListItem(m_drag.GetItem(), drop.target);
    else if (drop.where == CListDrag::kOverView)
        InsertSelected(&drop.point);
}

// Moves an item to the row of another. Works on the item data and not on the rows, because hidden
// entries and unreadable files have no row. The history keeps its order.
void CSideBarDock::MoveListItem(int from, int to)
{
    const int count = m_list.GetItemCount();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    const UINT a = UINT(m_list.GetItemData(from)), b = UINT(m_list.GetItemData(to));
    if (m_nTab == VX_SBTAB_INSERT) {
        // The order values rotate between the two positions.
        CObjectDockSettings& settings = m_pane.m_settings;
        auto& order = settings.m_order;
        const auto pa = std::find(order.begin(), order.end(), a), pb = std::find(order.begin(), order.end(), b);
        if (pa == order.end() || pb == order.end())
            return;
        // Both positions are taken before the erase. From A, B, C, D, moving A onto C gives p 0
        // and q 2: the erase leaves B, C, D and the insert makes B, C, A, D. Moving up places the
        // item before its target. q stays valid, being at most the size after the erase.
        const std::size_t p = std::size_t(pa - order.begin()), q = std::size_t(pb - order.begin());
        order.erase(order.begin() + std::ptrdiff_t(p));
        order.insert(order.begin() + std::ptrdiff_t(q), a);
        // Each entry also holds its own place, which must agree with m_order, so every number is
        // written again after the move.
        for (std::size_t i = 0; i < order.size(); ++i)
            settings.m_entries[order[i]].order = UINT(i);
        FillInsertList();
    } else if (m_nTab == VX_SBTAB_FAVORITES) {
        m_pane.m_favorites.Move(int(a), int(b));
        FillFileList(m_pane.m_favorites);
    } else {
        return;
    }
    m_list.EnsureVisible(to, FALSE);
}

void CSideBarDock::ApplySettings(const std::vector<UINT>& order, const std::vector<BOOL>& shown,
                                 const std::vector<int>& deleted)
{
    m_pane.m_settings.ApplySettings(order, shown, deleted);
    if (!deleted.empty())
        SelectTab(VX_SBTAB_INSERT);
    else
        RefreshCurrentTab();
}

// Switches between floating and docked at the right. floatRect refers to the settings, so the
// place stored here is also written out by SaveSettings. An empty rectangle is not taken over and
// the earlier place stays.
void CSideBarDock::ToggleDocking()
{
    CFrameWnd* frame = GetDockingFrame();
    if (!frame)
        return;
    CRect& floatRect = m_pane.m_settings.m_floatRect;
    if (IsFloating()) {
        // Where it floated is where it floats next time.
        CRect rc;
        GetWindowRect(&rc);
        if (!rc.IsRectEmpty())
            floatRect = rc;
        frame->DockControlBar(this, AFX_IDW_DOCKBAR_RIGHT);
    } else {
        frame->FloatControlBar(this, floatRect.TopLeft());
    }
    // The collapse button, the arrow and the folding depend on whether the bar floats, so they are
    // settled after the move.
    ShowPanes();
}

// Adapts the list menu to the tab and to the item under the pointer, -1 for none. Insert needs an
// item, the settings need empty space, and both need a label view. Commands that do not fit the
// tab are removed rather than greyed.
void CSideBarDock::PrepareListMenu(CMenu& popup, int itemUnderPointer)
{
    const bool view = GetActiveVxView() != nullptr;
    const bool item = itemUnderPointer >= 0;
    popup.CheckMenuItem(VX_ID_SBLIST_DOCK, MF_BYCOMMAND | (IsFloating() ? MF_UNCHECKED : MF_CHECKED));
    const auto style = std::find(std::begin(kStyleOfCommand), std::end(kStyleOfCommand), m_pane.m_settings.m_listViewStyle);
    if (style != std::end(kStyleOfCommand))
        popup.CheckMenuRadioItem(VX_ID_SBLIST_LARGE, VX_ID_SBLIST_DETAILS,
                                 VX_ID_SBLIST_LARGE + UINT(style - std::begin(kStyleOfCommand)), MF_BYCOMMAND);
    auto enable = [&](UINT id, bool on) { popup.EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    enable(VX_ID_SBLIST_INSERT, view && item);
    enable(VX_ID_SBLIST_SETTINGS, view && !item);
    if (m_nTab == VX_SBTAB_INSERT) {
        // Delete is enabled on the insert tab as soon as one selected entry has resource id 0,
        // which marks an OLE class; the built-in kinds alone leave it grey.
        bool ole = false;
        for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) {
            const std::size_t e = std::size_t(m_list.GetItemData(i));
            ole = ole || (e < m_pane.m_settings.m_entries.size() && m_pane.m_settings.m_entries[e].resourceId == 0);
        }
        enable(VX_ID_SBLIST_DELETE, ole);
        popup.DeleteMenu(VX_ID_SBLIST_RENAME, MF_BYCOMMAND);
        popup.DeleteMenu(VX_ID_SBLIST_CLEARHISTORY, MF_BYCOMMAND);
    } else if (m_nTab == VX_SBTAB_FAVORITES) {
        enable(VX_ID_SBLIST_DELETE, view && item);
        enable(VX_ID_SBLIST_RENAME, view && item);
        popup.DeleteMenu(VX_ID_SBLIST_CLEARHISTORY, MF_BYCOMMAND);
    } else {
        enable(VX_ID_SBLIST_DELETE, view && item);
        popup.DeleteMenu(VX_ID_SBLIST_RENAME, MF_BYCOMMAND);
        enable(VX_ID_SBLIST_CLEARHISTORY, !m_pane.m_history.GetNames().empty());
    }
}

void CSideBarDock::PrepareOrderMenu(CMenu& popup)
{
    CVxView* view = GetActiveVxView();
    // The view's own stacking sub-menu, with its text, in place of the placeholder.
    CMenu objectMenu;
    // The placeholder's position. The sub-menu is inserted there and pushes the placeholder to at
    // + 1; once that is deleted, at stands for the sub-menu, which is greyed below when there are
    // fewer than two cells.
    int at = -1;
    for (int i = 0; i < int(popup.GetMenuItemCount()); ++i)
        if (popup.GetMenuItemID(i) == kOrderPlaceholder)
            at = i;
    if (at >= 0 && objectMenu.LoadMenu(kObjectMenu) && objectMenu.GetSubMenu(kOrderSubMenu)) {
        CString text;
        objectMenu.GetMenuString(UINT(kOrderSubMenu), text, MF_BYPOSITION);
        HMENU order = objectMenu.GetSubMenu(kOrderSubMenu)->GetSafeHmenu();
        // RemoveMenu detaches the sub-menu without destroying it, unlike DeleteMenu. Otherwise
        // objectMenu would destroy it on leaving this function, while popup still shows it.
        objectMenu.RemoveMenu(UINT(kOrderSubMenu), MF_BYPOSITION);
        popup.InsertMenu(UINT(at), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(order), text);
    }
    popup.DeleteMenu(kOrderPlaceholder, MF_BYCOMMAND);
    // A trailing separator goes.
    const int last = int(popup.GetMenuItemCount()) - 1;
    if (last >= 0 && (popup.GetMenuState(UINT(last), MF_BYPOSITION) & MF_SEPARATOR))
        popup.DeleteMenu(UINT(last), MF_BYPOSITION);
    popup.CheckMenuItem(VX_ID_SBLIST_DOCK, MF_BYCOMMAND | (IsFloating() ? MF_UNCHECKED : MF_CHECKED));
    auto enable = [&](UINT id, bool on) { popup.EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    const CSidebarCell& grid = m_pane.m_orderGrid;
    const int cells = grid.GetCellCount();
    const int cell = grid.GetSelectedCell();
    if (cells > 1) {
        // The front cell cannot come forward, the back one cannot go back.
        enable(VX_ID_BRING_TO_FRONT, cell != 0);
        enable(VX_ID_BRING_FORWARD, cell != 0);
        enable(VX_ID_SEND_TO_BACK, cell != cells - 1);
        enable(VX_ID_SEND_BACKWARD, cell != cells - 1);
    } else if (at >= 0) {
        popup.EnableMenuItem(UINT(at), MF_BYPOSITION | MF_GRAYED);
    }
    if (view) {
        const int tool = vx::CurrentTool();
        enable(VX_ID_OBJECT_PROPERTIES,
               (view->m_selection.GetCount() == 1 && (tool == 0 || tool == 10)) || vx::EditedText() != nullptr);
    }
    enable(VX_ID_SBLIST_SETTINGS, view != nullptr);
}

void CSideBarDock::ShowOrderMenu(CPoint screen)
{
    vx::TrackPreparedMenu(VX_IDM_SIDEBAR_ORDER, screen, this, [this](CMenu& popup) { PrepareOrderMenu(popup); });
}

void CSideBarDock::ShowListMenu(CPoint screen)
{
    const int under = ListItemAt(screen);
    if (!vx::TrackPreparedMenu(VX_IDM_SIDEBAR_LIST, screen, this,
                               [&](CMenu& popup) { PrepareListMenu(popup, under); }))
        return;
    if (CVxView* view = GetActiveVxView())
        view->SetFocus();
}

// Copies the tab and the folding into the settings and writes them to the profile. A bar whose
// Init failed writes nothing, so its defaults do not replace stored values.
void CSideBarDock::SaveSettings()
{
    if (!m_bInitialised)
        return;
    CObjectDockSettings& settings = m_pane.m_settings;
    settings.m_tab = m_nTab;
    settings.m_showSideBar = m_bPaneShown ? 1 : 0;
    settings.Save(vx::CurrentProfile());
    m_pane.m_favorites.SaveOrder();
}

// Handles the bar's own commands, from its buttons, its menus and direct calls by OnNotify and
// PreTranslateMessage. Unknown ids go to the base class. Other notifications of the tab buttons
// are swallowed.
BOOL CSideBarDock::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(DWORD(wParam));
    const UINT code = HIWORD(DWORD(wParam));
    if (id >= VX_IDC_SIDEBAR_TAB0 && id <= VX_IDC_SIDEBAR_TAB3) {
        if (code == BN_CLICKED)
            OnTabClicked(int(id - VX_IDC_SIDEBAR_TAB0));
        return TRUE;
    }
    switch (id) {
    case VX_IDC_SIDEBAR_COLLAPSE:
        m_bPaneShown = FALSE;
        ShowPanes();
        return TRUE;
    case VX_ID_SBLIST_INSERT:
        if (!CtrlOrShift())
            InsertSelected(nullptr);
        return TRUE;
    case VX_ID_SBLIST_DELETE: {
        std::vector<int> items;
        for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
            items.push_back(i);
        // From the last one back, so that the earlier indexes stay.
        std::reverse(items.begin(), items.end());
        if (m_nTab == VX_SBTAB_INSERT) {
            for (int i : items) {
                const int e = int(m_list.GetItemData(i));
                const auto& order = m_pane.m_settings.m_order;
                const auto at = std::find(order.begin(), order.end(), UINT(e));
                if (at != order.end())
                    m_pane.m_settings.DeleteEntry(int(at - order.begin()));
            }
        } else if (CFavoriteList* files = CurrentFiles()) {
            std::vector<int> data;
            for (int i : items)
                data.push_back(int(m_list.GetItemData(i)));
            // Highest index first: each deletion moves the later names down by one. With 1 and 3
            // selected, deleting 1 first would turn 3 into 2 and the second call would hit the
            // wrong file.
            std::sort(data.rbegin(), data.rend());
            for (int d : data)
                files->Delete(d);
        }
        RefreshTab(m_nTab, TRUE);
        return TRUE;
    }
    case VX_ID_SBLIST_CLEARHISTORY:
        // The first name is deleted until none is left. A deletion that fails leaves the list as
        // long as it was, so the loop has to stop there or it would not end.
        while (!m_pane.m_history.GetNames().empty())
            if (!m_pane.m_history.Delete(0))
                break;
        RefreshTab(m_nTab, TRUE);
        return TRUE;
    case VX_ID_SBLIST_HIDE:
        if (CFrameWnd* frame = GetDockingFrame()) {
            // In Professional mode the main frame keeps the bar's visibility: its own command
            // hides the bar and records it.
            IVxFrameServices* services = vx::FrameServices();
            // The frame's command shows or hides, so it is sent only while the bar can be seen;
            // sent for a hidden bar it would bring it back.
            if (services && services->GetEditorMode() == 2 && frame->IsWindowVisible() && IsVisible())
                frame->SendMessage(WM_COMMAND, kViewSideBar, 0);
            else
                frame->ShowControlBar(this, FALSE, FALSE);
        }
        return TRUE;
    case VX_ID_SBLIST_DOCK: ToggleDocking(); return TRUE;
    case VX_ID_SBLIST_SETTINGS:
        // Posted, so that the menu or the double click is over before the dialog runs.
        PostMessage(WM_COMMAND, kRunSettings, 0);
        return TRUE;
    case kRunSettings: RunSettings(); return TRUE;
    case VX_ID_SBLIST_RENAME: RenameSelectedFavorite(); return TRUE;
    case VX_ID_SEND_BACKWARD:
    case VX_ID_BRING_FORWARD:
    case VX_ID_SEND_TO_BACK:
    case VX_ID_BRING_TO_FRONT:
    case VX_ID_OBJECT_PROPERTIES:
        // The order menu's commands are the view's.
        if (CVxView* view = GetActiveVxView())
            view->SendMessage(WM_COMMAND, id, 0);
        return TRUE;
    default: break;
    }
    // The four style commands are one run of ids, and their distance from the first picks the
    // style number that is stored with the settings.
    if (id >= VX_ID_SBLIST_LARGE && id <= VX_ID_SBLIST_DETAILS) {
        m_list.SetViewStyle(id);
        m_pane.m_settings.m_listViewStyle = kStyleOfCommand[id - VX_ID_SBLIST_LARGE];
        return TRUE;
    }
    return CDialogBar::OnCommand(wParam, lParam);
}

// Turns the list's notifications into insertions, the settings command and renaming. TRUE means
// the message was dealt with; notifications not listed here go to the base class.
BOOL CSideBarDock::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == VX_IDC_SIDEBAR_LIST) {
        auto* item = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        if (hdr->code == NM_CLICK) {
            // One click on one item inserts it; Ctrl and Shift only select.
            if (item->iItem >= 0 && m_list.GetSelectedCount() == 1 && !CtrlOrShift())
                InsertSelected(nullptr);
            return TRUE;
        }
        // A double click on empty space opens the settings. On an item nothing more happens, since
        // the insertion belongs to the single click.
        if (hdr->code == NM_DBLCLK) {
            if (item->iItem < 0)
                OnCommand(VX_ID_SBLIST_SETTINGS, 0);
            return TRUE;
        }
        if (hdr->code == LVN_KEYDOWN) {
            // Enter inserts as a click does.
            if (reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey == VK_RETURN && m_list.GetSelectedCount() == 1 &&
                !CtrlOrShift())
                InsertSelected(nullptr);
            *pResult = 0;
            return TRUE;
        }
        if (hdr->code == LVN_BEGINLABELEDIT) {
            // Only favourites are renamed.
            *pResult = m_nTab == VX_SBTAB_FAVORITES ? 0 : 1;
            return TRUE;
        }
        if (hdr->code == LVN_ENDLABELEDIT) {
            // pszText is null when the edit was cancelled. The result of 0 keeps the list from
            // taking the typed text itself; after a successful Rename, which returns 0, the row
            // gets the name as the favourites now hold it.
            auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
            *pResult = 0;
            const int index = int(info->item.lParam);
            auto& favorites = m_pane.m_favorites;
            if (info->item.pszText && m_nTab == VX_SBTAB_FAVORITES && index >= 0 &&
                index < int(favorites.GetNames().size()) &&
                favorites.Rename(index, CString(info->item.pszText)) == 0) {
                const int at = info->item.iItem;
                if (at >= 0 && at < m_list.GetItemCount())
                    m_list.SetItemText(at, 0, favorites.GetNames()[std::size_t(index)]);
            }
            return TRUE;
        }
    }
    return CDialogBar::OnNotify(wParam, lParam, pResult);
}

LRESULT CSideBarDock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case VXM_SIDEBAR_SELECTION: {
        // Comes before the message is passed to the pane: a new document must have filled the
        // order grid before the pane looks for the selected object among its cells.
        OnDocumentChanged();
        // The pointer has left the list without saying so: the idle text again.
        if (m_bListStatus && !IsDragging()) {
            CRect list;
            POINT at{};
            m_list.GetWindowRect(&list);
            GetCursorPos(&at);
            if (!m_list.IsWindowVisible() || !list.PtInRect(at))
                LeaveListStatus();
        }
        const BOOL view = GetActiveVxView() != nullptr;
        m_list.EnableWindow(view);
        m_pane.m_orderGrid.EnableWindow(view);
        return m_pane.SendMessage(message, wParam, lParam);
    }
    case WM_HELPHITTEST: {
        // The list's topic follows the tab it shows (the extras page lies where the list
        // does); any other control has the topic of its id.
        constexpr LRESULT kHelpControls = 0xA1660000;
        constexpr LRESULT kHelpList = 0xA1662BC0;
        CPoint at(vx::LoSigned(lParam), vx::HiSigned(lParam));
        // The point becomes a screen point because GetWindowRect, used in the test below, gives
        // screen rectangles.
        ClientToScreen(&at);
        auto under = [&at](CWnd* w) {
            CRect r;
            if (!w || !w->GetSafeHwnd() || !w->IsWindowVisible())
                return false;
            w->GetWindowRect(&r);
            return r.PtInRect(at) != FALSE;
        };
        if ((m_nTab == VX_SBTAB_INSERT || m_nTab == VX_SBTAB_FAVORITES) && under(&m_list))
            return kHelpList + m_nTab;
        if (m_nTab == VX_SBTAB_EXTRAS && under(&m_pane.m_extras.m_wnd))
            return kHelpList + 2;
        // The innermost control under the point that has an id.
        int id = 0;
        // Goes down one level per round into the first visible child under the point and ends
        // where no child is hit. A window with id 0 does not replace the id found so far, so a
        // nameless container falls back on the control around it.
        for (CWnd* parent = this; parent;) {
            CWnd* hit = nullptr;
            for (CWnd* child : parent->GetChildren())
                if (under(child)) {
                    hit = child;
                    break;
                }
            if (hit && hit->GetDlgCtrlID() != 0)
                id = hit->GetDlgCtrlID();
            parent = hit;
        }
        return id ? kHelpControls + id : 0;
    }
    case WM_CONTEXTMENU:
        if (m_nTab == VX_SBTAB_INSERT || m_nTab == VX_SBTAB_FAVORITES || m_nTab == VX_SBTAB_HISTORY) {
            ShowListMenu(CPoint(vx::LoSigned(lParam), vx::HiSigned(lParam)));
            return 0;
        }
        if (m_nTab == VX_SBTAB_ORDER) {
            ShowOrderMenu(CPoint(vx::LoSigned(lParam), vx::HiSigned(lParam)));
            return 0;
        }
        break;
    case WM_SIZE: {
        // The base class handles the new size first; Layout then measures the client area as it is
        // afterwards.
        const LRESULT r = CDialogBar::WindowProc(message, wParam, lParam);
        UpdateCollapseArrow();
        Layout();
        return r;
    }
    // The base class gets the message after the settings are saved, so the window and its children
    // still exist at that point.
    case WM_DESTROY: SaveSettings(); break;
    default: break;
    }
    return CDialogBar::WindowProc(message, wParam, lParam);
}

void CSideBarDock::RenameSelectedFavorite()
{
    if (m_nTab != VX_SBTAB_FAVORITES)
        return;
    const int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (item >= 0)
        m_list.EditLabel(item);
}

// Runs the settings dialog on a copy of the settings and takes them over on OK alone. Both file
// lists are read first if no tab has done so yet, because the dialog is given the names of the
// favourites.
void CSideBarDock::RunSettings()
{
    if (!m_bInitialised)
        return;
    CObjectDockSettings& settings = m_pane.m_settings;
    if (!m_pane.m_favorites.IsRead())
        m_pane.m_favorites.Synchronize();
    if (!m_pane.m_history.IsRead())
        m_pane.m_history.Synchronize();
    CObjectDockSetup setup(GetTopLevelParent());
    setup.TakeOver(settings, !IsFloating(), m_pane.m_favorites.GetNames());
    setup.SetIcons(&m_iconsSmall);
    if (setup.DoModal() != IDOK)
        return;
    settings.m_oleRegst = setup.m_bOleRegst ? 1 : 0;
    // Equal values mean a change is wanted: docked asked for while floating is true and true,
    // floating asked for while docked is false and false. In the other two cases the bar is
    // already as chosen.
    if ((setup.m_bDocked != FALSE) == (IsFloating() != FALSE))
        ToggleDocking();
    ApplySettings(setup.m_order, setup.m_shown, setup.m_deleted);
}

// Sees keys before the focused control does; TRUE ends their handling. While a name is being
// edited both blocks are skipped, so Delete, Ctrl+C and the like work on the text in the edit box.
BOOL CSideBarDock::PreTranslateMessage(MSG* pMsg)
{
    // Copy and Paste in the list do nothing: neither the list's text nor the label's
    // selection is copied, nothing is pasted.
    if (pMsg->message == WM_KEYDOWN && m_bInitialised && !m_list.GetEditControl() &&
        (pMsg->hwnd == m_list.GetSafeHwnd() || m_list.IsChild(CWnd::FromHandle(pMsg->hwnd)))) {
        const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        const WPARAM key = pMsg->wParam;
        if ((ctrl && (key == 'C' || key == 'V' || key == kKeyInsert)) || (shift && key == kKeyInsert))
            return TRUE;
    }
    // The bar's keys come before its controls see them, but not while a name is edited, a
    // list item dragged, or on the insert list.
    if (pMsg->message == WM_KEYDOWN && m_bInitialised && !m_list.GetEditControl() && !IsDragging() &&
        m_nTab != VX_SBTAB_INSERT) {
        switch (pMsg->wParam) {
        case VK_ESCAPE:
        case kKeyCancel:
            // Escape and Ctrl+Break close the dropped list of the combo box with the focus.
            if (pMsg->wParam == VK_ESCAPE || (GetKeyState(VK_CONTROL) & 0x8000)) {
                // The focus is the combo's or, with its list dropped, in the list.
                QComboBox* combo = nullptr;
                for (QWidget* w = QApplication::focusWidget(); w && !combo; w = w->parentWidget())
                    combo = qobject_cast<QComboBox*>(w);
                CWnd* owner = combo ? CWnd::FromWidget(combo) : nullptr;
                // The combo must belong to this bar and have its list open. Otherwise Escape goes
                // on to its usual handling.
                if (combo && owner && IsChild(owner) && combo->view() && combo->view()->isVisible()) {
                    combo->hidePopup();
                    return TRUE;
                }
            }
            break;
        case VK_DELETE:
            if (m_nTab == VX_SBTAB_FAVORITES || m_nTab == VX_SBTAB_HISTORY) {
                OnCommand(VX_ID_SBLIST_DELETE, 0);
                return TRUE;
            }
            break;
        // VK_F1 + 1 is F2, which starts renaming on the favourites tab.
        case VK_F1 + 1:
            if (m_nTab == VX_SBTAB_FAVORITES) {
                RenameSelectedFavorite();
                return TRUE;
            }
            break;
        // VK_F1 + 4 is F5. The refresh is forced, so files added to or removed from the folder
        // since the last reading are noticed.
        case VK_F1 + 4:
            if (m_nTab == VX_SBTAB_FAVORITES || m_nTab == VX_SBTAB_ORDER || m_nTab == VX_SBTAB_HISTORY) {
                RefreshTab(m_nTab, TRUE);
                return TRUE;
            }
            break;
        default: break;
        }
    }
    return CDialogBar::PreTranslateMessage(pMsg);
}

void CSideBarDock::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // The base class runs first, as it may disable buttons that have no command handler; the
    // states set below must come last to hold.
    CDialogBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    // The tabs only with a label view; folding always.
    const BOOL view = GetActiveVxView() != nullptr;
    for (UINT id = VX_IDC_SIDEBAR_TAB0; id <= VX_IDC_SIDEBAR_TAB3; ++id)
        if (CWnd* w = GetDlgItem(int(id)))
            w->EnableWindow(view);
    if (CWnd* w = GetDlgItem(int(VX_IDC_SIDEBAR_COLLAPSE)))
        w->EnableWindow(TRUE);
}
