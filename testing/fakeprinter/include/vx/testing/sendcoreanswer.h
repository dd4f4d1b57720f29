// The transfer commands of libSendcore.so, answered by a fake printer behind a local port
// (outside/sendcore/README.md gives the bytes), over a file store it may share with the
// printer's port 9100 side.
#pragma once

#include "vx/testing/fakeportprinter.h"
#include "vx/testing/fakeprinter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vx::test {

struct SendcorePrinter {
    std::shared_ptr<PrinterFileStore> store = std::make_shared<PrinterFileStore>();
    // What the status request answers.
    std::string status = StatusRecord(0x4A21);
    // Faults a test asks for: the n-th receive command (from 1) is refused; a received body
    // goes out with its first byte changed; a file list announces more files than it sends.
    int refuseReceiveAt = 0;
    bool corruptReceived = false;
    int lieAboutCount = 0;
    // What the printer saw: commands by letter, the mode changes.
    int receives = 0;
    int modeChanges = 0;
    int inits = 0;
    std::mutex mutex;
};

// A handler for FakePortPrinter::AddHandler.
FakePortPrinter::Handler SendcoreHandler(std::shared_ptr<SendcorePrinter> printer);

} // namespace vx::test
