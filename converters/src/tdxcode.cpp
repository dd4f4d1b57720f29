// Barcode and two-dimensional code records: the printer's symbology codes and parameters, and
// the data words with the marks of the numbering fields.
#include "lcx/tdx.h"

#include <algorithm>

namespace lcx {
namespace {

// Finding this text is not enough to treat it as a field: FieldAt must also find the closing and
// the commas.
constexpr std::string_view kNumMarker = "{{Num,";

enum class Code2D { Pdf417, Qr, DataMatrix, Maxi };

struct Symbology {
    int code;      // the printer's symbology code
    int maxWords;  // data words at most, without check digit
};

// The printer's code of the editor's symbology number; code -1 when unsupported.
Symbology SymbologyOf(const TdxJob& job, unsigned protocol, bool removeParentheses)
{
    switch (protocol) {
    case 0: return {0, 50};
    case 1: return {1, 64};
    case 2: return {4, 64};
    case 3: return {5, 64};
    case 4: return {2, 64};
    case 5: return {3, 64};
    case 6: return {6, 64};
    case 7: return {8, 64};
    case 8: return {removeParentheses ? 9 : 7, 64};
    // The protocol is read as hexadecimal, so the key text "12" arrives here as 0x12, that is 18.
    case 0x12: return job.traits.dataBar ? Symbology{10, 64} : Symbology{-1, 0};
    default: return {-1, 0};
    }
}

// Without leastTable2 the check digit plays no part. With it, the digit stands for one of the
// required words: code 1 needs 3, or 2 with the check, and a least of 1 is not lowered.
int LeastWords(const TdxJob& job, int code, bool check)
{
    if (!job.traits.leastTable2)
        return code == 6 ? 3 : 1;
    const int least = code == 0 ? 2 : code == 1 ? 3 : code == 6 ? 4 : 1;
    return least > 1 && check ? least - 1 : least;
}

std::uint16_t CharWord(std::uint8_t b)
{
    // Control bytes become a space, except 0 and 13, which pass unchanged like the printable ones.
    if ((b >= 1 && b <= 12) || (b >= 14 && b <= 31) || b == 127)
        return 0x20;
    return b;
}

// Takes the byte after a backslash and gives exactly one word. Bytes without a meaning of their
// own go through CharWord, as unescaped data does.
std::uint16_t EscapeWord(std::uint8_t b)
{
    if (b == '\\')
        return 0x195C;
    if (b == ',')
        return 0x192C;
    if (b >= '0' && b <= '9')
        return std::uint16_t(b - '0');
    // Continues the digits: 'A' gives 10 and 'V' gives 10 + 21 = 31.
    if (b >= 'A' && b <= 'V')
        return std::uint16_t(b - 'A' + 0x0A);
    switch (b) {
    case 'W': return 0x7F;
    case 'a': return 0x86;
    case 'b': return 0x81;
    case 'c': return 0x80;
    case 'd': return 0x84;
    default: return CharWord(b);
    }
}

bool Contains(const std::vector<size_t>& list, size_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// The numbering field at b when it is well formed: its closing and the commas c3 and c4.
struct Field {
    // The text between c3 and c4 is the value that stays in the data. The closing is two
    // characters long, hence the + 2 where callers step over it.
    size_t closing, c3, c4;
};
std::optional<Field> FieldAt(std::string_view t, size_t b)
{
    const size_t q = FindClosing(t, b);
    if (q == std::string_view::npos)
        return std::nullopt;
    // Once a comma is missing, the later positions stay at t.size(), which is not below q, so the
    // test at the end rejects the field.
    const size_t c1 = FindComma(t, b);
    const size_t c2 = c1 < t.size() ? FindComma(t, c1 + 1) : t.size();
    const size_t c3 = c2 < t.size() ? FindComma(t, c2 + 1) : t.size();
    const size_t c4 = c3 < t.size() ? FindComma(t, c3 + 1) : t.size();
    // A field without its four parameters before the closing is ordinary data.
    if (c4 >= q)
        return std::nullopt;
    return Field{q, c3, c4};
}

// The data as the build's record gets it.
CodeData DataOf(const TdxJob& job, const std::string& section, bool keepsFields)
{
    const std::string data = job.tdx.Long(section, "Data");
    // SplitCodeData records where the values start and end, which later become marks. The
    // cutNumbering branch leaves both lists empty, so its data carries no marks.
    if (!job.traits.cutNumbering)
        return SplitCodeData(data);
    CodeData d;
    d.text = keepsFields ? data : CutNumbering(data);
    // Undone after the cut, because quoted braces freed earlier could be taken for a numbering
    // field.
    UndoBraceEscapes(d.text);
    return d;
}

// Writes the data words; returns nothing, the caller measures what was written.
void WriteData(Tq3File& file, const CodeData& d, bool twoD, bool maxi)
{
    const std::string& t = d.text;
    // The offsets in starts and ends count bytes of d.text, and a mark goes out before the byte at
    // its offset.
    for (size_t i = 0; i < t.size();) {
        if (twoD) {
            if (Contains(d.starts, i))
                file.Put16(0xFF11);
            if (Contains(d.ends, i))
                file.Put16(0xFF12);
        } else {
            for (size_t j = 0; j < d.starts.size(); ++j) {
                if (d.starts[j] == i) {
                    file.Put16(0xFF11);
                    break;
                }
                if (j < d.ends.size() && d.ends[j] == i) {
                    file.Put16(0xFF12);
                    break;
                }
            }
        }
        const std::uint8_t b = std::uint8_t(t[i]);
        if (b == '\\') {
            // A backslash with nothing after it (a value cut at the read limit) escapes
            // nothing: a word here would not be in the count of a two-dimensional record.
            if (i + 1 < t.size())
                file.Put16(EscapeWord(std::uint8_t(t[i + 1])));
            // Both bytes are used up, so "\A" gives the single word 0x000A.
            i += 2;
            continue;
        }
        // CountData adds 2 for such a comma, to match the two words written here.
        if (maxi && b == ',') {
            file.Put16(0x005C);
            file.Put16(0x002C);
        } else {
            file.Put16(CharWord(b));
        }
        ++i;
    }
    // The loop stops before t.size(), so the end mark of a value that closes the data has to be
    // written here.
    if (!d.ends.empty() && d.ends.back() == t.size())
        file.Put16(0xFF12);
}

// The data words a two-dimensional record announces.
unsigned CountData(const std::string& t, bool maxi)
{
    unsigned n = 0;
    for (size_t i = 0; i < t.size();) {
        // A lone backslash adds nothing and the next round counts the byte after it: "\5x" counts
        // 2. A doubled one is taken as a pair, or its second half would look like the start of
        // another escape.
        if (t[i] == '\\') {
            if (i + 1 < t.size() && t[i + 1] == '\\') {
                ++n;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        n += maxi && t[i] == ',' ? 2 : 1;
        ++i;
    }
    return n;
}

std::uint16_t CellSize(const TdxJob& job, unsigned size)
{
    // At 360 the listed sizes are halved, so 24 gives 12. A size outside the list, such as the 0
    // of a missing key, gives 3.
    if (job.R == 360) {
        switch (size) {
        case 8: return 4;
        case 12: return 6;
        case 16: return 8;
        case 20: return 10;
        case 24: return 12;
        default: return 3;
        }
    }
    switch (size) {
    case 8: return 3;
    case 12: return 5;
    case 16: return 6;
    case 20: return 8;
    case 24: return 10;
    default: return 3;
    }
}

std::uint16_t ModuleSize(const TdxJob& job, unsigned size)
{
    if (job.R == 360) {
        switch (size) {
        case 6: return 3;
        case 8: return 4;
        case 12: return 6;
        case 16: return 8;
        default: return 3;
        }
    }
    return size == 12 ? 5 : size == 16 ? 6 : 3;
}

} // namespace

void UndoBraceEscapes(std::string& text)
{
    // The quotes around a brace pair are dropped, so a'{{'b becomes a{{b. The search goes on
    // behind the two braces left in place.
    for (std::string_view from : {std::string_view("'}}'"), std::string_view("'{{'")}) {
        const std::string to(from.substr(1, 2));
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
}

CodeData SplitCodeData(std::string_view data)
{
    CodeData d;
    size_t c = 0;
    size_t b = data.find(kNumMarker);
    while (b != std::string_view::npos) {
        const auto field = FieldAt(data, b);
        if (!field) {
            // A malformed marker stays as data: c does not move, so the next append takes it
            // along.
            b = data.find(kNumMarker, b + 1);
            continue;
        }
        d.text.append(data.substr(c, b - c));
        // The escapes must go before the size is taken, or the offset would count quotes that are
        // removed later. For AB{{Num,1,2,007,3}}C the text is AB007C, with a start at 2 and an end
        // at 5.
        UndoBraceEscapes(d.text);
        d.starts.push_back(d.text.size());
        d.text.append(data.substr(field->c3 + 1, field->c4 - field->c3 - 1));
        UndoBraceEscapes(d.text);
        d.ends.push_back(d.text.size());
        c = field->closing + 2;
        b = data.find(kNumMarker, c);
    }
    // The limit keeps substr from throwing should c lie past the end.
    d.text.append(data.substr(std::min(c, data.size())));
    UndoBraceEscapes(d.text);
    return d;
}

std::string CutNumbering(std::string_view data)
{
    std::string t(data);
    size_t from = 0;
    for (size_t b = t.find(kNumMarker, from); b != std::string::npos; b = t.find(kNumMarker, from)) {
        const auto field = FieldAt(t, b);
        if (!field) {
            from = b + 1;
            continue;
        }
        // The tail goes first, because erasing the front would shift c4 and the closing.
        // X{{Num,1,2,007,3}} loses ",3}}" and then "{{Num,1,2,", which leaves X007.
        t.erase(field->c4, field->closing + 2 - field->c4);
        t.erase(b, field->c3 + 1 - b);
        // Starts over because the joined text may hold a new marker. The loop ends since each cut
        // shortens the text.
        from = 0;
    }
    return t;
}

void WriteBarcodeRecord(TdxJob& job, Tq3File& file, unsigned index)
{
    const std::string section = SectionName(ObjectKind::Barcode, index);
    const TdxReader& r = job.tdx;
    const Symbology sym = SymbologyOf(job, r.ObjectHex(section, "Protocol"), r.ObjectInt(section, "RemoveParentheses") != 0);
    if (sym.code < 0) {
        job.lib.overflow = 1;
        return;
    }
    const int width = r.ObjectInt(section, "Width");
    const bool under = r.ObjectInt(section, "UnderChar") != 0;
    const bool check = r.ObjectInt(section, "CheckDigit") != 0;
    const int ratio = r.ObjectInt(section, "Ratio");
    const unsigned ratioCode = ratio >= 0 && ratio <= 2 ? unsigned(ratio) : 0;
    const unsigned widthCode = width == 6 ? 0 : width == 8 ? 1 : width == 12 ? 2 : width == 16 ? 3 : 1;
    std::uint32_t value = 0;
    if (job.traits.barForm == 0) {
        const int model = r.ObjectInt(section, "Model");
        const int columns = r.ObjectInt(section, "ExpColum");
        r.ObjectInt(section, "BearerBar");  // read, not used by this form
        // Bits 8 to 15 stay clear for the word count, which is known only after the data is
        // written. Columns outside 2 to 20 become 4.
        value = unsigned(sym.code) | widthCode << 5 | ratioCode << 16 | unsigned(under) << 18 | unsigned(check) << 19 |
                unsigned(model >= 0 && model <= 6 ? model : 0) << 20 |
                unsigned(columns >= 2 && columns <= 20 ? columns : 4) << 24 |
                (r.ObjectInt(section, "EqualLengthBar") != 0 ? 1u : 0u) << 31;
    } else if (job.traits.barForm == 1) {
        // Here the count goes in from bit 9, so all other fields must stay below it. One bit is
        // left for the ratio, so 2 is stored as 0.
        value = unsigned(sym.code) | widthCode << 4 | (ratioCode & 1) << 6 | unsigned(under) << 7 | unsigned(check) << 8;
    } else {
        const bool code128 = sym.code >= 7 && sym.code <= 9;
        unsigned w = 1;
        switch (width) {
        case 6: w = code128 ? 4 : 0; break;
        case 8: w = code128 ? 0 : 1; break;
        case 12: w = 2; break;
        case 16: w = 3; break;
        default: w = 1; break;
        }
        // Width code 4, given to codes 7 to 9 at width 6, switches the characters under the bars
        // off.
        value = unsigned(sym.code) | w << 4 | unsigned(under && w != 4) << 7 | unsigned(check) << 8;
    }
    const bool wide = job.traits.barForm == 0;

    file.Put16(0xF009);
    // Kept so that the value can be written again with the count in it.
    const size_t at = file.Pos();
    if (wide)
        file.Put32(value);
    else
        file.Put16(std::uint16_t(value));
    RECT clip{};
    const RECT rect = job.Rect(ObjectKind::Barcode, index);
    // job.area must be set by now. A barcode wholly outside it gets an empty clip and so height 0.
    IntersectRect(&clip, &rect, &job.area);
    const int angle = job.Angle(ObjectKind::Barcode, index);
    // A quarter turn lays the bars' height along the horizontal extent. Rect and Angle both allow
    // for landscape already, so they have to be used together.
    unsigned height = angle == 90 || angle == 270 ? std::uint16_t(job.Dots(clip.right) - job.Dots(clip.left))
                                                  : std::uint16_t(job.Dots(clip.bottom) - job.Dots(clip.top));
    file.Put16(std::uint16_t(std::min(height, unsigned(job.traits.barHeightCap))));
    file.Put16(0xF00B);
    const size_t p1 = file.Pos();
    WriteData(file, DataOf(job, section, false), false, false);
    const size_t p2 = file.Pos();
    // Each word takes two bytes, and the numbering marks are counted with the data.
    const unsigned n = std::uint16_t((p2 - p1) / 2);
    // The check digit takes one place in these three codes: code 0 drops from 50 to 49.
    const int most = check && (sym.code == 0 || sym.code == 1 || sym.code == 6) ? sym.maxWords - 1 : sym.maxWords;
    if (n > unsigned(most) || n < unsigned(LeastWords(job, sym.code, check))) {
        job.lib.lastError = kErrBarcodeLength;
        job.lib.overflow = 1;
        return;
    }
    file.Seek(at);
    if (wide)
        file.Put32(value | (n % 256) << 8);
    else
        file.Put16(std::uint16_t(value | n << 9));
    // Back behind the data, or the closing word would overwrite its start.
    file.Seek(p2);
    file.Put16(0xF00A);
}

void WriteCode2DRecord(TdxJob& job, Tq3File& file, unsigned index)
{
    const std::string section = SectionName(ObjectKind::Code2D, index);
    const TdxReader& r = job.tdx;
    Code2D code;
    switch (r.ObjectInt(section, "Protocol")) {
    case 10: code = Code2D::Pdf417; break;
    case 11: code = Code2D::Qr; break;
    case 12: code = Code2D::DataMatrix; break;
    case 15:
        if (job.traits.maxiCode) {
            code = Code2D::Maxi;
            break;
        }
        [[fallthrough]];
    default: job.lib.overflow = 1; return;
    }
    const bool maxi = code == Code2D::Maxi;
    // Where cutNumbering is set, these two codes keep the numbering fields whole in their data,
    // while the others get just the values.
    const CodeData d = DataOf(job, section, code == Code2D::Pdf417 || maxi);
    const unsigned marks = unsigned(d.starts.size() + d.ends.size());
    // Needed before any output, since the record announces its length ahead of the data.
    const unsigned words = CountData(d.text, maxi) + marks;
    const unsigned model = std::uint16_t(r.ObjectInt(section, "Model"));
    const unsigned size = std::uint16_t(r.ObjectInt(section, "Size"));
    switch (code) {
    case Code2D::Pdf417: {
        const int ecc = r.ObjectInt(section, "ECC");
        file.Put16(0xF11C);
        // The 10 covers the words from the module size to the 50, each Put32 being two.
        file.Put16(std::uint16_t(10 + words));
        file.Put16(ModuleSize(job, size));
        file.Put16(std::uint16_t(std::min(model, 2u)));
        file.Put16(0);
        file.Put16(0);
        // Levels 1 to 9 are stored one lower, so 5 becomes 4.
        file.Put32(ecc >= 1 && ecc <= 9 ? std::uint32_t(ecc - 1) : std::uint32_t(std::uint16_t(ecc)));
        file.Put16(std::uint16_t(r.ObjectInt(section, "Column")));
        file.Put16(std::uint16_t(r.ObjectInt(section, "Row")));
        file.Put32(50);
        WriteData(file, d, true, false);
        file.Put16(0xF11D);
        break;
    }
    case Code2D::Qr: {
        const int ecc = r.ObjectInt(section, "ECC");
        file.Put16(0xF11A);
        // Eight words stand before the data, and the 0x005C after it makes nine.
        file.Put16(std::uint16_t(9 + words));
        file.Put16(CellSize(job, size));
        file.Put16(std::uint16_t(std::min(model + 1, 3u)));
        for (int k = 0; k < 4; ++k)
            file.Put16(0);
        file.Put16(std::uint16_t(ecc >= 0 && ecc <= 3 ? ecc + 1 : 2));
        file.Put16(0);
        WriteData(file, d, true, false);
        file.Put16(0x005C);
        file.Put16(0xF11B);
        break;
    }
    case Code2D::DataMatrix:
        file.Put16(0xF11E);
        file.Put16(std::uint16_t(9 + words));
        file.Put16(CellSize(job, size));
        file.Put16(std::uint16_t(std::min(model, 1u)));
        for (int k = 0; k < 7; ++k)
            file.Put16(0);
        WriteData(file, d, true, false);
        file.Put16(0xF11F);
        break;
    case Code2D::Maxi:
        file.Put16(0xF122);
        // The three fixed words are the mode, the zero and the 0x005C before the data.
        file.Put16(std::uint16_t(3 + words));
        file.Put16(model == 2 ? 0 : model == 3 ? 1 : 2);
        file.Put16(0);
        file.Put16(0x005C);
        WriteData(file, d, true, true);
        file.Put16(0xF123);
        break;
    }
}

} // namespace lcx

namespace lcx {
// Opens EscapeWord to other sources, as the unnamed namespace hides it.
std::uint16_t CodeEscapeWord(std::uint8_t b) { return EscapeWord(b); }
} // namespace lcx
