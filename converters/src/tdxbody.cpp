// The template body: section lengths, the object section, the object list, the title, the
// image section and the paper tail.
#include "lcx/tdx.h"

#include "lcx/bitmap.h"
#include "lcx/charcodes.h"
#include "lcx/csv.h"

#include "vx/base/datetime.h"
#include "vx/base/file.h"

#include <algorithm>
#include <cstring>

namespace lcx {
namespace {

// A text needs room for its placement (6) and attribute (8) blocks below 21380.
constexpr size_t kTextRoom = 21380 - 6 - 8;
constexpr size_t kObjectRoom = kRoomLimit;
constexpr std::uint16_t kSeparator = 0xF00F;
constexpr size_t kMaxDatabaseFile = size_t(64) << 20;

// A vertical text gets the code that a horizontal one has at 90 degrees more: vertical at 90 gives
// 3, as horizontal at 180 does.
unsigned DirectionCode(int angle, bool vertical)
{
    switch (angle) {
    case 0: return vertical ? 2 : 0;
    case 90: return vertical ? 3 : 2;
    case 180: return vertical ? 1 : 3;
    case 270: return vertical ? 0 : 1;
    default: return 0;  // the editor writes no other angle
    }
}

// The same codes as DirectionCode gives for horizontal text. Barcodes and 2D codes have no
// vertical form here.
unsigned RotationCode(int angle)
{
    switch (angle) {
    case 90: return 2;
    case 180: return 3;
    case 270: return 1;
    default: return 0;  // the editor writes no other angle
    }
}

// Takes 6 bytes, the first of the two blocks that kTextRoom sets aside.
void Placement(Tq3File& file, std::uint16_t word)
{
    file.Put16(0xF021);
    file.Put16(word);
    file.Put16(0xF022);
}

// Takes 8 bytes. Barcodes, 2D codes and images use it with a constant value, while texts get
// theirs from WriteTextAttribute.
void FixedAttribute(Tq3File& file, std::uint32_t value)
{
    file.Put16(0xF010);
    file.Put32(value);
    file.Put16(0xF011);
}

// Packs three values into one word: control in bits 0 to 2, spacing in bits 3 to 10, direction
// from bit 11. Direction 2, spacing 10 and control 3 give 0x1000 + 0x50 + 3 = 0x1053.
std::uint16_t TextPlacement(const TdxJob& job, unsigned k)
{
    const std::string section = SectionName(ObjectKind::Text, k);
    const FontValue f = job.Font(k);
    const unsigned direction = DirectionCode(job.Angle(ObjectKind::Text, k), f.n[0] != 0);
    unsigned spacing = 0;
    // The cast turns a negative interval into a large number, which fails the test below and
    // leaves the spacing at 0.
    const unsigned interval = std::uint16_t(job.tdx.ObjectInt(section, "LineInterval"));
    if (interval <= 100) {
        const unsigned h = std::uint16_t(f.n[5]);
        // The interval is a percentage of n[5]: 20 with 300 gives 6000 / 100 = 60, which Dots then
        // converts.
        const int s = int(((interval * h) & 0xFFFF) / 100);
        spacing = std::uint16_t(job.Dots(s));
        // Spacing has eight bits in the word; a larger value would run into the direction.
        if (spacing > 255)
            spacing = 255;
    }
    unsigned control = 0;
    // The codes do not follow the setting's order: 2 gives 3 and 3 gives 2, and values outside 2
    // to 5 give 0.
    switch (job.tdx.ObjectInt(section, "TextControl2")) {
    case 2: control = 3; break;
    case 3: control = 2; break;
    case 4: control = 4; break;
    case 5: control = 1; break;
    default: break;
    }
    return std::uint16_t(direction << 11 | spacing << 3 | control);
}

// Returns the first record of the template's database file, taken as the column names. The list is
// kept in the job, so the file is read at most once per job, and the reference points into that
// job.
const std::vector<std::string>& Columns(TdxJob& job)
{
    if (job.columns)
        return *job.columns;
    // The empty list is stored before anything can fail, so a missing or unreadable file is not
    // tried again for the next object.
    job.columns.emplace();
    std::string name = job.tdx.FileName("Template", "DatabaseFile");
    if (name.empty())
        return *job.columns;
    // A bare or relative name lies beside the template.
    if (name.find('\\') == std::string::npos && name.front() != '/')
        name = job.tdx.Folder() + name;
    std::string bytes;
    if (!vx::ReadWholeFile(std::string_view(name), bytes, kMaxDatabaseFile))
        return *job.columns;
    CsvTable table;
    ReadCsvText(bytes, DialectOf(job.lib.Model()), table);
    if (table.RecordCount())
        *job.columns = table.Record(0);
    return *job.columns;
}

// Gives the zero-based column of the object's field: with the names "Code" and "Price", "Price"
// gives 1. With equal names the first wins. 0xFFFF means no column.
std::uint16_t ColumnOf(TdxJob& job, const std::string& section)
{
    const std::string field = job.tdx.Long(section, "FieldName");
    // Without a field or a database there is nothing to look up, and the file is not opened.
    if (field.empty() || job.tdx.Long("Template", "DatabaseFile").empty())
        return 0xFFFF;
    const auto& names = Columns(job);
    const auto it = std::find(names.begin(), names.end(), field);
    return it == names.end() ? 0xFFFF : std::uint16_t(it - names.begin());
}

// Images, barcodes and 2D codes carry their anchor code in the template; for a text it is worked
// out from the two alignments. WriteObjectList puts the result in the high byte of a word.
unsigned AnchorCode(const TdxJob& job, ObjectKind kind, const std::string& section)
{
    if (kind != ObjectKind::Text)
        return unsigned(job.tdx.ObjectInt(section, "Anchor"));
    const int a = job.tdx.ObjectInt(section, "Alignment");
    const int v = job.tdx.ObjectInt(section, "VerticalAlignment");
    // Rows go by Alignment (1, 2, other), columns by VerticalAlignment (0, 1, other). Alignment 2
    // with VerticalAlignment 1 picks the middle, 5.
    static constexpr unsigned kGrid[3][3] = {{2, 9, 7}, {3, 5, 8}, {1, 4, 6}};
    const int row = a == 1 ? 0 : a == 2 ? 1 : 2;
    const int column = v == 0 ? 0 : v == 1 ? 1 : 2;
    return kGrid[row][column];
}

// Without an overlap IntersectRect sets the result to all zeros, so an object outside the area
// ends up with zero width and height.
RECT Clip(const RECT& r, const RECT& area)
{
    RECT c{};
    IntersectRect(&c, &r, &area);
    return c;
}

// Both ends are inclusive. The defaults describe an empty window, as x1 - x0 + 1 is 0.
struct ImageWindow {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// The space before the leftmost object, but not less than the margin. It is 0 when job.L sets a
// length, because LabelLength then needs no edge from the objects.
int LeadingSpace(const TdxJob& job)
{
    if (job.L != 0)
        return 0;
    // This start value also caps the result when all objects lie further right.
    int least = 2048;
    // The compact form lists texts, barcodes and at most one image, so the 2D codes and further
    // images are not counted.
    const unsigned listed = job.traits.compact ? unsigned(job.T) + job.B + (job.I ? 1 : 0) : job.Total();
    for (unsigned i = 0; i < listed; ++i) {
        const auto [kind, index] = job.ListObject(i);
        if (kind != ObjectKind::Image || index == 1)
            least = std::min(least, int(job.Rect(kind, index).left));
    }
    return std::max({job.Dots(least), job.paper.margin, 0});
}

// Four words of an object's place: x, height, distance from the area's bottom, width.
void PlaceWords(const TdxJob& job, Tq3File& file, const RECT& rect)
{
    const RECT r = Clip(rect, job.area);
    const int left = job.Dots(r.left);
    const int top = job.Dots(r.top);
    const int right = job.Dots(r.right);
    const int bottom = job.Dots(r.bottom);
    const int md = job.paper.margin;
    // The margin is taken off without going below 0: with a margin of 10, left 25 gives 15 and
    // left 8 gives 0.
    file.Put16(std::uint16_t(left) > std::uint16_t(md) ? std::uint16_t(left - md) : 0);
    file.Put16(std::uint16_t(bottom - top));
    // The edges are converted to dots first and subtracted afterwards, so height and distance are
    // rounded from the same bottom edge and fit together.
    file.Put16(std::uint16_t(job.Dots(job.area.bottom) - bottom));
    file.Put16(std::uint16_t(right - left));
}

// Leading space and label length in dots.
int LabelLength(const TdxJob& job)
{
    const int md = job.paper.margin;
    int length = 0;
    int widest = 0;
    int far = 0;
    const unsigned listed = job.traits.compact ? unsigned(job.T) + job.B + (job.I ? 1 : 0) : job.Total();
    for (unsigned i = 0; i < listed; ++i) {
        const auto [kind, index] = job.ListObject(i);
        const RECT r = job.Rect(kind, index);
        far = std::max(far, int(r.right));
        if (kind == ObjectKind::Image)
            widest = std::max(widest, int(r.right - r.left + 1));
    }
    // A set length loses the margin at both ends. Otherwise the length follows the rightmost edge:
    // with one dot per unit, right 299, leading space 10 and margin 10 it is 300 + 10 - 20 = 290.
    if (job.L != 0) {
        length = job.Dots(job.L) - 2 * md;
    } else {
        length = job.Dots(far + 1) + LeadingSpace(job) - 2 * md;
    }
    // The label is at least as long as its widest image, even where the set length is shorter.
    if (job.I > 0)
        length = std::max(length, job.Dots(widest));
    // Margins larger than the length would make it negative, and the caller stores it in an
    // unsigned 16-bit word.
    return std::clamp(length, 0, job.traits.lengthCap);
}

} // namespace

std::uint16_t DatabaseColumn(TdxJob& job, const std::string& section) { return ColumnOf(job, section); }

// Reads up to four digits from the end of the name: "Text12" gives 12, "A12345" gives 2345,
// "Price" gives 0xFFFF. The highest number is 9999, so it cannot be mistaken for the value without
// digits.
unsigned NameNumber(std::string_view name)
{
    // Digits from the 20th character on do not count.
    if (name.size() >= 20)
        name = name.substr(0, 19);
    unsigned number = 0;
    unsigned scale = 1;
    int digits = 0;
    for (size_t i = name.size(); i > 0 && digits < 4; --i) {
        const char c = name[i - 1];
        if (c < '0' || c > '9')
            break;
        number += unsigned(c - '0') * scale;
        scale *= 10;
        ++digits;
    }
    return digits ? number : 0xFFFF;
}

// Ranks the listed objects from 1 by the number at the end of their names, in list order where
// numbers are equal. Numbers 7, 0xFFFF and 3 give ranks 2, 3 and 1.
std::vector<std::uint8_t> RankObjects(const TdxJob& job)
{
    const unsigned m = std::min(job.Total() % 256, unsigned(kListLimit));
    // Images are not looked up and keep 0xFFFF, so they rank behind all numbered names.
    std::vector<unsigned> numbers(m, 0xFFFF);
    for (unsigned j = 0; j < m; ++j) {
        const auto [kind, index] = job.ListObject(j);
        if (kind != ObjectKind::Image)
            numbers[j] = NameNumber(job.tdx.Long(SectionName(kind, index), "ObjectName"));
    }
    std::vector<std::uint8_t> ranks(m, 0);
    for (unsigned j = 0; j < m; ++j) {
        unsigned rank = 1;
        // The rank is one more than the number of objects that come before j. The index breaks
        // ties, so no two objects share a rank.
        for (unsigned k = 0; k < m; ++k)
            if (k != j && (numbers[k] < numbers[j] || (numbers[k] == numbers[j] && k < j)))
                ++rank;
        ranks[j] = std::uint8_t(rank);
    }
    return ranks;
}

// Writes texts, barcodes, 2D codes and images in this order, with a separator between objects. An
// object that starts beyond the room is left out, and job.objectCount then tells WriteObjectList
// how many to list, so this must run first.
void WriteObjectSection(TdxJob& job, Tq3File& file)
{
    // Room is counted from here, and WriteTextContent gets the same start so that it measures
    // against the same point.
    const size_t start = file.Length();
    auto used = [&] { return file.Length() - start; };
    job.objectCount = job.Total() % 256;
    unsigned written = 0;
    unsigned images = 0;
    const std::uint16_t low = job.traits.placementLow;

    for (unsigned k = 1; k <= job.T; ++k) {
        if (used() >= kTextRoom) {
            // Left out: its keys are read and dropped.
            continue;
        }
        Placement(file, TextPlacement(job, k));
        WriteTextAttribute(job, file, k);
        WriteTextContent(job, file, k, start);
        ++written;
        // The last object of the section gets no separator, so the test has to look at the kinds
        // still to come as well.
        const bool last = k == job.T && job.B == 0 && job.D == 0 && job.I == 0;
        if (!last && used() < kTextRoom)
            file.Put16(kSeparator);
    }
    unsigned codes = 0;
    for (unsigned k = 1; k <= job.B; ++k) {
        if (used() >= kObjectRoom)
            continue;
        // The rotation sits at bit 11, as the direction does for texts; the bits below come from
        // the model's traits.
        Placement(file, std::uint16_t(RotationCode(job.Angle(ObjectKind::Barcode, k)) << 11 | low));
        FixedAttribute(file, 0x00030000);
        WriteBarcodeRecord(job, file, k);
        ++codes;
        const bool last = k == job.B && job.D == 0 && job.I == 0;
        if (!last && used() < kObjectRoom)
            file.Put16(kSeparator);
    }
    for (unsigned k = 1; k <= job.D; ++k) {
        if (used() >= kObjectRoom)
            continue;
        Placement(file, std::uint16_t(RotationCode(job.Angle(ObjectKind::Code2D, k)) << 11 | low));
        FixedAttribute(file, 0x00030000);
        WriteCode2DRecord(job, file, k);
        ++codes;
        const bool last = k == job.D && job.I == 0;
        if (!last && used() < kObjectRoom)
            file.Put16(kSeparator);
    }
    for (unsigned k = 1; k <= job.I; ++k) {
        if (used() >= kObjectRoom)
            continue;
        Placement(file, low);
        FixedAttribute(file, 0);
        // An image leaves just this mark here. Its dots follow later, in WriteImages.
        file.Put16(0xF025);
        ++images;
        if (k != job.I && used() < kObjectRoom)
            file.Put16(kSeparator);
    }
    // Once something was left out, the count covers no image at all: with 3 texts, 1 barcode and 2
    // images of which one did not fit, 5 differs from 6 and the count becomes 4.
    if (written + codes + images != job.Total())
        job.objectCount = written + codes;
}

// Writes a head of six words, then 36 words per object: place, name, column, anchor, image
// position, rank and seven zeros. It also notes in job.slots where the image positions go, which
// WriteImages needs.
void WriteObjectList(TdxJob& job, Tq3File& file)
{
    const std::uint16_t length = std::uint16_t(LabelLength(job));
    // objectCount is lower than the total when the object section left something out.
    const unsigned c = std::min(std::uint16_t(job.Total() % 256), std::uint16_t(job.objectCount));
    file.Put16(std::uint16_t(job.paperId));
    file.Put16(length);
    file.Put16(0);
    file.Put16(std::uint16_t(c));
    file.Put16(0);
    file.Put16(0);
    // 0 marks an image without a record; WriteImageRaster checks for it before it seeks.
    job.slots.fill(0);
    const std::vector<std::uint8_t> ranks = RankObjects(job);
    for (unsigned i = 0; i < c; ++i) {
        const auto [kind, index] = job.ListObject(i);
        const std::string section = SectionName(kind, index);
        PlaceWords(job, file, job.Rect(kind, index));
        const std::string name = kind == ObjectKind::Image ? std::string() : job.tdx.Long(section, "ObjectName");
        for (size_t b = 0; b < 20; ++b) {
            // A name fills 20 words, one byte in each, with blanks after it: "AB" gives 0x41, 0x42
            // and 18 blanks. An empty name starts with a 0 word instead. The unsigned cast keeps
            // bytes from 0x80 up from being sign-extended.
            if (b < name.size())
                file.Put16(std::uint8_t(name[b]));
            else
                file.Put16(b == 0 ? 0x0000 : 0x0020);
        }
        file.Put16(kind == ObjectKind::Image ? 0xFFFF : ColumnOf(job, section));
        file.Put16(std::uint16_t(AnchorCode(job, kind, section) << 8));
        // Must stay directly before the Put32 below: the position noted is that of the 32-bit
        // field which later receives the raster's place in the file.
        if (kind == ObjectKind::Image && index - 1 < unsigned(kListLimit))
            job.slots[index - 1] = file.Pos();
        file.Put32(0);
        // RankObjects stops at kListLimit, so objects beyond it get 0.
        file.Put16(i < ranks.size() ? ranks[i] : 0);
        for (int w = 0; w < 7; ++w)
            file.Put16(0);
    }
    // The error is just noted; the list has been written in full by now.
    if (c > unsigned(kListLimit))
        job.lib.lastError = kErrTooManyObjects;
}

// Writes up to titleWords words and does not fill up the rest, so the section's length varies; the
// body takes it from the file positions.
void WriteTitle(const TdxJob& job, Tq3File& file)
{
    std::string title = job.tdx.Long("Template", "Title");
    const size_t n = title.size();
    // Gives a lead byte at the end of the title something to pair with. n was taken before, so the
    // added zeros are not written as characters.
    title.append(2, '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(title.data());
    int words = 0;
    const int cap = job.traits.titleWords;
    for (size_t i = 0; i < n && words < cap;) {
        const DisplayCode d = MapDisplayCode(job.text, p + i);
        file.Put16(d.first);
        ++words;
        // A second code of 0x20 is not written. The limit is tested again here because the first
        // code may have used the last word.
        if (d.second != 0x20 && words < cap) {
            file.Put16(d.second);
            ++words;
        }
        i += size_t(d.used);
    }
}

namespace {

// Turns the window on its side: each picture column from x0 to x1 becomes one coded line, with the
// rows as its dots. The place of the result goes into the image's record if it has one.
void WriteImageRaster(TdxJob& job, Tq3File& file, const MonoBitmap& picture, const ImageWindow& v, unsigned slot)
{
    const long long l = std::min<long long>((long long)v.y1 - v.y0 + 1, job.traits.rasterDots);
    const long long m = std::min<long long>((long long)v.x1 - v.x0 + 1, job.traits.rasterLines);
    std::string coded;
    if (l > 0 && m > 0) {
        // Lines are whole 16-bit words: 100 dots need 7 words, 14 bytes, and the 12 spare bits
        // stay white on the left.
        const size_t d = size_t((l + 15) / 16) * 2;
        std::vector<std::uint8_t> line(d);
        for (long long i = 0; i < m; ++i) {
            std::fill(line.begin(), line.end(), 0);
            // Right-aligned: the window's lowest row is the line's last bit.
            for (long long j = 0; j < l; ++j) {
                if (!picture.Black(v.x0 + i, v.y0 + j))
                    continue;
                // With 14 bytes, j = 0 gives bit 111, the lowest bit of byte 13.
                const size_t bit = d * 8 - 1 - size_t(j);
                line[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
            }
            CodeLine(line.data(), d, coded);
        }
    }
    const size_t at = file.Pos();
    // Only an image whose record noted its field gets the position: the others have no field,
    // and writing "somewhere" would overwrite the start of the file.
    if (slot < job.slots.size() && job.slots[slot] != 0) {
        // The second Seek returns to the end of the data; without it the raster would overwrite
        // the object list.
        file.Seek(job.slots[slot]);
        file.Put32(std::uint32_t(at));
        file.Seek(at);
    }
    file.PutBytes(coded);
}

// Where the picture starts within the print line (the compact raster uses it).
int DotOffset(const TdxJob& job, unsigned index)
{
    RECT r = job.Rect(ObjectKind::Image, index);
    const RECT& a = job.area;
    // In landscape the image's place is mirrored within the area: with an area from 0 to 100, an
    // image from 10 to 30 moves to 70 to 90. One about as tall as the area stays where it is.
    if (job.landscape) {
        if (r.bottom < r.top)
            std::swap(r.top, r.bottom);
        r.top = std::clamp(r.top, a.top, a.bottom);
        r.bottom = std::clamp(r.bottom, a.top, a.bottom);
        if (r.bottom - r.top + 1 < a.bottom - a.top) {
            // The old top is needed for the new bottom after r.top has been overwritten.
            const LONG top = r.top;
            r.top = a.bottom + a.top - r.bottom;
            r.bottom = a.bottom + a.top - top;
        }
    }
    const RECT c = Clip(r, a);
    return std::uint16_t(job.Dots(a.bottom) + job.paper.imageOffset - job.Dots(c.bottom));
}

// The compact raster: fixed lines of 90 bytes after a line count, the picture placed at f.
void WriteCompactRaster(const TdxJob& job, Tq3File& file, const MonoBitmap& picture, const ImageWindow& v, int f)
{
    constexpr size_t kLine = 90;
    constexpr long long kDots = kLine * 8;
    // The offset counts towards the limit of 720 dots, so what it pushes beyond the line is cut
    // off.
    const long long l = std::min<long long>((long long)v.y1 + f - v.y0 + 1, kDots);
    const long long m = std::max<long long>(0, std::min<long long>((long long)v.x1 - v.x0 + 1, job.traits.rasterLines));
    file.Put16(std::uint16_t(m));
    std::string coded;
    std::uint8_t line[kLine];
    for (long long i = 0; i < m; ++i) {
        std::memset(line, 0, sizeof line);
        for (long long j = 0; f + j < l; ++j) {
            if (!picture.Black(v.x0 + i, v.y0 + j))
                continue;
            // The offset moves the picture left from the line's end: f = 16 with j = 0 gives bit
            // 703, the lowest bit of byte 87.
            const size_t bit = kLine * 8 - 1 - size_t(f + j);
            line[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
        }
        std::string one;
        CodeLine(line, kLine, one);
        // A line that codes longer than it is goes raw.
        if (one.size() > kLine) {
            // The leading byte is the count less one, 89, so a raw line takes 91 bytes.
            one.assign(1, char(kLine - 1));
            one.append(reinterpret_cast<const char*>(line), kLine);
        }
        coded += one;
    }
    file.PutBytes(coded);
}

// Gives the part of the picture inside the print area, in dots, with y counted upwards from the
// bottom edge. With one dot per unit, an image from 40 to 100 in an area ending at 80 gives y0 =
// 20 and y1 = 59.
ImageWindow VisibleWindow(const TdxJob& job, unsigned index, const MonoBitmap& picture)
{
    RECT r = job.Rect(ObjectKind::Image, index);
    const RECT& a = job.area;
    int cut = 0;
    if (job.landscape) {
        if (r.bottom < r.top)
            std::swap(r.top, r.bottom);
        // The part above the area is noted before the edge is moved, since the window below is
        // computed from the moved edge.
        if (r.top < a.top) {
            cut = a.top - r.top;
            r.top = a.top;
        } else if (r.top > a.bottom) {
            r.top = a.bottom;
        }
        r.bottom = std::clamp(r.bottom, a.top, a.bottom);
    }
    // A frame narrower than the bitmap is widened to the bitmap's width, so that just the print
    // area can cut it on the right.
    r.right = std::max<long long>(r.right, (long long)r.left + MulDiv(picture.Width(), job.U, job.R));
    const RECT c = Clip(r, a);
    ImageWindow v;
    v.x0 = job.Dots(c.left) - job.Dots(r.left);
    v.x1 = job.Dots(c.right) - job.Dots(r.left) - 1;
    v.y1 = job.Dots(r.bottom) - job.Dots(c.top) - 1;
    v.y0 = job.Dots(r.bottom) - job.Dots(c.bottom);
    // In landscape the window moves up by the part cut off: an image from -20 to 60 in an area
    // starting at 0 gives 0 to 59, shifted to 20 to 79, so the lowest rows are lost.
    if (job.landscape && cut > 0) {
        v.y1 += job.Dots(cut);
        v.y0 += job.Dots(cut);
    }
    return v;
}

} // namespace

// Needs the slots noted by WriteObjectList. The first picture that fails to load sets the error
// and ends the section, so the images after it are missing too.
void WriteImages(TdxJob& job, Tq3File& file)
{
    for (unsigned k = 1; k <= job.I; ++k) {
        std::string name = job.tdx.FileName(SectionName(ObjectKind::Image, k), "ImageFile");
        if (!name.empty() && name.find('\\') == std::string::npos && name.front() != '/')
            name = job.tdx.Folder() + name;
        MonoBitmap picture;
        if (!picture.Load(name)) {
            job.lib.lastError = kErrBitmap;
            return;
        }
        // The turn comes before VisibleWindow, which uses the width of the turned picture.
        if (job.landscape)
            picture = picture.RotateLeft();
        file.Put16(0);
        file.Put16(0);
        WriteImageRaster(job, file, picture, VisibleWindow(job, k, picture), k - 1);
    }
}

// The order of calls matters: the print area is used for clipping, the object section sets the
// count for the list, and the list notes the slots for the images. The four section lengths are
// written as zeros and filled in at the end.
void WriteTemplateBody(TdxJob& job, Tq3File& file)
{
    job.ComputePrintArea();
    file.WriteHeaderPlaceholder();
    const size_t base = file.Pos();
    for (int k = 0; k < 4; ++k)
        file.Put32(0);
    file.Put16(0);
    file.Put16(0);
    const size_t objects = file.Pos();
    WriteObjectSection(job, file);
    const size_t list = file.Pos();
    WriteObjectList(job, file);
    const size_t title = file.Pos();
    WriteTitle(job, file);
    const size_t images = file.Pos();
    WriteImages(job, file);
    // Taken before the paper tail, so the tail is not part of the image length.
    const size_t end = file.Pos();
    if (job.traits.paperTail) {
        file.PutBytes(std::string_view(reinterpret_cast<const char*>(job.entry.data()), job.entry.size()));
        // Both times start as zero, so a template whose time cannot be read gives eight zero bytes
        // and the tail keeps its size.
        FILETIME written{}, local{};
        if (vx::GetLastWriteTime(std::string_view(job.tdx.Path()), written))
            FileTimeToLocalFileTime(&written, &local);
        file.Put32(local.dwLowDateTime);
        file.Put32(local.dwHighDateTime);
    }
    const size_t tail = file.Pos();
    file.Seek(base);
    // The lengths do not follow the order of the sections: the image length comes before that of
    // the title.
    file.Put32(std::uint32_t(list - objects));
    file.Put32(std::uint32_t(title - list));
    file.Put32(std::uint32_t(end - images));
    file.Put32(std::uint32_t(images - title));
    file.Seek(tail);
}

// Packs the font number in the low bits, the style in bit 6 and the direction from bit 11.
// "Brussels" with n[1] = 1, n[6] = 0 and n[0] = 0 gives 2 + 64 = 0x42.
std::uint16_t CompactAttribute(const TdxJob& job, unsigned textIndex)
{
    const FontValue f = job.Font(textIndex);
    int font = 3;
    if (f.face == "Helsinki")
        font = 3;
    else if (f.face == "Brussels")
        font = 2;
    else if (f.face == "Letter Gothic")
        font = 1;
    else if (f.face == "Brougham" || f.face == "Courier New")
        font = 0;
    else if (f.face == "San Diego")
        font = 4;
    else
        for (const FontFace& face : job.lib.Fonts()) {
            // The face array may be filled to its end without a zero, so its length is bounded. A
            // face not found in the list keeps font 3.
            if (f.face != std::string_view(face.face, strnlen(face.face, sizeof face.face)))
                continue;
            font = face.family == 0x10 ? 2 : face.family == 0x30 ? 1 : face.family == 0x50 ? 4 : 3;
            break;
        }
    // n[6] = 4 overrides n[1], so the style bit stays clear then.
    const unsigned style = f.n[6] == 4 ? 0 : f.n[1] == 1 ? 1 : 0;
    const unsigned direction = f.n[0] != 0 && f.n[2] == 0 ? 2 : 0;
    return std::uint16_t(unsigned(font) | style << 6 | direction << 11);
}

// The smaller form of WriteTemplateBody: one orientation word after the lengths, text content
// alone in the object section, four words per listed object, and at most one image.
void WriteCompactBody(TdxJob& job, Tq3File& file)
{
    // Hides the larger kTextRoom of this source within the function.
    constexpr size_t kTextRoom = 1910;
    constexpr size_t kRoom = 1924;
    constexpr unsigned kMostListed = 9;
    job.ComputePrintArea();
    file.WriteHeaderPlaceholder();
    const size_t base = file.Pos();
    for (int k = 0; k < 4; ++k)
        file.Put32(0);
    file.Put16(std::uint16_t(job.orientation));

    // Texts only.
    const size_t objects = file.Pos();
    const TextForm form = TextFormOf(job.lib.Model());
    // Barcodes are counted and listed although the object section holds no content for them.
    job.objectCount = (unsigned(job.T) + job.B) % 256;
    unsigned written = 0;
    for (unsigned k = 1; k <= job.T; ++k) {
        if (file.Length() - objects >= kTextRoom)
            break;
        const RECT r = Clip(job.Rect(ObjectKind::Text, k), job.area);
        const FontValue f = job.Font(k);
        const unsigned width = unsigned(job.Dots(r.right - r.left + 1)) & 0xFFF;
        const unsigned direction = DirectionCode(job.Angle(ObjectKind::Text, k), f.n[0] != 0);
        file.Put16(0x0001);
        // The width takes bits 1 to 12, hence its mask, and the direction starts at bit 13. Width
        // 100 with direction 2 gives 1 + 200 + 0x4000 = 0x40C9.
        file.Put16(std::uint16_t(1 | width << 1 | direction << 13));
        file.Put16(0x0002);
        file.Put16(0xF010);
        file.Put16(CompactAttribute(job, k));
        file.Put16(0x0004);
        WriteTextContent(job, file, k, objects, form);
        ++written;
        if (k < job.T && file.Length() - objects < kRoom)
            file.Put16(kSeparator);
    }
    // If a text was left out, the list ends with the texts written and the barcodes drop out of
    // it.
    if (written != job.T)
        job.objectCount = written;
    // An image without any text gets a text of a single space, so the object section is not empty.
    if (written == 0 && job.I != 0) {
        for (std::uint16_t w : {0x0001, 0x0000, 0x0002, 0xF010, 0x0000, 0x0004})
            file.Put16(w);
        file.Put16(SpacePrintCode(job.text));
        job.objectCount = 1;
    }

    // Four words per listed object.
    const size_t list = file.Pos();
    // For a template with just an image this is 0 although objectCount was set to 1 above, and
    // that selects the fixed record below.
    const unsigned c = std::min(std::uint16_t((unsigned(job.T) + job.B) % 256), std::uint16_t(job.objectCount));
    const bool imageOnly = c == 0 && job.I != 0;
    file.Put16(std::uint16_t(job.paperId));
    file.Put16(std::uint16_t(LabelLength(job)));
    file.Put16(0);
    file.Put16(std::uint16_t(imageOnly ? 1 : c));
    file.Put16(imageOnly ? 1 : 0);
    if (imageOnly) {
        // Stands in for PlaceWords and keeps its order: x, height, distance from the bottom,
        // width.
        for (int w : {LeadingSpace(job), 32, 180, 30})
            file.Put16(std::uint16_t(w));
    }
    for (unsigned i = 0; i < c; ++i) {
        const auto [kind, index] = job.ListObject(i);
        PlaceWords(job, file, job.Rect(kind, index));
    }
    if (c > kMostListed)
        job.lib.lastError = kErrTooManyObjects;

    const size_t title = file.Pos();
    WriteTitle(job, file);

    // The first image only.
    const size_t images = file.Pos();
    if (job.I != 0) {
        std::string name = job.tdx.FileName(SectionName(ObjectKind::Image, 1), "ImageFile");
        if (!name.empty() && name.find('\\') == std::string::npos && name.front() != '/')
            name = job.tdx.Folder() + name;
        MonoBitmap picture;
        // A failed load sets the error and leaves the image section empty; the lengths are still
        // written below.
        if (!picture.Load(name)) {
            job.lib.lastError = kErrBitmap;
        } else {
            if (job.landscape)
                picture = picture.RotateLeft();
            const RECT r = Clip(job.Rect(ObjectKind::Image, 1), job.area);
            const int left = job.Dots(r.left);
            const int md = job.paper.margin;
            // The image section starts with the place along the label, less the margin as in
            // PlaceWords; the line count and the lines follow.
            file.Put16(std::uint16_t(left) > std::uint16_t(md) ? std::uint16_t(left - md) : 0);
            WriteCompactRaster(job, file, picture, VisibleWindow(job, 1, picture), DotOffset(job, 1));
        }
    }
    const size_t end = file.Pos();
    // Fills in the lengths in the same order as WriteTemplateBody, then returns to the end of the
    // file.
    file.Seek(base);
    file.Put32(std::uint32_t(list - objects));
    file.Put32(std::uint32_t(title - list));
    file.Put32(std::uint32_t(end - images));
    file.Put32(std::uint32_t(images - title));
    file.Seek(end);
}

} // namespace lcx
