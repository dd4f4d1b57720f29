// The file list's thumbnails: the items in view take what the store holds, the maker makes
// the rest in the background, and what it makes is stored as the list has always stored it.
#include "vx/archive/shelverview.h"

#include "vx/archive/editorlink.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/thumbmaker.h"
#include "vx/contents/shelverdoc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/thumbnail.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

// wParam of the view's thumbnail message: the maker's news, a look at what is in view, or a
// second try at storing what was made.
constexpr WPARAM kThumbsMade = 0;
constexpr WPARAM kThumbsInView = 1;
constexpr WPARAM kThumbsRetry = 2;

// The store is the document's one recordset: it is touched only from the program's own loop,
// never from inside a dialog's or a wait's, where a caller may be in the middle of a record.
bool CanTouchStore() { return QThread::currentThread()->loopLevel() <= 1 && !IsInsideWait(); }

std::uint64_t Ticket(std::uint32_t fill, size_t record) { return std::uint64_t(fill) << 32 | std::uint32_t(record); }

} // namespace

std::pair<int, int> CShelverView::VisibleItems() const
{
    auto* tree = qobject_cast<QTreeWidget*>(const_cast<CListCtrl&>(m_list).GetWidget());
    const int count = tree ? tree->topLevelItemCount() : 0;
    if (count == 0)
        return {-1, -1};
    const QRect area = tree->viewport()->rect();
    QTreeWidgetItem* top = tree->itemAt(QPoint(1, 1));
    const int first = top ? tree->indexOfTopLevelItem(top) : 0;
    const int row = std::max(1, tree->visualItemRect(tree->topLevelItem(first)).height());
    const int rows = std::max(1, (area.height() + row - 1) / row);
    return {first, std::min(count - 1, first + rows)};
}

void CShelverView::ScheduleThumbnails(int delayMs)
{
    if (m_nStyle != 0 || m_bThumbsScheduled || !GetSafeHwnd())
        return;
    auto* tree = qobject_cast<QTreeWidget*>(m_list.GetWidget());
    if (!tree)
        return;
    const HWND self = GetSafeHwnd();
    if (!m_bThumbHooks) {
        // Scrolling and resizing bring other items into view.
        m_bThumbHooks = true;
        auto look = [self] { ::PostMessageW(self, kMsgThumbnailsReady, kThumbsInView, 0); };
        QObject::connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, tree, look);
        QObject::connect(tree->verticalScrollBar(), &QScrollBar::rangeChanged, tree, look);
    }
    m_bThumbsScheduled = true;
    if (delayMs <= 0)
        ::PostMessageW(self, kMsgThumbnailsReady, kThumbsInView, 0);
    else
        QTimer::singleShot(delayMs, tree, [self] { ::PostMessageW(self, kMsgThumbnailsReady, kThumbsInView, 0); });
}

void CShelverView::ShowVisibleThumbnails()
{
    m_bThumbsScheduled = false;
    CShelverDoc* doc = GetDocument();
    if (m_nStyle != 0 || m_strThumbTable.IsEmpty() || !doc || !m_list.GetSafeHwnd())
        return;
    if (!CanTouchStore()) {
        ScheduleThumbnails(200);
        return;
    }
    const auto [first, last] = VisibleItems();
    if (first < 0)
        return;
    vx::contents::CContentCtl& c = doc->GetContentCtl();
    bool opened = false;
    for (int i = first; i <= last; ++i) {
        const DWORD_PTR pos = m_list.GetItemData(i);
        if (pos < 1 || pos > m_records.size() || m_thumbStates[pos - 1] != 1)
            continue;
        const size_t record = pos - 1;
        m_thumbStates[record] = 3;
        const FILEOBJECT& r = m_records[record];
        if (!c.OpenTableAt(m_strThumbTable, r.nIndex))
            continue;
        opened = true;
        QImage stored;
        bool stale = false;
        const int answer = doc->ReadStoredThumbnail(&stored, &stale);
        if (answer == 1 && !stored.isNull())
            SetRecordImage(record, AddThumbnailImage(stored));
        if (!stale)
            continue;
        // Not stored, or older than its file: made in the background, the stored one (or the
        // kind's icon) shown meanwhile.
        m_thumbStates[record] = 2;
        GetThumbnailMaker().Ask({r.strPath, ThumbnailImageType(r.strPath), vx::kThumbnailSide, GetSafeHwnd(),
                                 kMsgThumbnailsReady, Ticket(m_nFillNumber, record)});
    }
    if (opened)
        c.CloseRecordset();
}

LRESULT CShelverView::OnThumbnailsReady(WPARAM wParam, LPARAM)
{
    if (wParam == kThumbsInView) {
        m_bThumbsScheduled = false;
        ShowVisibleThumbnails();
        return 0;
    }
    if (wParam == kThumbsMade)
        for (auto& made : GetThumbnailMaker().Take(GetSafeHwnd()))
            m_madeThumbs.emplace_back(made.ticket, std::move(made.picture));
    StoreMadeThumbnails();
    return 0;
}

void CShelverView::StoreMadeThumbnails()
{
    CShelverDoc* doc = GetDocument();
    if (m_madeThumbs.empty() || !doc)
        return;
    if (!CanTouchStore()) {
        const HWND self = GetSafeHwnd();
        if (QWidget* tree = m_list.GetWidget())
            QTimer::singleShot(200, tree, [self] { ::PostMessageW(self, kMsgThumbnailsReady, kThumbsRetry, 0); });
        return;
    }
    vx::contents::CContentCtl& c = doc->GetContentCtl();
    bool opened = false;
    for (const auto& [ticket, picture] : m_madeThumbs) {
        const size_t record = size_t(ticket & 0xFFFFFFFFu);
        // Made for an earlier fill: its record is gone.
        if (ticket >> 32 != m_nFillNumber || record >= m_records.size() || m_thumbStates[record] != 2)
            continue;
        m_thumbStates[record] = 3;
        if (!picture || picture->isNull())
            continue;
        QImage square;
        if (c.OpenTableAt(m_strThumbTable, m_records[record].nIndex)) {
            opened = true;
            doc->StoreThumbnail(*picture, &square);
        }
        if (square.isNull() && !vx::FitImageToSquare(*picture, vx::kThumbnailSide, &square))
            continue;
        SetRecordImage(record, AddThumbnailImage(square));
    }
    m_madeThumbs.clear();
    if (opened)
        c.CloseRecordset();
}

int CShelverView::AddThumbnailImage(const QImage& picture)
{
    CBitmap bitmap;
    if (!bitmap.FromImage(picture.scaled(vx::kThumbnailSide, vx::kThumbnailSide)))
        return -1;
    if (m_list.GetExStyle() & WS_EX_LAYOUTRTL) {
        CBitmap mirrored;
        if (CShelverDoc::MirrorBitmap(nullptr, mirrored, bitmap))
            return CShelverDoc::AddImageWithBlankMask(m_imageList, &mirrored);
    }
    return CShelverDoc::AddImageWithBlankMask(m_imageList, &bitmap);
}

void CShelverView::SetRecordImage(size_t record, int image)
{
    if (image < 0)
        return;
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (m_list.GetItemData(i) != DWORD_PTR(record + 1))
            continue;
        LVITEMW it{};
        it.mask = LVIF_IMAGE;
        it.iItem = i;
        it.iImage = image;
        // A new picture changes no selection: the preview is not fed again.
        m_bSettingImage = true;
        m_list.SetItem(&it);
        m_bSettingImage = false;
        return;
    }
}

int CShelverView::GetThumbnailsUnderWay() const
{
    return int(std::count(m_thumbStates.begin(), m_thumbStates.end(), 2)) + (m_bThumbsScheduled ? 1 : 0) +
           int(m_madeThumbs.size());
}
