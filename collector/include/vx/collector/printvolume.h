// A printer's print volume: the block of text the printer reports on the request ESC i X G, or
// the copy a component outside the suite keeps, passed on unread into the output tree.
#pragma once

#include "vx/collector/portaccess.h"

#include <string>

namespace vx::collector {

// The folder of the stored copies ("<folder>/<printer>.log"); tests move it.
std::string PrinterInfoFolder();
void SetPrinterInfoFolder(std::string folder);

// The driver's registry key (HKLM) and its probe switch: 1 lets the volume be read.
std::u16string DriverKeyPath(std::u16string_view driverName);
bool IsProbingPrinterInfoEnabled(std::u16string_view driverName);

class CPrintVolume {
public:
    CPrintVolume(std::u16string printerName, std::u16string driverName);
    virtual ~CPrintVolume() = default;

    // The text from the printer, else from the stored copy; false when neither gives it or the
    // driver does not allow the probe.
    bool Collect();
    // Writes the text in the ANSI code page, nothing else.
    bool ExportFile(const std::string& path) const;

    const std::u16string& PrinterName() const { return printerName_; }
    const std::u16string& DriverName() const { return driverName_; }
    const std::u16string& Text() const { return text_; }
    const SettingsStatus& Status() const { return status_; }

    // The direct read (mode switch, status, data request), logging the step that failed.
    bool PVinfo();
    // The data request ESC i X G: a result code, the text set on 0.
    int GetPrt();

private:
    std::u16string printerName_;
    std::u16string driverName_;
    std::u16string text_;
    SettingsStatus status_;
};

// Reads a stored copy whole; false when it cannot be read, is empty or unreasonably large.
bool ReadPrintVolumeFile(const std::string& path, std::u16string& out);

} // namespace vx::collector
