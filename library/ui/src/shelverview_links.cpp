// What the other windows read and do in the file list: counts, selections, the printer files
// and the file property sheet.
#include "vx/archive/pages.h"
#include "vx/archive/sheets.h"
#include "vx/archive/shelverview.h"
#include "vx/ui/app.h"
#include "vx/contents/shelverlinks.h"
#include "vx/ui/propsheet.h"

#include <algorithm>
#include <cstring>

// Gives other windows the list's rows as FILEOBJECT data and lets them move its selection.
// Selected rows come from SelectedItems and are turned into records by RecordOf; a row without a
// record is skipped. Methods that use m_list directly test its window handle first, so before the
// list exists they return 0, FALSE or -1, or do nothing. The property sheet at the end uses none
// of this state.
int CShelverView::GetItemCount() const
{
    return m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0;
}

int CShelverView::GetSelectedCount() const
{
    return m_list.GetSafeHwnd() ? int(m_list.GetSelectedCount()) : 0;
}

BOOL CShelverView::IsItemSelected(int n) const
{
    return m_list.GetSafeHwnd() && n >= 0 && (m_list.GetItemState(n, LVIS_SELECTED) & LVIS_SELECTED) ? TRUE : FALSE;
}

CString CShelverView::GetFirstSelectedPath() const
{
    const std::vector<int> items = SelectedItems();
    return items.empty() ? CString() : GetItemPath(items.front());
}

CString CShelverView::GetFirstSelectedFolderPath() const
{
    const std::vector<int> items = SelectedItems();
    const FILEOBJECT* r = items.empty() ? nullptr : RecordOf(items.front());
    return r ? r->strFolder : CString();
}

// The two vectors stay parallel: entry k of each comes from the same record, and a row without a
// record adds to neither.
void CShelverView::GetSelectedRecords(std::vector<CString>& filePaths, std::vector<int>& folderIds) const
{
    filePaths.clear();
    folderIds.clear();
    for (int i : SelectedItems())
        if (const FILEOBJECT* r = RecordOf(i)) {
            filePaths.push_back(r->strPath);
            folderIds.push_back(r->nFolderId);
        }
}

std::vector<vx::contents::TransferFileItem> CShelverView::GetSelectedPrinterFiles() const
{
    std::vector<vx::contents::TransferFileItem> out;
    for (int i : SelectedItems())
        if (const FILEOBJECT* r = RecordOf(i)) {
            vx::contents::TransferFileItem item;
            item.fileName = r->strTitle;
            item.header = r->fileHeader;
            out.push_back(std::move(item));
        }
    return out;
}

// Feeds only for exactly one selected row; with none or several, nothing is shown anew.
void CShelverView::FeedPreview()
{
    if (m_list.GetSafeHwnd() && m_list.GetSelectedCount() == 1)
        ShowCurrentItem(m_list.GetNextItem(-1, LVNI_SELECTED));
}

void CShelverView::SelectItem(int index)
{
    if (!m_list.GetSafeHwnd())
        return;
    // Item -1 means every row, so the old selection goes first; an index out of range therefore
    // leaves nothing selected.
    m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (index >= 0 && index < m_list.GetItemCount())
        m_list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Unlike SelectItem, this adds to the selection, as no other row is deselected.
void CShelverView::SelectItemFocused(int n)
{
    if (m_list.GetSafeHwnd() && n >= 0 && n < m_list.GetItemCount())
        m_list.SetItemState(n, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int CShelverView::SelectItemByPath(const CString& path, BOOL bKeepOthers)
{
    if (!m_list.GetSafeHwnd())
        return -1;
    // Cleared before the search, so a path that is not found returns -1 with nothing selected.
    if (!bKeepOthers)
        m_list.SetItemState(-1, 0, LVIS_SELECTED);
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i)
        if (const FILEOBJECT* r = RecordOf(i); r && r->strPath == path) {
            m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            return i;
        }
    return -1;
}

void CShelverView::EnsureItemVisible(int index)
{
    if (m_list.GetSafeHwnd() && index >= 0)
        m_list.EnsureVisible(index, FALSE);
}

int RunFilePropertySheet(CWnd* pParent, int nSide, const CString& title)
{
    CRtlPropertySheet sheet(title.GetString(), pParent);
    MirrorSheetWithFrame(sheet, AfxGetMainWnd());
    CPageFileLib library;
    CPageFileTrn transfer;
    // Side 1 gets the transfer page; any other value, such as 0 or 2, gets the library page.
    if (nSide == 1)
        sheet.AddPage(&transfer);
    else
        sheet.AddPage(&library);
    return int(sheet.DoModal());
}
