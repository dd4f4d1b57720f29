#pragma once
// Printers as the spooler (CUPS) knows them.
#include <optional>
#include <string>
#include <vector>

namespace vx::print {

struct PrinterInfo {
    std::u16string name;        // the queue name, as the programs show it
    std::u16string driverName;  // make-and-model
    std::u16string port;        // device URI
    bool isDefault = false;
    int state = 0;              // 3 idle, 4 processing, 5 stopped (the spooler's numbers)
};

// Every destination of the spooler; empty when it cannot be reached.
std::vector<PrinterInfo> ListPrinters();
// One printer by name (case-sensitive, as the spooler's names are).
std::optional<PrinterInfo> FindPrinter(std::u16string_view name);

} // namespace vx::print
