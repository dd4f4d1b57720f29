/*
 * Packs names into a drop block and reads them back: a 20-byte header, then the names with a zero
 * after each, then one more zero to close the list. The header's first value tells where the names
 * start and its last whether they are wide; wide blocks are refused.
 */
#include "vx/ui/dropblock.h"

#include "vx/base/codepage.h"

#include <cstring>

namespace {

void PutDword(BYTE* at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = BYTE(v >> (8 * i));
}

DWORD GetDword(const BYTE* at)
{
    return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24;
}

constexpr size_t kHeader = 20;

} // namespace

HGLOBAL vx::MakeDropBlock(const std::string& linesAnsi)
{
    // GHND zeroes the memory, and the two extra bytes end the last name and the list: "a\nb" takes
    // 25 bytes, 20 of header and then a, 0, b, 0, 0.
    HGLOBAL h = GlobalAlloc(GHND, linesAnsi.size() + kHeader + 2);
    if (!h)
        return nullptr;
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    // Drop point, non-client flag and the wide flag stay zero.
    PutDword(p, DWORD(kHeader));
    for (size_t i = 0; i < linesAnsi.size(); ++i)
        p[kHeader + i] = linesAnsi[i] == '\n' ? 0 : BYTE(linesAnsi[i]);
    GlobalUnlock(h);
    return h;
}

bool vx::ReadDropBlock(const std::vector<BYTE>& block, std::vector<CString>& names)
{
    names.clear();
    if (block.size() < kHeader)
        return false;
    const DWORD first = GetDword(block.data());
    const DWORD wide = GetDword(block.data() + 16);
    if (wide != 0 || first < kHeader || first >= block.size())
        return false;
    // Names gather here first, so a malformed block leaves the caller's list empty, not half
    // filled.
    std::vector<CString> out;
    size_t pos = first;
    for (;;) {
        if (pos >= block.size())
            return false; // no closing zero inside the block
        if (block[pos] == 0)
            break;
        const void* end = std::memchr(block.data() + pos, 0, block.size() - pos);
        if (!end)
            return false;
        const size_t len = size_t(static_cast<const BYTE*>(end) - (block.data() + pos));
        if (len > kMaxDropBlockName)
            return false;
        out.emplace_back(vx::FromAnsi(std::string_view(reinterpret_cast<const char*>(block.data() + pos), len)));
        pos += len + 1;
    }
    names = std::move(out);
    return true;
}
