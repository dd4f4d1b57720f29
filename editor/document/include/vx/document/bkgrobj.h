// The page background: a plain label object that fills the sheet with a brush colour or a
// pattern. Every page owns one; it is saved with the page.
#pragma once
#include "vx/document/vxobj.h"

#include <cstddef>

class CBkgrObj : public CVxObj {
    DECLARE_SERIAL(CBkgrObj)
public:
    // Brush style NULL, colour 0, pattern 0, white behind the pattern.
    CBkgrObj();

    // The base record, then one 16-bit word (0; read and ignored).
    void Serialize(CArchive& ar) override;
    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    CVxObj* Clone() override;
    // Nothing for style NULL without a pattern; else the rectangle filled with the pattern
    // (the texture library's for the bitmap-pattern styles) or the brush colour.
    void Draw(CDC* dc, UINT flags) override;
    // The object property sheet titled by string 17800 with the line/fill and colour pages.
    BOOL EditProperties() override;
    // The page's style:backGround element under parent (the base objectStyle is not used).
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing) override;

    BOOL HasFill() const;
    // The brush colour when a style and a pattern are set, else white.
    COLORREF GetPaperColor() const;
    // Style NULL, the brush colour from the 32-bit word at byte 82 of the record, the
    // background colour from the one at byte 78; FALSE when the record is shorter.
    BOOL SetFromLegacyRecord(const BYTE* record, std::size_t size);
    // The profile defaults, section "Objects\BackGround".
    void LoadDefaults();
    void SaveDefaults();
};

// Copies the base settings and every property of the source.
void CopyObjectFrom(CVxObj* dst, CVxObj* src);
