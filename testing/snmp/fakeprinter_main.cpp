// vxfakeprinter: the fake printer as a program, for trying the library program by hand.
// Prints its loopback address, serves port 9100 (or --port N, as one printer of a print server)
// until standard input ends, then lists what each connection brought (--dump FOLDER also writes
// each connection's bytes there); with --snmp PORT an SNMP agent on its address serves its status
// and file list, and the user's settings name that port. With --settings-port it is the printer
// behind a pseudo-terminal
// instead: it prints the terminal's path, answers the settings commands until standard input
// ends, then lists its settings table ("p 03") and the commands it received.
#include "vx/base/registry.h"
#include "vx/testing/fakeportprinter.h"
#include "vx/testing/fakeprinter.h"
#include "vx/testing/snmpagent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// --settings-port [--item LETTER=HEX]... [--status HEX]
int RunSettingsPort(int argc, char** argv)
{
    vx::test::FakePortPrinter printer;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--item" && i + 1 < argc) {
            const std::string v = argv[++i];
            if (v.size() < 3 || v[1] != '=' || (v.size() - 2) % 2) {
                std::fprintf(stderr, "--item wants LETTER=HEX\n");
                return 2;
            }
            std::string bytes;
            for (size_t k = 2; k < v.size(); k += 2)
                bytes += char(std::strtoul(v.substr(k, 2).c_str(), nullptr, 16));
            printer.SetItem(v[0], bytes);
        } else if (a == "--status" && i + 1 < argc) {
            // The answer to the status request, as it stands.
            const std::string v = argv[++i];
            std::string bytes;
            for (size_t k = 0; k + 1 < v.size(); k += 2)
                bytes += char(std::strtoul(v.substr(k, 2).c_str(), nullptr, 16));
            printer.SetStatus(bytes);
        } else {
            std::fprintf(stderr, "usage: %s --settings-port [--item LETTER=HEX]... [--status HEX]\n", argv[0]);
            return 2;
        }
    }
    if (!printer.Start()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", printer.path().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    printer.Stop();
    for (char item : std::string("pctkludbxi"))
        std::printf("%c %s\n", item, Hex(printer.Item(item)).c_str());
    for (const std::string& c : printer.Commands())
        std::printf("command %s\n", Hex(c).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && !std::strcmp(argv[1], "--settings-port"))
        return RunSettingsPort(argc, argv);
    vx::test::FakePrinter::Options options;
    int snmpPort = 0;
    std::string dump;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--stop-reading")) {
            options.stopReading = true;
            options.receiveBuffer = 4096;
        } else if (!std::strcmp(argv[i], "--reset-after") && i + 1 < argc) {
            options.resetAfter = std::strtoul(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
            options.port = int(std::strtoul(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--printer-id") && i + 1 < argc) {
            options.printerId = uint16_t(std::strtoul(argv[++i], nullptr, 16));
        } else if (!std::strcmp(argv[i], "--snmp") && i + 1 < argc) {
            snmpPort = int(std::strtol(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) {
            dump = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--stop-reading] [--reset-after BYTES] [--port N] [--printer-id HEX] [--snmp PORT] "
                         "[--dump FOLDER]\n",
                         argv[0]);
            return 2;
        }
    }
    vx::test::FakePrinter printer;
    if (!printer.Start(options)) {
        std::fprintf(stderr, "no loopback address could be bound at port %d\n", options.port);
        return 1;
    }
    // Its status and file list over SNMP on its address; the user's settings name the port.
    vx::test::SnmpAgent agent;
    if (snmpPort > 0) {
        if (!agent.Start(printer.address(), snmpPort)) {
            std::fprintf(stderr, "snmpd: %s\n", agent.error().c_str());
            return 1;
        }
        agent.ServeFrom(printer);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vellix\\vxunitfiles", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) == 0) {
            const DWORD port = DWORD(snmpPort);
            RegSetValueExW(key, u"Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
            RegCloseKey(key);
        }
    }
    std::printf("%s\n", printer.address().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    agent.Stop();
    printer.Stop();
    // Each connection's bytes as they came, for a reader of the transfer files.
    int k = 0;
    for (const std::string& bytes : dump.empty() ? std::vector<std::string>() : printer.Connections()) {
        const std::string path = dump + "/connection" + std::to_string(++k) + ".bin";
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    static const char* const kinds[] = {"file init", "file delete", "package", "transfer file", "data"};
    int n = 0;
    for (const std::string& bytes : printer.Connections()) {
        std::printf("connection %d: %zu bytes\n", ++n, bytes.size());
        for (const auto& e : vx::test::ParsePrinterStream(bytes))
            std::printf("  %s%s%s header %zu body %zu\n", kinds[e.kind], e.model.empty() ? "" : " for ",
                        e.model.c_str(), e.header.size(), e.body.size());
    }
    return 0;
}
