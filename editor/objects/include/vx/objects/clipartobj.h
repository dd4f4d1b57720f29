// The clip-art object: one item of the built-in clip-art collection (the shape library's
// clip-art sets), scaled into the object's rectangle and painted in two of its colours. Its
// identifier is the picture base's source name: "<prefix>,<category key>,<item>,...".
#pragma once
#include "vx/document/pictobj.h"

#include <vector>

struct VxClipartCategoryRow {
    const char16_t* key;
    int number;
};
// The 54 keys of the built-in collection and their set numbers.
const std::vector<VxClipartCategoryRow>& ClipartCategoryTable();
// The set number of a key (whole key, case-sensitive); -1 when it is not in the table.
int LookUpClipartCategory(const CString& key);
// The set number of a built-in clip-art entry's second field, -1 when none matches.
int LookUpBuiltInClipArt(const CString& entry);

class CClipartPanel : public CVxPanel {
    DECLARE_DYNCREATE(CClipartPanel)
};

class CClipartObj : public CImageObj {
    DECLARE_SERIAL(CClipartObj)
public:
    static constexpr UINT kTypeNameId = 19300;

    CClipartObj();
    CClipartObj(const RECT& r, int flag);

    void GetTypeName(CString& text) override;
    UINT HasStyle(UINT mask) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    BOOL EditProperties() override;
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    // With data: declined. Without: the identifier is emptied.
    BOOL PasteData(void* data, UINT format, int flag) override;
    // The item as a device-independent bitmap (format 8) in the data source.
    BOOL CacheClipboardData(void* source, UINT flags) override;
    // After the picture base's part: the category number (32 bits) and name.
    void Serialize(CArchive& ar) override;
    // image:clipartStyle with the picture attributes and its image:category child.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The picture record of older files means nothing to a clip-art item.
    int TakeLegacyImage(const VxLegacyImage& block) override;

    // The item drawn into rect; background fills the rectangle first unless it is -1.
    void DrawContent(CDC* dc, const RECT& rect, UINT flags, COLORREF background = COLORREF(-1));
    // The packed DIB (BITMAPINFOHEADER, 24-bit rows) of the item at 3.8 units a pixel over
    // white; empty when it cannot be made.
    std::vector<BYTE> RenderDib();
    // The category number, looked up from the identifier when it is not known yet.
    int ResolveCategory();

    int m_category = -1;
    CString m_categoryName;

private:
    void DrawClipart(CDC* dc, const RECT& rect, UINT flags, COLORREF background);
};

namespace vx {
// The clip-art object's property sheet (tests install one); null runs the sheet.
using ClipartSheetRunner = INT_PTR (*)(CClipartObj& object);
void SetClipartSheetRunner(ClipartSheetRunner runner);
} // namespace vx
