// The characters of a text run in the old archive form: one word per character in a code page.
// The run's font character set names the code page (the double-byte sets, Eastern European,
// Thai), any other set the ANSI code page; a run whose characters need several code pages is
// stored as several runs.
#pragma once
#include "vx/base/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The code page the old form's words of a run with this font character set are in.
UINT OldFormCodePage(BYTE charSet);

struct OldFormPart {
    std::size_t begin = 0, end = 0; // characters [begin, end) of the run
    BYTE charSet = 0;               // the character set stored with them
};

// The run cut where its characters need another code page, each part stored with a character
// set whose code page holds it; one part when one code page holds the whole text.
std::vector<OldFormPart> OldFormParts(std::u16string_view text, BYTE charSet);

// The characters of text that no code page of the old form holds.
std::u16string OldFormUnheldChars(std::u16string_view text);

// For a text kept in one code page: the character set given when its code page holds the whole
// text, else the first set whose code page does, else the one given.
BYTE OldFormCharSetFor(std::u16string_view text, BYTE charSet);
// The characters of text that the code page of the character set does not hold.
std::u16string OldFormUnheldChars(std::u16string_view text, BYTE charSet);

} // namespace vx
