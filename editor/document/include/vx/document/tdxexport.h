// The tdx template description: an INI text file with the label's paper and one section per
// object that the printer can fill. CExportTDX writes the file; each object kind writes its
// own section through CVxObj::ExportTdx, using the section writers below.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"


class CVxDoc;
class CVxObj;

// Version flags of the target printer: what its templates take.
constexpr DWORD TDX_NUMBERED_TEXT_ONLY = 0x0001;
constexpr DWORD TDX_NO_DATE_FIELDS = 0x0002;
constexpr DWORD TDX_NO_BARCODES = 0x0004;
constexpr DWORD TDX_NO_DATABASE = 0x0010;
constexpr DWORD TDX_2D_CODES = 0x0200;
constexpr DWORD TDX_IMAGE_FIELDS = 0x0400;
constexpr DWORD TDX_NO_LOCKED_TEXT = 0x0800;

// Kinds an object answers to state query 30.
constexpr INT_PTR TDX_KIND_NONE = 0;
constexpr INT_PTR TDX_KIND_TEXT = 1;
constexpr INT_PTR TDX_KIND_IMAGE = 2;
constexpr INT_PTR TDX_KIND_TABLE = 4;
constexpr INT_PTR TDX_KIND_BARCODE = 0x400;
constexpr INT_PTR TDX_KIND_2D = 0x402;

constexpr UINT VX_IDS_TDX_BAD_FORMAT = 61877;

// The counters record handed to every section writer.
struct CTdxCounters {
    int text = 0;
    int image = 0;
    int barcode = 0;
    int code2d = 0;
    DWORD flags = 0;
};

class CExportTDX {
public:
    explicit CExportTDX(CVxDoc* doc) : m_document(doc) {}
    virtual ~CExportTDX() = default;

    // 1 on success, 0 on failure. resolution: the combined image's (0: the printer's).
    int Export(LPCTSTR path, int resolution);
    BOOL WriteProfileSection(LPCTSTR path, LPCTSTR created);
    BOOL WriteTemplateSection(LPCTSTR path);
    BOOL WriteTemplateCounts(LPCTSTR path, int texts, int images, int barcodes, int codes2d, BOOL keep);
    CString GetDatabaseCsvPath(LPCTSTR path);

    CVxDoc* m_document = nullptr;
};

// The flags of the sheet's printer: the driver's, else the defaults by printer id and media.
DWORD GetTdxVersionFlags(CVxDoc* doc);
// The driver's answer to its info query, 0 without a driver module.
DWORD QueryTdxDriverInfo(CVxDoc* doc);

// What a text kind hands to the text section writer.
struct CTdxTextSection {
    CString text;          // the whole text, runs joined
    int numberStart = -1;  // the first numbered range (characters), -1 for none
    int numberLength = 0;
    CString faceName;
    BOOL vertical = FALSE;
    BOOL bold = FALSE;
    BOOL italic = FALSE;
    BOOL underline = FALSE;
    BOOL strikeout = FALSE;
    int size = 0;          // tenths of a point
    int effect = 0;        // 0..7; others write 0
    int alignment = 0;     // LEFT 0 ... EQUALLEN 4
    int verticalAlignment = 0;
    BOOL inTable = FALSE;
    int frameMode = 0;     // FIXEDFRAME 0, LONGTEXT 1, AUTOLEN 2, FREE 3, LONGTEXTFIXED 4
    BOOL shrink = FALSE;
    BOOL autoLineFeed = FALSE;
    int charSpacing = 0;
    int lineSpacing = 0;
};

namespace vx {
// The keys every section starts with (Rect, FieldName, ObjectName, Lock, Anchor).
BOOL WriteTdxCommonKeys(CVxObj* obj, LPCTSTR path, LPCTSTR section, const CTdxCounters* counters);
// The text section's own keys, after the common part; angle is the object's.
BOOL WriteTdxTextKeys(LPCTSTR path, LPCTSTR section, const CTdxTextSection& text, int angle);
// One key; no value can break its line (line ends become \n, NULs are dropped).
BOOL WriteTdxValue(LPCTSTR path, LPCTSTR section, LPCTSTR key, LPCTSTR value);
// Lowest and highest text of a numbered part ({{Num,low,high,part,1}}).
void GetTdxNumberRange(const CString& part, CString& lowest, CString& highest);
// Set while the editor runs as an automation server (started by another program).
void SetTdxAutomationRun(bool on);
bool IsTdxAutomationRun();
} // namespace vx

// ---- the kind answers of barcodes (tdxsection.cpp) ----

// Protocol numbers of the two-dimensional codes.
constexpr int TDX_PDF417 = 782;
constexpr int TDX_QR = 783;
constexpr int TDX_DATAMATRIX = 784;
constexpr int TDX_MICROQR = 785;
constexpr int TDX_MAXICODE = 787;

namespace vx {
// Answers to state query 30 of the barcode kinds under the version flags. The date/time field
// writes and answers for itself (vx/objects/datetimeobj.h).
INT_PTR TdxBarcodeKind(DWORD flags, int protocol);
} // namespace vx
