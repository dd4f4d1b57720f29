// Views: windows that show a document.
#pragma once
#include "vx/ui/doc.h"
#include "vx/ui/wnd.h"

class CDC;
struct CPrintInfo;
class COleDataObject;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    ~CView() override;
    CDocument* GetDocument() const { return m_pDocument; }
    // Painting goes here, with a paint DC on the view's widget.
    virtual void OnDraw(CDC* pDC);
    // Sets the DC up before OnDraw (and before printing); the default does nothing.
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
    // Paints through OnPrepareDC and OnDraw.
    void OnPaint() override;
    virtual void OnInitialUpdate();
    // The default repaints the view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    // Drops on a view whose window has a registered COleDropTarget; the defaults refuse.
    virtual DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point);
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

// A view larger than its window. Sizes are given in logical units of the mapping mode and kept
// in device pixels (MM_TEXT 1:1; the English and metric modes through the screen's pixels per
// inch, 96 when unknown). The window's own scroll bars show and hide as the total size needs
// them; their positions are the device scroll position. OnPrepareDC moves the viewport origin
// by the scroll position, so OnDraw draws in document coordinates.
class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    // Zero page or line steps take the classic defaults: a tenth of the total per page, a
    // tenth of that per line.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = SIZE{0, 0},
                        const SIZE& sizeLine = SIZE{0, 0});
    CSize GetTotalSize() const { return CSize(m_totalLog.cx, m_totalLog.cy); }
    int GetMapMode() const { return m_nMapMode; }
    // In logical units.
    CPoint GetScrollPosition() const;
    // In device pixels.
    CPoint GetDeviceScrollPosition() const;
    // Logical units; clamped to the range the total size leaves beyond the client area.
    void ScrollToPosition(POINT pt);
    CSize GetPageSize() const { return CSize(m_pageLog.cx, m_pageLog.cy); }
    CSize GetLineSize() const { return CSize(m_lineLog.cx, m_lineLog.cy); }
    // Device sizes of the steps.
    CSize GetDevicePageSize() const { return CSize(m_pageDev.cx, m_pageDev.cy); }
    CSize GetDeviceLineSize() const { return CSize(m_lineDev.cx, m_lineDev.cy); }
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

    // Scrolls by one of the SB_ codes; TRUE when the position changed.
    BOOL OnScroll(UINT nScrollCode, UINT nPos, int nBar);
    // Scrolls by device pixels, limited to the range; TRUE when the position changed.
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnSize(UINT nType, int cx, int cy);

protected:
    // Shows or hides the bars and sets their ranges for the client size.
    void UpdateBars();
    int ToDevice(int v, bool vertical) const;
    int ToLogical(int v, bool vertical) const;
    int m_nMapMode = 0;
    SIZE m_totalLog{0, 0};
    SIZE m_pageLog{0, 0};
    SIZE m_lineLog{0, 0};
    SIZE m_totalDev{0, 0};
    SIZE m_pageDev{0, 0};
    SIZE m_lineDev{0, 0};
    bool m_bInsideUpdate = false;
    DECLARE_MESSAGE_MAP()
};
