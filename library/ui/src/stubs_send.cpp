/*
 * Answers as an empty list would: no rows, nothing selected, blank names and paths, key index 0.
 */
#include "vx/archive/shelverview.h"

int CShelverView::GetItemCount() const { return 0; }
BOOL CShelverView::IsItemSelected(int) const { return FALSE; }
CString CShelverView::GetItemName(int) const { return CString(); }
CString CShelverView::GetItemPath(int) const { return CString(); }
int CShelverView::GetItemKeyIndex(int) const { return 0; }
