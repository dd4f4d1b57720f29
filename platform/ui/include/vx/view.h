// Views: windows that show a document.
#pragma once
#include "vx/doc.h"
#include "vx/wnd.h"

class CDC;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    // Painting goes here, with a paint DC on the view's widget.
    virtual void OnDraw(CDC* pDC);
    void OnPaint() override;
    virtual void OnInitialUpdate();
    // The default repaints the view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    // Own map, then the document's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);

protected:
    CDocument* m_pDocument = nullptr;
    friend class CDocument;
    DECLARE_MESSAGE_MAP()
};

// A view larger than its window: total size, page and line steps, scroll position, all in
// logical units (1:1 with pixels for the text mapping mode).
class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = SIZE{0, 0},
                        const SIZE& sizeLine = SIZE{0, 0});
    CSize GetTotalSize() const { return CSize(m_totalLog.cx, m_totalLog.cy); }
    int GetMapMode() const { return m_nMapMode; }
    CPoint GetScrollPosition() const { return CPoint(m_pos.x, m_pos.y); }
    // Clamped to the range the total size leaves beyond the client area.
    void ScrollToPosition(POINT pt);
    CSize GetPageSize() const { return CSize(m_pageLog.cx, m_pageLog.cy); }
    CSize GetLineSize() const { return CSize(m_lineLog.cx, m_lineLog.cy); }

protected:
    int m_nMapMode = 0;
    SIZE m_totalLog{0, 0};
    SIZE m_pageLog{0, 0};
    SIZE m_lineLog{0, 0};
    POINT m_pos{0, 0};
};
