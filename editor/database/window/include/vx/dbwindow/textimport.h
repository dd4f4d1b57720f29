// The delimited text reader of the import: each record of the file as UTF-16 text, fields
// separated by TAB, without quote characters.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"

// Largest text file the reader takes.
constexpr long long kMaxImportFileBytes = 512ll << 20;

// Fills out with the records of the file; FALSE when it cannot be opened (or is larger than
// kMaxImportFileBytes). Lines of any length are read whole; empty lines give no record.
BOOL ReadDelimitedTextFile(const CString& path, CStringList* out, char16_t separator);

namespace vx::dbwindow {
// One logical record (lines joined with LF) turned into TAB-separated fields in the ANSI code
// page's bytes; empty when nothing is left of it.
std::string ConvertDelimitedRecord(std::string record, char separator);
} // namespace vx::dbwindow
