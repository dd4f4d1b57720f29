// The picture composer: a small drawing put together from numbered shapes of the shape
// collections 201 to 203 (a face of hair and face parts, a profile, a head with a body, or one
// picture of a category), filled in the object's brush colour. Defaults in the profile section
// "Objects\MakePicture".
#pragma once
#include "vx/document/objstyle.h"
#include "vx/document/vxobj.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct LegacyRecordHeader;

constexpr int VX_PICT_CATEGORIES = 14;
constexpr int VX_PICT_PART_ROWS = 17;

struct PictCategoryInfo {
    const char16_t* keyword;
    UINT nameId;
    int partCount;
    int parts[2];
};

#pragma pack(push, 1)
// A part row as the program stores it.
struct PictPartInfo {
    std::uint32_t labelId;
    std::uint16_t collection; // shape collection 200 + collection
    std::uint16_t firstShape;
    std::uint16_t lowest;
    std::uint16_t highest;
    std::int32_t placement[4]; // in a 55 x 55 design grid
};
#pragma pack(pop)
static_assert(sizeof(PictPartInfo) == 28);

const PictCategoryInfo& PictCategory(int category);
const PictPartInfo& PictPart(int row);
// The keywords of the lbx "category" attribute.
extern const char16_t* const kPictCategoryKeywords;

class CPictPanel : public CVxPanel {
    DECLARE_DYNCREATE(CPictPanel)
public:
    void LoadDefaults() override;
    void SaveDefaults() override;
    // Category and the four values as 16-bit words, then a 32-bit 0.
    void Serialize(CArchive& ar) override;

    int m_category = 0;
    int m_values[4] = {1, 1, 1, 1};
};
CPictPanel* GetPictPanel();

class CPictObj : public CVxObj {
    DECLARE_SERIAL(CPictObj)
public:
    CPictObj();
    explicit CPictObj(const RECT& r);

    // Base record, a 16-bit 0, category and four values as 16-bit words, a 32-bit 0.
    void Serialize(CArchive& ar) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    // Brush colour, colours and rotation.
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int part, CVxPanel* panel) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    // The picture sheet on a copy; the defaults object (no document) saves into the panel.
    BOOL EditProperties() override;
    // 5 the centred square of the rectangle, 17 and 26 1, 22 85, 23 2 for an empty
    // placeholder, 31 1025.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    // image:pictureStyle with the category and the values of its parts.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The oldest binary form: the common record, then 20 bytes; the bytes used, 0 when short.
    int ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header);

    // The shape number of part i (0 or 1) of the category: 0 for no shape.
    int GetShapeNumber(int i) const;
    // New values for the category's parts (and, with newCategory, a new category) from the
    // program-wide generator.
    void RandomChoice(BOOL newCategory);

    int m_category = 0;
    int m_values[4] = {1, 1, 1, 1};
};

namespace vx {
// The composer's program-wide generator: started once from the tick count / 100 (while 0).
std::uint32_t& PictRandomState();
void StartPictRandom();
// Replaces the picture sheet (tests); TRUE for OK. Without one the sheet with the composer's
// page runs.
using PictPropertiesDialog = std::function<BOOL(CPictObj& copy)>;
void SetPictPropertiesDialog(PictPropertiesDialog dialog);
} // namespace vx
