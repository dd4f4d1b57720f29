// vxnetprinter: a fake network printer of the family with its SNMP agent, for the journeys.
// Serves port 9100 and the agent on the printer's loopback address, holding one file per
// --file TITLE; prints the address, then takes commands from standard input, one a line:
// "busy" (its status names another model until "ready"), "ready" (it serves what it holds now).
// At the end of input it prints "files N", the number of files it still holds.
#include "vx/testing/fakeprinter.h"
#include "vx/testing/snmpagent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A 128-byte template header as the printer lists it.
std::string Header(std::uint16_t printerId, const std::string& title)
{
    std::string h(128, '\0');
    h[0] = char(0x90);
    h[1] = char(0x80);
    h[2] = char(printerId & 0xFF);
    h[3] = char(printerId >> 8);
    h[7] = 0x01;
    h[16] = 0x10;
    for (size_t i = 0; i < title.size() && i < 15; ++i)
        h[32 + i] = title[i];
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    vx::test::FakePrinter::Options options;
    int agentPort = 1161;
    std::vector<std::string> titles;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--printer-id") && i + 1 < argc) {
            options.printerId = std::uint16_t(std::strtoul(argv[++i], nullptr, 16));
        } else if (!std::strcmp(argv[i], "--agent-port") && i + 1 < argc) {
            agentPort = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) {
            titles.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--printer-id HEX] [--agent-port N] [--file TITLE]...\n", argv[0]);
            return 2;
        }
    }
    vx::test::FakePrinter printer;
    if (!printer.Start(options)) {
        std::fprintf(stderr, "no loopback address could be bound at port 9100\n");
        return 1;
    }
    std::vector<std::string> headers;
    for (const std::string& t : titles)
        headers.push_back(Header(options.printerId, t));
    printer.SetFiles(headers);
    vx::test::SnmpAgent agent;
    if (!agent.Start(printer.address(), agentPort)) {
        std::fprintf(stderr, "%s\n", agent.error().c_str());
        return 1;
    }
    agent.ServeFrom(printer);
    std::printf("%s\n", printer.address().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "busy")
            agent.SetStatus(vx::test::StatusRecord(0x1111));
        else if (line == "ready")
            agent.ServeFrom(printer);
        std::printf("%s done\n", line.c_str());
        std::fflush(stdout);
    }
    agent.Stop();
    printer.Stop();
    std::printf("files %zu\n", printer.Files().size());
    return 0;
}
