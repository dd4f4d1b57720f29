// The decorative frame: a border drawn around (part of) a label from frame designs in five
// categories. THIN, THICK and SIMPLE are tiled from one-bit tiles of 3 x 3 cells, SPECIAL and
// SPECIAL2 are filled shapes of the shape library. The frame inks in its pen colour.
#pragma once
#include "vx/document/objstyle.h"
#include "vx/document/vxobj.h"

#include <cstddef>
#include <functional>

class CBitmap;
struct LegacyRecordHeader;

enum VxFrameCategory {
    VX_FRAME_THIN = 0,
    VX_FRAME_THICK = 1,
    VX_FRAME_SPECIAL = 2,
    VX_FRAME_SIMPLE = 3,
    VX_FRAME_SPECIAL2 = 4,
};

// Designs per category; a style is 0 .. count - 1. Any other category counts as THIN.
int VxFrameDesignCount(int category);

// The frame panel: the defaults of new frames ("Objects\Frame" of the profile).
class CFramePanel : public CVxPanel {
    DECLARE_DYNCREATE(CFramePanel)
public:
    void LoadDefaults() override;
    void SaveDefaults() override;
    // Category, style and stretch-centre as three 16-bit words.
    void Serialize(CArchive& ar) override;

    int m_category = 0;
    int m_frameStyle = 0;
    BOOL m_stretchCentre = TRUE;
};

// Mask of every frame setting in CopyStyleFrom and FillPanel.
constexpr UINT VX_FRAME_ALL = 0x80000000u;

class CFrameObj : public CVxObj {
    DECLARE_SERIAL(CFrameObj)
public:
    CFrameObj();
    explicit CFrameObj(const RECT& r);

    // Base record, a 16-bit 0, then category, style and stretch flag as 16-bit words.
    void Serialize(CArchive& ar) override;
    // A rectangle strictly inside the hole does not hit the frame.
    BOOL Intersects(const RECT& rect) override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    // Pen colour, colours and rotation.
    UINT HasStyle(UINT mask) override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int part, CVxPanel* panel) override;
    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    // The frame property sheet on a copy; after OK the frame settings come back. A frame of
    // no document (the defaults object) gets 720 x 720 when empty and saves the new settings
    // as the defaults.
    BOOL EditProperties() override;
    // State 22 answers 71.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    // After the base attributes, draw:frameStyle with category, style and stretchCenter.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The oldest binary form: the common record and 14 bytes of the kind's; the bytes used,
    // 0 when they are not all there.
    int ReadLegacy(const BYTE* data, std::size_t size, const LegacyRecordHeader& header, int kind);

    // Category, style and stretch-centre into the frame panel.
    BOOL FillPanel(UINT mask) { return SaveStyleToPanel(mask, 0, nullptr); }
    static BOOL IsSpecialCategory(int category)
    {
        return category == VX_FRAME_SPECIAL || category == VX_FRAME_SPECIAL2;
    }
    // The area inside the border (normalised rectangle); FALSE when there is none.
    BOOL GetHole(RECT& hole) const;

    int m_category = 0;
    int m_frameStyle = 0;
    BOOL m_stretchCentre = TRUE;

private:
    void DrawTiles(CDC* dc, UINT flags);
    void DrawShapes(CDC* dc, UINT flags);
};

// The shared frame panel, made (and added to the application's list) on first use.
CFramePanel* GetFramePanel();

// The one-bit tile strip of a tile bitmap id (17400 .. 17407): the editor's resource when it
// has one, else our own drawing. FALSE for another id.
BOOL LoadFrameTileStrip(CBitmap& bitmap, UINT id);

namespace vx {
// In place of the frame's property sheet (the frame page, colour and position); TRUE for OK.
// Once an empty one is set the sheet cannot open and the answer is Cancel.
using FramePropertiesDialog = std::function<BOOL(CFrameObj& copy)>;
void SetFramePropertiesDialog(FramePropertiesDialog dialog);
} // namespace vx
