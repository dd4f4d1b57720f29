#include "vx/archive/preview.h"

IMPLEMENT_DYNCREATE(CPreView, CView)

CPreView::CPreView() = default;
CPreView::~CPreView() = default;

BOOL CPreView::SetFile(const CString&, const CString&)
{
    return TRUE;
}
BOOL CPreView::SetMessage(int)
{
    return TRUE;
}
void CPreView::ClearMessage() {}
void CPreView::SetZoom(int, BOOL) {}
LRESULT CPreView::OnReload(WPARAM, LPARAM)
{
    return 0;
}
