// The face montage: a portrait of thirteen parts, each one character of one of the four face
// fonts "QU Face J1" to "QU Face J4" scaled into the part's box of a 400 x 400 design square.
// The object keeps its face record (MontageFace) in both label formats and in its defaults
// panel (profile section "Objects\Montage").
#pragma once
#include "vx/document/objstyle.h"
#include "vx/document/vxobj.h"

#include <cstddef>
#include <cstdint>
#include <functional>

struct LegacyRecordHeader;

constexpr int VX_MONTAGE_PARTS = 13;
constexpr int VX_MONTAGE_DESIGN = 400;
constexpr int VX_MONTAGE_FACE_TYPES = 6;

enum VxMontagePart {
    VX_PART_HEAD = 0,
    VX_PART_HAIR,
    VX_PART_BANGS,
    VX_PART_EYEBROWS,
    VX_PART_RIGHT_EYE,
    VX_PART_LEFT_EYE,
    VX_PART_RIGHT_EAR,
    VX_PART_LEFT_EAR,
    VX_PART_NOSE,
    VX_PART_MOUTH,
    VX_PART_WRINKLES,
    VX_PART_EYEGLASSES,
    VX_PART_OTHERS,
};

// Part flags.
constexpr UINT VX_PART_FILL = 0x01;       // a fill character in the face colour goes first
constexpr UINT VX_PART_HAIR_COLOR = 0x02; // drawn in the hair colour, not the outline colour
constexpr UINT VX_PART_SHAPES = 0x04;     // the part shape commands apply
constexpr UINT VX_PART_CENTRED = 0x08;    // the ink is centred horizontally in the box
constexpr UINT VX_PART_FIXED = 0x20;      // cannot be dragged without Ctrl
constexpr UINT VX_PART_VERTICAL = 0x40;   // dragged only vertically without Ctrl

struct MontagePartInfo {
    const char16_t* xmlName;
    UINT nameId;
    int font; // "QU Face J%d"
    int firstChar;
    int lowest;
    int highest;
    int partner; // -1 none
    UINT flags;
};
const MontagePartInfo& MontagePart(int part);
// Back to front.
extern const int kMontageDrawOrder[VX_MONTAGE_PARTS];

// 72 signed 32-bit fields, copied as a whole.
struct MontageFace {
    std::int32_t race = 1;
    std::int32_t faceType = 0;
    std::int32_t style = 0;
    RECT boxes[VX_MONTAGE_PARTS]{};
    std::int32_t variants[VX_MONTAGE_PARTS]{};
    std::int32_t effects[4]{}; // brightness 0-4, sunburn 0-4, age 0-5, angle
};
static_assert(sizeof(MontageFace) == 72 * 4);

// The face type's default box of a part (string 22857 + type, four numbers a part); the
// average face's when the type or its string is missing.
RECT MontageDefaultBox(int faceType, int part);
// Every part's box from the face type's defaults.
void MontageLoadDefaultBoxes(MontageFace& face);
// The face record in the lbl form (246 bytes); loading zero-extends.
void MontageSerializeFace(CArchive& ar, MontageFace& face);

// Shape commands of a part (menu 36310-36314).
enum VxPartShape { VX_SHAPE_NORMAL = 0, VX_SHAPE_BIGGER, VX_SHAPE_SMALLER, VX_SHAPE_WIDER, VX_SHAPE_TALLER };

// Where a part's character goes in an area: its box, the glyph's size (width and height swap
// for a quarter or three quarters of a turn), the anchor (the middle of the glyph's top side)
// and the font's escapement in tenths of a degree.
struct MontagePartLayout {
    RECT box{};
    int glyphWidth = 0;
    int glyphHeight = 0;
    POINT anchor{};
    int escapement = 0;
};

class CMontagePanel : public CVxPanel {
    DECLARE_DYNCREATE(CMontagePanel)
public:
    CMontagePanel();
    void LoadDefaults() override;
    void SaveDefaults() override;
    void Serialize(CArchive& ar) override;

    MontageFace m_face;
};
CMontagePanel* GetMontagePanel();

class CMontageObj : public CVxObj {
    DECLARE_SERIAL(CMontageObj)
public:
    CMontageObj();
    explicit CMontageObj(const RECT& r);

    // Base record, then the face record.
    void Serialize(CArchive& ar) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    // Brush, pen, background colour, colours and rotation.
    UINT HasStyle(UINT mask) override;
    // The base part for -1 or a mask that is not negative, then the face of a montage source:
    // 0x80000000 copies the face only.
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int part, CVxPanel* panel) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    // Refused (0) without the face fonts; the montage sheet on a copy otherwise.
    BOOL EditProperties() override;
    // 1 whether the fonts are there, 5 the normalised rectangle, 22 85, 23 2 for an empty
    // placeholder, 26 1, 31 1025.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    // image:faceStyle with its thirteen part elements after the base attributes.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The oldest binary form: the common record, then 140 bytes; the bytes used, 0 when short.
    int ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header, int version);

    // The part turned by the object's angle and fitted into area; FALSE when the box is 2 units
    // or less on a side.
    BOOL LayoutPart(int part, const RECT& area, MontagePartLayout& out) const;
    // A part's design box mapped into the object's rectangle, and back (kept in the square).
    RECT GetPartBox(int part) const;
    void SetPartBox(int part, const RECT& box);
    // Moves a part's design box, keeping it inside the design square.
    void MovePart(int part, int dx, int dy);
    // The shape command on a part relative to the face type's default box.
    void ApplyPartShape(int part, int shape);
    // The part's current shape, -1 when it is none of the five.
    int GetPartShape(int part) const;
    // Lowest variants (the head 1, the others 0) and no effects.
    void ResetParts();
    // Variant clamped to the part's range; with together, the mirror partner follows.
    void SetVariant(int part, int variant, BOOL together);
    // Only one part's character, into the object's rectangle (the part lists' cells).
    void DrawSinglePart(CDC* dc, int part, UINT flags);

    MontageFace m_face;
};

// The face fonts "qufacej1" .. "qufacej4" of the program's font folder, registered with the
// folder's other fonts (vx::RegisterProgramFonts); false when one is missing.
// IsMontageAvailable answers whether they were all there.
bool RegisterFaceFonts();
void UnregisterFaceFonts();
bool IsMontageAvailable();

namespace vx {
// Tests set the answer directly: 1 available, 0 not, -1 as the registration found.
void SetMontageAvailableForTests(int available);
// Replaces the montage sheet (tests); TRUE for OK. Without one the sheet with the montage page
// runs.
using MontagePropertiesDialog = std::function<BOOL(CMontageObj& copy)>;
void SetMontagePropertiesDialog(MontagePropertiesDialog dialog);
} // namespace vx
