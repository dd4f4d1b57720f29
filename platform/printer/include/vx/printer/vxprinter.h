#pragma once
// Printer access: one opened printer of the family with its tapes, forms, feeds, capability
// words, margins and resolution, the page settings record exchanged with the page model, and
// the process-wide list of opened printers.
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/print/devmode.h"
#include "vx/printer/mediakind.h"

#include <memory>
#include <string>
#include <vector>

class CDC;
class CComboBox;

constexpr int kPrinterNameLen = 260;
constexpr int kTapeNameLen = 50;
constexpr int kFormNameLen = 64;
constexpr size_t kTapeRecordBytes = 138;  // one tape as the model provider delivers it
constexpr size_t kFeedRecordBytes = 103;
constexpr size_t kFormRecordBytes = 278;  // one form in the driver's private area

// Tape flags.
constexpr DWORD TAPE_NOT_OFFERED = 0x100;
constexpr DWORD TAPE_DIECUT = 0x10;
constexpr DWORD TAPE_FIXED = 0x08;
constexpr DWORD TAPE_MATERIAL_A = 0x20;
constexpr DWORD TAPE_MATERIAL_B = 0x40;
constexpr DWORD TAPE_WIDTH_TOLERANCE = 0x4000;
constexpr DWORD TAPE_SIDES_EXCHANGED = 0x8000;

// Model-provider table indices.
constexpr WORD VXDC_TAPES = 257;
constexpr WORD VXDC_CAPS = 269;
constexpr WORD VXDC_FEEDS = 270;
constexpr WORD VXDC_COLOUR = 271;
constexpr WORD VXDC_OFFSET274 = 274;
constexpr WORD VXDC_OFFSET275 = 275;
constexpr WORD VXDC_VALUE276 = 276;
constexpr WORD VXDC_SHEETS = 277;
constexpr WORD VXDC_PRINTERID = 278;
constexpr WORD VXDC_TAPEEXTRA = 279;
constexpr WORD VXDC_CAPS2 = 280;

// One tape (the media record's format list; the page model calls its entries formats: the
// format id is wId, the label shape margins are rcExtra).
struct _TAPELIST {
    WORD wId = 0;
    SHORT sLength = 0;       // dots
    SHORT sLengthMm = 0;     // mm/10
    SHORT sTopOffset = 0;    // dots
    SHORT sPrintLength = 0;  // dots
    SHORT sLength6 = 0;
    WCHAR szName[kTapeNameLen] = {};   // metric name ("12mm")
    WCHAR szName2[kTapeNameLen] = {};  // inch name ("1/2"")
    SHORT sWidth = 0;       // dots
    SHORT sWidthMm = 0;     // mm/10
    SHORT sLeftOffset = 0;  // dots
    SHORT sPrintWidth = 0;  // dots
    SHORT sWidth5 = 0;
    SHORT sWidth6 = 0;
    DWORD dwFlags = 0;
    WORD wAltId = 0;
    BYTE bSubKind = 0;
    WORD wPaperCode = 0;  // the DEVMODE paper size that selects this tape
    BYTE abExtra[5] = {};
    LONG rcExtra[4] = {};  // extra margins left, top, right, bottom (dots)
};
using FormatEntry = _TAPELIST;

// A feed record, kept as delivered: byte 0 the feed code, bytes 1-2 a signed margin in dots.
struct _FEED {
    BYTE data[kFeedRecordBytes] = {};
    BYTE Code() const { return data[0]; }
    SHORT Margin() const { return SHORT(data[1] | (data[2] << 8)); }
    bool IsEmpty() const { return data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0 && data[4] == 0; }
};

// A user-defined label format kept in the driver's private settings.
struct _FORM {
    WORD wId = 0;
    WCHAR szName[kFormNameLen] = {};
    WCHAR szName2[kFormNameLen] = {};
    WORD wTapeId = 0;
    WORD wSize = 0;
    WORD wWidth = 0;  // dots
    WORD wValue1 = 0;
    WORD wValue2 = 0;
    WORD wKind = 1;
    LONG lLength = 0;  // dots
    LONG lValue = 0;
    WORD wValue3 = 0;
};

// The media record (what the other subsystems read through GetMediaRecord).
struct _MEDIARECORD {
    DWORD dwPrinterId = 0;  // low 16 bits the model code (low byte series, high byte model); 0x10000 special tape
    CArray<_TAPELIST> tapes;  // the format list
    CArray<_FORM> forms;
    WORD wOptions = 0;    // page settings the editor may change (request mask bits)
    WORD wMaxCopies = 0;
    DWORD dwColour = 0;
    DWORD dwMediaFlags = 0;
    WORD wMediaKind = MEDIA_KIND_TAPE;  // tape, sheet or stamp (mediakind.h)
    LONG lMinWidth = 0, lMinLength = 0, lMaxWidth = 0, lMaxLength = 0;  // dots
    LONG lMarginLeft = 0, lMarginTop = 0, lMarginRight = 0, lMarginBottom = 0;  // dots
    LONG lResX = 0, lResY = 0;
    _FEED feed;  // current feed (byte 0: 0 when none); its margin is the minimum length mark of the paper
};
using MEDIARECORD = _MEDIARECORD;

// Media flags.
constexpr DWORD MEDIA_CONTINUOUS = 0x4;
constexpr DWORD MEDIA_COPIES = 0x20;
constexpr DWORD MEDIA_DIRECT = 0x10000;
constexpr DWORD MEDIA_OPTION20 = 0x100000;
constexpr DWORD MEDIA_OWN_MARGINS = 0x200000;

// Page settings record, copied whole between the printer and the page model.
struct PageSettingsRecord {
    WORD wReserved = 0;
    WORD wTapeId = 0;          // the format id
    WORD wOrientation = 1;     // 1 portrait, 2 landscape
    LONG lWidth = 0;           // dots
    LONG lLength = 0;          // dots
    RECT rcMargin = {};        // left, top, right, bottom (dots)
    DWORD dwModes = 0;         // bit 20: print option 20
    DWORD dwSubKind = 1;       // the split
    RECT rcPrintable = {};     // printable offsets
    RECT rcOffset = {};        // reported margins B
    RECT rcExtra = {};         // reported margins A (index 274)
    LONG lMinLength = 0;       // dots
    DWORD dwTapeFlags = 0;     // options word: 0x18 fixed length, 0x20 minimum length applies
};

// Request mask of UpdateDevMode.
constexpr DWORD PS_TAPE = 0x1;
constexpr DWORD PS_SIZE = 0x2;
constexpr DWORD PS_LENGTH = 0x4;
constexpr DWORD PS_MARGINS = 0x8;
constexpr DWORD PS_ORIENTATION = 0x10;
constexpr DWORD PS_FORM = 0x100;
constexpr DWORD PS_OPTION20 = 0x400;

namespace vx::print { class ModelLibrary; }

class CPrinter {
public:
    CPrinter() = default;
    virtual ~CPrinter() = default;
};

class CVXPrinter : public CPrinter {
public:
    CVXPrinter();
    ~CVXPrinter() override;
    CVXPrinter(const CVXPrinter&) = delete;
    CVXPrinter& operator=(const CVXPrinter&) = delete;

    // Opening and closing.
    BOOL Open(LPCTSTR name, DWORD printerId = 0);
    BOOL OpenByName(LPCTSTR name, DWORD printerId = 0) { return Open(name, printerId); }
    BOOL Reopen(LPCTSTR name);
    BOOL RefreshIfNamed(LPCTSTR name);
    void Close();
    void Reset() { Close(); }
    BOOL IsOpen() const { return (m_state & 1) != 0; }
    static std::unique_ptr<CVXPrinter> Clone(const CVXPrinter& source);
    // Every setting and table of the source, in place (pointers to this printer stay valid).
    void TakeSettings(const CVXPrinter& source);

    // Names.
    BOOL GetDisplayName(LPTSTR buffer, int size) const;
    BOOL GetName(LPTSTR buffer, int size) const;
    BOOL CopyPrinterName(LPTSTR buffer, int size) const;
    BOOL GetPortName(LPTSTR buffer, int size);
    BOOL CopyPortName(LPTSTR buffer, int size) { return GetPortName(buffer, size); }
    BOOL GetDriverName(LPTSTR buffer, int size = 256) const;
    LPCTSTR DisplayName() const { return m_displayName; }
    LPCTSTR DeviceName() const { return m_deviceName; }
    LPCTSTR DriverName() const { return m_driverName; }

    // Tables.
    const _MEDIARECORD* GetMediaRecord() const;
    _MEDIARECORD* GetMediaRecord();
    DEVMODEW* GetDevMode();
    DWORD GetCapabilities() const;  // capability word (bit 10 reported clear when bit 26 is set)
    DWORD GetCapabilityWord() const { return m_caps; }
    DWORD GetCapabilityWord2() const { return m_caps2; }
    BYTE GetDriverKind() const { return m_driverKind; }
    DWORD GetMiniDriverVersion() const { return m_miniVersion; }
    LONG GetCapability(WORD index, void* output) const;
    BOOL HasPrinterOption(WORD option) const;
    const CArray<_FEED>& GetFeeds() const { return m_feeds; }
    const std::vector<vx::print::Resolution>& GetResolutions() const { return m_resolutions; }

    // Resolution and units.
    CSize GetResolution() const { return CSize(m_resX, m_resY); }
    BOOL SetResolution(int x, int y) { return SelectResolution(x, y); }
    BOOL SelectResolution(int x, int y);
    LONG MmToDotsX(LONG mm10) const;
    LONG MmToDotsY(LONG mm10) const;
    LONG DotsToMmX(LONG dots) const;
    LONG DotsToMmY(LONG dots) const;

    // Tape lookups (an all-zero record, id 0, when nothing is found).
    _TAPELIST FindTapeById(WORD id) const;
    _TAPELIST FindTapeByAltId(WORD id) const;
    _TAPELIST GetTapeOfId(WORD id) const;
    _TAPELIST ResolveTape(WORD altId, int kind) const;
    WORD FindTapeByDims(LONG width, LONG length) const;
    BOOL FindTapeBySize(LONG width, LONG length, DWORD flags, int mode, _TAPELIST* output, int subKind = 0) const;
    _TAPELIST MatchTapeCode(int widthMm, int lengthMm, int material) const;
    _TAPELIST GetFirstOfferedTape() const;
    BOOL GetTapeName(CString& output, BOOL inchName, LONG width, LONG length, WORD tapeId) const;
    WORD ToWindowsPaperCode(WORD id) const;
    WORD FromWindowsPaperCode(WORD code) const;
    _FORM FindForm(WORD id) const;
    _FEED FindFeedByMargin(LONG top, LONG bottom) const;
    _FEED FindFeedByCode(int code) const;
    BOOL FormatPaperDescription(CString& out, BOOL inch, LONG width, LONG length, LONG split, WORD formatId) const;

    // Settings exchange.
    void GetPageSettings(PageSettingsRecord* record) const;
    BOOL GetCurrentPageSettings(PageSettingsRecord* record, int mode) const;
    BOOL GetPageSettingsWithMargins(PageSettingsRecord* record, int marginMode) const;
    BOOL UpdateDevMode(DWORD mask, PageSettingsRecord* record);
    BOOL CheckPageSettings(DWORD mask, PageSettingsRecord* record) const;
    BOOL SetDevMode(const DEVMODEW* devmode);
    BOOL RefreshDevMode();
    BOOL SaveDevModePerUser();
    int ShowProperties(void* window);
    DWORD GetPrintModeFlags() const;
    void SetPrintModeFlags(DWORD modes);
    DWORD GetAvailablePrintModes() const;
    BOOL SetCopies(int count);
    POINT GetPrintOrigin() const;
    LONG GetLengthForTape(WORD paperId) const;
    int ResetPrinterDC(CDC* dc, LONG length, int cutMode, int orientation);
    BOOL IsPrivateAreaValid() const;
    BYTE* PrivateArea() { return m_devmode.Empty() ? nullptr : m_devmode.Private(); }
    size_t PrivateAreaSize() const { return m_devmode.PrivateSize(); }

    // Device contexts (a printer DC of platform/print; the caller deletes it).
    CDC* CreatePrinterDC();
    CDC* CreateDC() { return CreatePrinterDC(); }

    // Length adjustment in thousandths (printed lengths scale by 1000 + value over 1000).
    LONG GetLengthAdjustment() const { return m_lengthAdjust; }
    void SetLengthAdjustment(LONG value) { m_lengthAdjust = value; }
    // Width correction in thousandths for rotated text on devices whose two resolutions differ.
    LONG GetWidthAdjustment() const { return m_widthAdjust; }
    void SetWidthAdjustment(LONG value) { m_widthAdjust = value; }

    // Internals the tests and the printer list read.
    DWORD GetTableFlags() const { return m_tableFlags; }
    WORD GetValue276() const { return m_value276; }
    const LONG* GetValues274() const { return m_v274; }
    const LONG* GetValues275() const { return m_v275; }
    LPCTSTR InfoLibraryFile() const { return m_infoDll; }

private:
    friend struct CVXPrinterAccess;
    BOOL OpenDevice();
    void ReadCapabilities();
    void ReadResolutions();
    BOOL DeriveResolution();
    BOOL LoadDriverInfo();
    void DefaultsWithoutInfo();
    BOOL BuildTapeListFromPapers(BOOL splitNames);
    void MapPaperCodes();
    BOOL QueryPaperMargins();
    void ComputeExtents();
    void ReadPageSettings();
    void ReadPrintModes();
    void WritePrintModes();
    void ReadForms();
    void ComputeSmallestMargins();

    DWORD m_state = 0;
    CString m_displayName;
    CString m_deviceName;
    CString m_driverName;
    CString m_portName;
    LONG m_minPaperWidth = 0, m_minPaperLength = 0, m_maxPaperWidth = 0, m_maxPaperLength = 0;  // mm/10
    WORD m_landscape = 0;
    DWORD m_copies = 0;
    DWORD m_fields = 0;
    vx::print::DevModeBuffer m_devmode;
    CString m_serverName;
    std::vector<BYTE> m_ansiDevmode;
    LONG m_resX = 0, m_resY = 0;
    BYTE m_driverKind = 0;
    DWORD m_miniVersion = 0;
    std::vector<vx::print::Resolution> m_resolutions;
    DWORD m_tableFlags = 0;
    CString m_infoDll;
    PageSettingsRecord m_page;
    DWORD m_availableModes = 0;
    DWORD m_chosenModes = 0;
    DWORD m_chosenModesCopy = 0;
    DWORD m_caps = 0;
    DWORD m_caps2 = 0;
    CArray<_FEED> m_feeds;
    LONG m_v274[2] = {};
    LONG m_v275[2] = {};
    WORD m_value276 = 1;
    WORD m_mediaKind = MEDIA_KIND_TAPE;
    LONG m_lengthAtReset = 0;
    LONG m_dcWasReset = 0;
    _MEDIARECORD m_media;
    LONG m_lengthAdjust = 0;
    LONG m_widthAdjust = 0;
};

// The label library's one-query printer object.
class CVXPrinterEx : public CVXPrinter {};

// One row of a printer enumeration.
struct PrinterEntry {
    CString name;
    CString port;
    CString infoDll;
    CString driver;
};

// Enumeration flags.
constexpr DWORD ENUM_OTHERS = 1;
constexpr DWORD ENUM_FAMILY = 2;
constexpr DWORD ENUM_DEFAULT = 4;

class CPrinterList {
public:
    CPrinterList() = default;
    virtual ~CPrinterList();
    CPrinterList(const CPrinterList&) = delete;
    CPrinterList& operator=(const CPrinterList&) = delete;

    CVXPrinter* FindOrAddPrinter(LPCTSTR name, DWORD printerId);
    CVXPrinter* GetCurrentPrinter();
    void SetCurrentPrinter(CVXPrinter* printer);
    BOOL GetCurrentPrinterKey(CString& out, BOOL byId) const;
    BOOL SelectDefaultPrinter(LPCTSTR name);
    BOOL SelectStartPrinter(LPCTSTR name) { return SelectDefaultPrinter(name); }
    CVXPrinter* FindPrinter(LPCTSTR name, DWORD printerId) const;
    // The plain walk of the programs beside the editor: FindEntry is FindPrinter; FindOrOpen
    // opens and adds a printer the list does not hold (with an id, a printer of that id when
    // the name does not open), without the editor's fallbacks; null when none opens.
    CVXPrinter* FindEntry(LPCTSTR name, DWORD printerId) const { return FindPrinter(name, printerId); }
    CVXPrinter* FindOrOpen(LPCTSTR name, DWORD printerId);
    void AddPrinter(CVXPrinter* printer);
    void SaveSettings() const;
    // Closes and deletes every printer (exit, and tests).
    void RemoveAll();
    INT_PTR GetCount() const { return INT_PTR(m_printers.size()); }
    CVXPrinter* GetAt(INT_PTR i) const { return m_printers[size_t(i)].get(); }

    BOOL m_rememberSettings = FALSE;
    BOOL m_newSize = FALSE;
    CString m_currentName;
    DWORD m_currentId = 0;

private:
    std::vector<std::unique_ptr<CVXPrinter>> m_printers;
};

CPrinterList& GetPrinterList();
// An entry's printer name; empty when it is not open.
CString GetPrinterNameOf(const CVXPrinter* printer);

// Free functions of printer access.
int EnumPrinters(DWORD flags, std::vector<PrinterEntry>* entries);
int EnumPrinterList(DWORD flags, std::vector<PrinterEntry>* entries);
int EnumerateInstalledPrinters(int level, std::vector<PrinterEntry>* entries);
BOOL FindPrinterNameById(DWORD id, LPTSTR buffer, int size, LPCTSTR preferredName);
BOOL GetDefaultPrinterName(CString& out);
void FillPrinterComboBox(DWORD flags, CComboBox* comboBox, LPCTSTR selectName);
BOOL OpenFirstEnumerated(CVXPrinter* printer, DWORD flags);
// 0 not of the family, 1 found, 2 found and the model offers the special-tape variant.
int FindDriverInfoDll(LPCTSTR printerOrDriverName, CString& infoFile, BOOL view64 = FALSE);
std::unique_ptr<vx::print::ModelLibrary> LoadDriverLibrary(LPCTSTR fileName);
void ClassifyDriver(LPCTSTR driverName, BYTE* kind, DWORD* version);
int GetOsKind();
BOOL IsWow64();
CString GetSpecialTapeSuffix();
CString AppendSpecialTapeSuffix(const CString& name);
CString RemoveSpecialTapeSuffix(const CString& name);
BOOL HasSpecialTapeSuffix(const CString& name);

// Model tables.
int TranslateTapeName(DWORD printerId, CString& firstName, CString& secondName, _TAPELIST* tape);
DWORD NormalizePrinterId(DWORD id);
BOOL IsFamilyPrinterName(LPCTSTR name);
BOOL IsOtherMakerName(LPCTSTR name);
void ApplyModelDevModeFixes(LPCTSTR driverName, DEVMODEW* devmode);
void GetModelExtentFixes(LPCTSTR driverName, DWORD printerId, LONG* maxLengthMm10, LONG* minLengthMm10);
int GetPrintShift(const CVXPrinter& printer, CDC* dc);
int GetPrivateOptionByteOffset(LPCTSTR driverName);
