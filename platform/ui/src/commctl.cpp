// The common controls on Qt widgets.
#include "vx/ui/commctl.h"

#include "vx/base/locale.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "tabpad_internal.h"

#include <QtWidgets/QBoxLayout>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QHeaderView>
#include <QtGui/QBrush>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtGui/QFont>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {

QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }
QString ToQ(LPCTSTR s) { return QString::fromUtf16(s ? s : u""); }
CString FromQ(const QString& s) { return CString(s.toStdU16String()); }

// Shows the image of each item from the control's image list when the row is painted, so
// changes to the list show without telling the control.
class ImageDelegate : public QStyledItemDelegate {
public:
    ImageDelegate(QObject* parent, std::function<HIMAGELIST()> list, std::function<int(const QModelIndex&)> image)
        : QStyledItemDelegate(parent), m_list(std::move(list)), m_image(std::move(image))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 0)
            return;
        HIMAGELIST l = m_list();
        int cx = 0, cy = 0;
        if (!l || !ImageList_GetIconSize(l, &cx, &cy))
            return;
        QImage img = vx::ImageListImage(l, m_image(index));
        if (img.isNull())
            return;
        // Selected rows show the image as it is, not tinted by the style.
        const QPixmap pm = QPixmap::fromImage(img);
        QIcon icon(pm);
        icon.addPixmap(pm, QIcon::Selected);
        option->icon = icon;
        option->decorationSize = QSize(cx, cy);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    std::function<HIMAGELIST()> m_list;
    std::function<int(const QModelIndex&)> m_image;
};

// The list view's type (LVS_TYPEMASK bits), kept on its widget.
constexpr const char* kListTypeProperty = "vxListType";

// Copies a text into a caller's buffer of cch characters (terminated, cut to fit); the number
// of characters copied.
int CopyBounded(const CString& s, LPWSTR buf, int cch)
{
    if (!buf || cch <= 0)
        return 0;
    int n = std::min(s.GetLength(), cch - 1);
    std::copy(s.GetString(), s.GetString() + n, buf);
    buf[n] = 0;
    return n;
}

// Keeps a flag set while the control changes its own widget, so the widget's signals are not
// taken for the user's doing.
struct Updating {
    explicit Updating(bool& f) : flag(f), old(f) { flag = true; }
    ~Updating() { flag = old; }
    bool& flag;
    bool old;
};

} // namespace

namespace vx {

LRESULT CommonControlWnd::SendNotify(NMHDR& hdr, UINT code)
{
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = m_nID;
    hdr.code = code;
    CWnd* parent = GetParent();
    if (!m_bReady || !m_hWnd || !parent)
        return 0;
    return parent->SendMessage(WM_NOTIFY, WPARAM(m_nID), reinterpret_cast<LPARAM>(&hdr));
}

} // namespace vx

// ---- CListCtrl ----------------------------------------------------------------------------------

QWidget* CListCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* t = new QTreeWidget(parentWidget);
    t->setProperty(kListTypeProperty, QVariant(uint(DWORD(cs.style) & LVS_TYPEMASK)));
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    t->setUniformRowHeights(true);
    t->setColumnCount(1);
    t->setHeaderLabels({QString()});
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode((DWORD(cs.style) & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
    if ((DWORD(cs.style) & LVS_TYPEMASK) != LVS_REPORT || (DWORD(cs.style) & LVS_NOCOLUMNHEADER))
        t->setHeaderHidden(true);
    t->header()->setSectionsClickable(!(DWORD(cs.style) & LVS_NOSORTHEADER));
    t->header()->setStretchLastSection(false);
    t->setItemDelegate(new ImageDelegate(
        t,
        [this, t] {
            // The icon type shows the normal list, the others the small one. The type is the
            // widget's own record: its layout may run after the window object is gone.
            const bool icons = t->property(kListTypeProperty).toUInt() == LVS_ICON;
            HIMAGELIST first = m_hImageLists[icons ? LVSIL_NORMAL : LVSIL_SMALL];
            return first ? first : m_hImageLists[icons ? LVSIL_SMALL : LVSIL_NORMAL];
        },
        [this](const QModelIndex& i) {
            return i.row() >= 0 && size_t(i.row()) < m_items.size() ? m_items[size_t(i.row())].image : -1;
        }));
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this] { WidgetSelectionChanged(); });
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] { WidgetSelectionChanged(); });
    QObject::connect(t, &QTreeWidget::itemChanged, t,
                     [this, t](QTreeWidgetItem* item, int) { WidgetCheckChanged(t->indexOfTopLevelItem(item)); });
    auto activate = [this, t](UINT code, QTreeWidgetItem* item, int column) {
        NMITEMACTIVATE nm{};
        nm.iItem = item ? t->indexOfTopLevelItem(item) : -1;
        nm.iSubItem = column;
        SendNotify(nm.hdr, code);
    };
    QObject::connect(t, &QTreeWidget::itemClicked, t,
                     [activate](QTreeWidgetItem* i, int c) { activate(NM_CLICK, i, c); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t,
                     [activate](QTreeWidgetItem* i, int c) { activate(NM_DBLCLK, i, c); });
    QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [this](int column) {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = column;
        SendNotify(nm.hdr, LVN_COLUMNCLICK);
    });
    // A right click tells the parent (NM_RCLICK); unless it answers non-zero the parent gets
    // the context menu message with the screen point.
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(t, &QWidget::customContextMenuRequested, t, [this, t](const QPoint& pos) {
        if (CWnd::FromWidget(t) != this)
            return;
        NMITEMACTIVATE nm{};
        QTreeWidgetItem* item = t->itemAt(pos);
        nm.iItem = item ? t->indexOfTopLevelItem(item) : -1;
        const QPoint client = t->viewport()->mapTo(t, pos);
        nm.ptAction = POINT{client.x(), client.y()};
        const HWND self = m_hWnd;
        const QPoint screen = t->viewport()->mapToGlobal(pos);
        // The parent asks GetCursorPos where the click was; moves over the rows reach no window.
        vx::NoteCursorWidget(t, POINT{screen.x(), screen.y()});
        if (SendNotify(nm.hdr, NM_RCLICK) != 0 || !IsWindow(self))
            return;
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_CONTEXTMENU, WPARAM(m_hWnd), MAKELPARAM(WORD(screen.x()), WORD(screen.y())));
    });
    vx::InstallListDragStart(this, t);
    return t;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_FMT | (nWidth >= 0 ? LVCF_WIDTH : 0) | (nSubItem >= 0 ? LVCF_SUBITEM : 0);
    c.pszText = const_cast<LPWSTR>(lpszColumnHeading ? lpszColumnHeading : u"");
    c.fmt = nFormat;
    c.cx = nWidth;
    c.iSubItem = nSubItem;
    return int(SendMessage(LVM_INSERTCOLUMNW, WPARAM(nCol), reinterpret_cast<LPARAM>(&c)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = nItem;
    it.pszText = const_cast<LPWSTR>(lpszItem ? lpszItem : u"");
    return InsertItem(&it);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = nItem;
    it.pszText = const_cast<LPWSTR>(lpszItem ? lpszItem : u"");
    it.iImage = nImage;
    return InsertItem(&it);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEMW it{};
    it.iSubItem = nSubItem;
    it.pszText = const_cast<LPWSTR>(lpszText ? lpszText : u"");
    return SendMessage(LVM_SETITEMTEXTW, WPARAM(nItem), reinterpret_cast<LPARAM>(&it)) != 0;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    if (nItem < 0 || nItem >= int(m_items.size()) || nSubItem < 0)
        return CString();
    const Item& it = m_items[size_t(nItem)];
    return size_t(nSubItem) < it.texts.size() ? it.texts[size_t(nSubItem)] : CString();
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = nItem;
    it.lParam = LPARAM(dwData);
    return SetItem(&it);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = nItem;
    return GetItem(&it) ? DWORD_PTR(it.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMW it{};
    it.state = nState;
    it.stateMask = nMask;
    return SendMessage(LVM_SETITEMSTATE, WPARAM(nItem), reinterpret_cast<LPARAM>(&it)) != 0;
}

// Positions are the item index plus one, so that null ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(INT_PTR(i) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    int i = int(reinterpret_cast<INT_PTR>(pos)) - 1;
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(INT_PTR(next) + 1);
    return i;
}

void CListCtrl::ShowItem(int i)
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (!t || i < 0 || i >= t->topLevelItemCount())
        return;
    QTreeWidgetItem* w = t->topLevelItem(i);
    const Item& it = m_items[size_t(i)];
    for (int c = 0; c < std::max(1, m_nColumns); ++c)
        w->setText(c, size_t(c) < it.texts.size() ? ToQ(it.texts[size_t(c)]) : QString());
    ShowCheck(i);
    t->viewport()->update();
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    if (nImageListType < LVSIL_NORMAL || nImageListType > LVSIL_STATE)
        return nullptr;
    CImageList* old = GetImageList(nImageListType);
    SendMessage(LVM_SETIMAGELIST, WPARAM(nImageListType), reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    m_pImageLists[nImageListType] = pImageList;
    return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const
{
    if (nImageListType < LVSIL_NORMAL || nImageListType > LVSIL_STATE)
        return nullptr;
    auto h = reinterpret_cast<HIMAGELIST>(Send(LVM_GETIMAGELIST, WPARAM(nImageListType)));
    CImageList* p = m_pImageLists[nImageListType];
    return p && h && p->GetSafeHandle() == h ? p : nullptr;
}

void CListCtrl::ApplyListType()
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (!t)
        return;
    const DWORD style = GetStyle();
    t->setProperty(kListTypeProperty, QVariant(uint(style & LVS_TYPEMASK)));
    t->setHeaderHidden((style & LVS_TYPEMASK) != LVS_REPORT || (style & LVS_NOCOLUMNHEADER));
    t->viewport()->update();
}

void CListCtrl::ShowState(int i)
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (!t || i < 0 || i >= t->topLevelItemCount())
        return;
    Updating u(m_bUpdating);
    QTreeWidgetItem* w = t->topLevelItem(i);
    const UINT state = m_items[size_t(i)].state;
    w->setSelected(state & LVIS_SELECTED);
    // Items cut to the clipboard show faded until they are pasted or the cut is undone.
    for (int c = 0; c < std::max(1, m_nColumns); ++c)
        w->setForeground(c, (state & LVIS_CUT) ? QBrush(Qt::gray) : QBrush());
    if (state & LVIS_FOCUSED)
        t->setCurrentItem(w, 0, QItemSelectionModel::NoUpdate);
    else if (t->currentItem() == w)
        t->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    ShowCheck(i);
}

void CListCtrl::NotifyItem(UINT code, int i, UINT oldState, UINT newState, UINT changed)
{
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = changed;
    nm.lParam = i >= 0 && i < int(m_items.size()) ? m_items[size_t(i)].data : 0;
    SendNotify(nm.hdr, code);
}

BOOL CListCtrl::ChangeState(int nItem, UINT state, UINT mask)
{
    if (nItem < -1 || nItem >= int(m_items.size()))
        return FALSE;
    auto apply = [&](int i, UINT st, UINT mk) {
        Item& it = m_items[size_t(i)];
        UINT old = it.state;
        UINT now = (old & ~mk) | (st & mk);
        if (now == old)
            return;
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.uOldState = old;
        nm.uNewState = now;
        nm.uChanged = LVIF_STATE;
        nm.lParam = it.data;
        if (SendNotify(nm.hdr, LVN_ITEMCHANGING) != 0)
            return;
        if (i >= int(m_items.size()))
            return;
        m_items[size_t(i)].state = now;
        ShowState(i);
        NotifyItem(LVN_ITEMCHANGED, i, old, now, LVIF_STATE);
    };
    const bool single = GetStyle() & LVS_SINGLESEL;
    if (nItem == -1) {
        for (int i = 0; i < int(m_items.size()); ++i) {
            UINT mk = mask;
            // One item at most has the focus, one at most is selected in a single-selection list.
            if (state & LVIS_FOCUSED)
                mk &= ~LVIS_FOCUSED;
            if (single && (state & LVIS_SELECTED))
                mk &= ~LVIS_SELECTED;
            apply(i, state, mk);
        }
        return TRUE;
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        for (int i = 0; i < int(m_items.size()); ++i)
            if (i != nItem && (m_items[size_t(i)].state & LVIS_FOCUSED))
                apply(i, 0, LVIS_FOCUSED);
    if (single && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED))
        for (int i = 0; i < int(m_items.size()); ++i)
            if (i != nItem && (m_items[size_t(i)].state & LVIS_SELECTED))
                apply(i, 0, LVIS_SELECTED);
    if (nItem < int(m_items.size()))
        apply(nItem, state, mask);
    return TRUE;
}

void CListCtrl::WidgetSelectionChanged()
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (m_bUpdating || !t)
        return;
    // What the user changed: items losing a state are reported first, as the classic does.
    std::vector<std::pair<int, UINT>> changes;
    for (int i = 0; i < int(m_items.size()) && i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem* w = t->topLevelItem(i);
        UINT now = (m_items[size_t(i)].state & ~(LVIS_SELECTED | LVIS_FOCUSED)) |
                   (w->isSelected() ? LVIS_SELECTED : 0) | (t->currentItem() == w ? LVIS_FOCUSED : 0);
        if (now != m_items[size_t(i)].state)
            changes.emplace_back(i, now);
    }
    std::stable_partition(changes.begin(), changes.end(),
                          [this](const auto& c) { return (c.second & ~m_items[size_t(c.first)].state) == 0; });
    for (auto [i, now] : changes) {
        if (i >= int(m_items.size()))
            continue;
        UINT old = m_items[size_t(i)].state;
        m_items[size_t(i)].state = now;
        NotifyItem(LVN_ITEMCHANGED, i, old, now, LVIF_STATE);
    }
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (!t)
        return CWnd::DefWindowProc(message, wParam, lParam);
    const int count = int(m_items.size());
    // The items under an edit go away: the edit is cancelled first.
    if ((message == LVM_DELETEITEM || message == LVM_DELETEALLITEMS) && m_nEditItem >= 0)
        EndLabelEdit(true);
    switch (message) {
    case WM_STYLECHANGED:
        if (int(wParam) == GWL_STYLE)
            ApplyListType();
        return 0;
    case LVM_GETITEMPOSITION: {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (!pt || int(wParam) < 0 || int(wParam) >= count)
            return FALSE;
        const QRect rect = t->visualItemRect(t->topLevelItem(int(wParam)));
        const QPoint at = t->viewport()->mapTo(t, rect.topLeft());
        *pt = POINT{at.x(), at.y()};
        return TRUE;
    }
    case LVM_CREATEDRAGIMAGE:
        return reinterpret_cast<LRESULT>(vx::CreateListDragImage(*this, int(wParam), reinterpret_cast<POINT*>(lParam)));
    case LVM_EDITLABELW:
    case LVM_GETEDITCONTROL:
    case LVM_CANCELEDITLABEL: return LabelEditProc(message, wParam, lParam);
    case LVM_SETIMAGELIST: {
        if (wParam > WPARAM(LVSIL_STATE))
            return 0;
        HIMAGELIST old = m_hImageLists[wParam];
        m_hImageLists[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        t->viewport()->update();
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return wParam <= WPARAM(LVSIL_STATE) ? reinterpret_cast<LRESULT>(m_hImageLists[wParam]) : 0;
    case LVM_VX_GETCOLUMNCOUNT:
        return m_nColumns;
    case LVM_INSERTCOLUMNW: {
        auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!c)
            return -1;
        int at = std::clamp(int(wParam), 0, m_nColumns);
        Updating u(m_bUpdating);
        QStringList headers;
        for (int i = 0; i < m_nColumns; ++i)
            headers << t->headerItem()->text(i);
        headers.insert(at, (c->mask & LVCF_TEXT) ? ToQ(c->pszText) : QString());
        std::vector<int> widths;
        for (int i = 0; i < m_nColumns; ++i)
            widths.push_back(t->columnWidth(i));
        widths.insert(widths.begin() + at, (c->mask & LVCF_WIDTH) && c->cx >= 0 ? c->cx : 100);
        ++m_nColumns;
        // Sub-items move with their columns.
        for (Item& it : m_items)
            if (size_t(at) < it.texts.size())
                it.texts.insert(it.texts.begin() + at, CString());
        t->setColumnCount(m_nColumns);
        t->setHeaderLabels(headers);
        if (c->mask & LVCF_FMT) {
            Qt::Alignment a = c->fmt == LVCFMT_RIGHT ? Qt::AlignRight : c->fmt == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
            t->headerItem()->setTextAlignment(at, a | Qt::AlignVCenter);
        }
        for (int i = 0; i < m_nColumns; ++i)
            t->setColumnWidth(i, widths[size_t(i)]);
        for (int i = 0; i < count; ++i)
            ShowItem(i);
        return at;
    }
    case LVM_DELETECOLUMN: {
        int col = int(wParam);
        if (col < 0 || col >= m_nColumns)
            return FALSE;
        Updating u(m_bUpdating);
        QStringList headers;
        std::vector<int> widths;
        for (int i = 0; i < m_nColumns; ++i)
            if (i != col) {
                headers << t->headerItem()->text(i);
                widths.push_back(t->columnWidth(i));
            }
        --m_nColumns;
        for (Item& it : m_items)
            if (size_t(col) < it.texts.size())
                it.texts.erase(it.texts.begin() + col);
        t->setColumnCount(std::max(1, m_nColumns));
        t->setHeaderLabels(headers.isEmpty() ? QStringList{QString()} : headers);
        for (int i = 0; i < m_nColumns; ++i)
            t->setColumnWidth(i, widths[size_t(i)]);
        for (int i = 0; i < count; ++i)
            ShowItem(i);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return int(wParam) >= 0 && int(wParam) < m_nColumns ? t->columnWidth(int(wParam)) : 0;
    case LVM_SETCOLUMNWIDTH: {
        int col = int(wParam);
        if (col < 0 || col >= m_nColumns)
            return FALSE;
        // -1 fits the contents, -2 the contents and the heading.
        if (int(lParam) < 0)
            t->resizeColumnToContents(col);
        else
            t->setColumnWidth(col, int(lParam));
        return TRUE;
    }
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
        auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
        int col = int(wParam);
        if (!c || col < 0 || col >= m_nColumns)
            return FALSE;
        if (message == LVM_SETCOLUMNW) {
            if (c->mask & LVCF_TEXT)
                t->headerItem()->setText(col, ToQ(c->pszText));
            if ((c->mask & LVCF_WIDTH) && c->cx >= 0)
                t->setColumnWidth(col, c->cx);
            return TRUE;
        }
        if (c->mask & LVCF_TEXT)
            CopyBounded(FromQ(t->headerItem()->text(col)), c->pszText, c->cchTextMax);
        if (c->mask & LVCF_WIDTH)
            c->cx = t->columnWidth(col);
        if (c->mask & LVCF_SUBITEM)
            c->iSubItem = col;
        return TRUE;
    }
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_INSERTITEMW: {
        auto* p = reinterpret_cast<const LVITEMW*>(lParam);
        if (!p || p->iSubItem != 0 || p->iItem < 0)
            return -1;
        Item it;
        it.texts.push_back((p->mask & LVIF_TEXT) ? CString(p->pszText ? p->pszText : u"") : CString());
        if (p->mask & LVIF_PARAM)
            it.data = p->lParam;
        if (p->mask & LVIF_IMAGE)
            it.image = p->iImage;
        // A new item of a list with check boxes starts unchecked.
        if (m_dwExStyle & LVS_EX_CHECKBOXES)
            it.state = INDEXTOSTATEIMAGEMASK(1);
        int at = std::min(p->iItem, count);
        const DWORD style = GetStyle();
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            const bool down = style & LVS_SORTDESCENDING;
            at = 0;
            while (at < count) {
                int cmp = m_items[size_t(at)].texts[0].CompareNoCase(it.texts[0].GetString());
                if (down ? cmp < 0 : cmp > 0)
                    break;
                ++at;
            }
        }
        m_items.insert(m_items.begin() + at, it);
        {
            Updating u(m_bUpdating);
            t->insertTopLevelItem(at, new QTreeWidgetItem);
        }
        ShowItem(at);
        NotifyItem(LVN_INSERTITEM, at, 0, 0, 0);
        if ((p->mask & LVIF_STATE) && (p->state & p->stateMask))
            ChangeState(at, p->state, p->stateMask);
        return at;
    }
    case LVM_DELETEITEM: {
        int i = int(wParam);
        if (i < 0 || i >= count)
            return FALSE;
        NotifyItem(LVN_DELETEITEM, i, 0, 0, 0);
        if (i >= int(m_items.size()))
            return FALSE;
        m_items.erase(m_items.begin() + i);
        Updating u(m_bUpdating);
        delete t->takeTopLevelItem(i);
        for (int k = 0; k < int(m_items.size()); ++k)
            ShowState(k);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        // TRUE from the parent: no LVN_DELETEITEM for each item.
        bool each = SendNotify(nm.hdr, LVN_DELETEALLITEMS) == 0;
        if (each)
            for (int i = 0; i < int(m_items.size()); ++i)
                NotifyItem(LVN_DELETEITEM, i, 0, 0, 0);
        m_items.clear();
        Updating u(m_bUpdating);
        t->clear();
        return TRUE;
    }
    case LVM_SETITEMW: {
        auto* p = reinterpret_cast<const LVITEMW*>(lParam);
        if (!p || p->iItem < 0 || p->iItem >= count || p->iSubItem < 0 || p->iSubItem >= std::max(1, m_nColumns))
            return FALSE;
        Item& it = m_items[size_t(p->iItem)];
        UINT changed = 0;
        if (p->mask & LVIF_TEXT) {
            if (it.texts.size() <= size_t(p->iSubItem))
                it.texts.resize(size_t(p->iSubItem) + 1);
            it.texts[size_t(p->iSubItem)] = p->pszText ? p->pszText : u"";
            changed |= LVIF_TEXT;
        }
        if (p->iSubItem == 0 && (p->mask & LVIF_PARAM)) {
            it.data = p->lParam;
            changed |= LVIF_PARAM;
        }
        if (p->iSubItem == 0 && (p->mask & LVIF_IMAGE)) {
            it.image = p->iImage;
            changed |= LVIF_IMAGE;
        }
        ShowItem(p->iItem);
        if (changed)
            NotifyItem(LVN_ITEMCHANGED, p->iItem, it.state, it.state, changed);
        if (p->iSubItem == 0 && (p->mask & LVIF_STATE))
            ChangeState(p->iItem, p->state, p->stateMask);
        return TRUE;
    }
    case LVM_GETITEMW: {
        auto* p = reinterpret_cast<LVITEMW*>(lParam);
        if (!p || p->iItem < 0 || p->iItem >= count || p->iSubItem < 0)
            return FALSE;
        const Item& it = m_items[size_t(p->iItem)];
        if (p->mask & LVIF_TEXT)
            CopyBounded(size_t(p->iSubItem) < it.texts.size() ? it.texts[size_t(p->iSubItem)] : CString(), p->pszText,
                        p->cchTextMax);
        if (p->mask & LVIF_PARAM)
            p->lParam = it.data;
        if (p->mask & LVIF_IMAGE)
            p->iImage = it.image;
        if (p->mask & LVIF_STATE)
            p->state = it.state & p->stateMask;
        return TRUE;
    }
    case LVM_SETITEMTEXTW: {
        auto* p = reinterpret_cast<const LVITEMW*>(lParam);
        if (!p)
            return FALSE;
        LVITEMW it = *p;
        it.mask = LVIF_TEXT;
        it.iItem = int(wParam);
        return DefWindowProc(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    case LVM_GETITEMTEXTW: {
        auto* p = reinterpret_cast<LVITEMW*>(lParam);
        if (!p)
            return 0;
        return CopyBounded(GetItemText(int(wParam), p->iSubItem), p->pszText, p->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
        auto* p = reinterpret_cast<const LVITEMW*>(lParam);
        return p ? ChangeState(int(wParam), p->state, p->stateMask) : FALSE;
    }
    case LVM_GETITEMSTATE:
        return int(wParam) >= 0 && int(wParam) < count ? LRESULT(m_items[size_t(wParam)].state & UINT(lParam)) : 0;
    case LVM_GETNEXTITEM: {
        const UINT want = UINT(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
        for (int i = int(wParam) < 0 ? 0 : int(wParam) + 1; i < count; ++i)
            if ((m_items[size_t(i)].state & want) == want)
                return i;
        return -1;
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(m_items.begin(), m_items.end(), [](const Item& it) { return it.state & LVIS_SELECTED; });
    case LVM_ENSUREVISIBLE:
        if (int(wParam) < 0 || int(wParam) >= count)
            return FALSE;
        t->scrollToItem(t->topLevelItem(int(wParam)));
        return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = m_dwExStyle;
        DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFF;
        m_dwExStyle = (m_dwExStyle & ~mask) | (DWORD(lParam) & mask);
        t->setAllColumnsShowFocus(m_dwExStyle & LVS_EX_FULLROWSELECT);
        if ((old ^ m_dwExStyle) & LVS_EX_CHECKBOXES)
            ApplyCheckBoxes();
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return m_dwExStyle;
    case LVM_SORTITEMS: {
        auto cmp = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!cmp)
            return FALSE;
        std::stable_sort(m_items.begin(), m_items.end(), [cmp, wParam](const Item& a, const Item& b) {
            return cmp(a.data, b.data, LPARAM(wParam)) < 0;
        });
        for (int i = 0; i < count; ++i) {
            ShowItem(i);
            ShowState(i);
        }
        return TRUE;
    }
    case LVM_FINDITEMW: {
        auto* f = reinterpret_cast<const LVFINDINFOW*>(lParam);
        if (!f)
            return -1;
        for (int i = int(wParam) < 0 ? 0 : int(wParam) + 1; i < count; ++i) {
            const Item& it = m_items[size_t(i)];
            if (f->flags & LVFI_PARAM) {
                if (it.data == f->lParam)
                    return i;
            } else if (f->psz) {
                QString text = ToQ(it.texts[0]), want = ToQ(f->psz);
                if ((f->flags & LVFI_PARTIAL) ? text.startsWith(want, Qt::CaseInsensitive)
                                              : QString::compare(text, want, Qt::CaseInsensitive) == 0)
                    return i;
            }
        }
        return -1;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CTreeCtrl ----------------------------------------------------------------------------------

namespace {

constexpr int kParamRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelImageRole = Qt::UserRole + 2;
constexpr int kChildrenRole = Qt::UserRole + 3;

QTreeWidgetItem* Q(HTREEITEM h) { return reinterpret_cast<QTreeWidgetItem*>(h); }
HTREEITEM H(QTreeWidgetItem* i) { return reinterpret_cast<HTREEITEM>(i); }

} // namespace

// Handles of deleted items are refused, not followed.
QTreeWidgetItem* CTreeCtrl::Live(QTreeWidget*, HTREEITEM h) const
{
    if (!h || h == TVI_ROOT || !m_live.count(h))
        return nullptr;
    return Q(h);
}

void CTreeCtrl::Forget(QTreeWidgetItem* i)
{
    for (int c = 0; c < i->childCount(); ++c)
        Forget(i->child(c));
    m_live.erase(H(i));
}

QWidget* CTreeCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* t = new QTreeWidget(parentWidget);
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setRootIsDecorated(DWORD(cs.style) & TVS_LINESATROOT);
    t->setItemDelegate(new ImageDelegate(
        t, [this] { return m_hImageLists[TVSIL_NORMAL]; },
        [t](const QModelIndex& i) {
            QTreeWidgetItem* item = t->itemFromIndex(i);
            if (!item)
                return -1;
            const bool selected = item == t->currentItem();
            return item->data(0, selected ? kSelImageRole : kImageRole).toInt();
        }));
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] { WidgetCurrentChanged(); });
    auto expanded = [this](QTreeWidgetItem* i, UINT action) {
        if (m_bUpdating)
            return;
        NMTREEVIEWW nm{};
        nm.action = action;
        FillItem(H(i), nm.itemNew, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
        SendNotify(nm.hdr, TVN_ITEMEXPANDINGW);
        SendNotify(nm.hdr, TVN_ITEMEXPANDEDW);
    };
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [expanded](QTreeWidgetItem* i) { expanded(i, TVE_EXPAND); });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [expanded](QTreeWidgetItem* i) { expanded(i, TVE_COLLAPSE); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [this] {
        NMHDR hdr{};
        SendNotify(hdr, NM_DBLCLK);
    });
    m_live.clear();
    InstallInput(t);
    return t;
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCTW s{};
    s.hParent = hParent;
    s.hInsertAfter = hInsertAfter;
    s.item.mask = TVIF_TEXT;
    s.item.pszText = const_cast<LPWSTR>(lpszItem ? lpszItem : u"");
    return InsertItem(&s);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCTW s{};
    s.hParent = hParent;
    s.hInsertAfter = hInsertAfter;
    s.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    s.item.pszText = const_cast<LPWSTR>(lpszItem ? lpszItem : u"");
    s.item.iImage = nImage;
    s.item.iSelectedImage = nSelectedImage;
    return InsertItem(&s);
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    if (nImageListType != TVSIL_NORMAL && nImageListType != TVSIL_STATE)
        return nullptr;
    CImageList* old = GetImageList(nImageListType);
    SendMessage(TVM_SETIMAGELIST, WPARAM(nImageListType), reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    m_pImageLists[nImageListType] = pImageList;
    return old;
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const
{
    if (nImageListType != TVSIL_NORMAL && nImageListType != TVSIL_STATE)
        return nullptr;
    auto h = reinterpret_cast<HIMAGELIST>(Send(TVM_GETIMAGELIST, WPARAM(nImageListType)));
    CImageList* p = m_pImageLists[nImageListType];
    return p && h && p->GetSafeHandle() == h ? p : nullptr;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    if (!GetItem(&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    QTreeWidgetItem* i = t ? Live(t, hItem) : nullptr;
    return i ? FromQ(i->text(0)) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
{
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = hItem;
    it.pszText = const_cast<LPWSTR>(lpszItem ? lpszItem : u"");
    return SetItem(&it);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMW it{};
    it.mask = TVIF_PARAM;
    it.hItem = hItem;
    return GetItem(&it) ? DWORD_PTR(it.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEMW it{};
    it.mask = TVIF_PARAM;
    it.hItem = hItem;
    it.lParam = LPARAM(dwData);
    return SetItem(&it);
}

void CTreeCtrl::FillItem(HTREEITEM h, TVITEMW& item, UINT mask) const
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    QTreeWidgetItem* i = t ? Live(t, h) : nullptr;
    item.mask = mask;
    item.hItem = i ? h : nullptr;
    if (!i)
        return;
    if (mask & TVIF_PARAM)
        item.lParam = LPARAM(i->data(0, kParamRole).toLongLong());
    if (mask & TVIF_IMAGE)
        item.iImage = i->data(0, kImageRole).toInt();
    if (mask & TVIF_SELECTEDIMAGE)
        item.iSelectedImage = i->data(0, kSelImageRole).toInt();
    if (mask & TVIF_CHILDREN)
        item.cChildren = i->childCount() ? 1 : i->data(0, kChildrenRole).toInt();
    if (mask & TVIF_STATE)
        item.state = ((h == m_hSelected) ? TVIS_SELECTED : 0) | (i->isExpanded() ? TVIS_EXPANDED : 0) |
                     (i->font(0).bold() ? TVIS_BOLD : 0) | ((h == m_hDropHilite) ? TVIS_DROPHILITED : 0);
}

BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT action)
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (!t)
        return FALSE;
    QTreeWidgetItem* i = Live(t, hItem);
    if (hItem && !i)
        return FALSE;
    auto showSelection = [this, t](HTREEITEM h) {
        Updating u(m_bUpdating);
        t->setCurrentItem(Q(h));
        if (!h)
            t->clearSelection();
    };
    if (hItem == m_hSelected) {
        showSelection(m_hSelected);
        return TRUE;
    }
    NMTREEVIEWW nm{};
    nm.action = action;
    FillItem(m_hSelected, nm.itemOld, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    FillItem(hItem, nm.itemNew, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    if (SendNotify(nm.hdr, TVN_SELCHANGINGW) != 0) {
        showSelection(m_hSelected);
        return FALSE;
    }
    // The parent may have deleted the item meanwhile.
    if (hItem && !Live(t, hItem))
        return FALSE;
    m_hSelected = hItem;
    if (i)
        for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) {
            Updating u(m_bUpdating);
            p->setExpanded(true);
        }
    showSelection(hItem);
    FillItem(m_hSelected, nm.itemNew, TVIF_HANDLE | TVIF_PARAM | TVIF_STATE);
    SendNotify(nm.hdr, TVN_SELCHANGEDW);
    return TRUE;
}

void CTreeCtrl::WidgetCurrentChanged()
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (m_bUpdating || !t)
        return;
    Select(H(t->currentItem()), TVC_BYMOUSE);
}

LRESULT CTreeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* t = qobject_cast<QTreeWidget*>(m_pWidget);
    if (message == WM_NCDESTROY) {
        if (auto* tw = qobject_cast<QTreeWidget*>(m_pWidget))
            RemoveInput(tw);
        m_live.clear();
        m_hSelected = nullptr;
    }
    if (!t)
        return CWnd::DefWindowProc(message, wParam, lParam);
    if (LRESULT r = 0; EditProc(message, wParam, lParam, &r))
        return r;
    switch (message) {
    case TVM_SETIMAGELIST: {
        if (wParam != WPARAM(TVSIL_NORMAL) && wParam != WPARAM(TVSIL_STATE))
            return 0;
        HIMAGELIST old = m_hImageLists[wParam];
        m_hImageLists[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        t->viewport()->update();
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return wParam <= WPARAM(TVSIL_STATE) ? reinterpret_cast<LRESULT>(m_hImageLists[wParam]) : 0;
    case TVM_INSERTITEMW: {
        auto* s = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (!s)
            return 0;
        QTreeWidgetItem* parent = t->invisibleRootItem();
        if (s->hParent && s->hParent != TVI_ROOT) {
            parent = Live(t, s->hParent);
            if (!parent)
                return 0;
        }
        const QString text = (s->item.mask & TVIF_TEXT) ? ToQ(s->item.pszText) : QString();
        int at = parent->childCount();
        if (s->hInsertAfter == TVI_FIRST) {
            at = 0;
        } else if (s->hInsertAfter == TVI_SORT) {
            at = 0;
            while (at < parent->childCount() && QString::compare(parent->child(at)->text(0), text, Qt::CaseInsensitive) <= 0)
                ++at;
        } else if (s->hInsertAfter && s->hInsertAfter != TVI_LAST) {
            QTreeWidgetItem* after = Live(t, s->hInsertAfter);
            if (after && after->parent() == (parent == t->invisibleRootItem() ? nullptr : parent))
                at = parent->indexOfChild(after) + 1;
        }
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        if (s->item.mask & TVIF_PARAM)
            item->setData(0, kParamRole, qlonglong(s->item.lParam));
        if (s->item.mask & TVIF_IMAGE)
            item->setData(0, kImageRole, s->item.iImage);
        if (s->item.mask & TVIF_SELECTEDIMAGE)
            item->setData(0, kSelImageRole, s->item.iSelectedImage);
        if (s->item.mask & TVIF_CHILDREN) {
            item->setData(0, kChildrenRole, s->item.cChildren);
            if (s->item.cChildren)
                item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        {
            Updating u(m_bUpdating);
            parent->insertChild(at, item);
            m_live.insert(H(item));
            if ((s->item.mask & TVIF_STATE) && (s->item.stateMask & TVIS_EXPANDED))
                item->setExpanded(s->item.state & TVIS_EXPANDED);
        }
        return reinterpret_cast<LRESULT>(item);
    }
    case TVM_DELETEITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        std::vector<QTreeWidgetItem*> gone;
        if (!h || h == TVI_ROOT) {
            for (int c = 0; c < t->topLevelItemCount(); ++c)
                gone.push_back(t->topLevelItem(c));
        } else if (QTreeWidgetItem* i = Live(t, h)) {
            gone.push_back(i);
        } else {
            return FALSE;
        }
        // Each item going away is reported, children before their parents.
        std::vector<QTreeWidgetItem*> all;
        std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* i) {
            for (int c = 0; c < i->childCount(); ++c)
                collect(i->child(c));
            all.push_back(i);
        };
        for (QTreeWidgetItem* i : gone)
            collect(i);
        bool selectionGone = false;
        for (QTreeWidgetItem* i : all) {
            NMTREEVIEWW nm{};
            FillItem(H(i), nm.itemOld, TVIF_HANDLE | TVIF_PARAM);
            SendNotify(nm.hdr, TVN_DELETEITEMW);
            selectionGone = selectionGone || H(i) == m_hSelected;
        }
        {
            Updating u(m_bUpdating);
            for (QTreeWidgetItem* i : gone) {
                if (!m_live.count(H(i)))
                    continue;
                Forget(i);
                delete i;
            }
        }
        if (selectionGone) {
            NMTREEVIEWW nm{};
            FillItem(m_hSelected, nm.itemOld, TVIF_HANDLE);
            nm.itemOld.hItem = m_hSelected;
            m_hSelected = nullptr;
            Updating u(m_bUpdating);
            t->setCurrentItem(nullptr);
            t->clearSelection();
            SendNotify(nm.hdr, TVN_SELCHANGEDW);
        }
        return TRUE;
    }
    case TVM_EXPAND: {
        QTreeWidgetItem* i = Live(t, reinterpret_cast<HTREEITEM>(lParam));
        if (!i)
            return FALSE;
        Updating u(m_bUpdating);
        switch (wParam & 0x3) {
        case TVE_COLLAPSE:
            i->setExpanded(false);
            break;
        case TVE_EXPAND:
            i->setExpanded(true);
            break;
        case TVE_TOGGLE:
            i->setExpanded(!i->isExpanded());
            break;
        default:
            return FALSE;
        }
        return TRUE;
    }
    case TVM_GETCOUNT: {
        int n = 0;
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            ++n;
        return n;
    }
    case TVM_GETNEXTITEM: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        QTreeWidgetItem* i = Live(t, h);
        QTreeWidgetItem* r = nullptr;
        switch (UINT(wParam)) {
        case TVGN_ROOT:
        case TVGN_FIRSTVISIBLE:
            r = t->topLevelItem(0);
            break;
        case TVGN_CARET:
            r = Q(m_hSelected);
            break;
        case TVGN_CHILD:
            if (!h || h == TVI_ROOT)
                r = t->topLevelItem(0);
            else if (i)
                r = i->child(0);
            break;
        case TVGN_PARENT:
            r = i ? i->parent() : nullptr;
            break;
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
            if (i) {
                QTreeWidgetItem* p = i->parent() ? i->parent() : t->invisibleRootItem();
                int k = p->indexOfChild(i) + (wParam == TVGN_NEXT ? 1 : -1);
                r = k >= 0 && k < p->childCount() ? p->child(k) : nullptr;
            }
            break;
        case TVGN_NEXTVISIBLE:
            r = i ? t->itemBelow(i) : nullptr;
            break;
        case TVGN_PREVIOUSVISIBLE:
            r = i ? t->itemAbove(i) : nullptr;
            break;
        default:
            break;
        }
        return reinterpret_cast<LRESULT>(r);
    }
    case TVM_SELECTITEM:
        if (wParam == TVGN_CARET)
            return Select(reinterpret_cast<HTREEITEM>(lParam), TVC_UNKNOWN);
        return reinterpret_cast<HTREEITEM>(lParam) == nullptr || Live(t, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_ENSUREVISIBLE: {
        QTreeWidgetItem* i = Live(t, reinterpret_cast<HTREEITEM>(lParam));
        if (!i)
            return FALSE;
        Updating u(m_bUpdating);
        for (QTreeWidgetItem* p = i->parent(); p; p = p->parent())
            p->setExpanded(true);
        t->scrollToItem(i);
        return TRUE;
    }
    case TVM_SORTCHILDREN: {
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        QTreeWidgetItem* p = (!h || h == TVI_ROOT) ? t->invisibleRootItem() : Live(t, h);
        if (!p)
            return FALSE;
        Updating u(m_bUpdating);
        std::function<void(QTreeWidgetItem*, bool)> sortUnder = [&](QTreeWidgetItem* at, bool deep) {
            QList<QTreeWidgetItem*> kids = at->takeChildren();
            std::stable_sort(kids.begin(), kids.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
                return QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive) < 0;
            });
            at->addChildren(kids);
            if (deep)
                for (QTreeWidgetItem* k : kids)
                    sortUnder(k, true);
        };
        sortUnder(p, wParam != 0);
        if (m_hSelected)
            t->setCurrentItem(Q(m_hSelected));
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        TVITEMW it{};
        FillItem(reinterpret_cast<HTREEITEM>(wParam), it, TVIF_STATE);
        return it.hItem ? LRESULT(it.state & UINT(lParam)) : 0;
    }
    case TVM_GETITEMW: {
        auto* p = reinterpret_cast<TVITEMW*>(lParam);
        QTreeWidgetItem* i = p ? Live(t, p->hItem) : nullptr;
        if (!i)
            return FALSE;
        UINT mask = p->mask;
        LPWSTR text = p->pszText;
        int cch = p->cchTextMax;
        UINT stateMask = p->stateMask;
        FillItem(p->hItem, *p, mask);
        p->pszText = text;
        p->cchTextMax = cch;
        p->stateMask = stateMask;
        if (mask & TVIF_STATE)
            p->state &= stateMask ? stateMask : 0xFFFFFFFF;
        if (mask & TVIF_TEXT)
            CopyBounded(FromQ(i->text(0)), text, cch);
        return TRUE;
    }
    case TVM_SETITEMW: {
        auto* p = reinterpret_cast<const TVITEMW*>(lParam);
        QTreeWidgetItem* i = p ? Live(t, p->hItem) : nullptr;
        if (!i)
            return FALSE;
        Updating u(m_bUpdating);
        if (p->mask & TVIF_TEXT)
            i->setText(0, ToQ(p->pszText));
        if (p->mask & TVIF_PARAM)
            i->setData(0, kParamRole, qlonglong(p->lParam));
        if (p->mask & TVIF_IMAGE)
            i->setData(0, kImageRole, p->iImage);
        if (p->mask & TVIF_SELECTEDIMAGE)
            i->setData(0, kSelImageRole, p->iSelectedImage);
        if (p->mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))
            t->viewport()->update();
        if (p->mask & TVIF_CHILDREN)
            i->setData(0, kChildrenRole, p->cChildren);
        if (p->mask & TVIF_STATE) {
            if (p->stateMask & TVIS_EXPANDED)
                i->setExpanded(p->state & TVIS_EXPANDED);
            if (p->stateMask & TVIS_BOLD) {
                QFont f = i->font(0);
                f.setBold(p->state & TVIS_BOLD);
                i->setFont(0, f);
            }
        }
        return TRUE;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CTabCtrl ------------------------------------------------------------------------------------

QWidget* CTabCtrl::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    auto* b = new QTabBar(parentWidget);
    b->setExpanding(false);
    b->setDrawBase(true);
    QObject::connect(b, &QTabBar::currentChanged, b, [this](int i) { WidgetChanged(i); });
    return b;
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(lpszItem ? lpszItem : u"");
    return InsertItem(nItem, &it);
}

CString CTabCtrl::GetItemText(int nItem) const
{
    auto* b = qobject_cast<QTabBar*>(m_pWidget);
    return b && nItem >= 0 && nItem < b->count() ? FromQ(b->tabText(nItem)) : CString();
}

void CTabCtrl::WidgetChanged(int index)
{
    auto* b = qobject_cast<QTabBar*>(m_pWidget);
    if (m_bUpdating || !b || index == m_nCur)
        return;
    {
        // Not yet: the parent may refuse to leave the current tab.
        Updating u(m_bUpdating);
        b->setCurrentIndex(m_nCur);
    }
    NMHDR hdr{};
    if (SendNotify(hdr, TCN_SELCHANGING) != 0 || !m_hWnd || index >= b->count())
        return;
    {
        Updating u(m_bUpdating);
        b->setCurrentIndex(index);
    }
    m_nCur = b->currentIndex();
    SendNotify(hdr, TCN_SELCHANGE);
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* b = qobject_cast<QTabBar*>(m_pWidget);
    if (!b)
        return CWnd::DefWindowProc(message, wParam, lParam);
    const int count = b->count();
    switch (message) {
    case TCM_INSERTITEMW: {
        auto* p = reinterpret_cast<const TCITEMW*>(lParam);
        if (!p || int(wParam) < 0)
            return -1;
        int at = std::min(int(wParam), count);
        Updating u(m_bUpdating);
        b->insertTab(at, (p->mask & TCIF_TEXT) ? ToQ(p->pszText) : QString());
        m_data.insert(m_data.begin() + at, (p->mask & TCIF_PARAM) ? p->lParam : 0);
        m_nCur = b->currentIndex();
        return at;
    }
    case TCM_DELETEITEM: {
        int i = int(wParam);
        if (i < 0 || i >= count)
            return FALSE;
        Updating u(m_bUpdating);
        b->removeTab(i);
        m_data.erase(m_data.begin() + i);
        m_nCur = b->currentIndex();
        return TRUE;
    }
    case TCM_DELETEALLITEMS: {
        Updating u(m_bUpdating);
        while (b->count())
            b->removeTab(0);
        m_data.clear();
        m_nCur = -1;
        return TRUE;
    }
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_GETCURSEL:
        return m_nCur;
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || int(wParam) < 0 || int(wParam) >= count)
            return FALSE;
        QRect q = b->tabRect(int(wParam));
        *r = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
        return TRUE;
    }
    case TCM_SETPADDING:
        vx::tabpad::SetPadding(b, LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
        return 0;
    case TCM_SETITEMSIZE:
        return vx::tabpad::SetItemSize(b, LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)),
                                       (GetStyle() & TCS_FIXEDWIDTH) != 0);
    case TCM_ADJUSTRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            vx::tabpad::AdjustRect(b, wParam != 0, (GetStyle() & TCS_BOTTOM) != 0, *r);
        return 0;
    case TCM_HITTEST: {
        auto* h = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!h)
            return -1;
        int i = b->tabAt(QPoint(h->pt.x, h->pt.y));
        h->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return i;
    }
    case TCM_SETCURSEL: {
        int i = int(wParam);
        if (i < 0 || i >= count)
            return -1;
        int old = m_nCur;
        Updating u(m_bUpdating);
        b->setCurrentIndex(i);
        m_nCur = i;
        return old;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        auto* p = reinterpret_cast<TCITEMW*>(lParam);
        int i = int(wParam);
        if (!p || i < 0 || i >= count)
            return FALSE;
        if (message == TCM_SETITEMW) {
            if (p->mask & TCIF_TEXT)
                b->setTabText(i, ToQ(p->pszText));
            if (p->mask & TCIF_PARAM)
                m_data[size_t(i)] = p->lParam;
            return TRUE;
        }
        if (p->mask & TCIF_TEXT)
            CopyBounded(FromQ(b->tabText(i)), p->pszText, p->cchTextMax);
        if (p->mask & TCIF_PARAM)
            p->lParam = m_data[size_t(i)];
        return TRUE;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CSpinButtonCtrl ------------------------------------------------------------------------------

QWidget* CSpinButtonCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* w = new QWidget(parentWidget);
    const bool horz = DWORD(cs.style) & UDS_HORZ;
    QBoxLayout* layout = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(w);
    auto* down = new QToolButton(w);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    up->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    down->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Left/down first in a horizontal control, as it reads.
    if (horz) {
        layout->addWidget(down);
        layout->addWidget(up);
    } else {
        layout->addWidget(up);
        layout->addWidget(down);
    }
    QObject::connect(up, &QToolButton::clicked, w, [this] { Step(+1); });
    QObject::connect(down, &QToolButton::clicked, w, [this] { Step(-1); });
    // The buddy is the control made just before this one.
    if ((DWORD(cs.style) & UDS_AUTOBUDDY) && cs.pParent) {
        std::vector<CWnd*> kids = cs.pParent->GetChildren();
        if (!kids.empty())
            m_hBuddy = kids.back()->m_hWnd;
    }
    return w;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr))));
}

int CSpinButtonCtrl::ReadPos(bool* error)
{
    if (error)
        *error = false;
    CWnd* buddy = CWnd::FromHandle(m_hBuddy);
    if (!buddy || !(GetStyle() & UDS_SETBUDDYINT))
        return m_nPos;
    CString text;
    buddy->GetWindowText(text);
    char16_t sep[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 8);
    QString s = ToQ(text).trimmed();
    if (sep[0])
        s.remove(QString::fromUtf16(sep));
    s.remove(QChar(u' '));
    s.remove(QChar(0xA0));
    s.remove(QChar(0x202F));
    bool ok = false;
    long long v = m_nBase == 16 ? s.toLongLong(&ok, 16) : s.toLongLong(&ok, 10);
    const int lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
    if (!ok || v < lo || v > hi) {
        if (error)
            *error = true;
        return m_nPos;
    }
    m_nPos = int(v);
    return m_nPos;
}

void CSpinButtonCtrl::ShowInBuddy()
{
    CWnd* buddy = CWnd::FromHandle(m_hBuddy);
    if (!buddy || !(GetStyle() & UDS_SETBUDDYINT))
        return;
    QString s;
    if (m_nBase == 16) {
        s = QString::number(uint(m_nPos), 16).toUpper();
    } else {
        s = QString::number(std::abs(qlonglong(m_nPos)));
        char16_t sep[8] = {};
        if (!(GetStyle() & UDS_NOTHOUSANDS) && GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, 8) > 1)
            for (qsizetype i = s.size() - 3; i > 0; i -= 3)
                s.insert(i, QString::fromUtf16(sep));
        if (m_nPos < 0)
            s.prepend(u'-');
    }
    buddy->SetWindowText(FromQ(s).GetString());
}

void CSpinButtonCtrl::Step(int direction)
{
    if (!m_hWnd || !IsWindowEnabled())
        return;
    HWND self = m_hWnd;
    int pos = ReadPos(nullptr);
    NMUPDOWN nm{};
    nm.iPos = pos;
    // An inverted range (lower above upper) runs the other way.
    nm.iDelta = m_nUpper >= m_nLower ? direction : -direction;
    if (SendNotify(nm.hdr, UDN_DELTAPOS) != 0 || !IsWindow(self))
        return;
    const int lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
    long long next = (long long)pos + nm.iDelta;
    if (next > hi)
        next = (GetStyle() & UDS_WRAP) ? lo : hi;
    else if (next < lo)
        next = (GetStyle() & UDS_WRAP) ? hi : lo;
    m_nPos = int(next);
    ShowInBuddy();
    if (CWnd* parent = GetParent()) {
        const UINT msg = (GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        parent->SendMessage(msg, WPARAM(MAKELONG(WORD(SB_THUMBPOSITION), WORD(m_nPos))), reinterpret_cast<LPARAM>(self));
        if (IsWindow(self))
            parent->SendMessage(msg, WPARAM(MAKELONG(WORD(SB_ENDSCROLL), WORD(m_nPos))), reinterpret_cast<LPARAM>(self));
    }
}

LRESULT CSpinButtonCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
    switch (message) {
    case UDM_SETRANGE:
        m_nUpper = SHORT(LOWORD(DWORD(lParam)));
        m_nLower = SHORT(HIWORD(DWORD(lParam)));
        return 0;
    case UDM_GETRANGE:
        return LRESULT(MAKELONG(WORD(m_nUpper), WORD(m_nLower)));
    case UDM_SETRANGE32:
        m_nLower = int(wParam);
        m_nUpper = int(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (auto* p = reinterpret_cast<int*>(wParam))
            *p = m_nLower;
        if (auto* p = reinterpret_cast<int*>(lParam))
            *p = m_nUpper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = m_nPos;
        int want = message == UDM_SETPOS ? int(SHORT(LOWORD(DWORD(lParam)))) : int(lParam);
        m_nPos = std::clamp(want, lo, hi);
        ShowInBuddy();
        return old;
    }
    case UDM_GETPOS: {
        bool error = false;
        int pos = ReadPos(&error);
        return LRESULT(MAKELONG(WORD(pos), WORD(error ? 1 : 0)));
    }
    case UDM_GETPOS32: {
        bool error = false;
        int pos = ReadPos(&error);
        if (auto* p = reinterpret_cast<BOOL*>(lParam))
            *p = error ? TRUE : FALSE;
        return pos;
    }
    case UDM_SETBUDDY: {
        HWND old = m_hBuddy;
        m_hBuddy = reinterpret_cast<HWND>(wParam);
        ShowInBuddy();
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(IsWindow(m_hBuddy) ? m_hBuddy : nullptr);
    case UDM_SETBASE: {
        if (wParam != 10 && wParam != 16)
            return 0;
        int old = m_nBase;
        m_nBase = int(wParam);
        ShowInBuddy();
        return old;
    }
    case UDM_GETBASE:
        return m_nBase;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CSliderCtrl ----------------------------------------------------------------------------------

QWidget* CSliderCtrl::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget)
{
    auto* s = new QSlider((DWORD(cs.style) & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parentWidget);
    s->setRange(0, 100);
    s->setSingleStep(1);
    s->setPageStep(20);
    s->setTickPosition((DWORD(cs.style) & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    QObject::connect(s, &QSlider::actionTriggered, s, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: m_nPendingCode = TB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: m_nPendingCode = TB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: m_nPendingCode = TB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: m_nPendingCode = TB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: m_nPendingCode = TB_TOP; break;
        case QAbstractSlider::SliderToMaximum: m_nPendingCode = TB_BOTTOM; break;
        case QAbstractSlider::SliderMove: m_nPendingCode = TB_THUMBTRACK; break;
        default: m_nPendingCode = -1; break;
        }
    });
    QObject::connect(s, &QSlider::valueChanged, s, [this, s](int) {
        if (m_bUpdating)
            return;
        int code = m_nPendingCode < 0 ? (s->isSliderDown() ? int(TB_THUMBTRACK) : int(TB_THUMBPOSITION)) : m_nPendingCode;
        m_nPendingCode = -1;
        Scroll(UINT(code));
        if (code != int(TB_THUMBTRACK))
            Scroll(TB_ENDTRACK);
    });
    QObject::connect(s, &QSlider::sliderReleased, s, [this] {
        Scroll(TB_THUMBPOSITION);
        Scroll(TB_ENDTRACK);
    });
    return s;
}

void CSliderCtrl::Scroll(UINT code)
{
    auto* s = qobject_cast<QSlider*>(m_pWidget);
    CWnd* parent = GetParent();
    if (!s || !parent || !m_bReady)
        return;
    WORD pos = (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) ? WORD(s->value()) : 0;
    parent->SendMessage((GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, WPARAM(MAKELONG(WORD(code), pos)),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    SendMessage(TBM_SETRANGEMIN, FALSE, LPARAM(nMin));
    SendMessage(TBM_SETRANGEMAX, bRedraw, LPARAM(nMax));
}

void CSliderCtrl::GetRange(int& nMin, int& nMax) const
{
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}

LRESULT CSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* s = qobject_cast<QSlider*>(m_pWidget);
    if (!s)
        return CWnd::DefWindowProc(message, wParam, lParam);
    Updating u(m_bUpdating);
    switch (message) {
    case TBM_GETPOS:
        return s->value();
    case TBM_SETPOS:
        s->setValue(int(lParam));
        return 0;
    case TBM_SETRANGE:
        s->setRange(SHORT(LOWORD(DWORD(lParam))), SHORT(HIWORD(DWORD(lParam))));
        return 0;
    case TBM_SETRANGEMIN:
        s->setMinimum(int(lParam));
        return 0;
    case TBM_SETRANGEMAX:
        s->setMaximum(int(lParam));
        return 0;
    case TBM_GETRANGEMIN:
        return s->minimum();
    case TBM_GETRANGEMAX:
        return s->maximum();
    case TBM_SETTICFREQ:
        s->setTickInterval(int(wParam));
        return 0;
    case TBM_SETPAGESIZE: {
        int old = s->pageStep();
        s->setPageStep(int(lParam));
        return old;
    }
    case TBM_GETPAGESIZE:
        return s->pageStep();
    case TBM_SETLINESIZE: {
        int old = s->singleStep();
        s->setSingleStep(int(lParam));
        return old;
    }
    case TBM_GETLINESIZE:
        return s->singleStep();
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---- CProgressCtrl --------------------------------------------------------------------------------

QWidget* CProgressCtrl::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget)
{
    auto* p = new QProgressBar(parentWidget);
    p->setTextVisible(false);
    p->setRange(0, 100);
    p->setValue(0);
    return p;
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    nLower = m_nLower;
    nUpper = m_nUpper;
}

int CProgressCtrl::SetPosition(int pos)
{
    int old = m_nPos;
    const int lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
    m_nPos = std::clamp(pos, lo, hi);
    if (auto* p = qobject_cast<QProgressBar*>(m_pWidget)) {
        // An empty range would make the bar a busy indicator.
        if (lo == hi)
            p->setRange(0, 1);
        else
            p->setRange(lo, hi);
        p->setValue(lo == hi ? 0 : m_nPos);
    }
    return old;
}

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        LRESULT old = LRESULT(MAKELONG(WORD(m_nLower), WORD(m_nUpper)));
        if (message == PBM_SETRANGE) {
            m_nLower = WORD(LOWORD(DWORD(lParam)));
            m_nUpper = WORD(HIWORD(DWORD(lParam)));
        } else {
            m_nLower = int(wParam);
            m_nUpper = int(lParam);
        }
        SetPosition(m_nPos);
        return old;
    }
    case PBM_GETRANGE:
        if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
            r->iLow = m_nLower;
            r->iHigh = m_nUpper;
        }
        return wParam ? m_nLower : m_nUpper;
    case PBM_SETPOS:
        return SetPosition(int(wParam));
    case PBM_DELTAPOS:
        return SetPosition(int(std::clamp<long long>((long long)m_nPos + int(wParam), INT32_MIN, INT32_MAX)));
    case PBM_GETPOS:
        return m_nPos;
    case PBM_SETSTEP: {
        int old = m_nStep;
        m_nStep = int(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts over from the beginning.
        const int lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
        long long next = (long long)m_nPos + m_nStep;
        if (next > hi)
            next = lo;
        else if (next < lo)
            next = hi;
        return SetPosition(int(next));
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
