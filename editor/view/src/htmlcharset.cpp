// HTML source data: character sets, decoding to UTF-16 and the addresses of the import.
#include "vx/base/codepage.h"
#include "vx/view/htmlimport.h"

#include <algorithm>
#include <cstring>

namespace {

// Folds ASCII letters only and reads n bytes from both sides without a length check, so callers
// test the remaining length first.
bool EqualsNoCase(const BYTE* p, const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        BYTE a = p[i], b = BYTE(s[i]);
        if (a >= 'a' && a <= 'z')
            a = BYTE(a - 32);
        if (b >= 'a' && b <= 'z')
            b = BYTE(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

constexpr size_t kMarkerLength = sizeof(kHtmlFileMarker) - 1;

// JIS X 0208 row and cell to Shift_JIS; false outside the table.
bool JisToShiftJis(BYTE c1, BYTE c2, BYTE& s1, BYTE& s2)
{
    if (c1 < 0x21 || c1 > 0x7E || c2 < 0x21 || c2 > 0x7E)
        return false;
    // Shift_JIS packs two JIS rows under one lead byte. An odd row takes the trail bytes 0x40 to
    // 0x9E without 0x7F, hence the step at 0x60: 0x5F gives 0x7E and 0x60 gives 0x80. An even row
    // takes 0x9F to 0xFC.
    if (c1 & 1)
        c2 = BYTE(c2 + (c2 < 0x60 ? 0x1F : 0x20));
    else
        c2 = BYTE(c2 + 0x7E);
    // Lead bytes run from 0x81 to 0x9F and go on at 0xE0, since 0xA1 to 0xDF are single-byte
    // katakana: row 0x5E gives 0x9F, row 0x5F gives 0xE0.
    s1 = BYTE(((c1 + 1) >> 1) + (c1 < 0x5F ? 0x70 : 0xB0));
    s2 = c2;
    return true;
}

// EUC-JP pairs to Shift_JIS; a pair outside the table becomes '?'.
std::string EucToShiftJis(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const BYTE b = BYTE(in[i]);
        if ((b & 0x80) && i + 1 < in.size()) {
            BYTE s1 = 0, s2 = 0;
            // Both bytes lose the high bit to become row and cell: 0xA4 0xA2 turns into 0x24 0x22
            // and then into 0x82 0xA0.
            if (JisToShiftJis(b & 0x7F, BYTE(in[i + 1]) & 0x7F, s1, s2)) {
                out.push_back(char(s1));
                out.push_back(char(s2));
            } else {
                out.push_back('?');
            }
            ++i;
        } else {
            out.push_back(char(b));
        }
    }
    return out;
}

// Turns the escape-switched 7-bit form into EUC bytes by setting the high bit in two-byte mode, so
// that EucToShiftJis can tell pairs from ASCII. The bytes 1B 24 42 24 22 1B 28 42 become A4 A2;
// the jump of 2 and the loop's own step pass each three-byte escape.
std::string Iso2022ToEuc(const BYTE* p, size_t n)
{
    std::string out;
    out.reserve(n);
    bool twoByte = false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == 0x1B) {
            twoByte = i + 1 < n && p[i + 1] == '$';
            i += 2;
            continue;
        }
        out.push_back(char(twoByte ? (p[i] | 0x80) : p[i]));
    }
    return out;
}

std::u16string FromShiftJis(const std::string& bytes) { return vx::MultiByteToWide(932, bytes); }

// Keeps the length, so an index found in the result is valid in the original as well;
// FixPictureUrl cuts by it. Letters outside ASCII stay as they are.
std::u16string Upper(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return s;
}

struct ParsedUrl {
    std::u16string scheme, server, path;
};

// service://server/path, or file:path; false when there is no scheme.
bool ParseUrl(const std::u16string& url, ParsedUrl& out)
{
    const size_t colon = url.find(u':');
    // A colon at index 0 or 1 is refused, which keeps a drive path such as C:\a.htm from being
    // read as a scheme.
    if (colon == std::u16string::npos || colon < 2)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char16_t c = url[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (i && (c == u'+' || c == u'-' || c == u'.'))))
            return false;
    }
    out.scheme = url.substr(0, colon);
    for (char16_t& c : out.scheme)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    std::u16string rest = url.substr(colon + 1);
    if (out.scheme == u"file")
        std::replace(rest.begin(), rest.end(), u'\\', u'/');
    // For the scheme file, ///C:/a.htm gives an empty server and the path /C:/a.htm. A server with
    // nothing behind it gets the path /.
    if (rest.compare(0, 2, u"//") == 0) {
        const size_t slash = rest.find(u'/', 2);
        out.server = rest.substr(2, slash == std::u16string::npos ? std::u16string::npos : slash - 2);
        out.path = slash == std::u16string::npos ? std::u16string(u"/") : rest.substr(slash);
    } else {
        out.server.clear();
        out.path = rest;
    }
    return true;
}

bool IsWeb(const std::u16string& scheme) { return scheme == u"http" || scheme == u"https"; }

} // namespace

// Data without the file marker counts as UTF-8. Behind the marker the first charset= decides, then
// the first byte with the high bit set. Pure 7-bit data is taken as ISO-2022-JP, whose decoder
// passes plain ASCII through.
int DetectHtmlCharset(const BYTE* bytes, size_t length)
{
    if (!bytes || length < kMarkerLength || std::memcmp(bytes, kHtmlFileMarker, kMarkerLength) != 0)
        return VX_HTML_UTF8;
    // The codes are returned as they stand and must agree with the VX_HTML_ values that
    // DecodeHtmlBytes switches on.
    static const struct {
        const char* name;
        int code;
    } names[] = {{"ISO-2022-JP", 0}, {"x-sjis", 1}, {"SHIFT_JIS", 1}, {"x-euc-jp", 2}, {"EUC-JP", 2}, {"UTF-8", 3}};
    for (size_t i = kMarkerLength; i + 8 <= length; ++i) {
        if (!EqualsNoCase(bytes + i, "charset=", 8))
            continue;
        const BYTE* value = bytes + i + 8;
        const size_t left = length - i - 8;
        for (const auto& n : names) {
            const size_t len = std::strlen(n.name);
            if (len <= left && EqualsNoCase(value, n.name, len))
                return n.code;
        }
        return VX_HTML_SHIFTJIS;
    }
    // EUC-JP pairs start at 0xA1, while 0x81 to 0x9F are Shift_JIS lead bytes, so the first high
    // byte is enough for a choice.
    for (size_t i = kMarkerLength; i < length; ++i)
        if (bytes[i] & 0x80)
            return bytes[i] <= 0xA0 ? VX_HTML_SHIFTJIS : VX_HTML_EUCJP;
    return VX_HTML_ISO2022JP;
}

// Passes bad input one byte at a time: each such byte gives one U+FFFD and reading resumes at the
// next. C0 AF therefore yields two, as C0 starts an overlong form and AF is a stray continuation
// byte.
std::u16string DecodeUtf8(const BYTE* p, size_t n)
{
    std::u16string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const BYTE b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The length stays 0 for bytes that cannot lead a sequence. min is the smallest value that
        // needs the given length, the bound for the overlong test.
        size_t len = 0;
        char32_t cp = 0, min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        bool ok = len && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are bad bytes too.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        // U+1F600 leaves 0xF600, whose upper ten bits give D83D and whose lower ten give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::u16string DecodeHtmlBytes(const BYTE* bytes, size_t length)
{
    if (!bytes || !length)
        return {};
    switch (DetectHtmlCharset(bytes, length)) {
    case VX_HTML_ISO2022JP: return FromShiftJis(EucToShiftJis(Iso2022ToEuc(bytes, length)));
    case VX_HTML_SHIFTJIS: return FromShiftJis(std::string(reinterpret_cast<const char*>(bytes), length));
    case VX_HTML_EUCJP:
        return FromShiftJis(EucToShiftJis(std::string(reinterpret_cast<const char*>(bytes), length)));
    default: return DecodeUtf8(bytes, length);
    }
}

std::u16string MakeBaseUrl(const std::u16string& address)
{
    ParsedUrl u;
    if (!ParseUrl(address, u))
        return address;
    std::u16string path = u.path;
    // A dot behind the path's first character is taken as the sign of a file name, and the last
    // segment is cut off: /a/b.htm becomes /a/, while /a/b counts as a directory and becomes
    // /a/b/.
    const size_t dot = path.find(u'.', 1);
    if (dot != std::u16string::npos && path.size() > 1) {
        const size_t slash = path.rfind(u'/');
        if (slash != std::u16string::npos)
            path.resize(slash + 1);
    }
    if (path.empty() || path.back() != u'/')
        path.push_back(u'/');
    if (IsWeb(u.scheme))
        return u.scheme + u"://" + u.server + path;
    return u"file://" + u.server + path;
}

std::u16string ResolveRelativeUrl(const std::u16string& address, const std::u16string& base)
{
    const std::u16string up = Upper(address);
    if (up.find(u"HTTP://") != std::u16string::npos || up.find(u"HTTPS://") != std::u16string::npos)
        return address;
    std::u16string rest = address;
    int levels = 0;
    bool root = false;
    for (;;) {
        if (rest.compare(0, 3, u"../") == 0) {
            ++levels;
            rest.erase(0, 3);
        } else if (rest.compare(0, 2, u"./") == 0) {
            rest.erase(0, 2);
        } else if (!rest.empty() && rest[0] == u'/') {
            root = true;
            rest.erase(0, 1);
        } else {
            break;
        }
    }
    std::u16string b = base;
    const size_t colon = b.find(u':');
    // A "/" at most two characters behind the scheme's ":" is never removed.
    auto removable = [&](size_t slash) { return colon == std::u16string::npos || slash > colon + 2; };
    // The base ends in a slash, so the first cut removes just that and each ../ one directory
    // more: ../p.gif on a base path /a/b/ takes two cuts and gives /a/p.gif. A leading slash cuts
    // on until only scheme and server are left.
    const int cuts = root ? 1 << 30 : levels + 1;
    for (int i = 0; i < cuts; ++i) {
        const size_t slash = b.rfind(u'/');
        if (slash == std::u16string::npos || !removable(slash))
            break;
        b.resize(slash);
    }
    return b + u"/" + rest;
}

std::u16string FixPictureUrl(const std::u16string& address, const std::u16string& base)
{
    std::u16string a = address;
    if (a.find(u' ') != std::u16string::npos) {
        const std::u16string up = Upper(a);
        // The cut falls behind the first extension, in list order, that is followed by a blank or
        // a quote: pic.gif alt=x becomes pic.gif. In a.tiff x the entry .TIF meets an F and fails,
        // then .TIFF matches.
        static const char16_t* exts[] = {u".GIF", u".JPG", u".JPEG", u".BMP", u".DIB", u".TIF", u".TIFF", u".WMF"};
        for (const char16_t* e : exts) {
            const std::u16string ext(e);
            size_t at = 0, cut = std::u16string::npos;
            while ((at = up.find(ext, at)) != std::u16string::npos) {
                const size_t end = at + ext.size();
                if (end < up.size() && (up[end] == u' ' || up[end] == u'"')) {
                    cut = end;
                    break;
                }
                at = end;
            }
            if (cut != std::u16string::npos) {
                a.resize(cut);
                break;
            }
        }
    }
    ParsedUrl u;
    if (!ParseUrl(a, u) || (u.server.empty() && u.scheme != u"file"))
        return ResolveRelativeUrl(a, base);
    return a;
}
