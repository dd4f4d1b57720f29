/*
 * Shows the label files of a folder as a grid of thumbnails. Setting a folder fills the cells with
 * sorted file names but draws nothing; a thumbnail is made when its cell is first painted and is
 * then kept by cell index. Names and pictures are tied together by that index alone, so the
 * pictures have to be dropped whenever the names change. A failed thumbnail is remembered too and
 * is not tried again until another folder is set.
 */
#include "vx/document/layoutfileview.h"

#include "vx/document/thumb.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/document/frameservices.h"
#include "vx/text/textdraw.h"
#include "vx/ui/propsheet.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <utility>

namespace {

// Posted to a property sheet whose gallery page could not draw the chosen file.
constexpr UINT kThumbnailFailed = 1136;

// The file name without its extension.
CString FileTitle(const CString& name)
{
    // A dot in first place does not count as the start of an extension: ".lbx" stays whole, while
    // "a.b.lbx" becomes "a.b".
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

} // namespace

// ---- CLayoutFileView -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLayoutFileView, CMultiCell)

CLayoutFileView::CLayoutFileView() = default;

CLayoutFileView::~CLayoutFileView() = default;

// A null folder stands for the current one. Setting the same folder again returns at once, without
// reading the files or applying selectName and the cell size.
int CLayoutFileView::SetFolder(LPCTSTR folder, int cellWidth, int cellHeight, LPCTSTR selectName)
{
    const CString wanted = folder ? CString(folder) : m_folder;
    if (m_folderSet && wanted == m_folder)
        return m_cellCount;
    m_images.clear();
    // No folder at all lists nothing (not the process's working folder).
    const int count = wanted.IsEmpty() ? 0 : CountLabelFiles(wanted, m_mode);
    int columns = 1, rows = 1;
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        // Whole cells only: a client width of 500 with cells of 120 gives 4 columns. Without a
        // window or a cell size the grid is 1 by 1.
        columns = cellWidth > 0 ? client.Width() / cellWidth : 1;
        rows = cellHeight > 0 ? client.Height() / cellHeight : 1;
    }
    SetCellCount(count, columns, rows, TRUE);
    m_folder = wanted;
    m_folderSet = true;
    if (count == 0) {
        SelectCell(0);
        return 0;
    }
    CStringArray names;
    ListLabelFiles(wanted, m_mode, names);
    // Counting and listing are two separate reads of the folder, so the smaller number is used in
    // case the files changed in between.
    const int listed = std::min(int(names.GetSize()), count);
    for (int i = 0; i < listed; ++i)
        SetCellText(i, names[i]);
    SortCells(listed);
    // The picture slots are created after sorting, because they are addressed by the final cell
    // index.
    m_images.resize(size_t(m_cellCount));
    if (!selectName || SelectCellByText(0, selectName) < 0)
        SelectCell(0);
    return count;
}

// Returns -1 when the selected cell has no text, as in an empty folder.
int CLayoutFileView::GetSelectedName(CString& name) const
{
    GetCellText(m_selected, name);
    return name.IsEmpty() ? -1 : m_selected;
}

// In an entry's state, 0 means not drawn yet, 1 that drawing failed and 2 that the picture is
// there.
BOOL CLayoutFileView::HasImage(int index) const
{
    return index >= 0 && size_t(index) < m_images.size() && m_images[size_t(index)].state == 2;
}

BOOL CLayoutFileView::HasFailed(int index) const
{
    return index >= 0 && size_t(index) < m_images.size() && m_images[size_t(index)].state == 1;
}

std::unique_ptr<QImage> CLayoutFileView::CreateCellImage(int index, const CSize& size)
{
    CString name;
    GetCellText(index, name);
    if (name.IsEmpty() || size.cx <= 0 || size.cy <= 0)
        return nullptr;
    auto image = std::make_unique<QImage>(size.cx, size.cy, QImage::Format_RGB32);
    return DrawCellImage(*image, name, size) ? std::move(image) : nullptr;
}

bool CLayoutFileView::DrawCellImage(QImage& image, const CString& name, const CSize& size)
{
    CDC dc;
    if (!dc.AttachImage(&image))
        return false;
    const RECT cell{0, 0, size.cx, size.cy};
    const bool objects = m_mode == VX_THUMB_OBJECTS;
    dc.FillSolidRect(&cell, objects ? VxGetSysColor(VX_COLOR_WINDOW) : MultiCellSysColor(MultiCellColor::kAppWorkspace));
    const CString path = BuildPath(m_folder, name, nullptr, FALSE);
    CString paper;
    const BOOL drawn = objects ? DrawObjectFileThumbnail(path, &dc, cell, FALSE)
                               : DrawLabelFileThumbnail(path, &paper, &dc, cell, m_mode);
    if (!drawn)
        return false;
    RECT text = cell;
    InflateRect(&text, -2, -3);
    // The caption is placed in pixels, so mapping mode and origins are reset in case the thumbnail
    // drawing changed them. RestoreDC takes this back.
    const int saved = dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(0, 0);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(objects ? VxGetSysColor(VX_COLOR_WINDOWTEXT) : MultiCellSysColor(MultiCellColor::kHighlightText));
    const CString title = FileTitle(name);
    // DT_NOPREFIX keeps an ampersand in a file name from being drawn as an underline.
    dc.DrawText(title, title.GetLength(), &text, DT_BOTTOM | DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (m_mode == VX_THUMB_LABELS && !paper.IsEmpty()) {
        RECT top = cell;
        InflateRect(&top, -2, -3);
        dc.SetTextColor(MultiCellSysColor(MultiCellColor::kInactiveCaptionText));
        dc.DrawText(paper, paper.GetLength(), &top, DT_TOP | DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    dc.RestoreDC(saved);
    return true;
}

void CLayoutFileView::DrawItem(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    CDC* dc = item->pDC;
    const int index = int(item->itemID);
    const CRect cell(item->rcItem);
    if (index >= 0 && size_t(index) < m_images.size() && !cell.IsRectEmpty()) {
        Entry& entry = m_images[size_t(index)];
        // A picture made for another cell size is made again.
        if (entry.state == 2 && (!entry.image || entry.image->width() != cell.Width() ||
                                 entry.image->height() != cell.Height())) {
            entry.image.reset();
            entry.state = 0;
        }
        if (entry.state == 0) {
            entry.image = CreateCellImage(index, CSize(cell.Width(), cell.Height()));
            // Storing the failure as 1 keeps later paints from reading the same file again.
            entry.state = entry.image ? 2 : 1;
            if (!entry.image && (item->itemState & VX_ODS_SELECTED)) {
                // A gallery page tells its sheet that the chosen file cannot be shown.
                CWnd* page = GetParent();
                CWnd* sheet = page ? page->GetParent() : nullptr;
                if (DYNAMIC_DOWNCAST(CPropertyPage, page) && DYNAMIC_DOWNCAST(CPropertySheet, sheet))
                    sheet->PostMessage(kThumbnailFailed, 0, 1);
            }
        }
        if (entry.state == 2) {
            CDC source;
            source.AttachImage(entry.image.get());
            // Copied without scaling; the size check above ensures that picture and cell match.
            dc->BitBlt(cell.left, cell.top, cell.Width(), cell.Height(), &source, 0, 0, SRCCOPY);
        } else {
            dc->FillSolidRect(&cell, MultiCellSysColor(MultiCellColor::kButtonFace));
        }
    } else {
        dc->FillSolidRect(&cell, MultiCellSysColor(MultiCellColor::kButtonFace));
    }
    OnDrawCell(item);
}
