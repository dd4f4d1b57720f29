// Text helpers shared by the parts of the HTML import: blanks, case and plain numbers.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace htmltext {

using str = std::u16string;
using sv = std::u16string_view;

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

inline str Trim(sv s)
{
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a]))
        ++a;
    while (b > a && IsBlank(s[b - 1]))
        --b;
    return str(s.substr(a, b - a));
}

inline str Upper(sv s)
{
    str out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return out;
}

// Characters beyond ASCII become '?': only keywords and numbers are read this way.
inline std::string Narrow(sv s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

inline int ToInt(const str& v) { return std::atoi(Narrow(Trim(v)).c_str()); }

} // namespace htmltext
