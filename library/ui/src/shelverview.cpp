#include "vx/archive/shelverview.h"

#include "vx/contents/shelverdoc.h"

IMPLEMENT_DYNCREATE(CShelverView, CView)

CShelverView::CShelverView() = default;
CShelverView::~CShelverView() = default;

CShelverDoc* CShelverView::GetDocument() const
{
    return dynamic_cast<CShelverDoc*>(m_pDocument);
}

void CShelverView::RefreshItems(int, bool, bool) {}
void CShelverView::ShowThumbnails(bool) { m_nStyle = 0; }
void CShelverView::ShowIcons(bool) { m_nStyle = 1; }
void CShelverView::ShowSmallIcons(bool) { m_nStyle = 2; }
void CShelverView::ShowList(bool) { m_nStyle = 3; }
void CShelverView::ShowDetails(bool) { m_nStyle = 4; }
void CShelverView::SelectRequestedItem() {}
