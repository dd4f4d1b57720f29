// The reading side of the template conversion: keys and their defaults, the orientation
// transform, units and the print area.
#include "lcx/tdx.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"

#include <algorithm>
#include <climits>

namespace lcx {
namespace {

// Sizes and positions far beyond any tape (about 87 m at 300 dpi) are cut there, so that the
// geometry worked out from them cannot overflow.
int ClampCoordinate(int v)
{
    // With both operands held to this range, a difference such as W - v[2] stays within 2^21 and
    // fits an int.
    constexpr int kMax = 1 << 20;
    return std::clamp(v, -kMax, kMax);
}


constexpr size_t kShortBuffer = 260;
constexpr int kFarEdgeCap = 28346;  // one metre at 720 units per inch

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%d" from pos; false when no digit follows the blanks and the sign.
bool ScanOne(std::string_view text, size_t& pos, int& out)
{
    // Works on a copy of the position: on failure pos and out are untouched, so the caller's
    // preset value survives.
    size_t i = pos;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    long long v = 0;
    // Digits past the cap are still consumed, so the position ends behind the whole number.
    // 99999999999 stops at 2^32 and is then clamped to INT_MAX.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 32);
    v = negative ? -v : v;
    out = int(std::clamp<long long>(v, INT_MIN, INT_MAX));
    pos = i;
    return true;
}

std::optional<vx::IniDocument> Load(const std::string& path)
{
    std::string bytes;
    // A reader without a document is valid: its lookups behave as if the keys were missing.
    if (path.empty() || !vx::ReadWholeFile(std::string_view(path), bytes, vx::kMaxIniFileSize))
        return std::nullopt;
    return vx::IniDocument::Parse(bytes);
}

} // namespace

std::string SectionName(ObjectKind kind, unsigned index)
{
    const char* prefix = "Text";
    switch (kind) {
    case ObjectKind::Text: prefix = "Text"; break;
    case ObjectKind::Barcode: prefix = "Barcode"; break;
    case ObjectKind::Code2D: prefix = "2DBarcode"; break;
    case ObjectKind::Image: prefix = "Image"; break;
    }
    // Object numbers start at 1, as ListObject hands them out, for example 2DBarcode1.
    return prefix + std::to_string(index);
}

int ScanDecimals(std::string_view text, int* out, int count)
{
    size_t pos = 0;
    int n = 0;
    while (n < count) {
        if (n > 0) {
            // The comma must follow the number directly, while blanks after it are skipped: "1, 2"
            // gives two numbers, "1 ,2" just one. Entries of out beyond the returned count are not
            // written.
            if (pos >= text.size() || text[pos] != ',')
                break;
            ++pos;
        }
        if (!ScanOne(text, pos, out[n]))
            break;
        ++n;
    }
    return n;
}

TdxReader::TdxReader(const Library& lib, const std::string& path)
    : ansiPage_(lib.AnsiCodePage()), shortLongReads_(lib.Model().name == "LcxWB33T"), path_(path), doc_(Load(path))
{
    if (!doc_)
        return;
    for (const std::u16string& name : doc_->SectionNames()) {
        // Names compare trimmed.
        const size_t first = name.find_first_not_of(u" \t");
        const size_t last = name.find_last_not_of(u" \t");
        // A name made up of blanks is stored as the empty name. Lookups fold the requested name
        // the same way, so both sides must keep using IniFoldedName.
        sections_.insert(vx::IniFoldedName(first == std::u16string::npos ? std::u16string_view()
                                                                          : std::u16string_view(name).substr(first, last - first + 1)));
    }
}

std::string TdxReader::Folder() const
{
    const size_t cut = path_.find_last_of("/\\");
    // The separator is kept, so a file name can be appended directly: "a/b.tdx" gives "a/".
    return cut == std::string::npos ? std::string() : path_.substr(0, cut + 1);
}

std::optional<std::string> TdxReader::Value(std::string_view section, std::string_view key) const
{
    if (!doc_)
        return std::nullopt;
    const std::u16string wideSection = vx::FromUtf8(section);
    if (!sections_.count(vx::IniFoldedName(wideSection)))
        return std::nullopt;
    const auto v = doc_->Get(wideSection, vx::FromUtf8(key));
    if (!v)
        return std::nullopt;
    // From here on the text is in the library's ANSI code page, and the length limits in Long and
    // Short count bytes of that page. A missing key gives no value, which differs from an empty
    // one.
    return vx::WideToMultiByte(ansiPage_, *v);
}

std::string TdxReader::FileName(std::string_view section, std::string_view key) const
{
    if (!doc_)
        return std::string();
    const std::u16string wideSection = vx::FromUtf8(section);
    if (!sections_.count(vx::IniFoldedName(wideSection)))
        return std::string();
    const auto v = doc_->Get(wideSection, vx::FromUtf8(key));
    // Stays in UTF-8 and uncut, so a name with characters outside the ANSI page survives.
    return v ? vx::ToUtf8(*v) : std::string();
}

std::string TdxReader::Long(std::string_view section, std::string_view key) const
{
    // One byte of the buffer is set aside, so a Text value keeps at most 1023 bytes. With
    // shortLongReads_ the Data key drops to 259 like the remaining keys.
    const size_t buffer = key == "Text" || (key == "Data" && !shortLongReads_) ? 1024 : shortLongReads_ ? 260 : 1000;
    const auto v = Value(section, key);
    return v ? CutBytes(*v, buffer - 1, ansiPage_) : std::string();
}

std::optional<std::string> TdxReader::Short(std::string_view section, std::string_view key) const
{
    auto v = Value(section, key);
    // From 258 bytes on, the value is replaced instead of cut. Callers see a key that is present
    // but has no number, so their default for a missing key does not apply.
    if (v && v->size() >= kShortBuffer - 2)
        return std::string("\x01");  // over-long: a value that never parses
    return v;
}

int TdxReader::TemplateInt(std::string_view key) const
{
    const auto v = Short("Template", key);
    int n = -1;
    // A missing key gives 0, but one that is present without a number leaves -1.
    ScanDecimals(v ? *v : std::string("0"), &n, 1);
    return n;
}

int TdxReader::ObjectInt(std::string_view section, std::string_view key) const
{
    const auto v = Short(section, key);
    // Unlike TemplateInt, a missing key and an unreadable one both give 0.
    int n = 0;
    if (v)
        ScanDecimals(*v, &n, 1);
    return n;
}

unsigned TdxReader::ObjectHex(std::string_view section, std::string_view key) const
{
    const auto v = Short(section, key);
    if (!v)
        return 0;
    std::string_view t = *v;
    size_t i = 0;
    while (i < t.size() && IsBlank(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X'))
        i += 2;
    unsigned long long value = 0;
    bool any = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            break;
        // The cap prevents overflow on long input, and the remaining digits are still read.
        value = std::min<unsigned long long>(value * 16 + unsigned(d), 0xFFFFFFFFULL);
        any = true;
    }
    if (!any)
        return 0;
    // A minus sign wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? unsigned(0u - unsigned(value)) : unsigned(value);
}

void TdxReader::ReadNumbers(std::string_view section, std::string_view key, std::string_view fallback, int* out,
                            int count) const
{
    // The fallback stands in for a missing key only. When the key holds fewer numbers than count,
    // the rest stay at -1.
    std::fill(out, out + count, -1);
    const auto v = Short(section, key);
    ScanDecimals(v ? std::string_view(*v) : fallback, out, count);
}

TemplateTraits TraitsOf(const ModelInfo& model)
{
    TemplateTraits t;
    const std::string_view n = model.name;
    t.paperTail = n == "LcxZN70" || n == "LcxZN75N";
    t.compact = n == "LcxWB33T";
    if (n == "LcxVX740C" || n == "LcxVX750CN") {
        t.fixedMargin = 14;
        t.lengthCap = 14173;
    } else {
        t.titleWords = n == "LcxZN70" || n == "LcxZN75N" ? 15 : 10;
    }
    // Kind 1 lets TdxJob turn papers 365 and 376, kind 2 paper 365 alone.
    if (n == "LcxWB28N" || n == "LcxWB64N" || n == "LcxWB62")
        t.inversion = 1;
    else if (n == "LcxHX48" || n == "LcxHX43B")
        t.inversion = 2;
    const bool small = n == "LcxWB62" || n == "LcxHX48" || n == "LcxHX43B";
    if (small) {
        t.placementLow = 5;
        // Forms 1 and 2 both make WriteBarcodeRecord use a 16-bit value, with different width
        // codes.
        t.barForm = n == "LcxWB62" ? 1 : 2;
        t.dataBar = false;
        t.maxiCode = false;
    }
    t.leastTable2 = small || n == "LcxWB28N" || n == "LcxWB64N";
    // Models with the second table of least lengths also get their numbering values as plain data
    // without marks.
    t.cutNumbering = t.leastTable2;
    if (n == "LcxVX740C" || n == "LcxVX750CN") {
        t.barHeightCap = 384;
        t.rasterDots = 384;
        t.rasterLines = 14173;
    } else if (n == "LcxHX48") {
        t.barHeightCap = 1152;
        t.rasterDots = 1152;
    } else if (n == "LcxHX43B") {
        t.barHeightCap = 816;
        t.rasterDots = 816;
    } else if (n == "LcxWB28N") {
        t.rasterDots = 720;
    }
    return t;
}

TdxJob::TdxJob(Library& library, const TdxReader& reader)
    : lib(library), tdx(reader), traits(TraitsOf(library.Model())), text(library.Text()), R(library.Model().resolution)
{
    U = tdx.TemplateInt("Unit");
    paperId = tdx.TemplateInt("PaperID");
    paper = lib.PaperLookup(paperId);
    if (traits.compact) {
        // Its entries are 105 bytes with the fields elsewhere.
        paper = PaperValues{};
        // The first entry with the paper's number wins. Without a match, paper keeps the values of
        // an empty PaperValues.
        for (size_t i = 0; i < lib.PaperTable().size(); ++i) {
            const PaperEntry& e = lib.PaperTable()[i];
            if (EntryWord(e, 15) != paperId)
                continue;
            paper.index = int(i);
            paper.printWidth = EntryWord(e, 6);
            paper.imageOffset = EntryWord(e, 4);
            paper.printableLength = EntryWord(e, 8);
            // The factor 3000/254 turns millimetres into dots at 300 per inch. A length of 62
            // gives 732, and with 696 printable dots the margin is 36 / 2 = 18. Length 0 leaves
            // the margin alone.
            const int length = EntryWord(e, 2);
            if (length != 0)
                paper.margin = std::max(0, (MulDiv(length, 3000, 254) - paper.printableLength) / 2);
            break;
        }
    }
    // Comes after both lookups so that the model's own margin wins.
    if (traits.fixedMargin >= 0)
        paper.margin = traits.fixedMargin;
    const auto& table = lib.PaperTable();
    const PaperEntry* found = nullptr;
    for (const PaperEntry& e : table)
        if (EntryWord(e, 20) == paperId) {
            found = &e;
            break;
        }
    // An unknown paper borrows the first entry, but found stays null, so the check for paper 376
    // below does not judge by a borrowed one.
    if (found)
        entry = *found;
    else if (!table.empty())
        entry = table.front();

    bool inverted = false;
    if (traits.inversion && paperId == 365)
        inverted = true;
    else if (traits.inversion == 1 && paperId == 376 && found) {
        const int length = EntryWord(*found, 2);
        inverted = length != 0 && length < (*found)[1];
    }
    orientation = tdx.TemplateInt("Orientation");
    // An inverted paper swaps the meaning of the orientation and also the two sizes below. Both
    // must change together, since Rect turns positions with W.
    landscape = inverted ? orientation == 0 : orientation != 0;
    int size[2];
    tdx.ReadNumbers("Template", "Size", "9999,9999", size, 2);
    W = ClampCoordinate(inverted ? size[1] : size[0]);
    L = ClampCoordinate(inverted ? size[0] : size[1]);

    B = std::uint16_t(tdx.TemplateInt("BarcodeNum"));
    I = std::uint16_t(tdx.TemplateInt("ImageNum"));
    if (!traits.compact)
        D = std::uint16_t(tdx.TemplateInt("2DBarcodeNum"));
    T = std::uint16_t(tdx.TemplateInt("TextNum"));
    // The limit comes before any use of T, as ListObject derives the places of the other objects
    // from it.
    if (traits.compact && T > 9)
        T = 9;
}

RECT TdxJob::Rect(ObjectKind kind, unsigned index) const
{
    int v[4];
    tdx.ReadNumbers(SectionName(kind, index), "Rect", "9999,9999,9999,9999", v, 4);
    for (int& c : v)
        c = ClampCoordinate(c);
    if (!landscape)
        return RECT{v[0], v[1], v[2], v[3]};
    // The compact form only transposes its image.
    if (traits.compact && kind == ObjectKind::Image)
        return RECT{v[1], v[0], v[3], v[2]};
    // A quarter turn: with W = 1000 the rectangle 100,200,300,400 becomes 200,700,400,900. The old
    // right edge supplies the top, which keeps top above bottom.
    return RECT{v[1], W - v[2], v[3], W - v[0]};
}

int TdxJob::Angle(ObjectKind kind, unsigned index) const
{
    const int a = tdx.ObjectInt(SectionName(kind, index), "Rotate");
    if (!landscape)
        return a;
    // Takes off the quarter turn that Rect applied; 0 and unlisted angles become 270.
    switch (a) {
    case 90: return 0;
    case 180: return 90;
    case 270: return 180;
    default: return 270;
    }
}

FontValue TdxJob::Font(unsigned textIndex) const
{
    FontValue f;
    const std::string v = tdx.Long(SectionName(ObjectKind::Text, textIndex), "Font");
    const size_t comma = v.find(',');
    // Without a comma the whole value is the face, and the numbers keep their initial values.
    f.face = v.substr(0, comma);
    if (comma != std::string::npos)
        ScanDecimals(std::string_view(v).substr(comma + 1), f.n.data(), int(f.n.size()));
    return f;
}

std::pair<ObjectKind, unsigned> TdxJob::ListObject(unsigned i) const
{
    // Zero-based positions run through texts, barcodes, two-dimensional codes and images. With T =
    // 2, B = 1 and D = 0, position 2 is barcode 1 and position 3 is image 1. The caller must keep
    // i within the total, as the rest counts as images.
    if (i < T)
        return {ObjectKind::Text, i + 1};
    if (i < unsigned(T) + B)
        return {ObjectKind::Barcode, i - T + 1};
    if (i < unsigned(T) + B + D)
        return {ObjectKind::Code2D, i - T - B + 1};
    return {ObjectKind::Image, i - T - B - D + 1};
}

void TdxJob::ComputePrintArea()
{
    // Converts dots to template units: 300 dots at R = 300 and U = 720 make 720. The product is
    // formed in 64 bits.
    const long long pu = (long long)paper.printWidth * U / R;
    const long long mu = (long long)paper.margin * U / R;
    long long far = 0;
    long long images = 0;
    long long least = 2048;
    // The compact form looks at the texts, the barcodes and the first image only.
    const unsigned listed = traits.compact ? unsigned(T) + B + (I ? 1 : 0) : Total();
    for (unsigned i = 0; i < listed; ++i) {
        const auto [kind, index] = ListObject(i);
        const RECT r = Rect(kind, index);
        far = std::max<long long>(far, r.right);
        least = std::min<long long>(least, r.left);
        if (kind == ObjectKind::Image)
            images = std::max<long long>(images, r.right);
    }
    // A length of 0 sets no limit at this step.
    if (L != 0 && far >= L - mu)
        far = L - mu;
    // Follows the cut at the margin on purpose of order: images may reach past it, yet the
    // one-metre cap below still holds for them.
    far = std::max(far, images);
    if (far >= kFarEdgeCap)
        far = kFarEdgeCap;
    // Centres the printable band across W; top turns negative when the band is wider.
    const long long top = ((long long)W - pu) / 2;
    long long left = 0;
    if (traits.compact && I)
        left = std::max<long long>(0, std::min<long long>(std::max(least, mu), Rect(ObjectKind::Image, 1).left));
    area = RECT{int(left), int(top), int(far), int(top + pu + 1)};
}

} // namespace lcx
