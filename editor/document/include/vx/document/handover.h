// The Transfer command: the label and the records of its bound table go into the library
// program's transfer folder, and the library program starts with "/trn", the printer's name
// and the paths of both files.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

class CVxDoc;

constexpr UINT VX_ID_TRANSFER = 659;
constexpr int VX_FOLDER_TRANSFER = 13;
constexpr UINT VX_IDS_FILE_EXISTS = 19303;
constexpr UINT VX_IDS_DOC_STRINGS = 2001;
constexpr UINT VX_IDS_DB_DOC_STRINGS = 2009;
constexpr UINT VX_IDS_EXPORT_CAPTION = 2700;
constexpr UINT VX_IDS_CSV_FILTER = 11777;

namespace vx {
// The command handler (CVxDoc::OnTransfer).
void TransferToLabelLibrary(CVxDoc* doc);
// The program's arguments after its path: "/trn", printer, label path, and the CSV path when
// one is given.
std::vector<CString> BuildTransferArguments(LPCTSTR printer, LPCTSTR labelPath, LPCTSTR csvPath);
// The classic command line of the same call (each argument in double quotes).
CString BuildTransferCommandLine(LPCTSTR program, LPCTSTR printer, LPCTSTR labelPath, LPCTSTR csvPath);
// Starts the program without waiting for it and without a shell; false when it cannot start.
bool StartDetachedProgram(LPCTSTR program, const std::vector<CString>& arguments);
// The CSV file name (no folder, no extension) for the binding's database and table.
CString GetTransferCsvName(CVxDoc* doc);
} // namespace vx
