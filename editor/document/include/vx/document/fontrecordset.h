// The character set of the font record that the last font part read from an archive held,
// before its face was resolved to an installed one (which brings that face's set): an older
// record's text that follows is in the code page this set names.
#pragma once
#include "vx/base/types.h"

BYTE LastReadFontRecordCharSet();
