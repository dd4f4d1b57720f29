// How the spooler and the driver are set up for each printer of the family: driver, port, the
// default, online and bidirectional flags and the user's and the queue's default settings, one
// row each in "vxdriver.csv".
#pragma once

#include "vx/print/devmode.h"

#include <string>
#include <vector>

namespace vx::collector {

// The bytes of a DEVMODE without private data, as the record reports it in dmSize.
constexpr WORD kDevModeSize = 220;

// A DEVMODE with every field zero (the type's own defaults are not).
DEVMODEW ZeroDevMode();

struct DriverSettingsData {
    std::u16string printerName;
    std::u16string driverName;
    int online = 0;
    int isDefault = 0;
    std::u16string portName;
    int bidi = 0;
    DEVMODEW userDevMode = ZeroDevMode();
    DEVMODEW systemDevMode = ZeroDevMode();
};

// The spooler's queries of one printer; each logs its failure and answers false.
bool IsEnableBidi(const std::u16string& printerName);
bool IsPrinterOnline(const std::u16string& printerName);
// Looks the default printer up into the process-wide name; false when there is none.
bool GetDefaultPrinterName();
const std::u16string& DefaultPrinterName();
// "ModelID" of the driver's key; false (out unchanged) when the key or value is missing.
bool GetDriverModelID(const std::u16string& driverName, std::u16string& out);
// A port (device URI) that answers back: every network port, usb and serial; not file or
// parallel.
bool IsBidiPort(std::u16string_view deviceUri);
// The spooler's settings of a queue as a DEVMODE: the queue's own defaults, or the user's.
bool ReadQueueDevMode(const std::u16string& printerName, bool user, DEVMODEW& out);

class CDriverSettings {
public:
    explicit CDriverSettings(std::u16string printerName);
    virtual ~CDriverSettings();
    CDriverSettings(const CDriverSettings&) = delete;
    CDriverSettings& operator=(const CDriverSettings&) = delete;

    BOOL Collect();
    // Appends the row to the file, after the heading when the file is empty.
    BOOL ExportFile(const std::string& path) const;
    BOOL GetPrinter_INFO2(const std::u16string& printerName);
    BOOL GetSystemDEVMODE(const std::u16string& printerName);

    const DriverSettingsData& Data() const { return data_; }

private:
    DriverSettingsData data_;
};

// The 32 quoted headings of "vxdriver.csv" with CR LF.
std::u16string DriverSettingsHeader();
// One printer's row with CR LF.
std::u16string DriverSettingsRow(const DriverSettingsData& data);
// The thirteen reported fields of a DEVMODE as texts (the device name unchanged).
std::vector<std::u16string> DevModeValues(const DEVMODEW& dm);

} // namespace vx::collector
