#pragma once
// Printers as the spooler (CUPS) knows them.
#include <cstddef>
#include <cstdint>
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
    bool accepting = true;      // the queue takes new jobs
};

// A queue's default job settings as the spooler keeps them: the queue's own (its *-default
// attributes, which the server takes from the PPD where the queue sets none) or the user's
// (those under the user's lpoptions for the queue).
struct QueueDefaults {
    int copies = 1;
    bool collate = false;
    bool landscape = false;
    std::string media;  // the medium's name, empty when the spooler gives none
    // The medium's size in mm/10; 0 when it is not known.
    int widthMm10 = 0;
    int lengthMm10 = 0;
};
// False when the spooler does not know the queue.
bool ReadQueueDefaults(std::u16string_view printer, bool withUserOptions, QueueDefaults& out);
// The queue's own defaults from the bytes of the spooler's answer to a printer-attributes
// request (an IPP message); false when they are no answer or the request failed.
bool ParseQueueAttributes(const std::uint8_t* data, std::size_t size, QueueDefaults& out);

// The raw TCP port of a printer when a device URI names none.
inline constexpr int kDefaultRawPort = 9100;
struct SocketAddress {
    std::string host;  // a name or an address, as the URI gives it (brackets of IPv6 removed)
    int port = kDefaultRawPort;
};
// "socket://host[:port][/...][?...]" (scheme in any case); nullopt for another scheme, an empty
// host or a port that is not a number from 1 to 65535.
std::optional<SocketAddress> ParseSocketUri(std::u16string_view uri);

// Every destination of the spooler; empty when it cannot be reached.
std::vector<PrinterInfo> ListPrinters();
// One printer by name (case-sensitive, as the spooler's names are).
std::optional<PrinterInfo> FindPrinter(std::u16string_view name);

} // namespace vx::print
