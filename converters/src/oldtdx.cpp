// The template body of the older code line at 180 dots per inch (LcxVX620, LcxVX205, LcxFV8,
// and LcxFV9 and LcxVX440 with their title and record layouts): object section, object list, one image and the
// preview.
#include "lcx/bitmap.h"
#include "lcx/oldcodes.h"
#include "lcx/tdx.h"

#include <algorithm>
#include <climits>

namespace lcx {
namespace {

// Printable height and its offset, in dots, within a print line of 128 dots. The offset centres
// the band: 32 + 2 * 48 = 128 and 70 + 2 * 29 = 128. A new entry should keep that sum, since the
// image lines and the object list both add the offset.
struct Band {
    int height, offset;
    std::uint16_t paper;
};

Band BandOf(int paperId)
{
    switch (paperId) {
    case 257: return {32, 48, 0x15};
    case 258: return {50, 39, 0x14};
    case 259: return {70, 29, 0x13};
    case 260: return {112, 8, 0x12};
    default: return {128, 0, 0x11};
    }
}

// Paper 263 has a band of its own on LcxVX440 alone; on the other models it falls to the default
// of 128 dots.
Band BandOf(int paperId, bool vx440) { return vx440 && paperId == 263 ? Band{18, 55, 0x16} : BandOf(paperId); }

// An angle other than 90, 180 or 270 counts as unturned.
unsigned TurnCode(int angle)
{
    switch (angle) {
    case 90: return 3;
    case 180: return 4;
    case 270: return 1;
    default: return 0;
    }
}

// Vertical text takes the code of the angle a quarter turn further on: vertical at 0 gives 3,
// which is TurnCode(90), and vertical at 270 gives 0, which is TurnCode(0).
unsigned DirectionCode(int angle, bool vertical)
{
    if (!vertical)
        return TurnCode(angle);
    switch (angle) {
    case 90: return 4;
    case 180: return 1;
    case 270: return 0;
    default: return 3;
    }
}

// State shared by the section writers. It borrows job and file, which must outlive it. Area() has
// to run before the sections, because area, start and length are zero until then.
struct Older {
    TdxJob& job;
    Tq3File& file;
    OlderText st;
    Band band;
    bool fv8, vx205, mode50;
    // Also set for LcxVX440, so where the two layouts differ vx440 is tested as well.
    bool fv9 = false;
    bool vx440 = false;  // LcxFV9's records with the command word last and texts in two passes
    RECT area{};
    int start = 0, length = 0;
    // Objects put out by ObjectSection, which lowers the job's object count to this number when
    // some were left out.
    unsigned written = 0;

    void Area()
    {
        // U is template units per inch, so dots become units by U / 180. With U = 720, a band of
        // 112 dots is 448 units and the margin of 14 dots is 56.
        const int U = job.U;
        const int h = int((long long)band.height * U / 180);
        const int m = int(14LL * U / 180);
        const auto [least, most] = OlderObjectExtent(job);
        // Kept in range whatever numbers the file holds.
        auto fit = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
        area.left = std::max(m, least);
        // A length of 0 means the template's length follows its objects: the edge is then one past
        // the rightmost object, with no margin taken off.
        area.right = fit(job.L != 0 ? (long long)job.L - m : most + 1LL);
        // Centres the band across the width: W = 512 and h = 448 give a top of 32 and a bottom of
        // 480.
        area.top = fit(((long long)job.W - h) / 2);
        area.bottom = fit((long long)job.W - area.top);
        // Taken from the leftmost object before clipping, and not let below 7 dots.
        start = job.Dots(least);
        if (start <= 6)
            start = 7;
        // Without a fixed length, the start is added to the extent of the objects in dots.
        length = job.L != 0 ? job.Dots(job.L) : fit((long long)start + job.Dots(fit(most + 1LL)));
    }

    // Tests what the section already holds, not the size of the record to come, so a record begun
    // just under the limit may run past it.
    bool Room(size_t sectionStart, size_t limit) const { return file.Length() - sectionStart < limit; }

    void Words(std::initializer_list<std::uint16_t> ws)
    {
        for (auto w : ws)
            file.Put16(w);
    }

    void TextRecord(unsigned k, size_t sectionStart)
    {
        const std::string section = SectionName(ObjectKind::Text, k);
        const TdxReader& r = job.tdx;
        const RECT c = ClipToArea(job.Rect(ObjectKind::Text, k), area);
        const FontValue f = job.Font(k);
        int frame[1] = {0};
        r.ReadNumbers(section, "Frame", "0", frame, 1);
        const bool vertical = f.n[0] != 0;
        // Branches off before any word is written, since the record of these models is laid out
        // differently from the start.
        if (fv9) {
            Fv9Text(k, section, c, f, frame[0] != 0, vertical, sectionStart);
            return;
        }
        // The direction sits in the top three bits and the frame flag in bit 8: code 4 with a
        // frame is 4 * 8192 + 256 = 0x8100. A text wholly outside the area has a zero rectangle
        // and so the width of a single unit.
        Words({3, std::uint16_t(job.Dots(c.right - c.left + 1)), 0,
               std::uint16_t(DirectionCode(job.Angle(ObjectKind::Text, k), vertical) * 8192 + (frame[0] != 0 ? 256 : 0)),
               4});
        // Where both values are set, f.n[6] decides before f.n[1].
        const unsigned style = f.n[6] == 4 ? 2 : f.n[1] == 1 ? 1 : 0;
        const unsigned writing = f.n[2] != 0 ? 1 : vertical ? 2 : 0;
        const int a = r.ObjectInt(section, "Alignment");
        const unsigned align = a == 1 ? 1 : a == 2 ? 2 : a == 4 ? 3 : 0;
        // The same three values go to different bits by model. Style 1, writing 2 and alignment 1
        // give 0x0800 + 64 + 32 + 4 = 0x0864 in the first layout and 0x0800 + 256 + 128 + 16 =
        // 0x0990 in the second.
        const unsigned attr = (mode50 || fv8) ? 0x0800 + style * 64 + writing * 16 + align * 4
                                              : 0x0800 + (style & 3) * 256 + writing * 64 + align * 16;
        Words({5, std::uint16_t(attr), 6});
        WriteOlderText(st, r.Long(section, "Text"), file, sectionStart);
    }

    // The first font in the library's list with this exact face name decides; a face not in the
    // list counts as not proportional.
    bool Proportional(const std::string& face) const
    {
        for (const FontFace& ff : job.lib.Fonts())
            if (face == ff.face)
                return ff.family == 16 || ff.family == 64 || ff.family == 80;
        return false;
    }

    void Fv9Text(unsigned k, const std::string& section, const RECT& c, const FontValue& f, bool frame, bool vertical,
                 size_t sectionStart)
    {
        const TdxReader& r = job.tdx;
        const std::uint16_t width = std::uint16_t(job.Dots(c.right - c.left + 1));
        const std::uint16_t dir = std::uint16_t(DirectionCode(job.Angle(ObjectKind::Text, k), vertical) + (frame ? 0x28 : 0));
        const int e = f.n[6];
        const unsigned style = e == 1 ? 4 : e == 2 ? 3 : e == 4 ? 2 : f.n[1] == 1 ? 1 : 0;
        const unsigned size = f.n[3] != 0 ? 1 : f.n[4] != 0 ? 2 : 0;
        const int a = r.ObjectInt(section, "Alignment");
        const unsigned align = a == 1 ? 1 : a == 2 ? 2 : a == 4 ? 3 : 0;
        // The fields don't overlap: 0x20 is fixed, bit 7 is the proportional flag, bits 8-10 the
        // style, bit 12 the f.n[2] flag and bits 14-15 the alignment. The largest sum still fits
        // in 16 bits.
        const unsigned A = 0x20 + unsigned(Proportional(f.face)) * 128 + style * 256 + unsigned(f.n[2] != 0) * 4096 +
                           align * 16384;
        const std::uint16_t B = std::uint16_t(size * 256 + unsigned(vertical));
        // The text is not written here because ObjectSection has already put out the contents in
        // its first pass; only the block that belongs to them follows.
        if (vx440) {
            Words({std::uint16_t(A), B, 5, width, 0, dir, 3});
            return;
        }
        Words({3, width, 0, dir, 4});
        Words({5, std::uint16_t(A), B, 6});
        WriteOlderText(st, r.Long(section, "Text"), file, sectionStart);
    }

    void Fv9Barcode(unsigned k)
    {
        const std::string section = SectionName(ObjectKind::Barcode, k);
        const TdxReader& r = job.tdx;
        static constexpr int kSym[7] = {0, 1, 4, 5, 2, 3, 6};
        const int protocol = int(r.ObjectHex(section, "Protocol"));
        // Checked before the table lookup, which has seven entries. Nothing has been written for
        // the barcode at this point.
        if (protocol < 0 || protocol > 6) {
            job.lib.overflow = 1;
            return;
        }
        const int width = r.ObjectInt(section, "Width");
        const int ratio = r.ObjectInt(section, "Ratio");
        // Symbol from bit 0, width from bit 4, ratio from bit 6, then one bit each for the text
        // under the bars and the check digit. Protocol 2, width 12, ratio 1 and text under the
        // bars give 4 + 16 + 64 + 256 = 0x154.
        unsigned p = unsigned(kSym[protocol]) | unsigned(width == 12 ? 1 : width == 16 ? 2 : 0) << 4 |
                     unsigned(ratio >= 0 && ratio <= 2 ? ratio : 0) << 6 | unsigned(r.ObjectInt(section, "UnderChar") != 0) << 8 |
                     unsigned(r.ObjectInt(section, "CheckDigit") != 0) << 9;
        // The parameter word goes out before the data but needs their count, so it is written once
        // to hold the place and again when DataWords returns. Ten data words add 10 << 10, making
        // 0x2954 of the 0x154 above.
        file.Put16(7);
        const size_t at = file.Pos();
        file.Put16(std::uint16_t(p));
        file.Put16(9);
        const size_t n = DataWords(section);
        p |= unsigned(n % 64) << 10;
        const size_t end = file.Pos();
        file.Seek(at);
        file.Put16(std::uint16_t(p));
        file.Seek(end);
        file.Put16(8);
    }

    // The "Data" words of a barcode; their number.
    size_t DataWords(const std::string& section)
    {
        // The numbering is cut off before the brace escapes are undone, so braces that come out of
        // an escape are not taken for numbering.
        std::string data = CutNumbering(job.tdx.Long(section, "Data"));
        UndoBraceEscapes(data);
        const auto* q = reinterpret_cast<const unsigned char*>(data.c_str());
        size_t n = 0;
        // n counts words, not bytes: an escape or a double-byte character takes two bytes and adds
        // one.
        for (size_t i = 0; i < data.size(); ++n) {
            if (q[i] == '\\') {
                // A backslash in last place reads the terminating zero of c_str(); the step of two
                // then ends the loop.
                file.Put16(CodeEscapeWord(q[i + 1]));
                i += 2;
            } else {
                const PrintCode c = OlderCode(st, q + i);
                file.Put16(c.code);
                i += size_t(c.used);
            }
        }
        return n;
    }

    void BarcodeRecord(unsigned k)
    {
        if (fv9) {
            Fv9Barcode(k);
            return;
        }
        const std::string section = SectionName(ObjectKind::Barcode, k);
        const TdxReader& r = job.tdx;
        static constexpr int kSym[9] = {0, 1, 4, 5, 2, 3, 6, 8, 7};
        const int protocol = int(r.ObjectHex(section, "Protocol"));
        // LcxFV8 stops at protocol 6. The others go up to 8, the last index of the table, and
        // record an error beside the overflow flag.
        if (protocol < 0 || protocol > (fv8 ? 6 : 8)) {
            if (!fv8)
                job.lib.lastError = kErrCannotPrint;
            job.lib.overflow = 1;
            return;
        }
        const unsigned sym = unsigned(kSym[protocol]);
        const int width = r.ObjectInt(section, "Width");
        const int ratio = r.ObjectInt(section, "Ratio");
        // Symbols 5, 7 and 8, which come from protocols 3, 8 and 7, drop the check digit whatever
        // the template says; the length count below follows the same flag.
        const bool check = r.ObjectInt(section, "CheckDigit") != 0 && sym != 5 && sym != 7 && sym != 8;
        unsigned p = sym << 12 | unsigned(width == 12 ? 1 : width == 16 ? 2 : 0) << 10 |
                     unsigned(ratio >= 0 && ratio <= 2 ? ratio : 0) << 8 | (r.ObjectInt(section, "UnderChar") != 0) << 7 |
                     unsigned(check) << 6;
        file.Put16(7);
        const size_t at = file.Pos();
        file.Put16(std::uint16_t(p));
        file.Put16(9);
        const size_t n = DataWords(section);
        // The limits apply to the data plus two for symbol 0 and one for a check digit: ten data
        // words with both make 13.
        const size_t total = n + (sym == 0 ? 2 : 0) + (check ? 1 : 0);
        const bool bound = DatabaseColumn(job, section) != 0xFFFF;
        // LcxVX205 accepts empty data, and otherwise a total of 4 to 22. The other models except
        // LcxFV8 need at least one word and a total of at most 48, unless the barcode is bound to
        // a database column, where the template's own data may be empty.
        if (vx205) {
            if (n != 0 && (total < 4 || total > 22)) {
                job.lib.lastError = kErrBarcodeLength;
                job.lib.overflow = 1;
                return;
            }
        } else if (!fv8 && !bound && (n < 1 || total > 48)) {
            job.lib.lastError = kErrBarcodeLength;
            job.lib.overflow = 1;
            return;
        }
        // The count's low five bits sit at bits 1-5, and bit 0 marks 32 or more on models other
        // than LcxVX205 and LcxFV8: 40 words give 8 * 2 + 1 = 17.
        p |= unsigned(n % 32) * 2 + (!vx205 && !fv8 && n >= 32 ? 1 : 0);
        const size_t end = file.Pos();
        file.Seek(at);
        file.Put16(std::uint16_t(p));
        file.Seek(end);
        file.Put16(8);
    }
};

} // namespace

namespace {

void ObjectSection(Older& o)
{
    TdxJob& job = o.job;
    Tq3File& file = o.file;
    const size_t s = file.Length();
    job.objectCount = (unsigned(job.T) + job.B) % 256;
    // A text is begun only while the section is 18 bytes shorter than the limit for barcodes;
    // which pair applies depends on the record layout.
    const size_t textRoom = o.vx440 ? 252 : o.fv9 ? 353 : 1082;
    const size_t codeRoom = o.vx440 ? 270 : o.fv9 ? 371 : 1100;
    // Remembers by number, counted from 1, which contents went out, so that a text skipped for
    // lack of room doesn't get a block in the second pass.
    if (o.vx440) {
        // Contents first, then the blocks of the texts in reverse order, then the header.
        std::vector<bool> content(job.T + 1u, false);
        for (unsigned k = 1; k <= job.T; ++k) {
            if (!o.Room(s, textRoom))
                continue;
            WriteOlderText(o.st, job.tdx.Long(SectionName(ObjectKind::Text, k), "Text"), file, s);
            content[k] = true;
            ++o.written;
            // The separator goes only between objects: it is left out after the last one, and when
            // the section has no room for another text.
            if ((k < job.T || job.B != 0) && o.Room(s, textRoom))
                file.Put16(0x1821);
        }
        file.Put16(10);
        // Every text whose content went out gets its blocks.
        for (unsigned k = job.T; k >= 1; --k)
            if (content[k]) {
                const std::string section = SectionName(ObjectKind::Text, k);
                const FontValue f = job.Font(k);
                int frame[1] = {0};
                job.tdx.ReadNumbers(section, "Frame", "0", frame, 1);
                o.Fv9Text(k, section, ClipToArea(job.Rect(ObjectKind::Text, k), o.area), f, frame[0] != 0, f.n[0] != 0, s);
            }
        o.Words({std::uint16_t(o.length), std::uint16_t(o.start), 0, 0, 1});
    } else {
    o.Words({1, std::uint16_t(o.length), std::uint16_t(o.start)});
    const int zeros = o.fv9 ? 1 : (o.mode50 || o.fv8) ? 26 : 25;
    for (int k = 0; k < zeros; ++k)
        file.Put16(0);
    file.Put16(2);
    for (unsigned k = 1; k <= job.T; ++k) {
        if (!o.Room(s, textRoom))
            continue;  // the text's keys are read by nobody: it is left out
        o.TextRecord(k, s);
        ++o.written;
        if ((k < job.T || job.B != 0) && o.Room(s, textRoom))
            file.Put16(0x1821);
    }
    }
    for (unsigned k = 1; k <= job.B; ++k) {
        if (!o.Room(s, codeRoom))
            continue;
        const std::string section = SectionName(ObjectKind::Barcode, k);
        const RECT c = ClipToArea(job.Rect(ObjectKind::Barcode, k), o.area);
        const unsigned turn = TurnCode(job.Angle(ObjectKind::Barcode, k));
        const std::uint16_t width = std::uint16_t(job.Dots(c.right - c.left + 1));
        if (o.vx440)
            o.Words({width, 0, std::uint16_t(turn), 3, 32, 0, 5});
        else
            o.Words({3, width, 0, std::uint16_t(o.fv9 ? turn : turn * 8192), 4});
        if (o.vx440) {
        } else if (o.fv9)
            o.Words({5, 32, 0, 6});
        else
            o.Words({5, 0x0800, 6});
        o.BarcodeRecord(k);
        ++o.written;
        if (k < job.B && o.Room(s, codeRoom))
            file.Put16(0x1821);
    }
    // Where objects were skipped, the count is lowered so that ObjectList doesn't list entries
    // that have no record here.
    if (o.written > 0 || job.I == 0) {
        if (o.written != unsigned(job.T) + job.B)
            job.objectCount = o.written;
    } else {
        // A template with an image and no written object still gets one record: a minimal text
        // holding a single space, 0x1920.
        if (o.vx440)
            o.Words({32, 0, 0, 3, 32, 0, 5, 0x1920});
        else if (o.fv9)
            o.Words({3, 32, 0, 0, 4, 5, 32, 0, 6, 0x1920});
        else
            o.Words({3, 32, 0, 0, 4, 5, 0x0800, 6, 0x1920});
        job.objectCount = 1;
    }
}

void ObjectName(Older& o, const std::string& section)
{
    WriteOlderName(o.st, o.job.tdx.Long(section, "ObjectName"), o.file);
}

void ObjectList(Older& o)
{
    TdxJob& job = o.job;
    const unsigned total = (unsigned(job.T) + job.B) % 256;
    unsigned c = std::min(total, job.objectCount);
    bool imageOnly = false;
    // With no texts or barcodes total is 0, so c is 0 even though ObjectSection has set the object
    // count to 1; this brings in the one entry standing for the image.
    if (c == 0 && job.I != 0) {
        c = 1;
        imageOnly = true;
    }
    o.Words({o.band.paper, std::uint16_t(o.length), std::uint16_t(o.start), std::uint16_t(c), std::uint16_t(imageOnly)});
    if (imageOnly) {
        o.Words({std::uint16_t(o.start), 32, 180, 0});
        for (int k = 0; k < 19; ++k)
            o.file.Put16(0x1920);
        o.Words({0xFFFF, 0});
    } else {
        for (unsigned i = 0; i < c; ++i) {
            const auto [kind, k] = job.ListObject(i);
            const bool text = kind == ObjectKind::Text;
            const std::string section = SectionName(kind, k);
            const RECT r = ClipToArea(job.Rect(kind, k), o.area);
            // The height is the difference of two converted edges, so it rounds the same way as
            // the positions. The third word is the distance up from the area's bottom plus the
            // band's offset: bottoms at 120 and 100 dots with an offset of 8 give 28.
            o.Words({std::uint16_t(job.Dots(r.left)), std::uint16_t(job.Dots(r.bottom) - job.Dots(r.top)),
                     std::uint16_t(job.Dots(o.area.bottom) + o.band.offset - job.Dots(r.bottom))});
            ObjectName(o, section);
            o.file.Put16(DatabaseColumn(job, section));
            o.file.Put16(text ? std::uint16_t(job.tdx.ObjectInt(section, "Lock")) : 0);
        }
    }
    // The list has been written in full by now; the limit is reported through lastError. It is 9
    // for LcxFV9 and LcxVX440.
    if (c > (o.fv9 ? 9u : unsigned(kListLimit)))
        job.lib.lastError = kErrTooManyObjects;
}

void ImageSection(Older& o)
{
    TdxJob& job = o.job;
    if (job.I == 0)
        return;
    // When the picture can't be loaded the section stays empty and the error tells the caller.
    MonoBitmap picture;
    if (!picture.Load(PictureName(job, job.tdx.FileName("Image1", "ImageFile")))) {
        job.lib.lastError = kErrBitmap;
        return;
    }
    // Turned before its width is measured, so the own width below is that of the turned picture.
    if (job.landscape)
        picture = picture.RotateLeft();
    RECT r = job.Rect(ObjectKind::Image, 1);
    // The picture's own width in template units: 720 units per inch at 180 dots per inch.
    const long long own = 4LL * picture.Width() * job.U / 720;
    // The rectangle is widened to the picture's own width but not narrowed. With U = 720, a
    // picture 100 dots wide needs 400 units.
    if ((long long)r.right - r.left < own)
        r.right = int(std::min<long long>(r.left + own, INT_MAX));
    // In 64 bits: the file's numbers may be anything.
    const RECT c = ClipToArea(RECT{r.left, r.top, r.right > INT_MIN ? r.right - 1 : r.right, r.bottom}, o.area);
    auto dots = [&](int v) { return (long long)job.Dots(v); };
    // The first and last picture columns and rows left after clipping, counted from the
    // rectangle's left edge and, for y, from its bottom edge. An image cut off by 10 dots at the
    // left starts at x0 = 10.
    const long long x0 = dots(c.left) - dots(r.left);
    long long x1 = dots(c.right) - dots(r.left) - 1;
    const long long y0 = dots(r.bottom) - dots(c.bottom);
    long long y1 = dots(r.bottom) - dots(c.top) - 1;
    if (o.fv9) {
        // Caps the last index at the picture's size and moves it back by one when it ends a group
        // of four: 103 becomes 102, while 100 stays.
        auto fit = [](long long t, int size) { return std::min<long long>((t + 1) % 4 == 0 ? t - 1 : t, size - 1); };
        y1 = fit(((long long)r.bottom - c.top) * 180 / job.U, picture.Height());
        x1 = fit(((long long)c.right - r.left) * 180 / job.U, picture.Width());
    }
    // Position in the print line of the image's lowest visible row; picture row y0 + k lands on
    // dot f + k.
    const long long f = dots(o.area.bottom) + o.band.offset - dots(c.bottom);
    o.file.Put16(std::uint16_t(std::max(0LL, dots(c.left))));
    // Clamped to 128 because line below holds 16 bytes; a larger value would write past it.
    const long long lineDots = std::clamp<long long>(y1 + f - y0 + 1, 0, 128);
    const long long lines = std::clamp<long long>(x1 - x0 + 1, 0, 7086);
    o.file.Put16(std::uint16_t(lines));
    std::string coded;
    std::uint8_t line[16];
    for (long long i = 0; i < lines; ++i) {
        // Cleared for each column, since dots are only ever set. The first dot is the high bit of
        // a byte: dot 10 goes to byte 1 as 0x80 >> 2 = 0x20.
        std::fill(std::begin(line), std::end(line), 0);
        // Rows that would land before the line's first dot are skipped, not walked.
        for (long long k = std::max(0LL, -f); f + k < lineDots; ++k)
            if (picture.Black(x0 + i, y0 + k))
                line[(f + k) / 8] |= std::uint8_t(0x80 >> ((f + k) % 8));
        CodeOlderImageLine(line, 16, coded);
    }
    o.file.PutBytes(coded);
}

void PreviewSection(Older& o)
{
    MonoBitmap picture;
    if (!picture.Load(PictureName(o.job, o.job.tdx.FileName("Template", "PreviewFile")))) {
        o.job.lib.lastError = kErrBitmap;
        return;
    }
    // LcxFV9 and LcxVX440 take a preview of 128 by 24, the others one of 48 by 32; both are coded
    // by columns.
    if (o.fv9) {
        MonoBitmap box;
        picture.FitToBox(128, 24, box);
        o.file.PutBytes(CodedColumns(box, 128, 24));
        return;
    }
    o.file.PutBytes(CodedColumns(picture.Stretched(48, 32), 48, 32));
}

} // namespace

void WriteOlderTemplateBody(TdxJob& job, Tq3File& file)
{
    const std::string_view name = job.lib.Model().name;
    // Filled by position, so the order here must follow that of the members: the last three values
    // are fv8, vx205 and mode50.
    Older o{job, file, OlderTextOf(job.lib), BandOf(job.paperId, name == "LcxVX440"), name == "LcxFV8", name == "LcxVX205",
            job.lib.LanguageValue() == '2'};
    o.vx440 = name == "LcxVX440";
    o.fv9 = name == "LcxFV9" || o.vx440;
    // Done before Area() and the sections, so the extent, the records and the object list work
    // with the same number of texts.
    if (o.fv9)
        job.T = std::min<std::uint16_t>(job.T, 9);
    o.Area();
    file.WriteHeaderPlaceholder();
    const size_t table = ReserveSectionTable(file, 4);
    if (o.fv9) {
        // Ten words from the first ten bytes of the title; the rest are zero bytes.
        char title[22] = {};
        const std::string t = job.tdx.Long("Template", "Title");
        std::copy_n(t.begin(), std::min<size_t>(t.size(), 10), title);
        const auto* p = reinterpret_cast<const unsigned char*>(title);
        // Moves by bytes used, so five double-byte characters fill five words and zero bytes
        // supply the other five.
        size_t at = 0;
        for (int k = 0; k < 10; ++k) {
            const PrintCode c = OlderCode(o.st, p + std::min<size_t>(at, 20));
            file.Put16(c.code);
            at += size_t(c.used);
        }
    }
    // The order matters: ObjectSection settles the object count that ObjectList reads.
    WriteSections(file, table, {[&] { ObjectSection(o); }, [&] { ObjectList(o); }, [&] { ImageSection(o); },
                                [&] { PreviewSection(o); }});
}

} // namespace lcx
