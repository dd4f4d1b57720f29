// Bitmap files to one-bit pictures, the raster line coding and the image transfer.
#include "lcx/bitmap.h"

#include "lcx/convert.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lcx {
namespace {

// Turns a BMP file into a transfer file the printer can take. ConvertBmp drives it: the file is
// loaded into a one-bit picture, a body is written for the model's code line, and only then come
// the padding, the header and the commit. In a picture row 0 is the bottom row, and black_ holds
// the bit value that prints, so the body writers ask Black() and not the raw bits. The older code
// line gets columns, mostly in several scaled copies with a table of offsets; the other gets rows
// from top to bottom. Both pack their lines with CodeLine.
constexpr size_t kMaxBitmapFile = size_t(256) << 20;
// Caps width times height at 268,435,456 pixels, so a small file with huge dimensions in its
// header is refused before any size is computed from them.
constexpr long long kMaxPixels = 1LL << 28;

// Little-endian value of n bytes, at most 4; the loop starts at the highest byte, so 36 01 gives
// 0x0136. It does no bounds check of its own: the caller must know that at + n lies within b.
std::uint32_t Le(std::string_view b, size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | std::uint8_t(b[at + size_t(i)]);
    return v;
}

// The nearer of black and white.
bool Dark(unsigned r, unsigned g, unsigned b) { return r + g + b < 383; }

// One colour channel of a bit-field pixel: shift is the position of the mask's lowest set bit,
// bits the length of the unbroken run of ones from there. For 0x03E0 that is shift 5 and bits 5.
struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Mask(std::uint32_t m) : mask(m)
    {
        // A zero mask must leave here, since the search for its lowest set bit would never end.
        if (!m)
            return;
        while (!(m >> shift & 1))
            ++shift;
        // The bound of 32 is tested first because shifting a 32-bit value by 32 is undefined.
        while (bits + shift < 32 && (m >> (shift + bits) & 1))
            ++bits;
    }
    unsigned Of(std::uint32_t px) const
    {
        if (!mask)
            return 0;
        // Scales the channel to 0..255 whatever its width: with 5 bits top is 31, so 31 gives 255
        // and 16 gives 131. 64 bits are needed because a mask may be 32 bits wide, where both 1 <<
        // bits and v * 255 overflow 32.
        const std::uint64_t v = (px & mask) >> shift;
        const std::uint64_t top = (std::uint64_t(1) << bits) - 1;
        return unsigned(v * 255 / top);
    }
};

} // namespace

void MonoBitmap::Resize(int width, int height)
{
    width_ = width;
    height_ = height;
    // Rows are padded to whole 4-byte units, as in a BMP file, which lets one-bit rows be copied
    // as they are. A width of 33 takes 8 bytes.
    stride_ = (size_t(width) + 31) / 32 * 4;
    bits_.assign(stride_ * size_t(height), 0);
}

void MonoBitmap::SetBit(int x, int y, bool v)
{
    std::uint8_t& byte = bits_[size_t(y) * stride_ + size_t(x) / 8];
    // The leftmost pixel is the top bit of its byte: x = 10 is bit 0x20 of byte 1. Neither x nor y
    // is checked here.
    const std::uint8_t bit = std::uint8_t(0x80 >> (x % 8));
    byte = v ? std::uint8_t(byte | bit) : std::uint8_t(byte & ~bit);
}

bool MonoBitmap::Black(long long x, long long y) const
{
    // Anything outside the picture counts as white, so callers may ask beyond its edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return false;
    return Bit(int(x), int(y)) == (black_ != 0);
}

bool MonoBitmap::Load(const std::string& path)
{
    std::string bytes;
    if (path.empty() || !vx::ReadWholeFile(std::string_view(path), bytes, kMaxBitmapFile))
        return false;
    return LoadBytes(bytes);
}

// Reads the headers, checks every size against the bytes present, and then converts row by row to
// one bit per pixel. The picture is reset first, so a refused file does not leave the former one
// behind.
bool MonoBitmap::LoadBytes(std::string_view b)
{
    *this = MonoBitmap();
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return false;
    const std::uint32_t offBits = Le(b, 10, 4);
    const std::uint32_t infoSize = Le(b, 14, 4);
    // The fields read below end at offset 50, within the 54 bytes already required; that same
    // minimum keeps the subtraction of 14 from wrapping.
    if (infoSize < 40 || infoSize > b.size() - 14)
        return false;
    const int width = int(Le(b, 18, 4));
    const int rawHeight = int(Le(b, 22, 4));
    const unsigned depth = Le(b, 28, 2);
    const std::uint32_t compression = Le(b, 30, 4);
    std::uint32_t colours = Le(b, 46, 4);
    // INT32_MIN is refused because it has no positive counterpart, and the height is negated below
    // when it is negative.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return false;
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    if ((long long)width * height > kMaxPixels)
        return false;
    if (!(compression == 0 || (compression == 3 && (depth == 16 || depth == 32))))
        return false;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    const size_t srcStride = (size_t(width) * depth + 31) / 32 * 4;
    // This one check covers all later row reads: with it, each substr in the row loop yields a
    // full srcStride bytes. The subtraction is safe from wrapping because offBits is tested first.
    if (offBits > b.size() || srcStride * size_t(height) > b.size() - offBits)
        return false;

    // The palette follows the information header; the masks do for bit fields.
    const size_t palette = 14 + infoSize + (compression == 3 && infoSize == 40 ? 12 : 0);
    if (depth <= 8) {
        const std::uint32_t most = 1u << depth;
        // A count of 0 means the full palette for the depth, and a larger count is cut to it: at
        // depth 4 both give 16.
        if (colours == 0 || colours > most)
            colours = most;
        if (palette + size_t(colours) * 4 > b.size())
            return false;
    }
    // Looks up a palette entry, stored as blue, green, red and a fourth byte that is skipped. An
    // index past the palette reads as black, which keeps pixel values in the file from reaching
    // beyond the checked entries.
    auto entry = [&](unsigned index, unsigned& r, unsigned& g, unsigned& bl) {
        if (index >= colours) {
            r = g = bl = 0;
            return;
        }
        const size_t at = palette + size_t(index) * 4;
        bl = std::uint8_t(b[at]);
        g = std::uint8_t(b[at + 1]);
        r = std::uint8_t(b[at + 2]);
    };

    Resize(width, height);
    if (depth == 1) {
        unsigned r, g, bl;
        entry(0, r, g, bl);
        // One-bit rows are copied unchanged, so the palette decides which bit value prints: if
        // entry 0 is pure black, 0 prints; with any other entry 0, 1 does. Entry 1 is not looked
        // at.
        black_ = (r || g || bl) ? 1 : 0;
    } else {
        black_ = 0;
    }
    Mask red(0), green(0), blue(0);
    if (depth == 16 || depth == 32) {
        if (compression == 3) {
            // The masks start at offset 54 either way: right after a 40-byte information header,
            // or at the same place inside a longer one. The minimum of 54 bytes checked above does
            // not cover them, hence this test for 66.
            if (14 + 40 + 12 > b.size())
                return false;
            red = Mask(Le(b, 54, 4));
            green = Mask(Le(b, 58, 4));
            blue = Mask(Le(b, 62, 4));
        } else if (depth == 16) {
            // Without bit fields, 16-bit pixels hold five bits per colour, and the top bit is
            // ignored.
            red = Mask(0x7C00);
            green = Mask(0x03E0);
            blue = Mask(0x001F);
        } else {
            red = Mask(0xFF0000);
            green = Mask(0x00FF00);
            blue = Mask(0x0000FF);
        }
    }
    for (int y = 0; y < height; ++y) {
        // Stored rows count from the bottom; a top-down file is turned the right way up.
        const int srcRow = topDown ? height - 1 - y : y;
        const std::string_view row = b.substr(offBits + size_t(srcRow) * srcStride, srcStride);
        if (depth == 1) {
            std::memcpy(bits_.data() + size_t(y) * stride_, row.data(), std::min(stride_, srcStride));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            unsigned r = 0, g = 0, bl = 0;
            switch (depth) {
            // The left pixel of each pair is in the high four bits, so even x shifts by 4.
            case 4: entry(std::uint8_t(row[size_t(x) / 2]) >> (x % 2 ? 0 : 4) & 0x0F, r, g, bl); break;
            case 8: entry(std::uint8_t(row[size_t(x)]), r, g, bl); break;
            case 16: {
                const std::uint32_t px = Le(row, size_t(x) * 2, 2);
                r = red.Of(px);
                g = green.Of(px);
                bl = blue.Of(px);
                break;
            }
            case 24:
                bl = std::uint8_t(row[size_t(x) * 3]);
                g = std::uint8_t(row[size_t(x) * 3 + 1]);
                r = std::uint8_t(row[size_t(x) * 3 + 2]);
                break;
            default: {
                const std::uint32_t px = Le(row, size_t(x) * 4, 4);
                r = red.Of(px);
                g = green.Of(px);
                bl = blue.Of(px);
                break;
            }
            }
            // Black is bit value 0 in a converted picture.
            SetBit(x, y, !Dark(r, g, bl));
        }
    }
    // Bits beyond the width stay clear, whatever the file had there.
    if (depth == 1 && width % 32)
        for (int y = 0; y < height; ++y)
            for (int x = width; x < int(stride_ * 8); ++x)
                SetBit(x, y, false);
    return true;
}

// A quarter turn counter-clockwise, with row 0 at the bottom: source pixel (x, y) lands at
// (height_ - 1 - y, x). In a picture 3 rows high, the bottom left pixel (0, 0) goes to (2, 0), the
// bottom right. Raw bits are moved, so black_ has to be copied along.
MonoBitmap MonoBitmap::RotateLeft() const
{
    MonoBitmap copy;
    copy.Resize(height_, width_);
    copy.black_ = black_;
    for (int j = 0; j < copy.height_; ++j)
        for (int i = 0; i < copy.width_; ++i)
            copy.SetBit(i, j, Bit(j, height_ - 1 - i));
    return copy;
}

// Each target pixel covers a block of source pixels and is black if any of them is, so thin lines
// survive shrinking. From 4 wide to 2, pixel 0 covers columns 0 and 1. An empty source gives a
// white picture of the asked size.
MonoBitmap MonoBitmap::Stretched(int w, int h) const
{
    MonoBitmap copy;
    w = std::max(w, 0);
    h = std::max(h, 0);
    copy.Resize(w, h);
    copy.black_ = 1;  // set bits print
    if (width_ <= 0 || height_ <= 0)
        return copy;
    for (int j = 0; j < h; ++j) {
        const long long y0 = (long long)j * height_ / h;
        // Keeps the block at least one pixel high when enlarging, where both bounds can fall on
        // the same source row.
        const long long y1 = std::max(y0 + 1, (long long)(j + 1) * height_ / h);
        for (int i = 0; i < w; ++i) {
            const long long x0 = (long long)i * width_ / w;
            const long long x1 = std::max(x0 + 1, (long long)(i + 1) * width_ / w);
            bool any = false;
            for (long long y = y0; y < y1 && !any; ++y)
                for (long long x = x0; x < x1 && !any; ++x)
                    any = Black(x, y);
            copy.SetBit(i, j, any);
        }
    }
    return copy;
}

// A side given as 0 follows from the other by the picture's proportions, rounded up: 100 x 30 at
// height 16 becomes 54 wide (53.3). With both sides given, the proportions are not kept.
bool MonoBitmap::ScaleTo(int w, int h, MonoBitmap& out) const
{
    if ((w == 0 && h == 0) || width_ <= 0 || height_ <= 0)
        return false;
    if (h == 0)
        h = int(((long long)height_ * w + width_ - 1) / width_);
    else if (w == 0)
        w = int(((long long)width_ * h + height_ - 1) / height_);
    out = Stretched(w, h);
    return true;
}

bool MonoBitmap::FitToBox(int w, int h, MonoBitmap& out) const
{
    if ((w == 0 && h == 0) || width_ <= 0 || height_ <= 0)
        return false;
    // g is the height that goes with the full box width, rounded up, and m the width that goes
    // with g. The rounding can push m past w: for 1000 x 10 and w = 320, g is 4 and m is 400.
    const long long g = ((long long)height_ * w + width_ - 1) / width_;
    const long long m = (long long)width_ * g / height_;
    long long rw = 0, rh = 0;
    // This box is filled exactly, without regard to proportions; the next one always takes the
    // full height and limits only the width.
    if (w == 128 && h == 24) {
        rw = 128;
        rh = 24;
    } else if (w == 128 && h == 32) {
        rw = g > 0 ? std::min<long long>(m * 32 / g, 128) : 0;
        rh = 32;
    } else if (g > h) {
        // Too tall at full width, so the height rules: a square picture in a 320 x 16 box has g =
        // m = 320 and becomes 16 x 16.
        rw = g > 0 ? m * h / g : 0;
        rh = h;
    } else if (m > w) {
        // Brings the overshoot from rounding back to the box width; the example of 400 x 4 becomes
        // 320 x 3.
        rw = w;
        rh = g * w / m;
    } else {
        rw = m;
        rh = g;
    }
    out = Stretched(int(rw), int(rh));
    return true;
}

// Run-length coding appended to out. A run of 2 to 129 equal bytes becomes the count byte 1 - n
// and the value, so three are FE and 129 are 80. Other bytes go as k - 1 followed by k bytes, at
// most 128, which keeps that count below 0x80 and apart from the runs.
void CodeLine(const std::uint8_t* line, size_t length, std::string& out)
{
    size_t i = 0;
    while (i < length) {
        size_t n = 1;
        while (i + n < length && n < 129 && line[i + n] == line[i])
            ++n;
        if (n >= 2) {
            out += char(std::uint8_t(1 - int(n)));
            out += char(line[i]);
            i += n;
            continue;
        }
        size_t k = 0;
        for (size_t j = i;; ++j) {
            ++k;
            // The test comes after the byte is counted, so a plain stretch takes in the first byte
            // of the run that ends it: 41 42 42 42 becomes 01 41 42, then FF 42. The end of the
            // line is tested first to keep line[j + 1] in range.
            if (j + 1 >= length || line[j] == line[j + 1] || k == 128)
                break;
        }
        out += char(std::uint8_t(k - 1));
        out.append(reinterpret_cast<const char*>(line + i), k);
        i += k;
    }
}

void CodeOlderImageLine(const std::uint8_t* line, size_t length, std::string& out)
{
    std::string coded;
    CodeLine(line, length, coded);
    // A line that coding would make longer goes as one plain stretch instead, costing one byte
    // over its length. The length must not exceed 128, or its count byte would read as a run.
    if (length > 0 && coded.size() > length) {
        out += char(std::uint8_t(length - 1));
        out.append(reinterpret_cast<const char*>(line), length);
    } else {
        out += coded;
    }
}

void CodeTemplateLine(const std::uint8_t* line, size_t length, size_t full, std::string& out)
{
    std::string coded;
    CodeLine(line, length, coded);
    if (length < full) {
        // Accounts for the missing bytes as a run of zeros: length 40 of 48 leaves 8, coded F9 00.
        // A single missing byte gives 00 00, which is a plain stretch of one zero.
        coded += char(std::uint8_t(1 - int(full - length)));
        coded += '\0';
    }
    if (coded.size() > full) {
        out += char(std::uint8_t(full - 1));
        out.append(reinterpret_cast<const char*>(line), std::min(length, full));
        out.append(full - std::min(length, full), '\0');
    } else {
        out += coded;
    }
}

// Codes the picture column by column from the left, each column a line of its own. The height is
// rounded up to 16 dots, so 24 dots take 4 bytes. The first byte's top bit is y = 0, the bottom
// row, and dots past the picture stay white.
std::string CodedColumns(const MonoBitmap& picture, int w, int h)
{
    const size_t d = size_t((h + 15) / 16) * 2;
    std::string coded;
    std::vector<std::uint8_t> line(d);
    for (int i = 0; i < w; ++i) {
        std::fill(line.begin(), line.end(), 0);
        for (int y = 0; y < h; ++y)
            if (picture.Black(i, y))
                line[size_t(y) / 8] |= std::uint8_t(0x80 >> (y % 8));
        CodeOlderImageLine(line.data(), d, coded);
    }
    return coded;
}

void WriteOlderImageBody(const Library& lib, const MonoBitmap& picture, Tq3File& file)
{
    const ModelInfo& m = lib.Model();
    file.WriteHeaderPlaceholder();
    if (m.name == "LcxVX730") {
        const int w = std::min(picture.Width(), 2048);
        const int h = std::min(picture.Height(), 380);
        file.Put16(0);
        file.Put16(std::uint16_t(w));
        file.Put16(0);
        file.Put16(std::uint16_t(h));
        file.PutBytes(CodedColumns(picture, w, h));
        return;
    }
    const size_t table = file.Pos();
    // Holds the place of eight offsets, which are known only once the copies are written. Entries
    // without a copy stay 0, and no size list may exceed eight or it would overwrite the first
    // copy.
    for (int k = 0; k < 8; ++k)
        file.Put32(0);
    const long long W = picture.Width(), H = std::max(picture.Height(), 1);
    struct Size {
        int w, h;
    };
    std::vector<Size> sizes;
    bool fit = false;
    if (m.name == "LcxFV9" || m.name == "LcxVX440") {
        fit = true;
        sizes = {{128, 32}, {320, 16}, {320, 24}, {320, 32}, {320, 48}, {320, 64}, {320, 96}, {320, 128}};
    } else if (m.name == "LcxFV8") {
        // Scaling goes by height unless the tallest copy would be wider than the limit; then the
        // widths are fixed instead. A 600 x 100 picture would be 576 wide at height 96, so it
        // takes the list of widths.
        if (96 * W / H > 512)
            sizes = {{86, 0}, {128, 0}, {171, 0}, {256, 0}, {342, 0}, {512, 0}};
        else
            sizes = {{0, 16}, {0, 24}, {0, 32}, {0, 48}, {0, 64}, {0, 96}};
    } else {
        const bool mode50 = lib.LanguageValue() == '2';
        const long long head = mode50 ? 128 : 112;
        if (head * W / H > 640)
            sizes = {{86, 0}, {120, 0}, {160, 0}, {252, 0}, {320, 0}, {503, 0}, {640, 0}};
        else if (mode50)
            sizes = {{0, 16}, {0, 24}, {0, 32}, {0, 48}, {0, 64}, {0, 96}, {0, 128}};
        else
            sizes = {{0, 15}, {0, 21}, {0, 28}, {0, 44}, {0, 56}, {0, 88}, {0, 112}};
    }
    std::vector<std::uint32_t> offsets;
    for (const Size& s : sizes) {
        MonoBitmap copy;
        if (!(fit ? picture.FitToBox(s.w, s.h, copy) : picture.ScaleTo(s.w, s.h, copy)))
            break;
        offsets.push_back(std::uint32_t(file.Pos()));
        const int w = std::min(copy.Width(), 2048);
        const int h = std::min(copy.Height(), 128);
        file.Put16(0);
        file.Put16(std::uint16_t(copy.Width()));
        file.Put16(0);
        file.Put16(std::uint16_t(copy.Height()));
        file.PutBytes(CodedColumns(copy, w, h));
    }
    const size_t end = file.Pos();
    file.Seek(table);
    for (std::uint32_t o : offsets)
        file.Put32(o);
    // Returns to the end of the body after filling the table, so that later writes do not land on
    // the first copy.
    file.Seek(end);
}

void WriteImageTransferBody(const ModelInfo& model, const MonoBitmap& picture, Tq3File& file)
{
    int shortSide = 696, longSide = 1456;
    if (model.name == "LcxHX48") {
        shortSide = 1152;
        longSide = 1660;
    } else if (model.name == "LcxHX43B" || model.name == "LcxHX41") {
        shortSide = 816;
        longSide = 1180;
    }
    int w = picture.Width();
    int h = picture.Height();
    // Chooses which side gets the long limit; what exceeds a limit is cut off, not scaled. With
    // 696 and 1456, a 1000 x 500 picture keeps its full width, while 1000 x 800 is cut to 696
    // wide.
    if (h > shortSide || w <= shortSide) {
        h = std::min(h, longSide);
        w = std::min(w, shortSide);
    } else {
        w = std::min(w, longSide);
    }
    const size_t d = size_t((w + 15) / 16) * 2;
    std::string coded;
    std::vector<std::uint8_t> line(d);
    for (int i = 0; i < h; ++i) {
        std::fill(line.begin(), line.end(), 0);
        // Rows are stored from the bottom up but sent from the top down.
        const int row = h - 1 - i;
        for (int x = 0; x < w; ++x)
            if (picture.Black(x, row))
                line[size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
        CodeLine(line.data(), d, coded);
    }
    file.WriteHeaderPlaceholder();
    file.Put16(0);
    file.Put16(std::uint16_t(w));
    file.Put16(0);
    file.Put16(std::uint16_t(h));
    file.PutBytes(coded);
}

int ConvertBmp(Library& lib, const char* source, const char* destination)
{
    lib.lastError = kErrNone;
    const ModelInfo& m = lib.Model();
    const std::string src = source ? source : "";
    const std::string dst = destination ? destination : "";
    // The destination is checked before the source is read, so an unusable one costs no
    // conversion.
    if (dst.empty() || !vx::MayReplaceFile(dst)) {
        lib.lastError = kErrUnexpected;
        return 0;
    }
    Tq3File file(m);
    try {
        MonoBitmap picture;
        if (!picture.Load(src)) {
            lib.lastError = kErrBitmap;
            return 0;
        }
        if (m.line == CodeLine::Older)
            WriteOlderImageBody(lib, picture, file);
        else
            WriteImageTransferBody(m, picture, file);
    } catch (const std::bad_alloc&) {
        lib.lastError = kErrMemory;
        return 0;
    }
    // Padding has to come before the header, which is computed from the finished body.
    file.PadEven();
    if (!WriteTq3Header(lib, file, kKindImage, src, false))
        return 0;
    if (!CommitFile(dst, file.Data())) {
        lib.lastError = kErrBitmap;
        return 0;
    }
    return 1;
}

} // namespace lcx
