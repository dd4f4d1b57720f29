// The wave line: one period of a sine wave, or a circular arc, across the object's rectangle,
// drawn as a polyline of 100 points with the object's pen. Also a guide shape of arranged text.
#pragma once
#include "vx/document/vxobj.h"

class CSineObj : public CVxObj {
    DECLARE_SERIAL(CSineObj)
public:
    enum { SINE = 0, ARC = 1 };
    static constexpr int kPointCount = 100;

    CSineObj();
    explicit CSineObj(const RECT& r);

    // The 100 points for the rectangle at the object's angle; answers 100. The wave runs along
    // the x axis at 0 degrees, down at 90, right to left at 180 and up at 270.
    int BuildPoints(POINT* points, int left, int top, int right, int bottom);

    // Handle mode 2: handle 1 moves the centre line, handle 2 the crest.
    int GetHandleCount(int mode) override;
    CPoint GetHandle(int n, int mode) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    using CVxObj::GetHandleCursor;
    int GetHandleCursor(int n, int mode);
    // Hit only within the band the wave swings over.
    BOOL Intersects(const RECT& rect) override;
    UINT HasStyle(UINT mask) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    CVxObj* Clone() override;
    void DrawShape(CDC* dc, const RECT& rect) override;
    void Draw(CDC* dc, UINT flags) override;
    // After the common part six 16-bit words: 0, 1, base, minMax, shape, 0.
    void Serialize(CArchive& ar) override;
    // The draw:sineStyle child: base and minMax in the form of lengths (50 is "5pt").
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;

    int m_shape = SINE;
    // Percent of the extent across the wave, from the top edge at 0 degrees: the centre line
    // and the crest.
    int m_base = 50;
    int m_minMax = 0;

private:
    // The extent across the wave direction and the percentage of a point across it; FALSE for
    // an empty extent.
    BOOL PercentAcross(CPoint point, int& percent) const;
};
