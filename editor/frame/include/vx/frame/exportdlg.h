// The one save dialog of the export commands, chosen by export kind.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

namespace vx {

struct ExportKind {
    UINT command;   // the command id, also the string of prompt and short name
    int folderKind; // the path settings' folder kind
    const char16_t* extension;
    WORD options;
};

// A kind below 7 is a position in the table, anything else a command id; null for neither.
const ExportKind* LookUpExportKind(UINT kind);
// The save dialog of the kind in its folder ("Library" for the CSV export with library set);
// true with the chosen path stored, false (path unchanged) when cancelled or for no kind.
bool AskForExportFile(UINT kind, CString& path, LPCTSTR initialName, bool library);

} // namespace vx
