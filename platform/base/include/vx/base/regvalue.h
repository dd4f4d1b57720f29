// The registry value readers every program shares (implemented beside the registry strings of
// pathnames.h): false and an empty text / 0 when the key or value cannot be read. A text reads
// only from a string value (REG_SZ, REG_EXPAND_SZ), whole and up to its first NUL; a DWORD only
// from a 4-byte value. An empty value name is the key's default.
#pragma once
#include "vx/base/registry.h"
#include "vx/base/types.h"

#include <string>
#include <string_view>

bool ReadRegString(HKEY root, std::u16string_view key, std::u16string_view value, std::u16string& out);
bool ReadRegDword(HKEY root, std::u16string_view key, std::u16string_view value, DWORD& out);
// As ReadRegDword, but only a value stored as REG_DWORD counts (4 bytes of another type do not).
bool ReadRegTypedDword(HKEY root, std::u16string_view key, std::u16string_view value, DWORD& out);
