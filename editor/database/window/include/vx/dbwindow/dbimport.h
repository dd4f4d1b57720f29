// What the import page offers for each field of the table: the columns of the converted file
// whose every value converts to the field's data type.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <vector>

namespace vx::dbwindow {

// Whether one value of a file column converts, in the user's locale, to the ADO type. Every
// text type passes, the narrow variable one (200) included; types that cannot be written
// from text never pass.
bool ImportValueFits(const CString& value, long adoType);

// The field's choice list: noChoice, then "|" and the name of every column whose values (item
// j of each line; the header line left out when firstLineHoldsNames) all fit.
CString ImportChoiceList(long adoType, const std::vector<CString>& columnNames,
                         const std::vector<std::vector<CString>>& lines, bool firstLineHoldsNames,
                         const CString& noChoice);

} // namespace vx::dbwindow
