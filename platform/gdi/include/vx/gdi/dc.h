// Device contexts with the classic GDI semantics over QPainter: integer mapping modes,
// saved states, clipping in device pixels, pens and brushes, binary and ternary raster
// operations. A DC draws into an image (its selected bitmap or an image given to it), a
// widget, a PDF writer or a printer.
#pragma once

#include "vx/gdi/gdiobj.h"
#include "vx/gdi/region.h"

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QWidget;
class QPdfWriter;
class QPrinter;
class QPagedPaintDevice;
class QPicture;
class CDC;

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Device capabilities.
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 1;
constexpr int RC_BANDING = 2;
constexpr int RC_SCALING = 4;
constexpr int RC_BITMAP64 = 8;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// Background modes, binary raster operations, stretch modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Ternary raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// A four-operand code for MaskBlt: the foreground code where the mask is 1, the background
// code where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000u) | fore; }

// Layouts: LAYOUT_RTL mirrors the device x about the DC's width (device pixel x lands on
// width - 1 - x); with LAYOUT_BITMAPORIENTATIONPRESERVED besides, blits keep the source's
// orientation at the mirrored place.
constexpr DWORD LAYOUT_RTL = 0x00000001;
constexpr DWORD LAYOUT_BITMAPORIENTATIONPRESERVED = 0x00000008;
constexpr DWORD VX_LAYOUT_ERROR = 0xFFFFFFFF;

// Arc direction.
constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;

// Text alignment and output options (used by the text layer).
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    WCHAR tmFirstChar = 0;
    WCHAR tmLastChar = 0;
    WCHAR tmDefaultChar = 0;
    WCHAR tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRIC = TEXTMETRICW;

namespace vx {

// The text layer: installed once at start with SetTextBackend. Coordinates are logical
// units of the DC; the backend converts them with the DC's mapping (LPtoDP) and paints
// through CDC::GetPainter. Without a backend text draws nothing and measures zero.
class TextBackend {
public:
    virtual ~TextBackend() = default;
    // Draws count characters (count -1: up to the terminating 0) at (x, y) by the DC's text
    // alignment; dx (may be null) are the advances in logical units. rect is for ETO_OPAQUE
    // and ETO_CLIPPED.
    virtual BOOL ExtTextOut(CDC& dc, int x, int y, UINT options, const RECT* rect,
                            LPCWSTR text, int count, const INT* dx) = 0;
    // Size of the text in logical units with the DC's font.
    virtual CSize GetTextExtent(CDC& dc, LPCWSTR text, int count) = 0;
    virtual BOOL GetTextMetrics(CDC& dc, TEXTMETRICW* tm) = 0;
    // DrawText with the classic DT_ flags; returns the text height in logical units.
    virtual int DrawText(CDC& dc, LPCWSTR text, int count, RECT* rect, UINT format) = 0;
};

// Installs the text layer (not owned; nullptr removes it).
void SetTextBackend(TextBackend* backend);
TextBackend* GetTextBackend();

// One channel-wise evaluation of a ternary raster operation code (the byte in bits 16..23
// of the ROP): bit (p*4 + s*2 + d) of rop3 gives the result for those input bits.
inline DWORD EvalRop3(BYTE rop3, DWORD p, DWORD s, DWORD d)
{
    DWORD r = 0;
    for (int i = 0; i < 8; ++i) {
        if (rop3 & (1u << i)) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r;
}
// The binary raster operation R2_* of pen colour p over destination d.
DWORD EvalRop2(int rop2, DWORD p, DWORD d);

}  // namespace vx

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Targets. An image target is drawn in place; it must outlive the DC.
    BOOL AttachImage(QImage* image, int dpiX = 96, int dpiY = 96);
    BOOL AttachWidget(QWidget* widget);
    // A printer holds one document from the first drawing, a PDF writer from the attach, until
    // Detach/DeleteDC, which ends it (and so finishes the file); the device must outlive that.
    // Do not paint on the device, nor call its newPage, while the DC is attached: use NewPage.
    // A PDF writer's first page so takes the page layout set on it before the attach; FALSE
    // (and nothing attached) when the writer cannot begin its document.
    BOOL AttachPdfWriter(QPdfWriter* writer);
    BOOL AttachPrinter(QPrinter* printer);
    // Paged targets: puts out what is drawn and starts the next page of the device; the page
    // size set on the device beforehand applies to the new page. FALSE on other targets or
    // when the device cannot start a page.
    BOOL NewPage();
    // A memory DC: 1x1 monochrome until a bitmap is selected; resolution of the given DC.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    // A band of a page: draws the page's logical coordinates into image, which holds the
    // device rectangle band of the page; resolution and capabilities are the page DC's.
    BOOL CreateBandDC(CDC* pageDC, QImage* image, const RECT& band);

    // The painter of the target for the text layer, set to device pixels with the current
    // clip; nullptr when there is no target. Valid until the next call on the DC.
    QPainter* GetPainter();
    // Paged targets: the document's own painter, set up as GetPainter's, for what a recorded
    // picture cannot carry (glyphs that stay text); nullptr on other targets or when the device
    // is busy. Valid until the next call on the DC.
    QPainter* GetDocumentPainter();
    QImage* GetImage() const { return m_image; }
    // For the 2D graphics layer: begins p on the target in device pixels with the DC's clip;
    // EndPainting (after p has ended) reduces a selected bitmap to its depth.
    bool BeginPainting(QPainter& p);
    void EndPainting();

    // Virtual so that a printer DC can answer for its page outside a page.
    virtual int GetDeviceCaps(int index) const;
    BOOL IsPrinting() const { return m_printing; }
    void SetPrinting(BOOL printing) { m_printing = printing != 0; }

    // Layout, saved and restored with the state. In a right-to-left layout shapes, fills,
    // lines, regions, clipping, pixels, paths and 2D graphics painting are mirrored; blits too,
    // their pictures mirrored as well unless LAYOUT_BITMAPORIENTATIONPRESERVED is set; text is
    // placed mirrored and stays readable (its horizontal alignment acts from the other side).
    // LPtoDP and DPtoLP stay in the unmirrored device space. Returns the previous layout, or
    // VX_LAYOUT_ERROR for unknown bits.
    DWORD SetLayout(DWORD layout);
    DWORD GetLayout() const { return m_s.layout; }

    // Mapping.
    int SetMapMode(int mode);
    int GetMapMode() const { return m_s.mapMode; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const { return m_s.winOrg; }
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(SIZE s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const { return m_s.winExt; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const { return m_s.vpOrg; }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint OffsetWindowOrg(int dx, int dy);
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(SIZE s) { return SetViewportExt(s.cx, s.cy); }
    CSize GetViewportExt() const { return m_s.vpExt; }
    CSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    CSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    void LPtoDP(POINT* pts, int count = 1) const;
    void LPtoDP(RECT* rc) const { LPtoDP(reinterpret_cast<POINT*>(rc), 2); }
    void LPtoDP(SIZE* sz) const;
    void DPtoLP(POINT* pts, int count = 1) const;
    void DPtoLP(RECT* rc) const { DPtoLP(reinterpret_cast<POINT*>(rc), 2); }
    void DPtoLP(SIZE* sz) const;

    // States: SaveDC returns the new level (1, 2, ...); RestoreDC(n) goes back to the state
    // saved at level n, a negative n counts back from the newest.
    int SaveDC();
    BOOL RestoreDC(int saved);

    // Clipping in device pixels; the rectangle forms take logical coordinates.
    int SelectClipRgn(CRgn* rgn, int mode = RGN_COPY);
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT* rc) { return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b);
    int ExcludeClipRect(const RECT* rc) { return ExcludeClipRect(rc->left, rc->top, rc->right, rc->bottom); }
    int GetClipBox(RECT* rc) const;
    BOOL PtVisible(int x, int y) const;

    // Objects. Return the previous object of the kind (the stock default at first).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }
    // The logical palette of the DC (the stock default until one is selected); saved and
    // restored with the DC state. The DC does not own it.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    CPalette* GetCurrentPalette() const;
    // Entries of the selected palette mapped: all of them (at most 256) on a palette surface
    // (a bitmap of 8 bits or less selected), 0 on a true-colour one.
    UINT RealizePalette();
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const { return m_s.pen; }
    CBrush* GetCurrentBrush() const { return m_s.brush; }
    CFont* GetCurrentFont() const { return m_s.font; }
    CBitmap* GetCurrentBitmap() const { return m_bitmap; }

    // Attributes.
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_s.bkColor; }
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_s.textColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_s.bkMode; }
    int SetROP2(int mode);
    int GetROP2() const { return m_s.rop2; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_s.polyFillMode; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_s.stretchMode; }
    int SetArcDirection(int dir);
    int GetArcDirection() const { return m_s.arcDirection; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_s.textAlign; }
    CPoint SetBrushOrg(int x, int y);
    CPoint GetCurrentPosition() const { return m_s.curPos; }

    // Lines and shapes, logical coordinates.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* pts, int count);
    BOOL PolylineTo(const POINT* pts, int count);
    BOOL Polygon(const POINT* pts, int count);
    BOOL PolyPolygon(const POINT* pts, const INT* counts, int polyCount);
    BOOL PolyBezier(const POINT* pts, int count);
    BOOL PolyBezierTo(const POINT* pts, int count);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT* rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h);
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(const RECT* rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    BOOL Chord(int l, int t, int r, int b, int x1, int y1, int x2, int y2);
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2);

    // Paths.
    BOOL BeginPath();
    BOOL EndPath();
    BOOL AbortPath();
    BOOL CloseFigure();
    BOOL StrokePath();
    BOOL FillPath();
    BOOL StrokeAndFillPath();
    BOOL SelectClipPath(int mode);
    BOOL FlattenPath();
    // Flattened path in logical units with PT_MOVETO / PT_LINETO / PT_CLOSEFIGURE types;
    // with count 0 returns the number of points; -1 when there is no closed path.
    int GetPath(POINT* pts, BYTE* types, int count) const;

    // Fills, logical coordinates; the right and bottom edges stay outside.
    void FillRect(const RECT* rc, CBrush* brush);
    // The same as FillRect on each of count rectangles, in one drawing (a page gets one state
    // change for all of them, not one per rectangle).
    void FillRects(const RECT* rcs, int count, CBrush* brush);
    void FrameRect(const RECT* rc, CBrush* brush);
    void InvertRect(const RECT* rc);
    void FillSolidRect(const RECT* rc, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL FillRgn(CRgn* rgn, CBrush* brush);
    BOOL FrameRgn(CRgn* rgn, CBrush* brush, int w, int h);
    BOOL PaintRgn(CRgn* rgn);
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF GetPixel(int x, int y) const;

    // Raster operations.
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop);
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop);
    // Shrinking follows the stretch mode: BLACKONWHITE ANDs the source pixels that fall onto one
    // destination pixel, WHITEONBLACK ORs them, COLORONCOLOR keeps one, HALFTONE averages them.
    // Enlarging repeats pixels in every mode.
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc,
                    int hSrc, DWORD rop);
    // The foreground code of rop (MAKEROP4) where the monochrome mask is 1, the background code
    // where it is 0; the mask is read from (xMask, yMask) in its pixels and repeated when smaller
    // than the rectangle. FALSE when the mask is not monochrome.
    BOOL MaskBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, CBitmap& mask, int xMask,
                 int yMask, DWORD rop);
    // Copies the source rectangle stretched (pixels repeated or left out, never blended) into the
    // destination, leaving out every source pixel of exactly the transparent colour. Negative
    // extents are refused.
    BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc,
                        UINT transparent);
    // The shared 8x8 checkerboard pattern brush (pixels alternate between the text and the
    // background colour).
    static CBrush* GetHalftoneBrush();

    // Text, through the installed text layer.
    BOOL TextOut(int x, int y, LPCWSTR text, int count);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rc, LPCWSTR text, int count,
                    const INT* dx = nullptr);
    int DrawText(LPCWSTR text, int count, RECT* rc, UINT format);
    CSize GetTextExtent(LPCWSTR text, int count);
    BOOL GetTextMetrics(TEXTMETRICW* tm);

    // Device rectangle of the target (for a band, the band rectangle on the page).
    CRect GetDeviceRect() const;

private:
    struct State {
        int mapMode = MM_TEXT;
        CPoint winOrg{0, 0};
        CSize winExt{1, 1};
        CPoint vpOrg{0, 0};
        CSize vpExt{1, 1};
        CPen* pen = nullptr;
        CBrush* brush = nullptr;
        CFont* font = nullptr;
        COLORREF bkColor = RGB(255, 255, 255);
        COLORREF textColor = 0;
        int bkMode = OPAQUE;
        int rop2 = R2_COPYPEN;
        int polyFillMode = ALTERNATE;
        int stretchMode = BLACKONWHITE;
        int arcDirection = AD_COUNTERCLOCKWISE;
        UINT textAlign = 0;
        CPoint brushOrg{0, 0};
        CPoint curPos{0, 0};
        bool clipped = false;
        QRegion clip;  // device pixels of the page
        CPalette* palette = nullptr;  // null: the stock default
        DWORD layout = 0;
    };

    void Detach();
    // The page geometry shared by the PDF and printer targets.
    void AttachPaged(QPagedPaintDevice* device, int dpi);
    void ReadPageGeometry();
    bool Paged() const { return m_pdf || m_printer; }
    bool BeginDocument();
    bool FlushPending(bool force = false);
    void FixIsotropic();
    QPoint ToDev(int x, int y) const;
    double ScaleX() const;
    bool BeginDraw(QPainter& p, bool forVector = false);
    // The painter of one drawing call: on a paged target the document's own with its state
    // saved for the call, since recording every call into a picture and playing it back took a
    // third of a merged page's time; elsewhere a painter begun as BeginDraw begins it.
    class CallPainter;
    void EndDraw();
    void StrokeShape(const class QPainterPath& path);
    void FillShape(const class QPainterPath& path, CBrush* brush);
    void DrawShape(const class QPainterPath& path, bool fill);
    // The source runs from edge (sx, sy) over signed extents (sw, sh): negative mirrors.
    // A mask (monochrome, tiled from (mx, my)) picks the code in bits 24..31 where it is 0;
    // keyed leaves out source pixels of the colour key; keyed and masked blits take one
    // source pixel per destination pixel.
    struct BltExtra {
        const CBitmap* mask = nullptr;
        int mx = 0, my = 0;
        bool keyed = false;
        QRgb key = 0;
    };
    void ApplyRop3Rect(const QRect& dev, DWORD rop, CDC* src, int sx = 0, int sy = 0, int sw = 0, int sh = 0,
                       const BltExtra* extra = nullptr);
    void AddToPath(const class QPainterPath& p);
    // Right-to-left layout: the clip is kept in true device pixels, everything else is worked
    // out unmirrored and turned over at the painter or the pixel.
    bool Mirrored() const { return (m_s.layout & LAYOUT_RTL) != 0; }
    QRect MirrorRect(const QRect& r) const;
    QRegion MirrorRegion(const QRegion& r) const;
    void ApplyLayout(QPainter& p) const;

    State m_s;
    std::vector<State> m_saved;
    QImage* m_image = nullptr;
    QPaintDevice* m_device = nullptr;
    QPdfWriter* m_pdf = nullptr;
    QPrinter* m_printer = nullptr;
    QWidget* m_widget = nullptr;
    // Outside a paint event a widget is drawn through a copy of its pixels, shown on Detach.
    std::unique_ptr<QImage> m_widgetImage;
    CBitmap* m_bitmap = nullptr;
    std::unique_ptr<CBitmap> m_defaultBitmap;
    std::unique_ptr<QPainter> m_painter;  // for GetPainter
    // Paged targets: a begin() on the device starts the document again, so one painter holds
    // the document and each drawing records into a picture played into it before the next.
    std::unique_ptr<QPainter> m_document;
    std::unique_ptr<QPicture> m_pending;
    bool m_documentLent = false;  // GetDocumentPainter's state saved on m_document
    // While the text layer draws in a right-to-left layout: the shift that carries its
    // unmirrored run to the mirrored place.
    bool m_textShifted = false;
    int m_textShift = 0;
    // ApplyRop3Rect places its result in true device pixels.
    bool m_unmirroredDraw = false;
    CPoint m_bandOrg{0, 0};               // page pixel of the image's (0,0)
    int m_dpiX = 96;
    int m_dpiY = 96;
    int m_pageW = 0;  // page size in device pixels
    int m_pageH = 0;
    int m_fullW = 0;  // whole sheet of a paged target, 0 elsewhere
    int m_fullH = 0;
    int m_offX = 0;
    int m_offY = 0;
    int m_technology = DT_RASDISPLAY;
    bool m_printing = false;
    // Path under construction, in device pixels.
    bool m_inPath = false;
    bool m_pathDone = false;
    std::unique_ptr<class QPainterPath> m_path;
};

namespace vx {
// The window layer marks the widgets of right-to-left windows; their client, paint and window
// DCs start in LAYOUT_RTL.
void SetWidgetLayoutRtl(QWidget* widget, bool rtl);
bool WidgetLayoutRtl(const QWidget* widget);
}  // namespace vx

// DCs of a widget: client area, painting of the client area, whole window. Inside the
// widget's paint event they paint the widget directly; outside it they draw into a copy of
// the widget's current pixels, which the widget then shows under its own painting until the
// next such DC replaces it (a widget that paints its whole area covers it, as a repaint does).
// A widget marked right to left gives DCs that start in LAYOUT_RTL.
class CClientDC : public CDC {
public:
    explicit CClientDC(QWidget* w)
    {
        AttachWidget(w);
        if (vx::WidgetLayoutRtl(w)) SetLayout(LAYOUT_RTL);
    }
};
class CPaintDC : public CDC {
public:
    explicit CPaintDC(QWidget* w)
    {
        AttachWidget(w);
        if (vx::WidgetLayoutRtl(w)) SetLayout(LAYOUT_RTL);
    }
};
class CWindowDC : public CDC {
public:
    explicit CWindowDC(QWidget* w)
    {
        AttachWidget(w);
        if (vx::WidgetLayoutRtl(w)) SetLayout(LAYOUT_RTL);
    }
};

constexpr BYTE PT_CLOSEFIGURE = 1;
constexpr BYTE PT_LINETO = 2;
constexpr BYTE PT_BEZIERTO = 4;
constexpr BYTE PT_MOVETO = 6;
