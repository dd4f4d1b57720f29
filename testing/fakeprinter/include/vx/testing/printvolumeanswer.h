// The print-volume answer of a fake printer behind a local port: the reply to the data request
// ESC i X G (two length bytes, low byte first, then the text), whole or broken off, and the
// command-mode switch ESC i a <mode>, which has no reply.
#pragma once

#include "vx/testing/fakeportprinter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx::test {

struct PrintVolumeAnswer {
    std::string text;         // the print-volume text as the printer holds it
    size_t lengthBytes = 2;   // how many of the two length bytes go out (1: a broken reply)
    size_t textBytes = SIZE_MAX; // how many bytes of the text go out
    int announced = -1;       // the length the reply announces (-1: the text's own)
};

// A handler for FakePortPrinter::AddHandler.
FakePortPrinter::Handler PrintVolumeHandler(PrintVolumeAnswer answer);

} // namespace vx::test
