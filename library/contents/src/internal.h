// What the files of the contents store share.
#pragma once

#include "vx/base/cstring.h"

#include <string>
#include <vector>

namespace vx::contents {

// The contents tables' column names and ADO types, INDEX left out.
std::vector<CString> ContentColumnNames();
std::vector<int> ContentColumnTypes();

} // namespace vx::contents
