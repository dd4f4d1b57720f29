// Printers from the spooler's destinations.
#include "vx/print/printers.h"
#include "lookups.h"

#include "vx/base/codepage.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

namespace vx::print {

namespace {

std::u16string Option(const cups_dest_t& d, const char* name)
{
    const char* v = cupsGetOption(name, d.num_options, d.options);
    return v ? vx::FromUtf8(v) : std::u16string();
}

PrinterInfo ToInfo(const cups_dest_t& d)
{
    PrinterInfo p;
    p.name = vx::FromUtf8(d.name ? d.name : "");
    p.driverName = Option(d, "printer-make-and-model");
    p.port = Option(d, "device-uri");
    p.isDefault = d.is_default != 0;
    const char* state = cupsGetOption("printer-state", d.num_options, d.options);
    p.state = state ? std::atoi(state) : 0;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", d.num_options, d.options);
    p.accepting = !accepting || (std::strcmp(accepting, "false") != 0 && std::strcmp(accepting, "0") != 0);
    return p;
}

} // namespace

std::vector<PrinterInfo> ListPrinters()
{
    std::vector<PrinterInfo> out;
    cups_dest_t* dests = nullptr;
    NoteSpoolerLookup();
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        // Instances ("queue/instance") are option sets of one queue, not printers.
        if (dests[i].instance) continue;
        out.push_back(ToInfo(dests[i]));
    }
    cupsFreeDests(n, dests);
    return out;
}

std::optional<PrinterInfo> FindPrinter(std::u16string_view name)
{
    if (name.empty()) return std::nullopt;
    for (auto& p : ListPrinters()) {
        if (p.name == name) return p;
    }
    return std::nullopt;
}

} // namespace vx::print
