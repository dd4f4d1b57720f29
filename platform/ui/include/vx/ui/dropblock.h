// File-drop blocks of 8-bit text (DROPFILES with fWide 0): the header of 20 bytes, the names
// each ended by a zero byte, and a closing zero of two bytes. The suite's own drag and
// clipboard formats of file entries use this layout.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/clipboard.h"

#include <string>
#include <vector>

namespace vx {

// The longest name a reader takes, in bytes.
constexpr size_t kMaxDropBlockName = 1024;

// A new zero-filled block (the caller's) of text length + 22 bytes: the header (first name
// at 20, drop point (0, 0), not in the non-client area, 8-bit names), then the text with
// each line feed turned into a zero byte, then two zero bytes. Null when it cannot be had.
HGLOBAL MakeDropBlock(const std::string& linesAnsi);

// The names of a block, from the ANSI code page. False (and nothing given) for a block
// whose header is short, names wide text or points outside the block, whose names run past
// the block without their end, or that holds a name longer than kMaxDropBlockName bytes.
bool ReadDropBlock(const std::vector<BYTE>& block, std::vector<CString>& names);

} // namespace vx
