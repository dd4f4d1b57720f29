// tdx templates to template transfer files (data kind 0x100) in the main code line: the
// reading layer, the units and the print area, and the writers of the body.
#pragma once

#include "lcx/library.h"
#include "lcx/tq3.h"
#include "vx/base/inifile.h"
#include "vx/base/types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lcx {

enum class ObjectKind { Text, Barcode, Code2D, Image };

// "Text3", "Barcode1", "2DBarcode2", "Image1".
std::string SectionName(ObjectKind kind, unsigned index);

// "%d,%d,..." as the C library scans it: each number may have leading blanks and a sign, the
// commas must follow the numbers directly. Fills out[0..] and returns how many were read.
int ScanDecimals(std::string_view text, int* out, int count);

// One template file, read once for the whole conversion through the shared INI codec.
class TdxReader {
public:
    TdxReader(const Library& lib, const std::string& path);

    const std::string& Path() const { return path_; }
    // The drive and folder part of the path, with its separator; empty for a bare name.
    std::string Folder() const;

    // The value as ANSI bytes, or nothing when the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Long reads: 1023 bytes for "Text" and "Data", 999 for the other keys.
    std::string Long(std::string_view section, std::string_view key) const;
    // A file name the value gives, as the file system spells it (UTF-8): ANSI bytes would miss
    // a file whose name has letters beyond ASCII. Empty when the key is missing.
    std::string FileName(std::string_view section, std::string_view key) const;
    // "Template" integers: missing 0, unparsable or over-long -1.
    int TemplateInt(std::string_view key) const;
    // Object integers and hexadecimal values: missing, unparsable or over-long 0.
    int ObjectInt(std::string_view section, std::string_view key) const;
    unsigned ObjectHex(std::string_view section, std::string_view key) const;
    // "%d,..." of a short read with the given default; fields not parsed keep -1.
    void ReadNumbers(std::string_view section, std::string_view key, std::string_view fallback, int* out,
                     int count) const;

private:
    std::optional<std::string> Short(std::string_view section, std::string_view key) const;

    unsigned ansiPage_;
    bool shortLongReads_;  // long reads of 260 bytes but for "Text"
    std::string path_;
    std::optional<vx::IniDocument> doc_;
    // The file's section names, trimmed and folded as the reader compares them, so that the
    // many reads of objects a count names but the file lacks stay cheap.
    std::set<std::u16string> sections_;
};

struct FontValue {
    std::string face;
    std::array<int, 7> n{};  // F1 vertical, F2 bold, F3 italic, F4, F5, F6 size, F7 effect
};

// The per-build values of the template conversion.
struct TemplateTraits {
    int titleWords = 15;
    bool paperTail = true;          // the body ends with the paper entry and the local time
    int fixedMargin = -1;           // the centring margin in dots when the build fixes it
    int inversion = 0;              // 0 none, 1 paper ids 365 and 376, 2 paper id 365 only
    std::uint16_t placementLow = 1; // low bits of the code and image placement words
    int lengthCap = 11811;          // one metre of label in dots
    int barForm = 0;                // barcode parameters: 0 32-bit, 1 form A, 2 form B (16-bit)
    bool leastTable2 = false;       // the least data words of table L2
    int barHeightCap = 1164;
    bool dataBar = true;            // GS1 DataBar ("Protocol" 12)
    bool maxiCode = true;
    bool cutNumbering = false;      // numbering fields in code data cut down to their text
    int rasterDots = 1280;          // dots of a template image line at most
    int rasterLines = 11811;        // lines of a template image at most
    bool compact = false;           // the compact template form of LcxWB33T
};
TemplateTraits TraitsOf(const ModelInfo& model);

// Room of the object section, counted from its start.
constexpr size_t kRoomLimit = 21382;
constexpr int kListLimit = 50;

// Everything one conversion reads once and shares between the writers.
struct TdxJob {
    TdxJob(Library& library, const TdxReader& reader);

    Library& lib;
    const TdxReader& tdx;
    TemplateTraits traits;
    TextState text;
    int R = 300;
    int U = 0;
    bool landscape = false;
    int W = 9999;
    int L = 9999;
    int paperId = 0;
    int orientation = 0;  // as read
    PaperValues paper;
    PaperEntry entry{};  // the matching entry, else the table's first, else zeros
    std::uint16_t T = 0, B = 0, D = 0, I = 0;
    RECT area{};
    unsigned objectCount = 0;
    // File positions of the raster-offset fields of the first 50 images; 0 none.
    std::array<size_t, kListLimit> slots{};
    // Column names of the template's database file, read at the first use.
    std::optional<std::vector<std::string>> columns;

    int Dots(int v) const { return MulDiv(v, R, U); }
    // The object's "Rect" and "Rotate" in tape coordinates.
    RECT Rect(ObjectKind kind, unsigned index) const;
    int Angle(ObjectKind kind, unsigned index) const;
    FontValue Font(unsigned textIndex) const;
    // Kind and 1-based index of list index i.
    std::pair<ObjectKind, unsigned> ListObject(unsigned i) const;
    unsigned Total() const { return unsigned(T) + B + D + I; }
    // The print area, once the counts and the paper values are known.
    void ComputePrintArea();
};

// Resident font id of a face name: the printer's names first, then the installed family.
int ResidentFont(const Library& lib, std::string_view face);

// How a build writes text content.
struct TextForm {
    size_t room = kRoomLimit;
    bool dateRecords = false;  // date and time fields as records (else one space ends the text)
    bool breakEnds = false;    // a line break ends the text (else it repeats the attribute block)
};
TextForm TextFormOf(const ModelInfo& model);

// The printer's code of a date or time format (16 when none matches); extended: the table of
// the build that writes date records.
int DateFormatCode(std::string_view format, bool extended);
// The date or time record of the field whose marker starts at s; the position after it.
size_t WriteDateField(Tq3File& file, std::string_view text, size_t s, size_t start, const TextForm& form,
                      const TextState& state);

// The writers of the body.
void WriteTextAttribute(const TdxJob& job, Tq3File& file, unsigned textIndex);
void WriteTextContent(const TdxJob& job, Tq3File& file, unsigned textIndex, size_t start);
void WriteTextContent(const TdxJob& job, Tq3File& file, unsigned textIndex, size_t start, const TextForm& form);
void WriteObjectSection(TdxJob& job, Tq3File& file);
void WriteObjectList(TdxJob& job, Tq3File& file);
void WriteTitle(const TdxJob& job, Tq3File& file);
void WriteImages(TdxJob& job, Tq3File& file);
void WriteTemplateBody(TdxJob& job, Tq3File& file);
// The compact form: texts only, four-word object records, the first image only.
void WriteCompactBody(TdxJob& job, Tq3File& file);
// The resident font, style and direction of a text packed into the compact attribute word.
std::uint16_t CompactAttribute(const TdxJob& job, unsigned textIndex);

// Code data with its numbering fields expanded: the text and where each field's text starts
// and ends.
struct CodeData {
    std::string text;
    std::vector<size_t> starts;
    std::vector<size_t> ends;
};
CodeData SplitCodeData(std::string_view data);
// The numbering fields cut down to their shown text, without marks.
std::string CutNumbering(std::string_view data);
// "'{{'" and "'}}'" back to the braces.
void UndoBraceEscapes(std::string& text);
// Text search helpers shared by texts and code data.
size_t FindClosing(std::string_view text, size_t from);
size_t FindComma(std::string_view text, size_t from);

// Code records after their placement and attribute blocks; they set the overflow flag for
// what the build cannot print (and error 17 for a barcode data length out of its limits).
void WriteBarcodeRecord(TdxJob& job, Tq3File& file, unsigned index);
void WriteCode2DRecord(TdxJob& job, Tq3File& file, unsigned index);

// The column of the template's database that the object's "FieldName" names; 0xFFFF none.
std::uint16_t DatabaseColumn(TdxJob& job, const std::string& section);
// The word of the code data escape of a backslash and b.
std::uint16_t CodeEscapeWord(std::uint8_t b);
// Shared by the template bodies of the older code line and of LcxVX730:
// r cut to the print area, all zeros when nothing of it is left;
RECT ClipToArea(const RECT& r, const RECT& area);
// a picture file the template names: a bare or relative name lies beside the template;
std::string PictureName(const TdxJob& job, std::string name);
// the least left and the greatest right edge of the texts, the barcodes and the first image
// (2048 and 0 when there are none);
struct ObjectExtent {
    int least = 2048, most = 0;
};
ObjectExtent OlderObjectExtent(const TdxJob& job);
// a table of one zero 32-bit length per section at the current position (its position);
size_t ReserveSectionTable(Tq3File& file, size_t sections);
// each section written at the file's end, in order, and its length put into the table.
void WriteSections(Tq3File& file, size_t table, std::initializer_list<std::function<void()>> sections);
// The template body of LcxVX620, LcxVX205, LcxFV8, LcxFV9 and LcxVX440.
void WriteOlderTemplateBody(TdxJob& job, Tq3File& file);
// The template body of LcxVX730: object section, object list and one image, no preview.
void WriteVx730TemplateBody(TdxJob& job, Tq3File& file);

// The trailing number of an object name (up to four digits), 0xFFFF when it has none.
unsigned NameNumber(std::string_view name);
// Ranks 1..m of the first m = min(total mod 256, 50) objects by their names' numbers.
std::vector<std::uint8_t> RankObjects(const TdxJob& job);

} // namespace lcx
