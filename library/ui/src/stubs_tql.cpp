/*
 * Gives a set of CShelverView members fixed neutral answers: selecting by path changes nothing,
 * both printer questions are FALSE, the key index is 0, and the texts and file list are empty,
 * whichever row is asked for.
 */
#include "vx/archive/folderview.h"
#include "vx/archive/progressdlg.h"
#include "vx/archive/shelverview.h"
#include "vx/contents/shelverlinks.h"
#include "vx/ui/msgbox.h"


void CShelverView::SelectItemByPath(const CString&) {}
BOOL CShelverView::IsPrinterContents() const
{
    return FALSE;
}
BOOL CShelverView::IsNetworkPrinter() const
{
    return FALSE;
}
std::vector<vx::contents::TransferFileItem> CShelverView::GetSelectedPrinterFiles() const
{
    return {};
}
int CShelverView::GetItemKeyIndex(int) const
{
    return 0;
}
CString CShelverView::GetItemSizeText(int) const
{
    return CString();
}
CString CShelverView::GetItemKindText(int) const
{
    return CString();
}
CString CShelverView::GetItemTimeText(int) const
{
    return CString();
}
CString CShelverView::GetItemKeyName(int) const
{
    return CString();
}
