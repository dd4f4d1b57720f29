// The paper of one page: the printer it is laid out for, the medium, size, margins,
// orientation, auto length, monochrome display, split, background theme and what the printer
// reported about the medium. Lengths in tenths of a point; printer lengths in dots.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/object/archive.h"
#include "vx/object/object.h"
#include "vx/printer/mediakind.h"

class CVXPrinter;
struct _MEDIARECORD;
struct PageSettingsRecord;
class CVxDoc;
class CLbxFile;
namespace vx {
class XmlElement;
}

// ApplySetting codes.
constexpr int VX_SHEET_HEIGHT = 1;
constexpr int VX_SHEET_WIDTH = 2;
constexpr int VX_SHEET_MARGINS_TB = 4;
constexpr int VX_SHEET_AUTOLENGTH = 8;
constexpr int VX_SHEET_FORMAT = 16;
constexpr int VX_SHEET_ORIENTATION = 32;
constexpr int VX_SHEET_TAPE_FORMAT = 128;
constexpr int VX_SHEET_MARGINS_TB2 = 0x100;
constexpr int VX_SHEET_MARGINS_LR = 0x200;
constexpr int VX_SHEET_RECT = 0x400;
constexpr int VX_SHEET_MEDIUM = 0x800;
constexpr int VX_SHEET_COPY = -1;

// The medium described to ApplySetting(0x800).
struct VxSheetMedium {
    RECT rect{};
    int orientationMode = 0; // below 2: 1 portrait, else landscape; 3: by the shape
    BOOL autoLength = FALSE;
    BOOL findFormat = FALSE;
};

// The process-wide print and display settings of sheets (saved at exit by the user profile).
struct VxSheetProfile {
    BOOL autoLength = TRUE;
    COLORREF monoPaper = 0xFFFFFF;
    COLORREF monoInk = 0x000000;
    BOOL showTheme = TRUE;
    BOOL showThemePreview = FALSE;
    int theme = 0;
    DWORD directPrint = 0;
    BOOL monoDraft = TRUE;
    int xBand = 1024;
    int yBand = 512;
};
VxSheetProfile& SheetProfile();
void LoadSheetProfile(LPCTSTR section);
void SaveSheetProfile(LPCTSTR section);

class CLayoutSheet : public CObject {
    DECLARE_SERIAL(CLayoutSheet)
public:
    CLayoutSheet();
    ~CLayoutSheet() override = default;
    CLayoutSheet(const CLayoutSheet& other) : CObject() { CopyFrom(other); }
    CLayoutSheet& operator=(const CLayoutSheet& other)
    {
        CopyFrom(other);
        return *this;
    }
    void CopyFrom(const CLayoutSheet& other);

    // Printer binding and queries.
    void SetPrinter(CVXPrinter* printer);
    CVXPrinter* GetPrinter() const { return m_printer; }
    CString GetPrinterName() const;
    DWORD GetPrinterId() const;
    DWORD GetMediaFlags() const;
    BOOL HasPrinterOption(WORD option) const;
    CSize GetPrinterResolution() const;
    CSize SetPrinterResolution(int x, int y);
    // Binds the printer stored in a label file (P the stored id, N the name).
    void BindStoredPrinter(DWORD storedId, LPCTSTR storedName, CVxDoc* doc);

    BOOL IsTapeMedia() const { return m_mediaKind == MEDIA_KIND_TAPE || m_mediaKind == MEDIA_KIND_TAPE_ALT; }
    BOOL IsMediaKind10() const { return m_mediaKind == MEDIA_KIND_STAMP; }
    BOOL IsMediaKind2() const { return m_mediaKind == MEDIA_KIND_SHEET; }
    BOOL IsIdSeries0Or4() const;
    BOOL IsIdSeries5() const;
    BOOL IsIdSeries7() const;
    BOOL IsTapeMediaNoAG() const;
    BOOL IsInTapeGroup() const { return IsIdSeries0Or4() || IsIdSeries5() || IsIdSeries7(); }
    int GetPrinterClass() const;
    BOOL HasOption200OrMedia1000() const;
    BOOL HasKind10Option() const { return IsMediaKind10() && HasOption200OrMedia1000(); }
    int GetDirectPrintState() const;
    void UpdateMonochrome();
    void SetMonochromeColors(COLORREF paper, COLORREF ink, BOOL remember);

    // Geometry.
    CRect GetPaperRect() const;
    // Width, length and the nominal width and length of the medium (720 per inch).
    void GetMediaSizes(int sizes[4]) const;
    void GetMinimumSheetRects(RECT* paper, RECT* nominal) const;
    int GetMargin(int side) const;
    int SetMargin(int side, int value);
    void GetMarginRange(int side, int& minimum, int& maximum) const;
    BOOL DeflateByMargins(RECT& rect, const RECT& margins) const;
    CRect GetMarginRect(const RECT& rect) const;
    CRect GetPrintableRect(const RECT& rect) const;
    CRect GetBackgroundRect(const RECT& rect) const;
    CRect GetCellRect(const RECT& rect) const;
    CRect GetHoleRect(const RECT& rect) const;
    void GetPrintBandSize(SIZE& size, BOOL enlarged) const;
    WORD FindNearestFormat(int width, int length) const;
    DWORD GetFormatFlags(WORD formatId) const;
    CString GetPaperDescription() const;
    void ApplyDefaultMargins(BOOL topBottom, BOOL leftRight);

    // Changes.
    virtual UINT ApplySetting(int code, INT_PTR value, BOOL adjust, const RECT* extent = nullptr);
    virtual int UpdateFromPrinter(DWORD parts);
    virtual BOOL SetMarginsClamped(const RECT& margins);
    virtual BOOL ShiftMarginsIntoRange(const RECT& margins);

    // The paper record of lbl files and the style:paper element under a page's sheet element.
    void Serialize(CArchive& ar) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement sheet, BOOL storing);

    void SaveSheetDefaults() const;
    void LoadSheetDefaults();

    // Fields.
    CVXPrinter* m_printer = nullptr;
    DWORD m_format = 0;
    WORD m_mediaKind = MEDIA_KIND_SHEET;
    int m_width = 680;
    int m_height = 1984;
    RECT m_margins{};
    int m_orientation = 0; // 0 landscape, 1 portrait
    BOOL m_printOption20 = FALSE;
    BOOL m_autoLength = TRUE;
    BOOL m_monochrome = FALSE;
    COLORREF m_paperColor = 0xFFFFFF;
    COLORREF m_inkColor = 0x000000;
    int m_split = 1;
    int m_theme = 0;
    DWORD m_options = 0;
    int m_minLength = 0;
    RECT m_printableInset{};
    RECT m_minMargins{};
    RECT m_backgroundInset{};
    RECT m_holeInset{};

private:
    const _MEDIARECORD* Media() const;
    void PaperFromRect(const RECT& rect, const RECT* extent, BOOL autoJustOn, BOOL adjust, UINT& parts);
    int SplitWidth() const;
    int StoredSide(int screenSide) const;
};
