// Stand-in for the date/time format catalogue of the graphic and field objects (built later):
// the format ids offered for dates and times and the formatting of a value through one of them.
// Replace this header and src/datetimeformats.cpp when that module lands.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"

// Kind 0 dates, 1 times: appends the ids of the formats whose string exists (the three that
// follow the operating system always) in catalogue order and gives their number.
int GetDateTimeFormatIds(int kind, CUIntArray& ids);
// The date part of an OLE date through the format (an id without a string: the first date
// format), and the time of day.
CString FormatDateByFormatId(double date, UINT formatId);
CString FormatTimeByFormatId(double date, UINT formatId);
