// Printers from the spooler's destinations.
#include "vx/print/printers.h"
#include "lookups.h"

#include "vx/base/codepage.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

namespace vx::print {

namespace {

// An absent option and an empty one both come back as an empty string, so callers cannot tell them
// apart. The value is converted into a string of its own and does not point into the destination.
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
    // The option carries the IPP printer-state number as text: "3" is idle, "4" processing, "5"
    // stopped. A missing option or text without leading digits gives 0.
    p.state = state ? std::atoi(state) : 0;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", d.num_options, d.options);
    // A queue that says nothing counts as accepting; just the texts "false" and "0" turn it off.
    p.accepting = !accepting || (std::strcmp(accepting, "false") != 0 && std::strcmp(accepting, "0") != 0);
    return p;
}

} // namespace

std::optional<SocketAddress> ParseSocketUri(std::u16string_view uri)
{
    constexpr std::u16string_view kScheme = u"socket://";
    if (uri.size() < kScheme.size())
        return std::nullopt;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        // ASCII capitals are folded by adding 32, so 'S' (0x53) becomes 's' (0x73), and the scheme
        // matches in either case without a locale.
        const char16_t c = uri[i] >= u'A' && uri[i] <= u'Z' ? char16_t(uri[i] + 32) : uri[i];
        if (c != kScheme[i])
            return std::nullopt;
    }
    const std::string rest = vx::ToUtf8(uri.substr(kScheme.size()));
    // Path, query and fragment are cut off before the port is looked for. With none of them, npos
    // makes substr take the whole rest.
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    SocketAddress out;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        // An IPv6 address has colons of its own, so the bracket ends the host and a port may
        // follow just behind it.
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return std::nullopt;
            port = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            port = authority.substr(colon + 1);
    }
    if (out.host.empty())
        return std::nullopt;
    // With no port, or nothing after the colon, out.port keeps the default of SocketAddress.
    if (!port.empty()) {
        // Five digits at most keep std::stoi within range: 99999 still fits an int and then fails
        // the range test.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        out.port = std::stoi(port);
        if (out.port < 1 || out.port > 65535)
            return std::nullopt;
    }
    return out;
}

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
    // ToInfo has converted the strings into its own by now, so nothing in out points into the
    // freed list.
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
