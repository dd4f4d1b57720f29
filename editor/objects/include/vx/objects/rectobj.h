// The closed box shapes: rectangle, rounded rectangle and ellipse, drawn with the object's pen
// and brush. Also a guide shape of arranged text.
#pragma once
#include "vx/document/vxobj.h"

#include <cstddef>

class CRectObj : public CVxObj {
    DECLARE_SERIAL(CRectObj)
public:
    enum { RECTANGLE = 0, ROUNDRECT = 1, ELLIPSE = 2 };

    // Corners 0 by 0.
    CRectObj();
    // Corners a quarter of the shorter side.
    explicit CRectObj(const RECT& r);

    CVxObj* Clone() override;
    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    int GetHandleCount(int mode) override;
    // Handle 9 of a rounded rectangle sets the corner size.
    CPoint GetHandle(int n, int mode) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    void DragHandle(CDC* dc, int n, CPoint point, int mode, RECT* outRect) override;
    // The corners scale with the shorter side.
    BOOL SetRect(const RECT& rect) override;
    // A quarter turn exchanges the corner width and height.
    BOOL SetAngle(int angle) override;
    // Rounded and elliptic shapes are hit only inside their outline.
    BOOL Intersects(const RECT& rect) override;
    void DrawShape(CDC* dc, const RECT& rect) override;
    void Draw(CDC* dc, UINT flags) override;
    // After the common part: 16-bit 0, 16-bit shape, corner width and height (32 bits each).
    void Serialize(CArchive& ar) override;
    // The draw:rectStyle child; a missing one leaves the fields as they are.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The 14 bytes of the oldest files' record that follow its common part: shape code, pen
    // style and width, fill pattern and no-fill flag. 14, or 0 when fewer bytes are given.
    std::size_t ReadLegacy(const BYTE* data, std::size_t size);

    // quarter: both corners a quarter of the shorter side; else each kept within 1 and the
    // width (height).
    void AdjustCornerRadius(BOOL quarter);

    int m_shape = RECTANGLE;
    int m_cornerWidth = 0;
    int m_cornerHeight = 0;
};

// The keywords of draw:rectStyle's "shape".
extern const char16_t* const kRectShapeKeywords;
