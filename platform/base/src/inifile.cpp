/*
 * Reads and writes INI files behind the Win32 private profile functions, leaving the bytes an edit
 * does not touch as they were. A document holds its raw bytes and their decoded text: lookups
 * parse the text into lines and sections, while edits splice the raw bytes at the same line number
 * and decode again, so both must agree on line count. Reads resolve the name to a path, take a
 * parsed document from the cache or load it, then fill the caller's buffer. Writes run under one
 * process-wide mutex: load, edit a private copy, save by rename, refresh the cache. The ANSI forms
 * convert their strings around the same core.
 */
#include "vx/base/inifile.h"

#include "vx/base/codepage.h"
#include "vx/base/error.h"
#include "vx/base/fsutil.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

using vx::IniDocument;
using vx::IniEncoding;

// Used both as the set of characters that end a line when searching and as the terminator written
// after new lines.
constexpr std::u16string_view kCrLf = u"\r\n";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Takes the code point at i and moves i past it, so i must be inside s. D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate comes back as its own value, so damaged
// text can still be compared.
char32_t NextCodePoint(std::u16string_view s, size_t& i)
{
    char32_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i++]) - 0xDC00);
    return c;
}

// ASCII is folded by hand to spare the library call on ordinary names. The rest uses simple
// folding, one code point to one, so a sharp s does not match "ss".
char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    return char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
        if (Fold(NextCodePoint(a, i)) != Fold(NextCodePoint(b, j)))
            return false;
    // Both names must be used up together; otherwise "Key" would match "KeyTwo".
    return i == a.size() && j == b.size();
}

// Gives a hashable form that agrees with SameName: two names match there exactly when their folded
// strings are equal. Folded code points above the 16-bit range are split back into surrogate
// pairs.
std::u16string Folded(std::u16string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t c = Fold(NextCodePoint(s, i));
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

enum class LineKind { Blank, Section, Comment, Key };

// The views point into the text that was parsed, so they go stale as soon as that text is changed
// or decoded again.
struct LineInfo {
    LineKind kind = LineKind::Blank;
    std::u16string_view view;  // the line as parsed: up to a NUL, trimmed
    std::u16string_view name;  // section or key name
    std::u16string_view value; // key value
};

// Judges a line by its first non-blank character. A semicolon counts as a comment mark only there:
// "a=1 ; x" is a key with the value "1 ; x".
LineInfo Classify(std::u16string_view body)
{
    LineInfo info;
    // With no NUL, find gives npos and substr keeps the whole line.
    body = body.substr(0, body.find(u'\0'));
    info.view = Trim(body);
    if (info.view.empty())
        return info;
    if (info.view.front() == u'[') {
        info.kind = LineKind::Section;
        const std::u16string_view rest = info.view.substr(1);
        // A missing bracket is tolerated: "[abc" names the section abc. Text after the first
        // closing bracket is ignored.
        info.name = Trim(rest.substr(0, rest.find(u']')));
        return info;
    }
    if (info.view.front() == u';') {
        info.kind = LineKind::Comment;
        return info;
    }
    info.kind = LineKind::Key;
    const size_t eq = info.view.find(u'=');
    if (eq == std::u16string_view::npos) {
        // A line without an equals sign is still a key, with an empty value.
        info.name = info.view;
    } else {
        info.name = Trim(info.view.substr(0, eq));
        // The split is at the first equals sign, so "a=b=c" has the value "b=c".
        info.value = Trim(info.view.substr(eq + 1));
    }
    return info;
}

// f(index, body) for every line; f returns false to stop.
template <class F>
void ForEachLine(std::u16string_view text, F&& f)
{
    // A break at the very end of the text does not start another line: "a\n" is one line, "a\n\nb"
    // is three. RawLine counts the bytes in the same way, which is what lets a line number found
    // here be used there.
    size_t pos = 0;
    for (size_t index = 0; pos < text.size(); ++index) {
        size_t end = text.find_first_of(kCrLf, pos);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (!f(index, text.substr(pos, end - pos)))
            return;
        // CR LF is one break; a lone CR or a lone LF is one too.
        if (end < text.size())
            end += (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1;
        pos = end;
    }
}

struct SectionSpan {
    size_t header = 0;
    size_t end = 0; // the line after the section; npos when the visit stopped early
};

// f(index, info) for every line of the first matching section after its header; f returns
// false to stop.
template <class F>
std::optional<SectionSpan> VisitSection(std::u16string_view text, std::u16string_view name, F&& f)
{
    // For "[a]", "x=1", "[b]" a visit to a gives header 0 and end 2. The visit stops at the next
    // header, even one of the same name, so a repeated section further down is not seen.
    std::optional<SectionSpan> span;
    size_t count = 0;
    bool stopped = false;
    ForEachLine(text, [&](size_t i, std::u16string_view body) {
        count = i + 1;
        const LineInfo info = Classify(body);
        if (!span) {
            if (info.kind == LineKind::Section && SameName(info.name, name))
                span = SectionSpan{i, 0};
            return true;
        }
        if (info.kind == LineKind::Section) {
            span->end = i;
            stopped = true;
            return false;
        }
        if (!f(i, info)) {
            span->end = std::u16string_view::npos;
            stopped = true;
            return false;
        }
        return true;
    });
    // The section ran to the end of the text: its end is the line count, one past the last line,
    // for which RawLine gives the end of the file.
    if (span && !stopped)
        span->end = count;
    return span;
}

struct Found {
    std::optional<SectionSpan> section;
    size_t last = 0; // the section's last non-blank line (its header when it has none)
    bool key = false;
    size_t keyLine = 0;
    std::u16string_view keyName;
    std::u16string_view value;
};

// Finds a section and, when key is given, the first line in it with that name. With a null key the
// section is walked to its end, so its end is a real line number, which DeleteSection needs; a
// found key stops the walk and leaves the end at npos.
Found Find(std::u16string_view text, std::u16string_view section, const std::u16string_view* key)
{
    Found found;
    found.section = VisitSection(text, section, [&](size_t i, const LineInfo& info) {
        // Comments count as well as keys, so a new key goes after a closing comment but before the
        // blank lines that separate sections.
        if (info.kind != LineKind::Blank)
            found.last = i;
        if (key && info.kind == LineKind::Key && SameName(info.name, *key)) {
            found.key = true;
            found.keyLine = i;
            found.keyName = info.name;
            found.value = info.value;
            return false;
        }
        return true;
    });
    if (found.section && found.last < found.section->header)
        found.last = found.section->header;
    return found;
}

bool HasAny(std::u16string_view s, std::u16string_view chars)
{
    return s.find_first_of(chars) != std::u16string_view::npos;
}

// Characters that end a line as a reader sees it.
constexpr std::u16string_view kLineBreaking{u"\r\n\0", 3};

// A closing bracket inside the name would cut it short when the header is read back.
bool ValidSection(std::u16string_view s) { return !s.empty() && !HasAny(s, kLineBreaking) && !HasAny(s, u"]"); }
// Refuses names that would read back as something else: an equals sign would move the split, and a
// leading bracket or semicolon would turn the line into a header or a comment. Expects a trimmed
// name.
bool ValidKey(std::u16string_view k)
{
    return !k.empty() && !HasAny(k, kLineBreaking) && !HasAny(k, u"=") && k.front() != u'[' && k.front() != u';';
}
// A line break in a value would let it add lines of its own to the file. Outer blanks are accepted
// here, but Classify trims them on reading.
bool ValidValue(std::u16string_view v) { return !HasAny(v, kLineBreaking); }

// CR and LF counted eight bytes at a time (a large file is counted twice per parse): a lane
// that equals neither has its top bit clear after the test below, exactly.
template <class Ch>
size_t CountBreaks(std::basic_string_view<Ch> s)
{
    static_assert(sizeof(Ch) == 1 || sizeof(Ch) == 2);
    constexpr std::uint64_t kOnes = sizeof(Ch) == 1 ? 0x0101010101010101ull : 0x0001000100010001ull;
    constexpr std::uint64_t kLow = kOnes * (sizeof(Ch) == 1 ? 0x7F : 0x7FFF);
    // Adding the low mask to a lane's low bits carries into its top bit unless those bits are all
    // zero, and the carry cannot leave the lane. For bytes, a lane of 0 gives 0x7F, inverted 0x80;
    // a lane of 1 gives 0x80, or'ed with the mask 0xFF, inverted 0. XOR with a repeated CR or LF
    // makes the matching lanes zero.
    auto zeroLanes = [](std::uint64_t x) { return ~(((x & kLow) + kLow) | x | kLow); };
    constexpr size_t kPerWord = 8 / sizeof(Ch);
    size_t n = 0;
    size_t i = 0;
    for (; i + kPerWord <= s.size(); i += kPerWord) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // One bit per matching lane, moved to the lane's foot and added up across the word.
        const std::uint64_t hits = (zeroLanes(w ^ (kOnes * '\r')) | zeroLanes(w ^ (kOnes * '\n'))) >> (8 * sizeof(Ch) - 1);
        // The multiplication adds the lanes up into the top one. It holds at most 8 for bytes or 4
        // for 16-bit units, so it cannot overflow.
        n += size_t((hits * kOnes) >> (64 - 8 * sizeof(Ch)));
    }
    // The units left over when the length is not a multiple of a word.
    for (; i < s.size(); ++i)
        n += (s[i] == Ch('\r') || s[i] == Ch('\n')) ? 1 : 0;
    return n;
}

} // namespace

namespace vx {

// The ANSI page is taken once and kept, so the document is encoded with the page it was decoded
// with even if the process's page changes meanwhile.
IniDocument::IniDocument() : page_(GetAnsiCodePage()) {}

// The size limit counts the byte order mark too. The mark selects the encoding and is taken off,
// so positions in the raw bytes start at the first character; Serialize puts it back.
std::optional<IniDocument> IniDocument::Parse(std::string_view bytes)
{
    if (bytes.size() > kMaxIniFileSize)
        return std::nullopt;
    IniDocument doc;
    if (bytes.size() >= 2 && BYTE(bytes[0]) == 0xFF && BYTE(bytes[1]) == 0xFE) {
        doc.encoding_ = IniEncoding::Utf16LE;
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 3 && BYTE(bytes[0]) == 0xEF && BYTE(bytes[1]) == 0xBB && BYTE(bytes[2]) == 0xBF) {
        doc.encoding_ = IniEncoding::Utf8;
        bytes.remove_prefix(3);
    }
    doc.raw_.assign(bytes);
    // Decodes directly and not through Splice, which would mark a freshly parsed document as
    // modified.
    doc.Decode();
    return doc;
}

std::string IniDocument::Serialize() const
{
    std::string out;
    if (encoding_ == IniEncoding::Utf16LE)
        out = "\xFF\xFE";
    else if (encoding_ == IniEncoding::Utf8)
        out = "\xEF\xBB\xBF";
    out += raw_;
    return out;
}

// Rebuilds the text from the raw bytes and must keep one text line for each raw line, because
// edits carry line numbers from one to the other.
void IniDocument::Decode()
{
    text_.clear();
    if (encoding_ == IniEncoding::Utf16LE) {
        // An odd last byte gets a unit of its own: five bytes make three units, the last of them
        // U+FFFD.
        text_.resize(raw_.size() / 2 + raw_.size() % 2);
        for (size_t i = 0; i + 1 < raw_.size(); i += 2)
            text_[i / 2] = char16_t(BYTE(raw_[i]) | (BYTE(raw_[i + 1]) << 8));
        if (raw_.size() % 2)
            text_.back() = u'\xFFFD';
        return;
    }
    const UINT page = encoding_ == IniEncoding::Utf8 ? CP_UTF8 : page_;
    text_ = MultiByteToWide(page, raw_);
    // Equal counts of CR and LF show that decoding kept the breaks. They can differ when, for
    // example, a two-byte lead character stands just before a line break and takes it as its
    // second half.
    if (CountBreaks(std::u16string_view(text_)) == CountBreaks(std::string_view(raw_)))
        return;
    // A broken character swallowed a line break: decode line by line so lines stay lines.
    text_.clear();
    for (size_t pos = 0; pos < raw_.size();) {
        size_t end = raw_.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = raw_.size();
        text_ += MultiByteToWide(page, std::string_view(raw_).substr(pos, end - pos));
        // Break bytes are copied across one by one without the decoder, so it cannot join them to
        // the bytes before them.
        while (end < raw_.size() && (raw_[end] == '\r' || raw_[end] == '\n')) {
            text_ += char16_t(raw_[end]);
            ++end;
        }
        pos = end;
    }
}

// Turns text into the document's own encoding, without a byte order mark. The lossy flag is only
// ever set here, not cleared, so the caller must start it at false.
std::string IniDocument::Encode(std::u16string_view text, bool* lossy) const
{
    if (encoding_ == IniEncoding::Utf16LE) {
        std::string out;
        out.reserve(text.size() * 2);
        for (char16_t c : text) {
            out += char(c & 0xFF);
            out += char(c >> 8);
        }
        return out;
    }
    bool lost = false;
    std::string out = WideToMultiByte(encoding_ == IniEncoding::Utf8 ? CP_UTF8 : page_, text, &lost);
    if (lossy && lost)
        *lossy = true;
    return out;
}

// Bytes of the line break at pos (0 when there is none); UTF-16 breaks are whole code units.
size_t IniDocument::BreakLength(size_t pos) const
{
    const size_t w = encoding_ == IniEncoding::Utf16LE ? 2 : 1;
    auto unit = [&](size_t p) -> int {
        if (p + w > raw_.size())
            return -1;
        // A unit is a break only if its high byte is zero: U+010A is stored as 0A 01 and must not
        // pass for a line feed.
        if (w == 2 && raw_[p + 1] != 0)
            return -1;
        return BYTE(raw_[p]);
    };
    const int c = unit(pos);
    if (c == '\n')
        return w;
    if (c == '\r')
        return unit(pos + w) == '\n' ? 2 * w : w;
    return 0;
}

// The bytes of line index; an index past the last line gives the end of the file.
IniDocument::RawSpan IniDocument::RawLine(size_t index) const
{
    const size_t w = encoding_ == IniEncoding::Utf16LE ? 2 : 1;
    size_t pos = 0;
    for (size_t line = 0; pos < raw_.size(); ++line) {
        size_t end = pos;
        size_t brk = 0;
        // The step is capped at the size so that a stray odd byte ends the last line instead of
        // running past it.
        while (end < raw_.size() && (brk = BreakLength(end)) == 0)
            end = std::min(end + w, raw_.size());
        const RawSpan span{pos, end, end + brk};
        if (line == index)
            return span;
        pos = span.end;
    }
    return RawSpan{raw_.size(), raw_.size(), raw_.size()};
}

// The one place where raw bytes are edited. Decoding again replaces the text, so views from an
// earlier Find are dead after this call; line numbers and copied strings are what callers may
// carry over.
void IniDocument::Splice(size_t from, size_t to, const std::string& bytes)
{
    raw_.replace(from, to - from, bytes);
    modified_ = true;
    Decode();
}

// Gives nothing when the section or key is absent, but an empty string for a key without a value,
// so callers can tell when a default applies.
std::optional<std::u16string> IniDocument::Get(std::u16string_view section, std::u16string_view key) const
{
    key = Trim(key);
    const Found found = Find(text_, Trim(section), &key);
    if (!found.key)
        return std::nullopt;
    std::u16string_view v = found.value;
    // Takes off one matching pair of quotes, which is how a value keeps outer blanks. The length
    // check keeps a lone quote from serving as both ends.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::u16string(v);
}

// Replaces the key's line, adds a key to an existing section, or appends a new section, in that
// order of preference. Returns false with the document untouched if a name or value could not be
// read back as given. Lossy reports characters the encoding could not hold; the text is stored all
// the same.
bool IniDocument::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value, bool* lossy)
{
    if (lossy)
        *lossy = false;
    section = Trim(section);
    key = Trim(key);
    if (!ValidSection(section) || !ValidKey(key) || !ValidValue(value))
        return false;
    const Found found = Find(text_, section, &key);
    bool lost = false;
    if (found.key) {
        // Keep the file's spelling of the key and the line's own terminator.
        std::u16string line(found.keyName);
        // The line is rebuilt from the name, so blanks around the old equals sign go: "Size = 3"
        // set to 4 becomes "Size=4".
        line += u'=';
        line += value;
        const std::string bytes = Encode(line, &lost);
        const RawSpan span = RawLine(found.keyLine);
        // An identical line is left alone, so this call does not mark the document as modified.
        if (raw_.compare(span.start, span.bodyEnd - span.start, bytes) != 0)
            Splice(span.start, span.bodyEnd, bytes);
    } else if (found.section) {
        // Inserts right after the last non-blank line. With "[a]", "x=1", a blank line and "[b]",
        // a new key lands below x=1 and the blank line still parts the sections.
        const RawSpan span = RawLine(found.last);
        std::u16string text;
        if (span.end == span.bodyEnd)
            text = kCrLf; // the section ends the file without a line break
        text += key;
        text += u'=';
        text += value;
        text += kCrLf;
        Splice(span.end, span.end, Encode(text, &lost));
    } else {
        std::string bytes;
        const size_t w = encoding_ == IniEncoding::Utf16LE ? 2 : 1;
        if (raw_.size() % w)
            bytes.push_back('\0'); // complete a stray byte so the new text stays aligned
        // In UTF-16 the last unit is a break only if its high byte, the final byte, is zero and
        // its low byte is CR or LF. A padded stray byte is not a break.
        const bool endsWithBreak = bytes.empty() && raw_.size() >= w && (w == 1 || raw_.back() == 0) &&
                                   (raw_[raw_.size() - w] == '\r' || raw_[raw_.size() - w] == '\n');
        std::u16string text;
        // An empty file needs no break before its first header.
        if (!raw_.empty() && !endsWithBreak)
            text = kCrLf;
        text += u'[';
        text += section;
        text += u']';
        text += kCrLf;
        text += key;
        text += u'=';
        text += value;
        text += kCrLf;
        bytes += Encode(text, &lost);
        Splice(raw_.size(), raw_.size(), bytes);
    }
    if (lossy)
        *lossy = lost;
    return true;
}

bool IniDocument::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    key = Trim(key);
    const Found found = Find(text_, Trim(section), &key);
    if (!found.key)
        return false;
    const RawSpan span = RawLine(found.keyLine);
    // Takes the line break along with the line, so no blank line is left behind.
    Splice(span.start, span.end, {});
    return true;
}

// Removes the header and what follows up to the next header, comments and blank lines included.
// Only the first section of that name goes.
bool IniDocument::DeleteSection(std::u16string_view section)
{
    const Found found = Find(text_, Trim(section), nullptr);
    if (!found.section)
        return false;
    const size_t from = RawLine(found.section->header).start;
    // For the last section this index is past the last line, which gives the end of the file.
    const size_t to = RawLine(found.section->end).start;
    Splice(from, to, {});
    return true;
}

// Names come in file order; repeats that differ only in case are dropped and the first spelling is
// kept.
std::vector<std::u16string> IniDocument::SectionNames() const
{
    std::vector<std::u16string> names;
    std::unordered_set<std::u16string> seen;
    ForEachLine(text_, [&](size_t, std::u16string_view body) {
        const LineInfo info = Classify(body);
        if (info.kind == LineKind::Section && !info.name.empty() && seen.insert(Folded(info.name)).second)
            names.emplace_back(info.name);
        return true;
    });
    return names;
}

std::vector<std::u16string> IniDocument::KeyNames(std::u16string_view section) const
{
    std::vector<std::u16string> names;
    std::unordered_set<std::u16string> seen;
    VisitSection(text_, Trim(section), [&](size_t, const LineInfo& info) {
        if (info.kind == LineKind::Key && !info.name.empty() && seen.insert(Folded(info.name)).second)
            names.emplace_back(info.name);
        return true;
    });
    return names;
}

// Gives key lines as trimmed text, quotes included. Comments are left out, but repeated keys stay,
// unlike in KeyNames.
std::vector<std::u16string> IniDocument::SectionLines(std::u16string_view section) const
{
    std::vector<std::u16string> lines;
    VisitSection(text_, Trim(section), [&](size_t, const LineInfo& info) {
        if (info.kind == LineKind::Key)
            lines.emplace_back(info.view);
        return true;
    });
    return lines;
}

} // namespace vx

namespace {

// ---- Files: where a name lives, loading, and the cache of parsed files ----

std::string ConfigHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        struct passwd pw;
        struct passwd* result = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir &&
            result->pw_dir[0] == '/')
            home = result->pw_dir;
    }
    if (home.empty())
        return {};
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home + "/.config";
}

std::string SettingsFolder()
{
    std::string base = ConfigHome();
    if (base.empty())
        return {};
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/vellix";
}

struct ProfilePath {
    std::string path;
    bool inSettingsFolder = false;
    DWORD error = 0;
};

// A name with a slash is used as a path just as given; a bare name such as app.ini means a file in
// the settings folder. The flag tells WriteProfile which folder it may have to create.
ProfilePath Resolve(LPCWSTR fileName)
{
    ProfilePath p;
    if (!fileName || !*fileName) {
        p.error = ERROR_INVALID_PARAMETER;
        return p;
    }
    const std::u16string_view name(fileName);
    if (name.find(u'/') != std::u16string_view::npos) {
        p.path = vx::NativePath(name);
        return p;
    }
    // These would name a folder, not a file in it.
    if (name == u"." || name == u"..") {
        p.error = ERROR_INVALID_NAME;
        return p;
    }
    const std::string folder = SettingsFolder();
    if (folder.empty()) {
        p.error = ERROR_PATH_NOT_FOUND;
        return p;
    }
    p.path = folder + "/" + vx::NativePath(name);
    p.inSettingsFolder = true;
    return p;
}

// The settings folder and the folders above it, private to the user as the base directory rules ask.
DWORD MakeSettingsFolder()
{
    const std::string folder = SettingsFolder();
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    // Makes the parents first: for /home/u/.config/vellix it tries /home, then /home/u, then
    // /home/u/.config, then the whole path. Folders that exist are left with the mode they have.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos < folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return vx::ErrorFromErrno(errno);
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the result is checked to
    // be a folder.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return 0;
}

// What must be unchanged for a cached document to be used again. A save by rename gives the path
// another inode, so it shows even if size and time agree.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    UINT page = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st)
{
    FileStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    s.page = vx::GetAnsiCodePage(); // ANSI files decode differently under another page
    return s;
}

// A file changed within the last second (or dated ahead of the clock) may change again within
// the same timestamp tick without its stamp showing it: it is not trusted to the cache yet.
bool RecentlyChanged(const FileStamp& s)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    return s.mtimeNs > nowNs - 1000000000LL;
}

// Keeps recently used documents by path under its own mutex. Documents are shared as const, so a
// reader may go on using one after its entry is replaced or dropped; a writer has to copy it
// first.
class DocumentCache {
public:
    std::shared_ptr<const IniDocument> Find(const std::string& path, const FileStamp& stamp)
    {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_)
            if (e.path == path) {
                if (e.stamp == stamp) {
                    e.used = ++clock_;
                    return e.doc;
                }
                // An outdated entry stays in place until Store overwrites it or it is evicted.
                return nullptr;
            }
        return nullptr;
    }
    void Store(const std::string& path, const FileStamp& stamp, std::shared_ptr<const IniDocument> doc)
    {
        std::lock_guard lock(mutex_);
        Entry* slot = nullptr;
        for (auto& e : entries_)
            if (e.path == path)
                slot = &e;
        if (!slot && entries_.size() < kMaxEntries)
            slot = &entries_.emplace_back();
        // Full: the entry with the lowest use count, the one unused for longest, is overwritten.
        if (!slot)
            slot = &*std::min_element(entries_.begin(), entries_.end(),
                                      [](const Entry& a, const Entry& b) { return a.used < b.used; });
        slot->path = path;
        slot->stamp = stamp;
        slot->doc = std::move(doc);
        slot->used = ++clock_;
    }
    void Drop(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
    }

    static constexpr size_t kMaxEntries = 16;
    // 2 MiB. Larger files are parsed afresh on each load instead of holding memory.
    static constexpr off_t kMaxFileSize = off_t(2) << 20;

private:
    struct Entry {
        std::string path;
        FileStamp stamp;
        std::shared_ptr<const IniDocument> doc;
        unsigned long long used = 0;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    unsigned long long clock_ = 0;
};

DocumentCache& Cache()
{
    static DocumentCache cache;
    return cache;
}

// Held from load to save, so that two threads setting different keys do not both start from the
// same old document and lose one change.
std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

enum class LoadStatus { Missing, Ok, Unreadable };

// The document is set only when the status is Ok. Missing and Unreadable differ for writers: the
// first may be created anew, the second must not be replaced.
struct Loaded {
    LoadStatus status = LoadStatus::Missing;
    std::shared_ptr<const IniDocument> doc;
    DWORD error = ERROR_FILE_NOT_FOUND;
};

Loaded Fail(LoadStatus status, DWORD error)
{
    Loaded l;
    l.status = status;
    l.error = error;
    return l;
}

// ENOTDIR means a part of the path is not a folder, so the file cannot exist there: it counts as
// missing.
Loaded FailFromErrno(int err)
{
    if (err == ENOENT || err == ENOTDIR)
        return Fail(LoadStatus::Missing, ERROR_FILE_NOT_FOUND);
    return Fail(LoadStatus::Unreadable, vx::ErrorFromErrno(err));
}

// Checks the path, tries the cache, then opens and reads. The file is checked again through the
// descriptor because the path may lead to another file by then; the stamp comes from that second
// check and so belongs to the bytes read.
Loaded Load(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return FailFromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return Fail(LoadStatus::Unreadable, ERROR_ACCESS_DENIED);
    if (st.st_size < 0 || size_t(st.st_size) > vx::kMaxIniFileSize)
        return Fail(LoadStatus::Unreadable, ERROR_INVALID_DATA);
    if (auto doc = Cache().Find(path, StampOf(st))) {
        Loaded l;
        l.status = LoadStatus::Ok;
        l.doc = std::move(doc);
        l.error = 0;
        return l;
    }

    // Non-blocking, so a file swapped for a pipe after the check cannot hang the caller.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FailFromErrno(errno);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        size_t(st.st_size) > vx::kMaxIniFileSize) {
        close(fd);
        return Fail(LoadStatus::Unreadable, ERROR_INVALID_DATA);
    }
    // The file may grow while it is read: never take more than the limit and one byte.
    std::string bytes(std::min(size_t(st.st_size), vx::kMaxIniFileSize) + 1, '\0');
    size_t got = 0;
    for (;;) {
        // The spare byte lets an unchanged file end without growing the buffer: for 100 bytes it
        // holds 101, and the second read returns 0. A full buffer means the file grew; it doubles
        // up to the limit plus one, where reading stops and Parse refuses the size.
        if (got == bytes.size()) {
            if (bytes.size() > vx::kMaxIniFileSize)
                break;
            bytes.resize(std::min(bytes.size() * 2, vx::kMaxIniFileSize + 1));
        }
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            close(fd);
            return Fail(LoadStatus::Unreadable, vx::ErrorFromErrno(err));
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    close(fd);
    bytes.resize(got);
    auto parsed = IniDocument::Parse(bytes);
    if (!parsed)
        return Fail(LoadStatus::Unreadable, ERROR_INVALID_DATA);
    Loaded l;
    l.status = LoadStatus::Ok;
    l.doc = std::make_shared<const IniDocument>(std::move(*parsed));
    l.error = 0;
    const FileStamp stamp = StampOf(st);
    // A length other than the stamped size means the file changed during the read, so the result
    // is used this once but not cached.
    if (got == size_t(st.st_size) && st.st_size <= DocumentCache::kMaxFileSize && !RecentlyChanged(stamp))
        Cache().Store(path, stamp, l.doc);
    return l;
}

// ---- Reading ----

struct ReadResult {
    std::u16string text; // a value, or names each followed by a NUL
    bool list = false;
};

// {"a", "b"} becomes a NUL b NUL; CopyList adds the NUL that closes the list.
std::u16string JoinList(const std::vector<std::u16string>& names)
{
    std::u16string out;
    for (const auto& n : names) {
        out += n;
        out += u'\0';
    }
    return out;
}

// Drops trailing spaces, though not tabs; a null default counts as empty.
std::u16string DefaultValue(LPCWSTR def)
{
    std::u16string_view d = def ? std::u16string_view(def) : std::u16string_view();
    while (!d.empty() && d.back() == u' ')
        d.remove_suffix(1);
    return std::u16string(d);
}

// Reads sets the last error: 0, or why the file could not be had (its defaults are used).
Loaded LoadProfile(LPCWSTR fileName)
{
    const ProfilePath where = Resolve(fileName);
    Loaded loaded = where.error ? Fail(LoadStatus::Unreadable, where.error) : Load(where.path);
    SetLastError(loaded.error);
    return loaded;
}

// A null section asks for the section names, whatever the key is; a null key asks for the key
// names. The default serves both a missing key and a file that could not be loaded, and is not
// used for lists.
ReadResult ReadProfile(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPCWSTR fileName)
{
    ReadResult r;
    r.list = !section || !key;
    const Loaded loaded = LoadProfile(fileName);
    if (!section)
        r.text = loaded.doc ? JoinList(loaded.doc->SectionNames()) : std::u16string();
    else if (!key)
        r.text = loaded.doc ? JoinList(loaded.doc->KeyNames(section)) : std::u16string();
    else if (auto value = loaded.doc ? loaded.doc->Get(section, key) : std::nullopt)
        r.text = std::move(*value);
    else
        r.text = DefaultValue(def);
    return r;
}

std::u16string ReadSectionLines(LPCWSTR section, LPCWSTR fileName)
{
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    const Loaded loaded = LoadProfile(fileName);
    return loaded.doc ? JoinList(loaded.doc->SectionLines(section)) : std::u16string();
}

// A cut point that never splits a two-byte character of the ANSI code page.
size_t AnsiCut(const std::string& s, size_t limit)
{
    size_t i = 0;
    while (i < limit) {
        const size_t step = (i + 1 < s.size() && vx::IsLeadByte(CP_ACP, BYTE(s[i]))) ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

size_t WideCut(const std::u16string&, size_t limit) { return limit; }

// A value: as much as fits before the NUL.
template <class Ch, class Cut>
DWORD CopyValue(const std::basic_string<Ch>& s, Ch* buffer, DWORD size, Cut cut)
{
    // The size must be at least 1, or the subtraction below wraps; the entry points return early
    // on 0. "hello" into 4 units gives "hel", a NUL and 3. The error set here replaces the one
    // left by loading, so loading has to come first.
    size_t n = s.size();
    if (n > size_t(size) - 1) {
        n = cut(s, size_t(size) - 1);
        SetLastError(ERROR_MORE_DATA);
    }
    std::copy_n(s.data(), n, buffer);
    buffer[n] = Ch(0);
    return DWORD(n);
}

// A NUL-separated list and its closing NUL; when it does not fit, as much as fits, two NULs
// and size - 2.
template <class Ch, class Cut>
DWORD CopyList(const std::basic_string<Ch>& s, Ch* buffer, DWORD size, Cut cut)
{
    if (s.size() + 1 <= size_t(size)) {
        std::copy_n(s.data(), s.size(), buffer);
        buffer[s.size()] = Ch(0);
        // An empty list still ends in two NULs where there is room, for callers that look for the
        // pair.
        if (s.empty() && size >= 2)
            buffer[1] = Ch(0);
        return DWORD(s.size());
    }
    SetLastError(ERROR_MORE_DATA);
    if (size < 2) {
        buffer[0] = Ch(0);
        return 0;
    }
    // The names "ab" and "cd" take 7 units with all their NULs; into 4 go "ab" and two NULs, and 2
    // is returned.
    const size_t n = cut(s, size_t(size) - 2);
    std::copy_n(s.data(), n, buffer);
    // Fills to the end of the buffer and not just two units, since the cut may fall short of the
    // limit to keep a two-byte character whole.
    std::fill(buffer + n, buffer + size, Ch(0));
    return size - 2;
}

// Reads an optional sign and the leading digits and ignores the rest: "12px" gives 12, "0x10"
// gives 0, "-1" gives 4294967295 and "4294967296" wraps to 0.
UINT ParseProfileInt(std::u16string_view v)
{
    size_t i = 0;
    while (i < v.size() && (v[i] == u' ' || (v[i] >= u'\t' && v[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == u'-' || v[i] == u'+'))
        negative = v[i++] == u'-';
    // Wraps like the classic 32-bit accumulator, so unsigned values written with %u read back.
    UINT n = 0;
    for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
        n = n * 10u + UINT(v[i] - u'0');
    return negative ? 0u - n : n;
}

// ---- Writing ----

BOOL WriteProfile(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ProfilePath where = Resolve(fileName);
    if (where.error) {
        SetLastError(where.error);
        return FALSE;
    }
    std::lock_guard lock(WriteMutex());
    const Loaded loaded = Load(where.path);
    if (loaded.status == LoadStatus::Unreadable) {
        // Writing now would replace a file we could not read: keep it.
        SetLastError(loaded.error);
        return FALSE;
    }
    // Works on a copy, because the loaded document may be shared with the cache and other readers.
    IniDocument doc = loaded.doc ? *loaded.doc : IniDocument();
    bool lossy = false;
    if (!key)
        doc.DeleteSection(section);
    else if (!value)
        doc.DeleteKey(section, key);
    else if (!doc.Set(section, key, value, &lossy)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (doc.Modified()) {
        if (where.inSettingsFolder) {
            if (const DWORD err = MakeSettingsFolder()) {
                SetLastError(err);
                return FALSE;
            }
        }
        vx::AtomicFile file;
        // The target keeps its old content until Commit renames the temporary file over it, so a
        // failure in Open or Write leaves it whole.
        if (!file.Open(where.path) || !file.Write(doc.Serialize()) || !file.Commit()) {
            const DWORD err = file.Error() ? file.Error() : ERROR_WRITE_FAULT;
            Cache().Drop(where.path);
            SetLastError(err);
            return FALSE;
        }
        struct stat st;
        if (stat(where.path.c_str(), &st) == 0 && st.st_size <= DocumentCache::kMaxFileSize)
            Cache().Store(where.path, StampOf(st), std::make_shared<const IniDocument>(std::move(doc)));
        else
            Cache().Drop(where.path);
    }
    // A lossy write still succeeds; the last error is the caller's one sign that characters were
    // replaced.
    SetLastError(lossy ? ERROR_NO_UNICODE_TRANSLATION : ERROR_SUCCESS);
    return TRUE;
}

// ---- The ANSI forms ----

struct Widened {
    explicit Widened(LPCSTR s)
    {
        if (s) {
            text = vx::FromAnsi(s);
            present = true;
        }
    }
    LPCWSTR get() const { return present ? text.c_str() : nullptr; }
    std::u16string text;
    bool present = false;
};

} // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    const ReadResult r = ReadProfile(section, key, defaultValue, fileName);
    return r.list ? CopyList(r.text, buffer, size, WideCut) : CopyValue(r.text, buffer, size, WideCut);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR fileName)
{
    if (!section || !key)
        return UINT(defaultValue);
    const Loaded loaded = LoadProfile(fileName);
    const auto value = loaded.doc ? loaded.doc->Get(section, key) : std::nullopt;
    // The default is for a missing key or file. A value that is there but holds no number, such as
    // "abc" or nothing, gives 0.
    return value ? ParseProfileInt(*value) : UINT(defaultValue);
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    return CopyList(ReadSectionLines(section, fileName), buffer, size, WideCut);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    // The null section selects the list of section names in ReadProfile.
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    return WriteProfile(section, key, value, fileName);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    const Widened s(section), k(key), d(defaultValue), f(fileName);
    const ReadResult r = ReadProfile(s.get(), k.get(), d.get(), f.get());
    // Converted before it is cut, because the size and the returned length count bytes here.
    const std::string bytes = vx::ToAnsi(r.text);
    return r.list ? CopyList(bytes, buffer, size, AnsiCut) : CopyValue(bytes, buffer, size, AnsiCut);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName)
{
    const Widened s(section), k(key), f(fileName);
    return GetPrivateProfileIntW(s.get(), k.get(), defaultValue, f.get());
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    const Widened s(section), f(fileName);
    return CopyList(vx::ToAnsi(ReadSectionLines(s.get(), f.get())), buffer, size, AnsiCut);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    const Widened s(section), k(key), v(value), f(fileName);
    return WriteProfile(s.get(), k.get(), v.get(), f.get());
}

// Lets callers build keys that match names just as the document does.
std::u16string vx::IniFoldedName(std::u16string_view name) { return Folded(name); }

// Null when the file could not be loaded, with the reason in the last error. The document may be
// shared with the cache and does not follow later changes to the file.
std::shared_ptr<const vx::IniDocument> vx::LoadPrivateProfile(LPCWSTR fileName) { return LoadProfile(fileName).doc; }
