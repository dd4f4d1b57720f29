// Stand-ins for what the frame calls of other windows until those are built.
#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/shelverview.h"

// Fixed answers stand in for the list: no rows, no label editing, sort column -1, and selection
// calls that do nothing. Only two read the view's state: m_nCurrent of 0 or more counts as one
// selected file, and m_strPath is its path.
int CShelverView::GetItemCount() const { return 0; }
int CShelverView::GetSelectedCount() const { return m_nCurrent >= 0 ? 1 : 0; }
BOOL CShelverView::IsEditingLabel() const { return FALSE; }
CString CShelverView::GetFirstSelectedPath() const { return m_strPath; }
void CShelverView::FeedPreview() {}
int CShelverView::GetSortColumn() const { return -1; }
short CShelverView::GetSortDirection() const { return 0; }
void CShelverView::SetSortOrder(int, short) {}
void CShelverView::SortItems(int, short) {}
void CShelverView::SelectItem(int) {}
int CShelverView::SelectItemByPath(const CString&, BOOL) { return -1; }
void CShelverView::EnsureItemVisible(int) {}


