// The cut lines of a page: a regular interval and free cuts along the tape, the cuts in force
// between them, the labels they divide the page into, and both file forms of the set.
// Positions are tenths of a point along the tape from the page's start edge: x on a landscape
// page (vertical cut lines), y on a portrait one.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/types.h"
#include "vx/object/object.h"

class CVxDoc;
class CDC;
class CArchive;
class CLbxFile;
class CLayoutSheet;
namespace vx {
class XmlElement;
}

// Message shown when a free cut lies too close to another one or outside the range.
constexpr UINT VX_IDS_CUT_TOO_CLOSE = 2900;
// The most cuts in force on one page.
constexpr INT_PTR VX_MAX_CUTS = 0xFFFF;

class CCutline : public CObject {
    DECLARE_DYNCREATE(CCutline)
public:
    CCutline() = default;
    ~CCutline() override = default;
    CCutline(const CCutline&) = delete;
    // Copies the interval, both lists and the document.
    CCutline& operator=(const CCutline& other);

    void SetDocument(CVxDoc* doc) { m_document = doc; }

    // Whether cuts apply to the active page at all: tape media without the fixed-length bits.
    BOOL HasCutLines() const;
    // The smallest distance between two cuts.
    int GetMinCutDistance() const;
    // The range a cut may lie in; returns the minimum distance.
    int GetCutRange(int& low, int& high) const;
    // Rebuilds the cuts in force from the free cuts and the interval.
    void CollectCuts();
    // The number of cuts that divide the label; with autoLength on an automatic-length sheet
    // only those up to the used length.
    int GetCutCount(BOOL autoLength);
    // Printable and paper rectangles of label index (from 0).
    CRect GetLabelRect(int index, BOOL autoLength);
    CRect GetLabelPaperRect(int index, BOOL autoLength);
    // Clips dc to the printable parts of the labels; the number of labels (the cut count when
    // below 1: nothing clipped then).
    int ClipToLabels(CDC* dc);
    // Appends the counted cuts in device units (x, or y with useY); returns their count.
    int GetCutsInDevice(CDWordArray& out, CDC* dc, BOOL autoLength, BOOL useY);
    BOOL IsRegularCut(int index) const;
    // 2 a regular cut, 1 a free cut within tolerance of the point's coordinate, 0 none.
    int HitCut(CPoint point, BOOL vertical, int tolerance) const;
    int FindFreeCut(int position) const;
    BOOL AddFreeCut(int x, int y);
    BOOL RemoveFreeCut(int x, int y);
    BOOL MoveFreeCut(int newX, int newY, int oldX, int oldY);
    // The paper rectangle with its extent along the tape limited to the cut range.
    void GetDragRange(RECT& out) const;

    // What the label drawing asks: the cuts in device units, all of them on the screen and the
    // counted ones when dc prints; and whether cut index lies past the counted ones.
    int GetDevicePositions(CDWordArray& out, CDC* dc, BOOL useY);
    int ClipToLabelCells(CDC* dc) { return ClipToLabels(dc); }
    BOOL IsOutsidePrintableRange(int index);

    // The cut-line record of a page in lbl files and its style:cutLine element in lbx files.
    void Serialize(CArchive& ar) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement sheet, BOOL storing);

    WORD m_kind = 0;
    // Distance between regular cuts (0: none).
    int m_interval = 0;
    // The free cuts, ascending as placed.
    CDWordArray m_positions;
    // The cuts in force.
    CDWordArray m_collected;
    CVxDoc* m_document = nullptr;
    int m_cachedCount = -1;

private:
    const CLayoutSheet* Sheet() const;
    bool IsActivePageSet() const;
    // The coordinate along the tape.
    int Along(int x, int y) const;
    bool AddAt(int position);
};
