// vxfakeprinter: the fake printer as a program, for trying the library program by hand.
// Prints its loopback address, serves port 9100 until standard input ends, then lists what
// each connection brought.
#include "vx/testing/fakeprinter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

// Reads the options, starts the fake printer and prints its address, then waits for standard input
// to end before stopping it and listing each connection's parsed events. It returns 2 for a bad
// argument and 1 when no address could be bound.
int main(int argc, char** argv)
{
    vx::test::FakePrinter::Options options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--stop-reading")) {
            options.stopReading = true;
            // A small receive buffer fills quickly, so a sender notices soon that nothing is being
            // read.
            options.receiveBuffer = 4096;
        } else if (!std::strcmp(argv[i], "--reset-after") && i + 1 < argc) {
            // Text without digits converts to 0, which means no reset.
            options.resetAfter = std::strtoul(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--stop-reading] [--reset-after BYTES]\n", argv[0]);
            return 2;
        }
    }
    vx::test::FakePrinter printer;
    if (!printer.Start(options)) {
        std::fprintf(stderr, "no loopback address could be bound at port 9100\n");
        return 1;
    }
    std::printf("%s\n", printer.address().c_str());
    // Output to a pipe is buffered, so without the flush a calling program would not see the
    // address while the printer runs.
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    printer.Stop();
    // Indexed by PrinterEvent::Kind, so the order must follow that enum, from FileInit at 0 to
    // Data at 4.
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
