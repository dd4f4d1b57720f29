// The count behind vx::print::SpoolerLookupCount: each request that asks the spooler for its
// printers or a printer's description.
#pragma once

namespace vx::print {
void NoteSpoolerLookup();
} // namespace vx::print
