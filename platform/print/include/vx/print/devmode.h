#pragma once
// Device settings of a printer (the DEVMODE shape the printing code exchanges with a driver),
// the driver's answers about a printer (DeviceCapabilities) and the driver's settings calls
// (DocumentProperties). Our "driver" is the queue's PPD plus the family's model file.
#include "vx/base/types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// dmFields bits.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMCOLOR_MONOCHROME = 1;
constexpr short DMCOLOR_COLOR = 2;

// DocumentProperties modes and results.
constexpr DWORD DM_OUT_BUFFER = 2;
constexpr DWORD DM_IN_PROMPT = 4;
constexpr DWORD DM_IN_BUFFER = 8;
constexpr LONG IDOK_DOCPROP = 1;

// DeviceCapabilities indices.
constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_COLORDEVICE = 32;

// The standard fields. Field order and widths are those the 8-bit copy handed to the model
// provider is laid out from (156 bytes there, names in 8-bit text).
struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME] = {};
    WORD dmFormatVersion = 0x401;
    WORD dmDriverVersion = 0;
    WORD dmSize = 0;         // bytes of these standard fields
    WORD dmDriverExtra = 0;  // private bytes that follow it
    DWORD dmFields = 0;
    short dmOrientation = 0;
    short dmPaperSize = 0;
    short dmPaperLength = 0;  // mm/10
    short dmPaperWidth = 0;   // mm/10
    short dmScale = 0;
    short dmCopies = 0;
    short dmDefaultSource = 0;
    short dmPrintQuality = 0;
    short dmColor = 0;
    short dmDuplex = 0;
    short dmYResolution = 0;
    short dmTTOption = 0;
    short dmCollate = 0;
    WCHAR dmFormName[CCHFORMNAME] = {};
    WORD dmLogPixels = 0;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFlags = 0;
    DWORD dmDisplayFrequency = 0;
    DWORD dmICMMethod = 0;
    DWORD dmICMIntent = 0;
    DWORD dmMediaType = 0;
    DWORD dmDitherType = 0;
    DWORD dmReserved1 = 0;
    DWORD dmReserved2 = 0;
    DWORD dmPanningWidth = 0;
    DWORD dmPanningHeight = 0;
};
using LPDEVMODEW = DEVMODEW*;

// Size of the standard fields in the 8-bit layout.
constexpr size_t kDevModeA = 156;

namespace vx::print {

// A DEVMODE with its private bytes in one buffer, as the spooler hands it out.
class DevModeBuffer {
public:
    DevModeBuffer() = default;
    explicit DevModeBuffer(size_t privateBytes);
    DevModeBuffer(const DevModeBuffer& other) { *this = other; }
    DevModeBuffer& operator=(const DevModeBuffer& other);
    DevModeBuffer(DevModeBuffer&&) noexcept = default;
    DevModeBuffer& operator=(DevModeBuffer&&) noexcept = default;

    bool Empty() const { return !dm_; }
    DEVMODEW* Get() { return dm_.get(); }
    const DEVMODEW* Get() const { return dm_.get(); }
    BYTE* Private() { return privateBytes_.data(); }
    const BYTE* Private() const { return privateBytes_.data(); }
    size_t PrivateSize() const { return privateBytes_.size(); }
    void Reset() { dm_.reset(); privateBytes_.clear(); }

private:
    std::unique_ptr<DEVMODEW> dm_;
    std::vector<BYTE> privateBytes_;
};

// The 8-bit copy: 156 bytes of standard fields (names through the ANSI code page, at most 31
// bytes each), the private bytes unchanged; dmSize is 156 there.
std::vector<BYTE> ToAnsiDevMode(const DEVMODEW& dm, const BYTE* privateBytes, size_t privateSize);
// Back from the 8-bit copy; false when the bytes are shorter than their own sizes say.
bool FromAnsiDevMode(const BYTE* data, size_t size, DEVMODEW& dm, std::vector<BYTE>& privateBytes);

// Paper code -> (name, size in mm/10). Codes are those the PPD's sizes get, in PPD order,
// starting at 512 (0x7F00 for sizes a family model does not name) unless the size is one of the standard sheet sizes (A4 9, Letter 1,
// Legal 5, A6 70, A5 11 ...).
struct PaperInfo {
    WORD code = 0;
    std::u16string name;  // the size's display text (its translation string), else its keyword
    std::string keyword;  // the PPD's PageSize keyword
    LONG widthMm10 = 0;
    LONG lengthMm10 = 0;
    // Imageable area in mm/10 from the paper's left and top edges.
    LONG left = 0, top = 0, right = 0, bottom = 0;
};

struct Resolution {
    LONG x = 0;
    LONG y = 0;
};

// What a queue's PPD says, read once per call.
struct DeviceInfo {
    std::u16string name;
    std::u16string makeAndModel;
    std::u16string deviceUri;
    std::vector<PaperInfo> papers;
    std::vector<Resolution> resolutions;
    bool colour = false;
    int maxCopies = 1;
    // Custom sizes in mm/10 (0 when the PPD has none).
    LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    bool landscape = true;
    short defaultPaper = 0;
    Resolution defaultResolution;
};

// Reads the printer's PPD; nullopt (with a reason in *error) when the printer is unknown or
// has no PPD. A PPD without sizes is read with an empty paper list.
bool ReadDeviceInfo(std::u16string_view printer, DeviceInfo& out, std::string* error = nullptr);

// Drops what was read of the queues (their PPDs and settings); the next call reads again.
void ForgetDeviceInfo();
// A printer that is no queue of the spooler, with the capabilities of a PPD file, for output
// that never reaches the spooler (a print into a file). Known by name until ForgetDeviceInfo;
// false when the PPD cannot be read.
bool AddFileDevice(std::u16string_view name, std::u16string_view makeAndModel, const std::string& ppdPath,
                   std::string* error = nullptr);

// The classic capability call: -1 when the printer or the index is unknown; the count of items
// otherwise, with output (when not null) filled: DC_PAPERS WORD[], DC_PAPERNAMES WCHAR[64][],
// DC_PAPERSIZE POINT[] (mm/10), DC_ENUMRESOLUTIONS LONG[2][], DC_MINEXTENT/DC_MAXEXTENT as
// MAKELONG(width, length), DC_COPIES, DC_COLORDEVICE, DC_ORIENTATION (90 or 0), DC_FIELDS.
LONG DeviceCapabilities(std::u16string_view printer, WORD index, void* output, const DEVMODEW* devmode);

// The driver's settings exchange. With no modes: the size in bytes of a full DEVMODE with
// private bytes. DM_OUT_BUFFER fills out (the printer's settings, merged with in when
// DM_IN_BUFFER is given). Settings the printer cannot take are corrected (unknown paper
// codes fall back to the default paper, copies are limited). DM_IN_PROMPT is answered as if
// the user pressed OK (there is no driver dialog). -1 when the printer is unknown.
LONG DocumentProperties(std::u16string_view printer, DevModeBuffer* out, const DevModeBuffer* in, DWORD mode);

// The printer's own default settings (the spooler's level-2 DEVMODE); kept per user.
bool SetPrinterDefaults(std::u16string_view printer, const DevModeBuffer& dm);

// Number of private bytes the driver keeps after DEVMODEW for a printer (from its model
// file; 0 for printers outside the family).
size_t DriverPrivateSize(std::u16string_view printer);

} // namespace vx::print
