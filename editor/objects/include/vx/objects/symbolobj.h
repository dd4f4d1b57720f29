// The symbol object: one character of a symbol-charset TrueType font shown as a label object,
// on a page or inside a text run (the run reads its code and face name).
#pragma once
#include "vx/document/vxobj.h"

class CSymbolDlg;

// The em-square measurements of one glyph of a symbol font, in the units of the em height
// asked: the black box's width (B), its offset from the origin (A) and the font's cell height.
struct VxSymbolGlyph {
    int a = 0;
    int b = 0;
    int cellHeight = 0;
    int aveCharWidth = 0;
};
// FALSE when the face cannot be opened at that size.
BOOL VxMeasureSymbolGlyph(const CString& face, int emHeight, DWORD code, VxSymbolGlyph& out);

class CSymbolObj : public CVxObj {
    DECLARE_SERIAL(CSymbolObj)
public:
    CSymbolObj();
    explicit CSymbolObj(const RECT& r);

    static constexpr UINT kTypeNameId = 23850;
    static constexpr WORD kArchiveVersion = 120;

    // The rectangle becomes the glyph's size for a symbol of size units (em height), keeping
    // the corner that stays fixed for the angle.
    void MeasureGlyph(int size);
    // The extent across the writing direction stays; the length follows the glyph.
    void FitWidthToGlyph();
    // apply: the object takes code and face from the page (a new symbol is fitted to its
    // glyph); otherwise the page takes them, or its profile defaults for a new object.
    void ExchangeWithPage(CSymbolDlg* page, BOOL apply);

    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    BOOL EditProperties() override;
    // After the common part: version 120, the code, the face name, then 4 bytes of nothing
    // behind their 32-bit length.
    void Serialize(CArchive& ar) override;
    // The draw:symbolStyle child with fontName and code.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;

    CString m_faceName;
    DWORD m_charCode = 0;
    // The text object whose run holds this symbol (not owned, not stored); null on a page.
    CVxObj* m_owner = nullptr;

private:
    // The angle as one of 0, 90, 180, 270.
    int QuarterAngle() const;
};

namespace vx {
// The symbol sheet (tests install one that answers without a window); null runs the sheet.
using SymbolSheetRunner = INT_PTR (*)(CSymbolObj& symbol, CSymbolDlg& page, int pageMask);
void SetSymbolSheetRunner(SymbolSheetRunner runner);
} // namespace vx
