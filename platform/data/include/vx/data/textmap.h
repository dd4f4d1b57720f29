// LCMapString's kana, width and case mappings on ICU, for the record search's
// kana- and width-insensitive comparisons.
#pragma once

#include "vx/base/locale.h"

#include <string>
#include <string_view>

constexpr DWORD LCMAP_LOWERCASE = 0x00000100;
constexpr DWORD LCMAP_UPPERCASE = 0x00000200;
constexpr DWORD LCMAP_HIRAGANA = 0x00100000;
constexpr DWORD LCMAP_KATAKANA = 0x00200000;
constexpr DWORD LCMAP_HALFWIDTH = 0x00400000;
constexpr DWORD LCMAP_FULLWIDTH = 0x00800000;

namespace vx::data {

// Applies the mappings in a fixed order: kana kind, then width, then case. Half-width forms
// of voiced kana take two characters (the base and the sound mark), so the result can be
// longer than the source. Unknown flags are ignored.
std::u16string MapText(std::u16string_view text, DWORD flags, LCID lcid = LOCALE_USER_DEFAULT);

} // namespace vx::data

// The classic size protocol: cchDest 0 returns the length needed; a short buffer returns 0.
// cchSrc -1 means a NUL-terminated source (the NUL is then counted and written).
int LCMapStringW(LCID lcid, DWORD flags, const char16_t* src, int cchSrc, char16_t* dest, int cchDest);
