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

class CArchive;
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
    void Append(const CVxString& other);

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

    // Shaping and metrics (not built yet): the font can show every character of the run, and
    // the extents from the glyph arrays without a device context.
    BOOL CanDisplay(const CVxFontInfo& font) const;
    void CalcMetrics();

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

private:
    void Init();
    void CopyAttributes(const CVxString& src);
    // The inner object's box as the run's one glyph.
    void TakeInnerBox();
    void WriteOldForm(CArchive& ar) const;
    void ReadOldForm(CArchive& ar);
};
