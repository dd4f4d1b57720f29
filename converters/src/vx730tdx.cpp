// The template body of LcxVX730: 360 dots per inch on a 384-dot head, its own command words,
// no room limits, no preview and no landscape transform.
#include "lcx/bitmap.h"
#include "lcx/oldcodes.h"
#include "lcx/tdx.h"

#include <algorithm>
#include <array>
#include <climits>

namespace lcx {
namespace {

// height and offset are in dots across the head, and their sum must stay within its 384 dots.
// paper is the byte that opens the object list.
struct Band {
    int height, offset;
    std::uint8_t paper;
};

// An offset can centre the band, as for 257 with (384 - 64) / 2 = 160, but 267 and 268 have 160
// without being centred, so offsets cannot be derived from heights. Unknown papers get the whole
// head.
Band Vx730Band(int paperId)
{
    switch (paperId) {
    case 257: return {64, 160, 21};
    case 258: return {106, 139, 20};
    case 259: return {150, 117, 19};
    case 260: return {234, 75, 18};
    case 261: return {320, 32, 17};
    case 267: return {127, 160, 23};
    case 268: return {191, 160, 22};
    case 269: return {192, 96, 38};
    case 270: return {224, 80, 37};
    case 271: return {240, 72, 36};
    case 272: return {320, 32, 32};
    case 273: return {320, 32, 33};
    case 274: return {384, 0, 35};
    case 275: return {384, 0, 34};
    default: return {384, 0, 16};
    }
}

// In dots; the object list and the image subtract it from their left position and stop at 0.
int LeftOffset(int paperId)
{
    if (paperId >= 269 && paperId <= 271)
        return 72;
    if (paperId >= 272 && paperId <= 275)
        return 70;
    return 0;
}

// Angles the editor does not write have no code: they count as 0.
unsigned RotationCode(int angle)
{
    switch (angle) {
    case 0: return 0;
    case 90: return 3;
    case 180: return 4;
    case 270: return 1;
    default: return 0;
    }
}

// Vertical text has the code of a further quarter turn: 0 gives what 90 gives in RotationCode, and
// 270 gives what 0 gives there. Callers multiply the code by 4096, so code 3 makes the word 0x8000
// + 0x3000 = 0xB000.
unsigned DirectionCode(int angle, bool vertical)
{
    if (!vertical)
        return RotationCode(angle);
    switch (angle) {
    case 0: return 3;
    case 90: return 4;
    case 180: return 1;
    case 270: return 0;
    default: return 0;
    }
}

// Holds what the three section writers share. The first five members are filled by position in
// WriteVx730TemplateBody, so their order matters; area, start and length are valid only after
// Area().
struct Vx730 {
    TdxJob& job;
    Tq3File& file;
    OlderText st;
    Band band;
    int xOff;
    RECT area{};
    long long start = 0, length = 0;

    // Lengths become dots by plain truncation here, not by the rounding of the other builds.
    long long Dots(long long v) const { return v * 360 / job.U; }

    void Words(std::initializer_list<std::uint16_t> ws)
    {
        for (auto w : ws)
            file.Put16(w);
    }

    // Finds the printable rectangle in the file's units, and the start and length in dots. The
    // band is centred across the width W, and 28 dots are kept free at the left.
    void Area()
    {
        const long long U = job.U;
        const long long h = band.height * U / 360;
        const long long m = 28 * U / 360;
        const auto [least, most] = OlderObjectExtent(job);
        // Kept in range whatever numbers the file holds.
        auto fit = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
        area.left = fit(std::max<long long>(m, least));
        // L = 0 means no fixed length: the right edge then follows the furthest object, while a
        // fixed length loses the 28-dot margin here as well.
        area.right = fit(job.L != 0 ? job.L - m : most + 1LL);
        area.top = fit((job.W - h) / 2);
        // Taken from the top already in range, so both margins stay equal.
        area.bottom = fit(job.W - (long long)area.top);
        start = std::max<long long>(28, Dots(least));
        // Without a fixed length this is start plus (most + 1) * 360 / U, the furthest object's
        // extent in dots.
        length = job.L != 0 ? Dots(job.L) : start + ((long long)most * 360 + 360) / U;
    }

    // The result must stay below 16, because Text() places the size code directly above it from
    // bit 4. Built-in names are tried first, then the family of the library's font; an unknown
    // face gives 0.
    std::uint16_t FontCode(const std::string& face) const
    {
        static constexpr std::pair<std::string_view, std::uint16_t> kNames[] = {
            {"Helsinki", 0}, {"Brussels", 1}, {"Us", 2}, {"San Diego", 3},
            {"Bermuda Script", 7}, {"Istanbul", 8}, {"Letter", 9}};
        for (const auto& [name, code] : kNames)
            if (face == name)
                return code;
        for (const FontFace& ff : job.lib.Fonts())
            if (face == ff.face) {
                switch (ff.family) {
                case 0x10: return 1;
                case 0x30: return 9;
                case 0x40: return 7;
                case 0x50: return 2;
                default: return 0;
                }
            }
        return 0;
    }

    // The position of the first point size at least p, 0 with no text control or above 76.
    static unsigned SizeCode(int textControl, int f6)
    {
        static constexpr int kPoints[24] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18,
                                            20, 22, 24, 28, 32, 36, 40, 48, 56, 64, 72, 76};
        if (textControl == 0)
            return 0;
        // The size comes in tenths of a point and the fraction is dropped: 105 gives 10, the
        // seventh entry, so code 7. Zero or negative sizes give code 1.
        const int p = f6 / 10;
        for (unsigned i = 0; i < 24; ++i)
            if (kPoints[i] >= p)
                return i + 1;
        return 0;
    }

    // A record is a placement group between the words 1 and 2, an attribute group between 3 and 4,
    // and then the characters. sectionStart is passed on because WriteOlderText gets the start of
    // the section, not of this record.
    void Text(unsigned k, size_t sectionStart)
    {
        const std::string section = SectionName(ObjectKind::Text, k);
        const TdxReader& r = job.tdx;
        const RECT c = ClipToArea(job.Rect(ObjectKind::Text, k), area);
        const FontValue f = job.Font(k);
        int frame[1] = {0};
        r.ReadNumbers(section, "Frame", "0", frame, 1);
        const bool vertical = f.n[0] != 0;
        const unsigned dir = DirectionCode(job.Angle(ObjectKind::Text, k), vertical);
        // The difference is taken in long long so that extreme coordinates cannot overflow an int,
        // and the cap keeps the result within the 16-bit word.
        const long long width = std::min<long long>(Dots((long long)c.right - c.left + 1), 0x7FFF);
        Words({1, std::uint16_t(0x8000 + dir * 4096), std::uint16_t(width), std::uint16_t(frame[0] != 0), 2});

        const int e = f.n[6];
        // f.n[6] decides first; f.n[1] counts only when f.n[6] is none of 1 to 4.
        const unsigned style = e == 1 ? 3 : e == 2 ? 4 : e == 3 ? 6 : e == 4 ? 2 : f.n[1] == 1 ? 1 : 0;
        const unsigned sizeFlags = (f.n[3] != 0 ? 1u : 0u) | (f.n[4] != 0 ? 2u : 0u);
        // The font takes bits 0 to 3, the size code bits 4 to 8, the style starts at bit 9 and the
        // two size flags are bits 14 and 15. Font 9, size code 7 and style 1 give 9 + 112 + 512 =
        // 0x279.
        const unsigned A = FontCode(f.face) + SizeCode(r.ObjectInt(section, "TextControl"), f.n[5]) * 16 + style * 512 +
                           sizeFlags * 16384;
        // f.n[2] takes precedence over vertical writing when both are set.
        const unsigned writing = f.n[2] != 0 ? 1 : vertical ? 2 : 0;
        const int a = r.ObjectInt(section, "Alignment");
        const unsigned align = a == 1 ? 1 : a == 2 ? 2 : a == 4 ? 3 : 0;
        // A text bound to a database field is never locked.
        const int lock = r.Long(section, "FieldName").empty() ? r.ObjectInt(section, "Lock") : 0;
        // Writing takes bits 0 and 1, alignment bits 2 and 3, bit 4 stands for f.n[6] = 6, and the
        // lock is bit 9.
        const unsigned B = writing + align * 4 + (e == 6 ? 16u : 0u) + unsigned(lock & 1) * 512;
        Words({3, std::uint16_t(A), std::uint16_t(B), 4});
        WriteOlderText(st, r.Long(section, "Text"), file, sectionStart);
    }

    void Barcode(unsigned k)
    {
        const std::string section = SectionName(ObjectKind::Barcode, k);
        const TdxReader& r = job.tdx;
        const RECT c = ClipToArea(job.Rect(ObjectKind::Barcode, k), area);
        const unsigned turn = RotationCode(job.Angle(ObjectKind::Barcode, k));
        Words({1, std::uint16_t(0x8000 + turn * 4096), std::uint16_t(Dots((long long)c.right - c.left + 1)), 0, 2});
        // The attribute group has the same shape as in Text(), but a barcode leaves both of its
        // words 0.
        Words({3, 0, 0, 4});
        // Turns the file's protocol number into the printer's code. The table has nine entries, so
        // the number must be checked before it is used as an index.
        static constexpr unsigned kSym[9] = {0, 1, 4, 5, 2, 3, 6, 8, 7};
        const unsigned protocol = r.ObjectHex(section, "Protocol");
        if (protocol > 8)
            return;  // the printer has no such symbology: the record is left out
        const int width = r.ObjectInt(section, "Width");
        const int ratio = r.ObjectInt(section, "Ratio");
        // The symbology starts at bit 0, the bar width at 4 and the ratio at 6, with the two
        // switches in bits 8 and 9. Unlisted widths and ratios count as 0.
        unsigned p = kSym[protocol] | unsigned(width == 8 ? 1 : width == 12 ? 2 : width == 16 ? 3 : 0) << 4 |
                     unsigned(ratio >= 0 && ratio <= 2 ? ratio : 0) << 6 |
                     unsigned(r.ObjectInt(section, "UnderChar") != 0) << 8 |
                     unsigned(r.ObjectInt(section, "CheckDigit") != 0) << 9;
        file.Put16(5);
        // The word count is known only after the data is written, so the word goes out once
        // without it and is then overwritten in place; the second Seek returns to the end. 13
        // words add 13 << 10 = 0x3400.
        const size_t at = file.Pos();
        file.Put16(std::uint16_t(p));
        file.Put16(7);
        const size_t n = DataWords(section);
        p |= unsigned(n % 32) << 10;
        const size_t end = file.Pos();
        file.Seek(at);
        file.Put16(std::uint16_t(p));
        file.Seek(end);
        file.Put16(6);
    }

    // The "Data" words: numbering fields cut to their text, escapes through the code table.
    size_t DataWords(const std::string& section)
    {
        std::string data = CutNumbering(job.tdx.Long(section, "Data"));
        UndoBraceEscapes(data);
        // c_str() ends in a zero, so a backslash as the last byte can still read the byte after
        // it.
        const auto* q = reinterpret_cast<const unsigned char*>(data.c_str());
        size_t n = 0;
        // n counts words written, not bytes read: an escape takes two bytes but counts once.
        for (size_t i = 0; i < data.size(); ++n) {
            if (q[i] == '\\') {
                file.Put16(CodeEscapeWord(q[i + 1]));
                i += 2;
            } else {
                file.Put16(OlderByteCode(st, q[i]));
                ++i;
            }
        }
        return n;
    }

    void ObjectSection()
    {
        const size_t s = file.Length();
        for (unsigned k = 1; k <= job.T; ++k) {
            Text(k, s);
            // 0x000E separates records, so the last text gets one only when barcodes follow, and
            // the last barcode gets none.
            if (k < job.T || job.B != 0)
                file.Put16(0x000E);
        }
        for (unsigned k = 1; k <= job.B; ++k) {
            Barcode(k);
            if (k < job.B)
                file.Put16(0x000E);
        }
        if (job.T == 0 && job.B == 0 && job.I != 0)
            Words({1, 0x8000, 32, 0, 2, 3, 16, 512, 4, 0x0020});
    }

    // 20 words: the name's bytes, 0x000D and spaces; an empty name is ` and the number.
    void Name(const std::string& name, unsigned number)
    {
        std::array<std::uint16_t, 20> words;
        words.fill(0x0020);
        size_t k = 0;
        if (name.empty()) {
            words[k++] = 0x0060;
            for (char d : std::to_string(number))
                words[k++] = OlderByteCode(st, std::uint8_t(d));
        } else {
            // Stops at 19 so that the closing 0x000D always has a slot; a name of 25 bytes keeps
            // its first 19.
            for (size_t i = 0; i < name.size() && k < 19; ++i)
                words[k++] = OlderByteCode(st, std::uint8_t(name[i]));
        }
        words[k] = 0x000D;
        for (auto w : words)
            file.Put16(w);
    }

    // Writes paper, length, start and a one-byte count, then one entry per object. That byte is
    // why the count is taken modulo 256.
    void ObjectList()
    {
        const unsigned total = unsigned(job.T) + job.B;
        unsigned count = total % 256;
        const bool imageOnly = count == 0 && job.I != 0;
        file.Put8(band.paper);
        file.Put16(std::uint16_t(length));
        file.Put16(std::uint16_t(start));
        file.Put8(std::uint8_t(imageOnly ? 1 : count));
        // The image itself is not listed; one entry with fixed numbers, the name for number 1 and
        // 0xFFFF in place of a database column accompanies the record made in ObjectSection().
        if (imageOnly) {
            Words({std::uint16_t(start), 32, 180});
            Name("", 1);
            file.Put16(0xFFFF);
        }
        for (unsigned i = 0; i < count; ++i) {
            const auto [kind, k] = job.ListObject(i);
            const std::string section = SectionName(kind, k);
            const RECT c = ClipToArea(job.Rect(kind, k), area);
            // Left is measured from the paper's offset and not below 0: with xOff 72, dot 100
            // gives 28 and dot 28 gives 0. The last number counts upwards from the bottom of the
            // area, plus the band's offset on the head.
            Words({std::uint16_t(std::max(0LL, Dots(c.left) - xOff)), std::uint16_t(Dots((long long)c.bottom - c.top)),
                   std::uint16_t(Dots((long long)area.bottom - c.bottom) + band.offset)});
            Name(job.tdx.Long(section, "ObjectName"), i + 1);
            file.Put16(DatabaseColumn(job, section));
        }
        // Counted before the count wraps, so that 256 objects and more are refused as well.
        if (total > unsigned(kListLimit))
            job.lib.lastError = kErrTooManyObjects;
    }

    // Writes the clipped picture column by column: each line is one x position across the head.
    // Without an image the section stays empty, and a picture that fails to load sets lastError
    // and writes nothing.
    void ImageSection()
    {
        if (job.I == 0)
            return;
        MonoBitmap picture;
        if (!picture.Load(PictureName(job, job.tdx.FileName("Image1", "ImageFile")))) {
            job.lib.lastError = kErrBitmap;
            return;
        }
        const RECT r = job.Rect(ObjectKind::Image, 1);
        const RECT c = ClipToArea(r, area);
        // The picture is read in dots relative to its own rectangle, x from the left and y from
        // the bottom, so a clipped edge skips the hidden columns or rows. f is the head dot on
        // which row y0 lands.
        const long long x0 = Dots((long long)c.left - r.left);
        const long long x1 = Dots((long long)c.right - r.left) - 1;
        const long long y0 = Dots((long long)r.bottom - c.bottom);
        const long long y1 = Dots((long long)r.bottom - c.top) - 1;
        const long long f = Dots((long long)area.bottom - c.bottom) + band.offset;
        file.Put16(std::uint16_t(std::max(0LL, Dots(c.left) - xOff)));
        // This is the dot after the last row, counted from the head's first dot. The limit of 384
        // keeps every index within the 48 bytes of a line.
        const long long dots = std::clamp<long long>(y1 + f - y0 + 1, 0, 384);
        const long long lines = std::clamp<long long>(x1 - x0 + 1, 0, 14173);
        file.Put16(std::uint16_t(lines));
        // Rounded up to whole 16-dot words: 100 dots need 7 words, or 14 bytes.
        const size_t bytes = size_t((dots + 15) / 16) * 2;
        std::string coded;
        std::array<std::uint8_t, 48> line;
        for (long long i = 0; i < lines; ++i) {
            // Dots are only ever set with OR, so the previous line must be cleared first. The
            // highest bit is the first dot: dot 10 is 0x20 in byte 1.
            line.fill(0);
            // Rows that would land before the line's first dot are skipped, not walked.
            for (long long k = std::max(0LL, -f); f + k < dots; ++k)
                if (picture.Black(x0 + i, y0 + k))
                    line[size_t(f + k) / 8] |= std::uint8_t(0x80 >> ((f + k) % 8));
            CodeTemplateLine(line.data(), bytes, 48, coded);
        }
        file.PutBytes(coded);
    }
};

} // namespace

// The header is only reserved here; WriteTq3Header completes it once the body stands. The job's
// landscape setting stays off after the call.
void WriteVx730TemplateBody(TdxJob& job, Tq3File& file)
{
    // Rectangles and angles are taken as the file has them.
    job.landscape = false;
    Vx730 v{job, file, OlderTextOf(job.lib), Vx730Band(job.paperId), LeftOffset(job.paperId)};
    // Must come before the sections, which clip against area and write start and length.
    v.Area();
    file.WriteHeaderPlaceholder();
    const size_t table = ReserveSectionTable(file, 3);
    WriteSections(file, table, {[&] { v.ObjectSection(); }, [&] { v.ObjectList(); }, [&] { v.ImageSection(); }});
}

} // namespace lcx
