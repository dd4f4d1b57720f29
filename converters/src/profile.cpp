// INI reads through the platform's private-profile codec.
#include "lcx/profile.h"

#include "lcx/tq3.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/base/inifile.h"

#include <algorithm>

namespace lcx {

ProfileSource::ProfileSource(const Library& lib, const std::string& path) : lib_(lib), named_(!path.empty())
{
    if (!named_)
        return;
    // A bare name would mean a file in the settings folder to the INI functions: the source is
    // a path, relative to the working folder when it is not absolute.
    const std::u16string file = vx::WidePath(path.find('/') == std::string::npos ? "./" + path : path);
    doc_ = vx::LoadPrivateProfile(reinterpret_cast<LPCWSTR>(file.c_str()));
}

std::string ProfileSource::Read(std::string_view section, std::string_view key, size_t bufferSize) const
{
    if (!named_ || bufferSize < 2)
        return {};
    std::u16string value;
    if (doc_) {
        if (auto v = doc_->Get(vx::FromUtf8(section), vx::FromUtf8(key)))
            value = std::move(*v);
    }
    // What a buffer of bufferSize characters keeps of it.
    const size_t n = std::min(value.size(), bufferSize - 1);
    const std::string bytes = vx::WideToMultiByte(lib_.AnsiCodePage(), std::u16string_view(value).substr(0, n));
    return CutBytes(bytes, bufferSize - 1, lib_.AnsiCodePage());
}

std::string ReadProfileText(const Library& lib, const std::string& path, std::string_view section,
                            std::string_view key, size_t bufferSize)
{
    return ProfileSource(lib, path).Read(section, key, bufferSize);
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
