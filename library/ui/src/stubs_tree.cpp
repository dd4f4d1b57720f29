/*
 * Answers for CShelverView as for an empty list: a loop bounded by GetItemCount never runs, and
 * paths come back empty.
 */
#include "vx/archive/shelverview.h"

CString CShelverView::GetFirstSelectedFolderPath() const { return CString(); }
CString CShelverView::GetItemPath(int) const { return CString(); }
int CShelverView::GetItemCount() const { return 0; }
void CShelverView::SelectItemFocused(int) {}
void CShelverView::EnsureLastSelectedVisible() {}
bool CShelverView::IsClipboardCopy() const { return true; }
void CShelverView::GetSelectedRecords(std::vector<CString>& filePaths, std::vector<int>& folderIds) const
{
    // Both outputs are emptied, so earlier contents never pass for a selection.
    filePaths.clear();
    folderIds.clear();
}
