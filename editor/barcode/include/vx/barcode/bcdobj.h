// The barcode object: one linear, postal or two-dimensional code on a label, with its data
// text, its settings and its lbx element, and the settings the document reads from it for the
// tdx sections and the kind tests.
#pragma once
#include "vx/barcode/bcd2dsettings.h"
#include "vx/barcode/bcddata.h"
#include "vx/barcode/bcdpanel.h"
#include "vx/barcode/bcdplugin.h"
#include "vx/bcenc/encoderblock.h"
#include "vx/document/tdxexport.h"
#include "vx/document/vxobj.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx::bcenc {
class SymbolEngine;
}

class CBrush;

// Protocol codes beside those of the tdx export and the linear encoder.
constexpr int BCD_CODE39 = 0;
constexpr int BCD_CODABAR = 6;
constexpr int BCD_EAN128 = 8;
constexpr int BCD_RSS = 18;
constexpr int BCD_POSTAL = 269;
constexpr int BCD_NONE = 255;
constexpr int BCD_QR_MODEL_MICRO = 2; // QrCodeSettings::model of a Micro QR Code

// Build status beside the protocol code of a built symbol.
constexpr int BCD_STATUS_EMPTY = 239;
constexpr int BCD_STATUS_FAILED = 255;
constexpr int BCD_STATUS_CHECK_DIGIT = 223;
constexpr int BCD_STATUS_RESIZE_FAILED = 207;

class CBcdObj : public CVxObj {
    DECLARE_SERIAL(CBcdObj)
public:
    static constexpr int kMaxNumberAreas = 250;

    // A new barcode takes the panel's settings (Code 39 when the panel has no protocol) and a
    // bar height of at most the panel's, within 128 to 720 tenths of a point.
    CBcdObj();
    explicit CBcdObj(const RECT& r);

    // Nothing while barcodes cannot be made for the active page.
    CVxObj* Clone() override;
    // The barcode sheet: input, protocol and settings pages and the position page. After OK
    // the object takes the pages back and is rebuilt; Cancel leaves it as it was. FALSE when
    // the protocol is not made here or the sheet was cancelled.
    BOOL EditProperties() override;
    void GetTypeName(CString& text) override;
    CVxPanel* GetPanel() override;
    UINT HasStyle(UINT mask) override { return mask & 0x7F; }
    // With mask -1 every settings record goes between object and panel besides the common style.
    BOOL LoadStyleFromPanel(UINT mask, int flags, CVxPanel* panel) override;
    BOOL SaveStyleToPanel(UINT mask, int flags, CVxPanel* panel) override;
    // A turned barcode keeps a normalised rectangle.
    BOOL SetAngle(int angle) override;
    // An insertion field takes the remembered return address as its data; never one itself.
    BOOL CanBeInsertionField(BOOL mark) override;
    // Whether data of this many characters suits the protocol (rssKind for DataBar only).
    static bool CheckDataLength(int protocol, int length, int rssKind);
    // The barcode's own answers: 12 numbered, 14 the field kinds it takes (none while locked),
    // 22 its kind, 30 the tdx kind under the version flags, 41 as 36 but never for RSS or QR.
    INT_PTR QueryState(VxQuery code, LPARAM arg = 0, void* out = nullptr) override;
    // The keys of a "Barcode%d" section (linear codes and DataBar) or a "2DBarcode%d" one.
    BOOL ExportTdx(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters) override;
    CRect GetPrintedRect() override;
    BOOL ExportTdxRss(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters);
    BOOL ExportTdx2D(BOOL enable, LPCTSTR file, LPCTSTR section, CTdxCounters* counters);
    // The data in its escape form with commas as "\," and each number area as the template
    // field {{Num,lowest,highest,current,1}}.
    CString GetTdxDataText() const;
    // Drawn at the narrowest width: 0.6-point bars, or PDF417 modules of 6 tenths of a point;
    // never the postal, QR, Data Matrix and MaxiCode codes.
    bool UsesNarrowestBars() const;
    // Whether this installation makes a protocol (the postal code only with its library).
    static bool IsProtocolAvailable(int protocol);

    // The merged value while bound to a field and one was taken, else the data.
    void GetText(CString& text, int part = 0) override;
    // Typed or pasted text as the new data; refused with a message (FALSE, data unchanged)
    // when it holds characters that would read as function codes, or right-to-left letters
    // in a two-dimensional or postal code. Clears the number areas.
    BOOL SetText(LPCTSTR text, int flag = 0) override;
    // Takes the bound field's value of the current record as the data; a value that typing
    // would refuse is refused with a message and leaves the barcode empty for the record.
    void ApplyMergeRecord(CDBMerge* merge, BOOL captionMode) override;
    // Counts the number areas up (n > 0) or down |n| times.
    void IncrementNumbering(int step) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing) override;
    // The lbl record. Storing RSS or MaxiCode into an archive below version 80 throws before
    // anything of the object is written (that format has no record for them).
    void Serialize(CArchive& ar) override;
    // The oldest record, from its kind word on (after the common record); the bytes consumed,
    // 0 when a block is short.
    size_t ReadLegacy(const BYTE* data, size_t size, int recordVersion);
    // The symbol with its quiet zones, or the hatch and "Érvénytelen" for an invalid state
    // (left blank on paper with errCorrect 0). Printing draws in the printer's own dots.
    void Draw(CDC* dc, UINT flags) override;

    // Rebuilds the symbol from the data and the settings, keeping the anchor point: the status
    // becomes the protocol, or BCD_STATUS_EMPTY, _FAILED or _CHECK_DIGIT.
    void BuildSymbol();
    int GetStatus() const { return m_block.status; }

    // Sizing: a barcode takes only the sizes its symbol allows. The drag size may change the
    // bar width or the cell size; the fit size takes the nearest setting.
    BOOL SetRect(const RECT& rect) override;
    BOOL MoveHandleTo(int n, CPoint point, int mode) override;
    // Mode 5 steps the setting once towards the rectangle; other modes take SetRect's size.
    BOOL FitToRect(const RECT& rect, int mode, int anchor, int reserved = 0) override;
    SIZE ComputeDragSize(int width, int height, int handle);
    SIZE ComputeFitSize(int width, int height);
    // Dots per inch of the active page's printer (axis 0 across, 1 down); 360 without a page.
    int GetPageResolution(int axis) const;
    // The 0.6-point bars are offered only with a fine printer resolution.
    bool IsFinePrintingAvailable() const;
    // The encoder's units of the symbol at size classes 0, 1 and 2.
    const std::array<uint32_t, 3>& GetModuleWidths() const { return m_moduleWidths; }
    // Sets the widths as a build of other data would (sizing checks).
    void SetModuleWidthsForTest(const std::array<uint32_t, 3>& widths) { m_moduleWidths = widths; }
    // One symbol of a two-dimensional code: modules across and down (PDF417: rows down), rows
    // of (width + 7) / 8 bytes, bit x % 8 of byte x / 8 for cell x.
    struct MatrixPart {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> cells;
    };
    // The first symbol's size (0 without one) and every symbol of the series.
    int GetCellsWidth() const { return m_parts.empty() ? 0 : m_parts[0].width; }
    int GetCellsHeight() const { return m_parts.empty() ? 0 : m_parts[0].height; }
    const std::vector<MatrixPart>& GetParts() const { return m_parts; }
    // The joined symbols' modules across and down, the joint gaps included.
    int GetGroupWidth() const { return m_groupWidth; }
    int GetGroupHeight() const { return m_groupHeight; }
    // DataBar: rows of the last build, its module count and its readable line.
    int GetRssRows() const;
    const std::string& GetRssText() const { return m_rssText; }
    int GetSymbolCount() const { return m_symbolCount; }
    // The postal customer barcode's bar kinds (1 long, 2 upper, 3 lower, 4 timing), in order.
    std::vector<int> GetPostalBars() const;

    // The data in its internal form (ANSI bytes with function codes or "[NUL]" markers).
    const std::string& GetData() const { return m_bytes; }
    // Sets the internal form as it stands (escapes, files and the control-code dialog).
    void SetData(std::string bytes);
    // Number areas: byte positions [begin, end) of the data that count from label to label.
    int GetNumberAreaCount() const { return m_numberAreaCount; }
    std::pair<int, int> GetNumberArea(int i) const { return m_numberAreas[std::size_t(i)]; }
    bool AddNumberArea(int begin, int end);
    void ClearNumberAreas();

    int m_protocol = 0;       // 0..12 linear, 18 RSS, 269 postal, 782..784 and 787 two-dimensional
    BOOL m_showProtocolPageFirst = FALSE; // the panel had no protocol when it was made
    CString m_data;           // the data in its escape form
    MaxiCodeSettings m_maxi;
    RssSettings m_rss;
    QrCodeSettings m_qr;
    CBcdDataMatrixData m_dataMatrix;
    Pdf417Settings m_pdf417;

    BarcodeSettings m_settings;
    CBcdInputPlugin m_inputPlugin;
    WORD m_dataVersion = 2;
    std::string m_mergedData;     // the last value of the bound field
    CString m_fieldCaption;       // the bound field's caption in the design view
    vx::bcd::CharClassBounds m_charClassBounds;

private:
    // The lbx attributes of the linear settings.
    void SettingsXmlExchange(vx::XmlElement style, BOOL storing);
    void NumberingXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing);
    void InitDefaults();
    // A barcode read onto a page whose bound printer prints no barcodes has no protocol.
    void RefuseWithoutBarcodePrinter(CVxDoc* doc);
    // The settings element of the two-dimensional kind, MaxiCode and DataBar (nothing for the
    // others).
    void Settings2DXmlExchange(CLbxFile* file, vx::XmlElement element, BOOL storing);
    // One piece of the tdx data text: braces quoted, escaped, commas escaped.
    std::string TdxPiece(const std::string& piece) const;
    // The lbl record of the two-dimensional kind of m_protocol (nothing for the others).
    void Serialize2DSettings(CArchive& ar, int version);
    // The data as the encoder takes it; false when it is refused.
    bool PrepareSymbolData(const std::string& source, std::string& prepared) const;
    // 0 failed, 1 built, 2 wrong check digit.
    int BuildLinearSymbol(std::string text);
    int BuildQrSymbol(const std::string& text);
    int BuildDataMatrixSymbol(std::string text);
    int BuildPdf417Symbol(const std::string& text);
    // The joint count, the encodes and the read-back QR Code and Data Matrix share.
    int BuildJoinedSymbols(vx::bcenc::SymbolEngine& engine, const std::string& bytes, bool joined, int jointCount,
                           bool jointAuto, bool vertical, int cellSize, bool dataMatrix);
    // The page length the joined symbols may take; 0 without a page.
    int AvailableJointLength() const;
    int BuildRssSymbol(std::string text);
    int BuildPostalSymbol(std::string text);
    int BuildMaxiCodeSymbol(const std::string& text);
    // Whether a bound barcode's text is cut to the kind's limit (at a whole character).
    void CutToBoundLimit(std::string& text, std::size_t limit) const;
    // Cell size, joint gap and direction of the QR Code or Data Matrix settings.
    int MatrixCellSize() const;
    int MatrixJointSpace() const;
    bool MatrixJointVertical() const;
    bool HasWideZone() const;
    // The length at a bar width code in the model.
    int LinearLengthAt(int widthCode) const;
    // The joined symbols' extent with its gaps and quiet zones: modules, and model units at a
    // cell size (turned with the angle).
    SIZE MatrixModules() const;
    SIZE MatrixSizeAt(int cellSize) const;
    void SetMatrixCellSize(int cellSize);
    // PDF417 at module width m and row height r (model units, unturned).
    SIZE Pdf417SizeAt(double m, double r) const;
    // The QR build of a resize by version: the anchor stays; status 207 when it fails.
    int RebuildQrSymbol();
    // The version a drag asks for (or the next that the data fits), rebuilt; the size, unturned.
    SIZE DragQrVersion(int along, int across, int handle);
    // DataBar: the length at a module code, and the extent across a request takes.
    int RssLengthAt(int widthCode) const;
    int RssAcross(int request, int widthCode) const;
    bool IsBuilt() const;
    void DrawLinearBars(CDC* dc, const RECT& r, int factor, double sAlong, double sAcross, bool printing);
    void DrawMatrixCells(CDC* dc, const RECT& r, double scale, bool printing);
    void DrawPdf417Cells(CDC* dc, const RECT& r, double sAlong, double sAcross, bool printing);
    void DrawPostalBars(CDC* dc, const RECT& r, double sAlong, double sAcross, bool printing);
    void DrawRssBars(CDC* dc, const RECT& r, double sAlong, double sAcross, bool printing);
    void DrawRssText(CDC* dc, const RECT& r, int bottom, int module, double sAlong, double sAcross);
    // resolution: the printer's dots per inch it is drawn in, or 720 in model units.
    void DrawMaxiCode(CDC* dc, const RECT& r, int resolution, bool printing);
    // One module at its corner in the symbol's own frame (along, across), turned into r.
    void DrawMaxiHexagon(CDC* dc, const RECT& r, POINT corner, int resolution, CBrush& brush);
    void DrawMessageText(CDC* dc, const RECT& r, const CString& text, double xScale, double yScale);

    std::string m_bytes;
    vx::bcenc::EncoderBlock m_block{};
    std::array<uint32_t, 3> m_moduleWidths{};
    std::vector<MatrixPart> m_parts;
    int m_groupWidth = 0;  // modules, without the joint gaps
    int m_groupHeight = 0;
    // The postal customer barcode: its bars, two a byte, and what an address made of the data.
    std::vector<uint8_t> m_postalBars;
    int m_postalBarCount = 0;
    std::string m_postalAddress;
    int m_postalAddressCode = 0;
    // DataBar: the element stream and the readable line.
    std::vector<uint8_t> m_rssElements;
    std::string m_rssText;
    // The symbols of a series; 0 has the next build work the count out again.
    int m_symbolCount = 0;
    std::array<std::pair<int, int>, kMaxNumberAreas> m_numberAreas = MakeFreeAreas();
    int m_numberAreaCount = 0;

    static std::array<std::pair<int, int>, kMaxNumberAreas> MakeFreeAreas();
};
