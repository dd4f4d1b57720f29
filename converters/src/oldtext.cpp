// Text content, date records and object names of the older code line.
#include "lcx/oldcodes.h"

#include "lcx/tdx.h"
#include "lcx/tq3.h"
#include "vx/base/codepage.h"

#include <array>
#include <string>

namespace lcx {
namespace {

// Both markers are seven characters long, so WriteOlderText can use the size of this one to skip
// either.
constexpr std::string_view kDateMarker = "{{Date,";
constexpr std::string_view kTimeMarker = "{{Time,";

// The formats stand here as OlderDateFormatCode leaves them, without spaces, dots, quotes or "\,";
// an entry holding one of these would never match.
struct Pattern {
    std::string_view format;
    int code;
};
constexpr Pattern kPatterns[] = {
    {"%Y/%m/%d", 16}, {"%y/%m/%d", 17}, {"%#m/%#d/%y", 20}, {"%m/%d/%y", 21},
    {"%b%#d%Y", 22},  {"%B%d%Y", 23},   {"%d%B%y", 24},     {"%d%b%y", 25},
    {"%I:%M%p", 26},  {"%H:%M", 27},    {"%d%m%Y", 18},     {"%y-%m-%d", 19},
};

// i may be at most t.size(), since substr throws beyond that. Near the end the piece is shorter
// than what, so the comparison fails.
bool At(std::string_view t, size_t i, std::string_view what) { return t.substr(i, what.size()) == what; }

// The closing of a date or time field starting at i; npos when there is none.
size_t DateFieldAt(std::string_view t, size_t i)
{
    if (!At(t, i, kDateMarker) && !At(t, i, kTimeMarker))
        return std::string_view::npos;
    return FindClosing(t, i);
}

} // namespace

// The limit is in bytes from the start of the section. The 0 of VX730 stands for no limit, not for
// no room: put in WriteOlderText writes whenever room is 0.
size_t OlderTextRoom(OlderForm form)
{
    switch (form) {
    case OlderForm::FV9: return 371;
    case OlderForm::VX440: return 270;
    case OlderForm::VX730: return 0;
    default: return 1100;
    }
}

// Strips separators, then looks for an exact match: "%B %d\, %Y" becomes "%B%d%Y" and gives 23.
int OlderDateFormatCode(std::string_view format)
{
    std::string f(format);
    for (std::string_view what : {"\\,", "'", " ", "."})
        for (size_t at = f.find(what); at != std::string::npos; at = f.find(what, at))
            f.erase(at, what.size());
    for (const Pattern& p : kPatterns)
        if (f == p.format)
            return p.code;
    // An unknown format gets the same code as "%Y/%m/%d".
    return 16;
}

void WriteOlderText(const OlderText& st, std::string_view value, Tq3File& file, size_t sectionStart)
{
    // Numbering fields first, on the whole value; then "\," outside date and time fields.
    const std::string cut = CutNumbering(value);
    std::string t;
    for (size_t i = 0; i < cut.size();) {
        const size_t q = DateFieldAt(cut, i);
        if (q != std::string_view::npos) {
            // The field is copied whole, closing included, so a "\," in its format is still there
            // for OlderDateFormatCode to strip.
            t.append(cut, i, q + 2 - i);
            i = q + 2;
        } else if (cut[i] == '\\' && i + 1 < cut.size() && cut[i + 1] == ',') {
            t += ',';
            i += 2;
        } else {
            t += cut[i++];
        }
    }

    const size_t room = OlderTextRoom(st.form);
    auto put = [&](std::uint16_t w) {
        // The test comes before the word is written, so the last one may pass the limit: with 371
        // and 370 bytes used, a word still goes out and the section ends at 372.
        if (room == 0 || file.Length() - sectionStart < room)
            file.Put16(w);
    };
    // The text with the zero byte that a lead byte at its end pairs with.
    const auto* p = reinterpret_cast<const unsigned char*>(t.c_str());
    auto putChar = [&](size_t i) {
        const PrintCode c = OlderCode(st, p + i);
        put(c.code);
        return size_t(c.used);
    };
    for (size_t i = 0; i < t.size();) {
        // Fields are searched for again because the first pass has shortened the text and moved
        // them.
        const size_t q = DateFieldAt(t, i);
        if (q != std::string_view::npos) {
            // The other forms drop the field. The record is 28 words: 0x0008, the format code, 19
            // blanks, six 0x1000 and 0x0009.
            if (st.form == OlderForm::VX730) {
                const size_t from = i + kDateMarker.size();
                size_t end = t.find('}', from);
                if (end == std::string::npos)
                    end = t.size();
                const std::string_view content = std::string_view(t).substr(from, end - from);
                file.Put16(0x0008);
                file.Put16(std::uint16_t(OlderDateFormatCode(content.substr(0, FindComma(content, 0)))));
                for (int k = 0; k < 19; ++k)
                    file.Put16(0x0020);
                for (int k = 0; k < 6; ++k)
                    file.Put16(0x1000);
                file.Put16(0x0009);
            }
            i = q + 2;
            continue;
        }
        // This ends the whole text, not just a line. An escaped backslash before an "n" does not
        // get here, as the next test consumes both backslashes together.
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n')
            break;
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '\\') {
            putChar(i);
            i += 2;
            continue;
        }
        // Quoted braces lose their quotes and go out as two plain characters, so they open no
        // field.
        if (At(t, i, "'{{'") || At(t, i, "'}}'")) {
            putChar(i + 1);
            putChar(i + 2);
            i += 4;
            continue;
        }
        i += putChar(i);
    }
}

// Writes 20 words whatever the name's length: the codes, a 0, then the 0x1920 fill. "AB" gives two
// codes, the 0 and 17 fill words.
void WriteOlderName(const OlderText& st, std::string_view name, Tq3File& file)
{
    std::array<std::uint16_t, 20> words;
    words.fill(0x1920);
    if (st.form == OlderForm::VX620 || st.form == OlderForm::VX205) {
        // Nineteen characters, a double-byte one taking one word.
        const std::string copy(name);
        const auto* p = reinterpret_cast<const unsigned char*>(copy.c_str());
        size_t k = 0;
        for (size_t i = 0; i < copy.size() && k < 19;) {
            const PrintCode c = OlderCode(st, p + i);
            words[k++] = c.code;
            i += size_t(c.used);
        }
        // k is at most 19 here, so the 0 still fits in the array.
        words[k] = 0;
        for (std::uint16_t w : words)
            file.Put16(w);
        return;
    }
    // At most 19 bytes, with a zero byte after them for a lead byte cut in half.
    const std::string cut(name.substr(0, 19));
    const auto* p = reinterpret_cast<const unsigned char*>(cut.c_str());
    size_t k = 0;
    for (size_t i = 0; i < cut.size() && k < 19;) {
        // The second byte is there even at the end of the name: ten double-byte characters are cut
        // to 19 bytes, and the last lead byte pairs with the terminating zero.
        if (vx::IsLeadByte(st.ansiPage, p[i]) && st.form != OlderForm::VX730) {
            // Names keep the conversion's own 0 for a pair without a code (a cut character).
            std::uint16_t jis = ShiftJisToJis(std::uint16_t(p[i] << 8 | p[i + 1]));
            if (jis && (st.form == OlderForm::FV9 || st.form == OlderForm::VX440))
                jis = GlyphFilter(jis);
            words[k++] = jis;
            i += 2;
            continue;
        }
        const PrintCode c = OlderCode(st, p + i);
        words[k++] = c.code;
        i += size_t(c.used);
    }
    words[k] = 0;
    for (std::uint16_t w : words)
        file.Put16(w);
}

} // namespace lcx
