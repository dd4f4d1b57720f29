// Drawing of the tools' feedback: a DC on the view's overlay, where every drawing inverts what
// is under it, so the same drawing a second time erases it. The page image is never redrawn
// for it.
#pragma once
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"

class CVxView;

class CFeedbackDC : public CDC {
public:
    // docMapping: the view's document mapping (else client pixels).
    explicit CFeedbackDC(CVxView* view, BOOL docMapping = TRUE);
    ~CFeedbackDC() override;
    CFeedbackDC(const CFeedbackDC&) = delete;
    CFeedbackDC& operator=(const CFeedbackDC&) = delete;

    // A document rectangle in client pixels, normalised (the view's conversion would mark its
    // page image stale).
    CRect ToClient(const RECT& doc);
    // A dotted one-pixel outline in client pixels.
    void FocusRect(const RECT& client);
    // A solid border of the given thickness inside the client rectangle.
    void DragRect(const RECT& client, SIZE border);
    // R2_NOT, transparent background, a dotted pen of width 0 and the null brush, for the
    // objects' outline shapes.
    void SelectShapePen();

private:
    void InvertPixel(int x, int y);
    CVxView* m_view;
    CPen m_pen;
    CPen* m_oldPen = nullptr;
    CGdiObject* m_oldBrush = nullptr;
    BOOL m_bShapePen = FALSE;
};
