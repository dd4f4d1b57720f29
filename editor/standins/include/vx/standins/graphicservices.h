// Stand-in for the graphic object kinds the document model relies on: groups, tables, the
// page background and the line/fill page (built by the graphics module later). Replace this
// header and src/graphicservices.cpp when that module lands.
#pragma once
#include "vx/document/drawdlg.h"
#include "vx/document/fontobj.h"
#include "vx/document/pictobj.h"
#include "vx/document/vxobj.h"

#include <vector>

class CUndoBuf;
struct CTdxCounters;
struct CTdxDateTimeSection;

// A group keeps its members in a list of its own and owns them.
class CGrpObj : public CVxObj {
    DECLARE_SERIAL(CGrpObj)
public:
    CGrpObj() = default;
    ~CGrpObj() override;

    CVxObj* Clone() override;
    void SetDocument(CVxDoc* doc) override;
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    BOOL BreakApart(CVxObjList* list) override;
    void GetTypeName(CString& text) override;

    void AddMember(CVxObj* obj);
    void Serialize(CArchive& ar) override;
    void RecalcRect();
    // Called on the stored copy: the two groups exchange their members and base settings.
    void ExchangeWithCopy(CGrpObj* live, CUndoBuf* record);

    CVxObjList m_objects;
};

// A table holds at most one object per cell (kept here in cell order) and owns them.
class CTableObj : public CVxObj {
    DECLARE_SERIAL(CTableObj)
public:
    CTableObj() = default;
    ~CTableObj() override;

    CVxObj* Clone() override;
    void SetDocument(CVxDoc* doc) override;
    void SetLinkedText(LPCTSTR text, int linkId) override;
    BYTE SetInsertMark(BYTE mark) override;
    void GetTypeName(CString& text) override;

    // With no range, the objects of all cells.
    void GetRangeRect(CVxObjList& out, void* range);
    void SetCellObject(int cell, CVxObj* obj);

    CVxObjList m_cells;
    // Texts the table received through links (its cells' owners would pass them on).
    CStringArray m_receivedTexts;
};

// The background object every page embeds.
class CBkgrObj : public CVxObj {
    DECLARE_SERIAL(CBkgrObj)
public:
    CBkgrObj();
    CVxObj* Clone() override;
    void Serialize(CArchive& ar) override;
    // The page's style:backGround element under parent (the base objectStyle is not used).
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement parent, BOOL storing) override;
    // The object property sheet titled by string 17800 with the line/fill and colour pages.
    BOOL EditProperties() override;
};

// Copies the base settings and every property of the source.
void CopyObjectFrom(CVxObj* dst, CVxObj* src);

// The picture kind, as far as the document needs it: its picture is one whole BMP file image
// (the layout of dibhelp.h), drawn stretched into its rectangle.
class CBitmapObj : public CImageObj {
    DECLARE_SERIAL(CBitmapObj)
public:
    CBitmapObj() = default;
    explicit CBitmapObj(const RECT& r) : CImageObj(r) {}

    CVxObj* Clone() override;
    void Draw(CDC* dc, UINT flags) override;
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    // The picture base part, then the image record with the picture packed.
    void Serialize(CArchive& ar) override;
    int TakeLegacyImage(const VxLegacyImage& block) override;
    // The base and picture attributes, the picture as a member of the package.
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The tdx section of an image field (code in tdxpicture.cpp).
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;

    // Takes the bitmap's picture (the bitmap's pixels are freed) and the rectangle; FALSE when
    // the bitmap cannot be read. convert non-zero keeps the picture in 1 bit.
    BOOL SetFromBitmap(CBitmap* bitmap, const RECT& rect, int convert);
    // Writes the BMP image (converted to 1 bit with convert set); FALSE without one.
    BOOL SaveImageToFile(LPCTSTR path, int convert);
    void SyncStoredRect() { m_storedRect = m_rect; }
    BOOL WriteTdxSection(LPCTSTR file, LPCTSTR section, CTdxCounters* counters);

    std::vector<BYTE> m_image; // the BMP file image; empty: no picture
    RECT m_orgRect{};          // where the picture was first placed
    RECT m_storedRect{};
};

// ---- decorative frames -------------------------------------------------------------------
#include "vx/ui/menu.h"

#include <functional>

// The frame panel: the defaults of new frames.
class CFramePanel : public CVxPanel {
    DECLARE_DYNCREATE(CFramePanel)
public:
    int m_category = 0;
    int m_frameStyle = 0;
    BOOL m_stretchCentre = FALSE;
};

// Mask of every frame setting in CopyStyleFrom and FillPanel.
constexpr UINT VX_FRAME_ALL = 0x80000000u;

class CFrameObj : public CVxObj {
    DECLARE_DYNCREATE(CFrameObj)
public:
    CFrameObj() = default;
    explicit CFrameObj(const RECT& r) : CVxObj(r) {}
    CVxObj* Clone() override;
    CVxPanel* GetPanel() override;
    BOOL CopyStyleFrom(CVxObj* src, UINT mask) override;
    BOOL SaveStyleToPanel(UINT mask, int part, CVxPanel* panel) override;
    BOOL LoadStyleFromPanel(UINT mask, int part, CVxPanel* panel) override;
    // The frame property sheet on a copy; after OK the settings come back (an empty frame
    // gets 720 by 720) and the answer is TRUE.
    BOOL EditProperties() override;
    // Category, style and stretch-centre into the frame panel.
    BOOL FillPanel(UINT mask) { return SaveStyleToPanel(mask, 0, nullptr); }

    int m_category = 0;
    int m_frameStyle = 0;
    BOOL m_stretchCentre = FALSE;
};

// The shared frame panel, made (and added to the application's list) on first use.
CFramePanel* GetFramePanel();

namespace vx {
// The frame property sheet of the graphics module; TRUE for OK. Without one the sheet cannot
// open and the answer is Cancel.
using FramePropertiesDialog = std::function<BOOL(CFrameObj& copy)>;
void SetFramePropertiesDialog(FramePropertiesDialog dialog);
} // namespace vx

// ---- background themes -------------------------------------------------------------------

class CLayoutSheet;

// One theme of a set of the outside background library.
struct VxBkgrThemeEntry {
    int id = 0;
    CString name;
    DWORD flags = 0;
    // The paper formats the theme is assigned to.
    std::vector<DWORD> formats;
};

namespace vx {
// The library's sets 0 and 1 (empty while the library is missing; its loader or tests fill
// them).
std::vector<VxBkgrThemeEntry>& BackgroundThemeSet(int set);
} // namespace vx

// The theme set that suits the paper's printer, open for the object's life.
class CBkgrTheme {
public:
    explicit CBkgrTheme(const CLayoutSheet& paper);
    CBkgrTheme(const CBkgrTheme&) = delete;
    CBkgrTheme& operator=(const CBkgrTheme&) = delete;

    // -1 when the paper has no set.
    int GetSetIndex() const { return m_set; }
    int GetCount() const;
    // 1-based; 0 below 1, past the end or without a set.
    int GetThemeID(int position) const;
    BOOL HasTheme(int theme) const;
    // The theme assigned to the format when its flags have 0x2000; else the fallback (0
    // without a set).
    int GetFormatTheme(DWORD format, int fallback) const;
    const VxBkgrThemeEntry* GetEntry(int position) const;

private:
    int m_set = -1;
};

// The update of one menu item that names its menu (for callers that hold the menu).
class CMenuItemCmdUI : public CMenuCmdUI {
public:
    CMenuItemCmdUI(HMENU menu, UINT index) : CMenuCmdUI(menu, index), m_hItemMenu(menu) {}
    HMENU m_hItemMenu;
};

// Replaces the theme items of the command's menu, from the command's position on, by a first
// item with the string and one item per theme of the set (ids counting on from the command's),
// the current theme checked as a radio item. Outside a menu the item is only enabled and
// checked while no theme is current.
void BuildBackgroundThemeMenu(CBkgrTheme& set, CCmdUI* cmd, int current, UINT firstString);

// Draws outlines with the DC's current pen, its dashes prepared for the device: a dash style
// is laid out in multiples of the pen width (at least two device pixels), so that dashes keep
// their look on printers. The line-end bytes are the object's arrow settings; a closed
// outline has no ends, so they are only kept.
class CDrawDashLine {
public:
    CDrawDashLine(CDC* dc, BYTE lineEndBegin, BYTE lineEndEnd, UINT drawFlags, CVxDoc* doc);
    void DrawRect(CDC* dc, const RECT& rect);
    void DrawLine(CDC* dc, POINT from, POINT to);
    // An open polyline.
    void DrawPolyline(CDC* dc, const POINT* points, int count);

    BYTE m_lineEndBegin = 0;
    BYTE m_lineEndEnd = 0;
    UINT m_flags = 0;
    CVxDoc* m_document = nullptr;
    LOGPEN m_pen{};
    bool m_hasPen = false;
    // Alternating drawn and skipped lengths in logical units; empty for a solid line.
    std::vector<int> m_dashes;
};

// Stand-in for the symbol-font character object: its character code and symbol face.
class CSymbolObj : public CVxObj {
    DECLARE_DYNAMIC(CSymbolObj)
public:
    CSymbolObj() = default;
    WORD m_charCode = 0;
    CString m_faceName;
};

// Stand-in for the date/time field object: its text, field flag, display kind, vertical flag
// and alignments.
class CDateTimeObj : public CFontObj {
    DECLARE_DYNAMIC(CDateTimeObj)
public:
    CDateTimeObj() = default;
    explicit CDateTimeObj(const RECT& r) : CFontObj(r) {}
    CVxObj* Clone() override;
    void GetText(CString& text, int part = 0) override;
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    // Query 30: the tdx kind under the version flags.
    INT_PTR QueryState(int code, LPARAM arg = 0, void* out = nullptr) override;
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    // What its text section is written from.
    void GetTdxSection(CTdxDateTimeSection& out);

    CString m_text;
    BOOL m_field = FALSE;
    int m_displayKind = 0; // 2: not a field
    BOOL m_vertical = FALSE;
    int m_alignment = 0;   // LEFT 0, CENTER 1, RIGHT 2, JUSTIFY 3, EQUALLEN 4
    int m_verticalAlignment = 0;
    int m_charSpacing = 0;
    // Re-measures the text for the current date and time; the stand-in keeps its frame.
    void UpdateSize(CDC*) {}
};
