// A run of label text: UTF-16 characters drawn with one font description, its attributes and
// an optional inner object, with its lbl record and its part of the lbx string item.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/types.h"
#include "vx/object/object.h"
#include "vx/storage/xml.h"
#include "vx/text/font.h"
#include "vx/text/shape.h"
#include "vx/textobj/fontinfo.h"

#include <vector>

class CArchive;
class CDC;
class CLayoutPageList;
class CLbxFile;
class CTextObj;
class CVxDoc;
class CVxObj;

constexpr WORD VX_INNER_OBJECT_CHAR = 0x7F;
constexpr WORD VX_INNER_OBJECT_GLYPH = 0x7FFF;
constexpr WORD VX_UNSHAPED_GLYPH = 0xFFFF;
// The run's own layout version in its lbl record.
constexpr DWORD VX_RUN_LAYOUT_VERSION = 300;

// FontPixelUnit of section "Font", 1..64; read by every construction.
extern int g_nFontPixelUnit;
// Set while a text adapts itself to a printer model: measuring drops the internal leading.
extern BOOL g_bDropInternalLeading;
// U+3000 when the resource library's string 14607 holds two characters or more, else U+0020.
extern WCHAR g_chWideSpace;

class CVxString : public CObject, public CWordArray {
    DECLARE_SERIAL(CVxString)
public:
    CVxString();
    explicit CVxString(const CVxFontInfo& font);
    explicit CVxString(CTextObj* owner);
    // Takes ownership of inner.
    explicit CVxString(CVxObj* inner);
    // Characters and attributes only: no inner object, no shaping results.
    CVxString(const CVxString& src);
    // Everything, the inner object as a copy of the source's.
    CVxString operator=(const CVxString& src);
    ~CVxString() override;

    void Serialize(CArchive& ar) override;
    // The run's part of a string-item element.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL save);

    // Editing, by character index.
    void Insert(int pos, const WCHAR* chars, int count);
    void Delete(int pos, int count);
    // Without measure the run is left to be shaped by its caller (merging many runs).
    void Append(const CVxString& other, BOOL measure = TRUE);
    // A new run of the characters from..from+count-1 with this run's font and attributes, its
    // script item kept; no inner object, no marks, not shaped.
    CVxString* CopyPiece(int from, int count) const;

    void GetText(CString& out) const;
    BOOL HasFarEastChars() const;
    BOOL HasVisibleChars() const;
    BOOL IsInsideCluster(int i, BOOL logical) const;
    BOOL IsJoinedPair(int i, BOOL logical) const;
    BOOL IsZeroAdvance(int i) const;
    BOOL CanInsertThai(int pos, WCHAR ch) const;
    int GetBreakKind() const;
    int FindClusterStart(int pos, BOOL forward) const;
    int CountCaretStops() const;
    COLORREF GetBackColor() const { return m_crBack; }
    BOOL IsRightToLeft() const { return m_item.a.fRTL != 0; }

    void SetFont(const CVxFontInfo& font, int mask);
    void SetFontSize(int width, int size);
    int SetLayoutOption(int value);
    void SetOffset(int x, int y);
    void MoveBy(int dx, int dy);
    BOOL SetAngle(int angle);
    void SetVertical(BOOL flag);
    void SetDocument(CVxDoc* doc);
    void TakeBackColor(CVxObj* obj);
    void SetExtraSpacing(const CUIntArray* spaces, int start);

    // Shaping and metrics, in tenths of a point whatever the device (vxstring_metrics.cpp).
    void SetScriptItem(const SCRIPT_ITEM& item);
    // Shapes and measures the run; the DC only serves an inner object re-laying itself out.
    void CalcMetrics(CDC* dc = nullptr, BOOL refresh = FALSE);
    // The font the run is measured and drawn with ("@" face and 900 more for vertical CJK).
    void GetDrawLogFont(LOGFONTW& lf) const;
    // The measuring font; m_nAveCharWidth from the font at its natural width.
    std::shared_ptr<const vx::Font> SelectMeasureFont(const LOGFONTW& lf);
    int PrepareShapeBuffers();
    void MeasureGlyphs(const vx::Font& font, int glyphCount);
    void CalcExtent(int count, const TEXTMETRICW& tm);
    int GetEffectStrokeWidth() const;
    // The effect's margins for stroke width w, turned by the run's angle.
    void GetEffectMargins(RECT& out, int w) const;
    void AddEffectExtents();
    void RefreshInner(CDC* dc, BOOL refresh);
    // Whether that font shows every character of the run.
    BOOL CanDisplay(const CVxFontInfo& font) const;
    // m_nAngle, plus 900 for a vertical run, below 3600.
    int GetEffectiveAngle() const;
    // A vertical run in a font without a multi-byte character set: one cell per glyph.
    BOOL IsVerticalSingleByte() const;
    // One character-spacing gap: m_nCharSpacing percent of tmHeight (vertical single-byte) or
    // of tmAveCharWidth.
    int GetSpacingGap() const;
    // The width correction of the active page's printer and whether the page prints on one.
    void SetPrinterInfo(const CLayoutPageList* pages);

    // Geometry and fitting (vxstring_geometry.cpp).
    int PlaceInLine(int lineAngle, const RECT& line, int along, int across);
    void GetCharMetrics(int i, GLYPHMETRICS& gm) const;
    CSize GetExtent(CDC* dc, int first, int last, BOOL keepCR, BOOL withSpacing) const;
    int HitTest(CDC* dc, int lineAngle, int x, int y, BOOL keepCR) const;
    void GetRangeRect(RECT& out, CDC* dc, int from, int to, BOOL keepCR) const;
    void GetCaretPos(CDC* dc, int pos, SIZE& size, POINT& point, BOOL keepCR) const;
    void HighlightRange(RECT& out, CDC* dc, int from, int to, BOOL outlineOnly, BOOL keepCR) const;
    void GetInkRect(RECT& out, CDC* dc);
    BOOL FitToBox(CDC* dc, int width, int height, int sizeLimit);

    // Drawing and effects (vxstring_draw.cpp).
    void Draw(CDC* dc, UINT flags);
    void DrawGlyphText(CDC* dc, UINT flags);
    void DrawOutlines(CDC* dc, UINT flags);
    void DrawStriped(CDC* dc, UINT flags);
    void DrawLines(CDC* dc, UINT flags);
    void DrawLineAt(CDC* dc, int offset);
    // The FRAMEOUT box; FALSE (nothing drawn) for other effects.
    BOOL DrawFrameOut(CDC* dc, UINT flags, BOOL fromLeft, BOOL toRight, int lineScale);
    // The first character alone, by character code, as outline polygons at any angle.
    void DrawArtChar(CDC* dc, UINT flags);
    void AdjustFontForDevice(CDC* dc, UINT flags, LOGFONTW& lf) const;
    // Moves the start point for the alignment; the SetTextAlign flags to draw with.
    UINT AlignStart(int& x, int& y, const TEXTMETRICW& tm, double angle, int inkWidth) const;
    void AdvancePen(int& x, int& y, const TEXTMETRICW& tm, int glyph, int angle, BOOL flag) const;
    // The owner's extra space after each glyph, found once for a run: drawing glyph by glyph
    // with it keeps the time linear in the length of the run.
    std::vector<int> PenExtras() const;
    void AdvancePen(int& x, int& y, const TEXTMETRICW& tm, int glyph, int angle, BOOL flag,
                    const std::vector<int>& extras) const;
    // How far the pen moves along the run after the glyph; AdvancePen turns it by the angle.
    int PenStep(const TEXTMETRICW& tm, int glyph, BOOL flag, const std::vector<int>& extras) const;

    CArray<SCRIPT_VISATTR, const SCRIPT_VISATTR&> m_visAttr;
    CUIntArray m_advance;
    CArray<GOFFSET, const GOFFSET&> m_glyphOffset;
    CWordArray m_logClust;
    SCRIPT_ITEM m_item{};
    int m_nItem = -1;
    CWordArray m_glyphs;
    POINT m_ptPos{};
    int m_cx = 0;
    int m_cy = 0;
    int m_nAscent = 0;
    int m_nInkLeft = 0;
    int m_nInkRight = 0;
    CVxFontInfo m_font;
    UINT m_nTextAlign = 24;
    int m_nAngle = 0;
    BOOL m_bVertical = FALSE;
    int m_nMaxAscent = 0;
    int m_nMaxDescent = 0;
    COLORREF m_crBack = 0xFFFFFF;
    BOOL m_bLineEnd = FALSE;
    BOOL m_bLineEndHold = FALSE;
    BOOL m_bEmbedded = FALSE;
    // gmBlackBoxX 0xFFFFFFFF: not measured yet.
    CArray<GLYPHMETRICS, const GLYPHMETRICS&> m_glyphMetrics;
    int m_nEffectWidth = 0;
    int m_nLineShift = 0;
    int m_nAveCharWidth = 0;
    BOOL m_bPrinterFlag = FALSE;
    CVxObj* m_pInner = nullptr;
    int m_nCharSpacing = 0;
    BOOL m_bInnerDirty = FALSE;
    CUIntArray m_extraSpace;
    int m_nExtraBefore = 0;
    BOOL m_bBreakMark = FALSE;
    BOOL m_bBreakMarkHold = FALSE;
    int m_nWidthAdjust = 0;
    OUTLINETEXTMETRICW m_otm{};
    // Characters inserted since the run was last shaped.
    BOOL m_bUnshaped = FALSE;

private:
    void Init();
    void CopyAttributes(const CVxString& src);
    // The inner object's box appended as the run's one glyph, when the run is built around it.
    void InitInnerBox();
    // The run's metrics from the inner object's rectangle, when it is measured.
    void TakeInnerBox();
    void WriteOldForm(CArchive& ar) const;
    void ReadOldForm(CArchive& ar);
};
