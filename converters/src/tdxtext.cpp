// Text records: the attribute block with its resident font, and the text content with its
// escapes and the fields the printer fills in.
#include "lcx/tdx.h"

#include "lcx/charcodes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lcx {
namespace {

// The comma is part of each marker, so "{{Date}}" without parameters does not match and prints as
// ordinary text.
constexpr std::string_view kNumMarker = "{{Num,";
constexpr std::string_view kDateMarker = "{{Date,";
constexpr std::string_view kTimeMarker = "{{Time,";

// These words go into the text as they are, without MapPrintCode. WriteTextContent puts the start
// and end words around the printed part of a number field.
enum : std::uint16_t {
    kLineBreak = 0xF00E,
    kNumberStart = 0xFF11,
    kNumberEnd = 0xFF12,
};

// i may equal the text's length but not exceed it, because substr throws beyond the end. Near the
// end the piece is shorter than what and so compares unequal.
bool At(std::string_view t, size_t i, std::string_view what) { return t.substr(i, what.size()) == what; }

// A marker counts as a field only when a closing "}}" follows it; an unclosed one is left to print
// as ordinary text.
bool FieldAt(std::string_view t, size_t i, std::string_view marker)
{
    return At(t, i, marker) && FindClosing(t, i) != std::string_view::npos;
}

// Date and time formats with their separators stripped, in the order they are tried.
struct Pattern {
    std::string_view format;
    int code;
};
// Entries must be stored without the separators DateFormatCode removes, or they can never match:
// "%d.%m.%Y" arrives here as "%d%m%Y" and gives 18.
constexpr Pattern kPatterns[] = {
    {"%Y/%m/%d", 16}, {"%y/%m/%d", 17}, {"%#m/%#d/%y", 21}, {"%Y\x94\x4E%#m\x8C\x8E%#d\x93\xFA", 40},
    {"%m/%d/%y", 21}, {"%b%#d%Y", 22},  {"%B%d%Y", 23},     {"%d%B%y", 24},
    {"%d%b%y", 25},   {"%I:%M%p", 31},  {"%H:%M", 32},      {"%d%m%Y", 18},
    {"%y-%m-%d", 19}, {"%Y-%m-%d", 44}, {"%#m/%#d/%Y", 51}, {"%d/%m/%Y", 26},
    {"%d/%m/%y", 28}, {"%d-%m-%Y", 27}, {"%d-%m-%y", 30},   {"%d%m%y", 29},
    {"%I:%M", 33},    {"%D1", 49},      {"%D2", 50},        {"%T", 32},
};
// The further patterns of the build with date records (hours, and Japanese dates and times).
constexpr Pattern kMorePatterns[] = {
    {"%P%I\x8E\x9E", 54},
    {"%H\x8E\x9E", 52},
    {"%p%I", 56},
    {"%I%p", 55},
    {"%H", 53},
    {"%P%#I\x8E\x9E%#M\x95\xAA", 31},
    {"%#H\x8E\x9E%#M\x95\xAA", 32},
    {"%y\x94\x4E%#m\x8C\x8E%#d\x93\xFA", 41},
    {"%Y%#m%#d", 42},
    {"%y%#m%#d", 43},
    {"%Y\x94\x4E%#m\x8C\x8E", 40},
    {"%y\x94\x4E%#m\x8C\x8E", 41},
    {"%Y%#m", 42},
    {"%y%#m", 43},
};

// The search resumes where the erased piece stood, since the following text has moved there. what
// must not be empty: an empty string would be found again without end.
void RemoveAll(std::string& s, std::string_view what)
{
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
}

} // namespace

// The first "}}" from pos that is not the middle of "'}}'"; npos when none.
size_t FindClosing(std::string_view t, size_t pos)
{
    // In "{{Num,1}}" the result is 7, the index of the first closing brace. The bound j + 1 < size
    // also covers empty and one-byte text.
    for (size_t j = pos; j + 1 < t.size();) {
        if (t[j] == '}' && t[j + 1] == '}') {
            if (j > 0 && t[j - 1] == '\'' && j + 2 < t.size() && t[j + 2] == '\'') {
                // This lands on the closing quote, not past it, so the same quote can also open a
                // directly following "'}}'".
                j += 2;
                continue;
            }
            return j;
        }
        ++j;
    }
    return std::string_view::npos;
}

// The first comma from pos that is not escaped; the text's length when none.
size_t FindComma(std::string_view t, size_t pos)
{
    // A pos beyond the end is allowed and gives the text's length. WriteTextContent depends on
    // that when it chains calls from c1 + 1 after a comma was not found.
    size_t j = pos;
    while (j < t.size()) {
        // A backslash pair is skipped as a unit, so in two backslashes followed by a comma the
        // first escapes the second and the comma still separates.
        if (t[j] == '\\' && j + 1 < t.size() && (t[j + 1] == ',' || t[j + 1] == '\\')) {
            j += 2;
            continue;
        }
        if (t[j] == ',')
            return j;
        ++j;
    }
    return t.size();
}

int DateFormatCode(std::string_view format, bool extended)
{
    std::string f(format);
    for (std::string_view what : {"\\,", "'", " ", "."})
        RemoveAll(f, what);
    for (const Pattern& p : kPatterns)
        if (f == p.format)
            return p.code;
    if (extended)
        for (const Pattern& p : kMorePatterns)
            if (f == p.format)
                return p.code;
    // An unknown format is not an error; it falls back to the code of "%Y/%m/%d".
    return 16;
}

// Writes one date or time field as a record of 29 words: start, format code, sign, 19 spaces, six
// offsets and end. s is the index of the marker, and the result is the index at which the caller
// goes on reading.
size_t WriteDateField(Tq3File& file, std::string_view t, size_t s, size_t start, const TextForm& form,
                      const TextState& state)
{
    // The date marker's length serves time fields as well, which holds only while both markers are
    // equally long (7 characters).
    const size_t from = std::min(s + kDateMarker.size(), t.size());
    size_t p = t.find('}', from);
    if (p == std::string_view::npos)
        p = t.size();
    const std::string_view content = t.substr(from, p - from);
    const size_t c = FindComma(content, 0);
    if (file.Length() - start + 13 >= form.room)
        return p + 1;
    // One slot per unit, at most one of them set; 0x1000 marks a slot without an offset. For
    // "%Y/%m/%d,D-5" the comma is at 8, D selects slot 3, and a scanned -5 stores 5 there with
    // sign 1.
    std::array<std::uint16_t, 6> offsets;
    offsets.fill(0x1000);
    std::uint16_t sign = 0;
    if (c + 1 < content.size()) {
        int unit = -1;
        // Only m and M are told apart by case, as slots 1 and 5; the other letters work in either
        // case.
        switch (content[c + 1]) {
        case 'Y': case 'y': unit = 0; break;
        case 'm': unit = 1; break;
        case 'W': case 'w': unit = 2; break;
        case 'D': case 'd': unit = 3; break;
        case 'H': case 'h': unit = 4; break;
        case 'M': unit = 5; break;
        default: break;
        }
        const std::string_view number = content.substr(c + 2);
        if (unit >= 0 && !number.empty()) {
            int n = 0;
            ScanDecimals(number, &n, 1);
            // Widened before negating, because the lowest int has no positive counterpart in an
            // int.
            const long long size = n < 0 ? -(long long)n : n;
            // A size of zero or above 999 is ignored: all slots keep 0x1000 and the sign stays 0.
            if (size >= 1 && size <= 999) {
                offsets[size_t(unit)] = std::uint16_t(size);
                sign = n < 0 ? 1 : 0;
            }
        }
    }
    file.Put16(0xFF08);
    file.Put16(std::uint16_t(DateFormatCode(content.substr(0, c), form.dateRecords)));
    file.Put16(sign);
    const std::uint16_t space = SpacePrintCode(state);
    for (int k = 0; k < 19; ++k)
        file.Put16(space);
    for (std::uint16_t o : offsets)
        file.Put16(o);
    file.Put16(0xFF09);
    const size_t q = FindClosing(t, p);
    return q == std::string_view::npos ? t.size() : q + 2;
}

// Other models keep the defaults of TextForm. The room is a limit in bytes counted from the
// caller's start, and dateRecords also opens the further date patterns.
TextForm TextFormOf(const ModelInfo& model)
{
    TextForm f;
    if (model.name == "LcxWB33T") {
        f.room = 1924;
        f.dateRecords = true;
        f.breakEnds = true;
    }
    return f;
}

// The result is 1 to 3 and fills the lowest three bits of the attribute flags. The fixed names win
// over the library's fonts, where the first entry with this face decides by its family.
int ResidentFont(const Library& lib, std::string_view face)
{
    if (face == "Helsinki")
        return 3;
    if (face == "Brussels")
        return 2;
    if (face == "Letter Gothic")
        return 1;
    for (const FontFace& f : lib.Fonts()) {
        // The length is bounded because a face may fill its whole array without a terminating
        // zero.
        if (face != std::string_view(f.face, strnlen(f.face, sizeof f.face)))
            continue;
        switch (f.family) {
        case 0x10: return 2;
        case 0x30: return 1;
        default: return 3;
        }
    }
    return 3;
}

void WriteTextAttribute(const TdxJob& job, Tq3File& file, unsigned textIndex)
{
    const FontValue f = job.Font(textIndex);
    const std::string section = SectionName(ObjectKind::Text, textIndex);
    const std::uint16_t size = std::uint16_t(job.Dots(f.n[5]));
    // This style holds only when f.n[6] is not 1, 2 or 4, since those values replace it below.
    unsigned style = f.n[1] == 1 ? 1 : 0;
    switch (f.n[6]) {
    case 1: style = 3; break;
    case 2: style = 4; break;
    case 4: style = 2; break;
    default: break;
    }
    const int alignment = job.tdx.ObjectInt(section, "Alignment");
    const unsigned align = alignment == 1 ? 1 : alignment == 2 ? 2 : 0;
    // The font takes bits 0 to 2, the style starts at bit 3, two switches sit in bits 8 and 9, and
    // the alignment starts at bit 10. Font 3, style 1 and alignment 2 give 3 + 8 + 2048 = 0x80B.
    const unsigned flags = unsigned(ResidentFont(job.lib, f.face)) | style << 3 | (f.n[2] != 0 ? 1u : 0u) << 8 |
                           (f.n[0] != 0 ? 1u : 0u) << 9 | align << 10;
    file.Put16(0xF010);
    file.Put16(size);
    file.Put16(std::uint16_t(flags));
    file.Put16(0xF011);
}

void WriteTextContent(const TdxJob& job, Tq3File& file, unsigned textIndex, size_t start)
{
    WriteTextContent(job, file, textIndex, start, TextFormOf(job.lib.Model()));
}

// Walks the text once, testing fields before escapes and escapes before plain characters, so that
// markers are not printed letter by letter. start is the file length from which the room is
// counted.
void WriteTextContent(const TdxJob& job, Tq3File& file, unsigned textIndex, size_t start, const TextForm& form)
{
    const std::string text = job.tdx.Long(SectionName(ObjectKind::Text, textIndex), "Text");
    // The two zeros let p[i + 1] and a two-byte character be read at the last byte. p and t share
    // the same indexes, but only t ends at the real length.
    std::string padded = text;
    padded.append(2, '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(padded.data());
    const std::string_view t = text;
    const size_t n = t.size();
    auto used = [&] { return file.Length() - start; };
    // Once the room is used up, words are dropped silently while the walk through the text goes
    // on.
    auto put = [&](std::uint16_t w) {
        if (used() < form.room)
            file.Put16(w);
    };
    // Returns the bytes consumed even when the word was dropped, so the index still moves on.
    auto mapped = [&](size_t at) {
        const PrintCode c = MapPrintCode(job.text, p + at);
        put(c.code);
        return size_t(c.used);
    };

    // open means a number start still waits for its end word; fieldEnd is the index of the comma
    // that ends the printed parameter.
    bool open = false;
    size_t fieldEnd = 0;
    size_t i = 0;
    while (i < n) {
        if (FieldAt(t, i, kDateMarker) || FieldAt(t, i, kTimeMarker)) {
            if (form.dateRecords) {
                i = WriteDateField(file, t, i, start, form, job.text);
                continue;
            }
            // Without date records the field prints as one space and ends the text.
            put(SpacePrintCode(job.text));
            return;
        }
        if (!open && FieldAt(t, i, kNumMarker)) {
            // In "{{Num,a,b,c,d}}" the commas are at 5, 7, 9 and 11 and the closing at 13. Reading
            // goes on at 10, so only c is printed, and at 11 the field ends. A missing comma gives
            // n, which is never below q.
            const size_t q = FindClosing(t, i);
            const size_t c1 = FindComma(t, i);
            const size_t c2 = FindComma(t, c1 + 1);
            const size_t c3 = FindComma(t, c2 + 1);
            const size_t c4 = c3 < n ? FindComma(t, c3 + 1) : n;
            // A field without its four parameters before the closing is ordinary text.
            if (c4 < q) {
                if (used() + 6 < form.room) {
                    file.Put16(kNumberStart);
                    open = true;
                    fieldEnd = c4;
                    i = c3 + 1;
                } else {
                    i = q + 1;
                }
                continue;
            }
        }
        // FindComma skips the same escaped pairs as this loop, so an escaped comma inside the
        // number does not end it. Jumping behind the closing keeps the last parameter from being
        // printed.
        if (open && i == fieldEnd) {
            open = false;
            const size_t q = FindClosing(t, fieldEnd);
            if (q != std::string_view::npos) {
                put(kNumberEnd);
                i = q + 2;
                continue;
            }
        }
        if (t[i] == '\\' && p[i + 1] == 'n') {
            // A break inside a number ends the text for every form, after the number has been
            // closed.
            if (open || form.breakEnds) {
                if (open)
                    put(kNumberEnd);
                return;
            }
            if (used() < form.room) {
                // The attribute block is repeated after each break, ahead of the next line's
                // characters.
                file.Put16(kLineBreak);
                WriteTextAttribute(job, file, textIndex);
            }
            i += 2;
            continue;
        }
        // An escaped backslash or comma prints its second byte; any other escape is skipped with
        // both bytes and prints nothing.
        if (t[i] == '\\') {
            if (p[i + 1] == '\\' || p[i + 1] == ',')
                i += 1 + mapped(i + 1);
            else
                i += 2;
            continue;
        }
        if (At(t, i, "'{{'") || At(t, i, "'}}'")) {
            // The quoted form prints the brace twice without its quotes, so four bytes of text
            // become two words. The zero gives MapPrintCode a second byte to read.
            const unsigned char brace[2] = {p[i + 1], 0};
            for (int k = 0; k < 2; ++k)
                put(MapPrintCode(job.text, brace).code);
            i += 4;
            continue;
        }
        i += mapped(i);
    }
}

} // namespace lcx
