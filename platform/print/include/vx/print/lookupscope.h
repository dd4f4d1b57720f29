// A print job looks its printer and the printer's capabilities up once: while a scope lives, a
// printer the spooler did not answer for is not asked for again (with no spooler running, every
// sheet would otherwise try to connect once more).
#pragma once

namespace vx::print {

class LookupScope {
public:
    LookupScope();
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;
};

// The requests that asked the spooler for its printers or a printer so far in this process.
unsigned long SpoolerLookupCount();

} // namespace vx::print
