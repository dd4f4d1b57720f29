#include "vx/archive/folderview.h"

#include "vx/contents/shelverdoc.h"

IMPLEMENT_DYNCREATE(CFolderView, CView)

CFolderView::CFolderView() = default;
CFolderView::~CFolderView() = default;

CShelverDoc* CFolderView::GetDocument() const
{
    return dynamic_cast<CShelverDoc*>(m_pDocument);
}

BOOL CFolderView::RefreshTree(BOOL)
{
    return TRUE;
}
FolderNode* CFolderView::GetSelectedFolder() const
{
    return nullptr;
}
FolderNode* CFolderView::GetContextFolder() const
{
    return nullptr;
}
CString CFolderView::GetSelectedFolderPath(BOOL) const
{
    return CString();
}
CString CFolderView::GetSelectedFolderDisplayPath() const
{
    return CString();
}
void CFolderView::SelectFolderByPath(const CString&) {}
void CFolderView::RebuildTransferPrinters() {}
