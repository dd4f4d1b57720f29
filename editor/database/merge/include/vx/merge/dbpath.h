// The parts of a database path as the database layer reads them: the name part follows the
// last '/' or '\', its extension the last '.' of the name part, so a dot in a folder name is no
// extension.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

namespace vx::merge {
// The name part of a path: after the last '/' or '\'.
CString FileNamePart(const CString& path);
// The path without its name part (the separator kept).
CString FolderPart(const CString& path);
// The text after the last '.' of the name part; empty when there is none.
CString FileExtension(const CString& path);
BOOL HasFileExtension(const CString& path);
} // namespace vx::merge
