// Arranged text: one line of text whose characters follow a guide shape (line, bent line,
// ellipse, rectangle, arc or wave), stretched across the band up to an optional sub line. The
// shapes are the graphic kinds, owned by the object and never on a page's list.
#pragma once
#include "vx/base/collections.h"
#include "vx/document/fontobj.h"
#include "vx/text/shape.h"
#include "vx/textobj/fontinfo.h"

#include <vector>

class CArrangeInputDlg;
class CArrangeSetupDlg;
class CFontDlg;
class CPolyObj;

class CArrangeObj : public CFontObj {
    DECLARE_SERIAL(CArrangeObj)
public:
    enum { LINE = 0, POLYLINE = 1, CIRCLE = 2, RECTANGLE = 3, ARC = 4, SINE = 5 };
    enum { LEFT = 0, CENTER = 1, RIGHT = 2, JUSTIFY = 3, FITTED = 4 };
    enum { TOP = 0, VCENTER = 1, BOTTOM = 2 };

    CArrangeObj();
    explicit CArrangeObj(const RECT& r);
    // From an art text object or a rectangle, ellipse, line or polyline (its guide a copy).
    explicit CArrangeObj(CVxObj* source);
    ~CArrangeObj() override;

    // Guides.
    void CreateGuides();
    void SetGuidePoints(CPolyObj* shape, int left, int top, int right, int bottom, BOOL guide);
    // mode 0: percent to page, mode 1: page to percent, in the object's turned frame.
    void PercentRectToRect(RECT& out, const RECT& p, int mode) const;
    BOOL AdjustGuideRect(CVxObj* shape, const RECT& rect);
    int GetGuideSpacing();
    void CreateGuidesAndFit();
    void FitAroundGuide();

    // Layout (arrange_layout.cpp). Parameters are per mille of the range, for CIRCLE
    // mathematical angles in tenths of a degree.
    void ShapeText();
    // The centre parameter of each placement (n entries), and the pass's alignment.
    std::vector<int> ComputeCharPositions(int* passAlignment = nullptr, int* charWidthUsed = nullptr);
    // The guide's (sub line's) point and direction in tenths at a parameter; FALSE without shape.
    BOOL PointAndAngleAt(CVxObj* shape, int parameter, POINT& point, int& angle);
    // The anchor of a character; band gets the guide-to-sub-line distance (0 without sub line).
    POINT PointOnGuides(int parameter, int* angle, int* band);
    CRect GetTextBounds();
    int HitTestText(CPoint point);

    // Handles: mode 2 edits the guide shapes, every other mode the frame.
    int GetHandleCount(int mode) override;
    CPoint GetHandle(int n, int mode) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;

    // Base slots.
    void Serialize(CArchive& ar) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    void DrawShape(CDC* dc, const RECT& rect) override;
    BOOL SetRect(const RECT& rect) override;
    BOOL MoveBy(int dx, int dy) override;
    BOOL SetAngle(int angle) override;
    void SetDocument(CVxDoc* doc) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    // All settings (mask -1) from the arranged-text panel; a CArrangeTxtStatus gives the
    // settings of the bits in flags only.
    BOOL LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel) override;
    UINT HasStyle(UINT mask) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    BOOL ExchangeGuideXml(CLbxFile* file, vx::XmlElement parent, BOOL storing, CVxObj* shape);

    // The property sheet (arrange_pages.cpp): the input, settings and font pages before the
    // object pages; FALSE when cancelled.
    BOOL EditProperties() override;
    void ExchangePageText(CArrangeInputDlg& page, BOOL toObject);
    // Towards the object the settings become the panel's defaults too, unless toPanel is
    // FALSE (the pages' previews).
    void ExchangePageSettings(CArrangeSetupDlg& page, BOOL toObject, BOOL toPanel = TRUE);
    void ApplyPropertyPages(int oldCategory, CArrangeInputDlg& input, CArrangeSetupDlg& setup, CFontDlg& font);
    BOOL HasFarEastText() const;
    // The face in its installed form of any character set (a far-east text in a font of none),
    // and the text shaped again.
    void UseFarEastFont();
    // Refused while the text holds far-east characters and the font has no multi-byte set.
    void SetFontSettings(const CVxFontInfo& font) override;
    // The reading direction of the object's document, else of the active one, else the
    // program's default for texts of no document.
    BOOL IsRightToLeftReading() const;
    // Shapes again for the direction now in force; a LEFT text turns RIGHT for right to left,
    // a RIGHT one LEFT for left to right.
    void SetReadingDirection(BOOL rightToLeft);

    CVxObj* m_pGuide = nullptr;
    RECT m_rcGuide{};
    CVxObj* m_pSubLine = nullptr;
    RECT m_rcSubLine{};
    CVxObj* m_pCenterLine = nullptr;
    RECT m_rcCenterLine{};
    BOOL m_bReverse = FALSE;
    BOOL m_bKeepShape = FALSE;
    int m_nCategory = LINE;
    int m_nCharWidth = 100;
    int m_nCharGap = 0;
    int m_nOrient = 0;
    int m_nBaselineOffset = 0;
    int m_nRangeBegin = 0;
    int m_nRangeEnd = 100;
    int m_nAlignment = CENTER;
    int m_nVAlignment = BOTTOM;
    BOOL m_bPreviewGuide = FALSE;
    BOOL m_bPreviewScale = FALSE;
    CUIntArray m_advance;
    CString m_strText;
    CWordArray m_glyphs;
    CArray<GOFFSET, const GOFFSET&> m_glyphOffset;
    BOOL m_bGlyphIndex = FALSE;
    CVxFontInfo m_fontKept;
    int m_nCharHeight = 0;
    int m_nBandHeight = 0;
    // Shaping results kept beside the glyphs: the average character width of the font at its
    // natural width, in tenths of a point.
    int m_nAveCharWidth = 0;

    // Settings read from a file brought within what the layout can walk: widths and gaps
    // within 0..1000 percent, ranges within a turn and a half either way.
    void ClampReadSettings();

private:
    // The guide's and the sub line's page rectangles from their percentages.
    void ApplyGuideRects();
    void Init();
    void InitFromShape(CVxObj* source);
    void InitFromArtText(CVxObj* source);
    CVxObj* MakeGuideShape() const;
    void DeleteShapes();
    // The guide path's points and segment lengths in tenths (not CIRCLE).
    void BuildGuidePath(CVxObj* shape, std::vector<POINT>& points, std::vector<int>& lengths);
    void DrawArrangedText(CDC* dc, UINT flags);
};

// The character angle in tenths for an orientation, a guide angle and the object angle.
int ArrangeApplyOrientation(int orient, int guideAngle, int objectAngle);
// Whether the commands that add text to a shape apply to the object (715: inside a shape).
BOOL CanAddTextAlongObject(CVxObj* obj, int command);

constexpr UINT IDS_VX_ARRANGE_TYPE = 13800;
constexpr UINT IDS_VX_ARRANGE_CONVERT = 13803;
