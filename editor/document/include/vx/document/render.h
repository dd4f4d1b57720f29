// Drawing a label page: the paper with its decorations, the objects with their draw flags,
// label images and page thumbnails (members of CVxDoc, code in render.cpp), and what the
// renderer reads of the application.
#pragma once
#include "vx/base/types.h"

class CDC;
class CImageList;
class CLayoutSheet;

// Decorations of CVxDoc::DrawPaper (any non-zero mask also fills the paper).
constexpr UINT VX_PAPER_OUTLINE = 0x001;
constexpr UINT VX_PAPER_GUIDES = 0x002;
constexpr UINT VX_PAPER_DROP_SHADOW = 0x004;
constexpr UINT VX_PAPER_STACK_SHADOW = 0x008;
constexpr UINT VX_PAPER_THEME = 0x010;
constexpr UINT VX_PAPER_CUT_LINES = 0x020;
constexpr UINT VX_PAPER_CUT_MARKS = 0x040;
constexpr UINT VX_PAPER_RING_HOLE = 0x080;
constexpr UINT VX_PAPER_REST_OF_MEDIA = 0x100;
constexpr UINT VX_PAPER_MEDIA_NAME = 0x200;
// What the label view draws on the screen (everything but the stacked sheets).
constexpr UINT VX_PAPER_SCREEN = 0x3F7;

// Draw flags of CVxObj::Draw that the renderer adds; VX_DRAW_DEFAULT stands for the
// DrawObject setting.
constexpr UINT VX_DRAW_DEFAULT = 0xFFFFFFFFu;
constexpr UINT VX_DRAW_FIELD_MARK = 0x08;
constexpr UINT VX_DRAW_FIELD_VALUES = 0x10;
constexpr UINT VX_DRAW_NO_MARKS = 0x20;
constexpr UINT VX_DRAW_MONO = 0x40;
constexpr UINT VX_DRAW_MEDIA_400 = 0x80;
constexpr UINT VX_DRAW_MASK_PASS = 0x100;
constexpr UINT VX_DRAW_DIRECT = 0x200;
constexpr UINT VX_DRAW_PEN_HIGH_RES = 0x800;
constexpr UINT VX_DRAW_LENGTH_CORRECTION = 0x1000;
constexpr UINT VX_DRAW_TABLE_IMAGE = 0x10000;
constexpr UINT VX_DRAW_LINK_BADGE = 0x80000;
constexpr UINT VX_DRAW_PEN_LOW_RES = 0x100000;

// The pen corrections for a printer whose resolutions differ between the directions.
UINT VxPrinterResolutionDrawFlags(int resX, int resY);

// Options of CVxDoc::RenderToBitmap.
constexpr UINT VX_RENDER_BACKGROUND = 0x002;
constexpr UINT VX_RENDER_TABLE = 0x004;
constexpr UINT VX_RENDER_CLIP_MARGINS = 0x010;
constexpr UINT VX_RENDER_MONOCHROME = 0x100;
constexpr UINT VX_RENDER_COLOUR = 0x200;

// The progress record of CVxDoc::DrawObjects (owned by the caller).
struct VxDrawProgress {
    LONG total = 0;
    LONG done = 0;
    void (*callback)(VxDrawProgress* record) = nullptr;
};

// The settings the renderer reads (the user profile fills them; these are its defaults).
struct VxRenderSettings {
    UINT drawObject = 0x4041A;
    COLORREF bkgrColor = 0x808080; // the workspace around the label
    bool ntPlatform = true;
};
VxRenderSettings& RenderSettings();

// The background themes' drawing, which the label view installs (vx::InstallViewThemeDrawing),
// and the cut-mark images: without a drawing no theme is drawn, and with no images set the
// cut lines carry no marks.
class IVxThemeDrawing {
public:
    virtual ~IVxThemeDrawing() = default;
    // Whether the theme set of the sheet's printer holds the theme.
    virtual BOOL HasTheme(const CLayoutSheet& sheet, int theme) = 0;
    // The theme's flag word (0x1000: not drawn with the label).
    virtual DWORD GetBkgrThemeFlags(const CLayoutSheet& sheet, int theme) = 0;
    // The theme's picture around the paper rectangle (device context mapping), cut to the clip.
    virtual void DrawBkgrTheme(CDC* dc, int theme, const RECT& paper, const RECT* clip, COLORREF surround) = 0;
};
namespace vx {
void SetThemeDrawing(IVxThemeDrawing* drawing);
IVxThemeDrawing* ThemeDrawing();
// Images 0 to 3 (by orientation and range) drawn at the cut lines; none by default.
void SetCutMarkImages(CImageList* images);
CImageList* CutMarkImages();
} // namespace vx

// Colour COLOR_APPWORKSPACE of the system.
constexpr int VX_COLOR_APPWORKSPACE = 12;
