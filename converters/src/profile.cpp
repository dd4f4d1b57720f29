// INI reads through the platform's private-profile codec.
#include "lcx/profile.h"

#include "lcx/tq3.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"

#include <vector>

namespace lcx {

std::string ReadProfileText(const Library& lib, const std::string& path, std::string_view section,
                            std::string_view key, size_t bufferSize)
{
    if (path.empty() || bufferSize < 2)
        return {};
    // A bare name would mean a file in the settings folder to the INI functions: the source is
    // a path, relative to the working folder when it is not absolute.
    const std::u16string file = vx::WidePath(path.find('/') == std::string::npos ? "./" + path : path);
    const std::u16string s = vx::FromUtf8(section);
    const std::u16string k = vx::FromUtf8(key);
    std::vector<WCHAR> buffer(bufferSize, 0);
    const DWORD n = GetPrivateProfileStringW(reinterpret_cast<LPCWSTR>(s.c_str()), reinterpret_cast<LPCWSTR>(k.c_str()),
                                             u"", buffer.data(), DWORD(buffer.size()), reinterpret_cast<LPCWSTR>(file.c_str()));
    const std::string bytes = vx::WideToMultiByte(lib.AnsiCodePage(), std::u16string_view(buffer.data(), n));
    return CutBytes(bytes, bufferSize - 1, lib.AnsiCodePage());
}

int ParseDecimal(std::string_view text, int fallback)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return fallback;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - '0'), 0x80000000LL);
    v = negative ? -v : v;
    return int(std::max<long long>(std::min<long long>(v, 0x7FFFFFFF), -0x7FFFFFFF - 1));
}

} // namespace lcx
