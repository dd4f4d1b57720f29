// The seventeen builds of the converter library and what each changes.
#include "lcx/model.h"

namespace lcx {
namespace {

using enum CodeLine;
using enum ExportSet;
using enum KeyNames;
using enum PrintForm;
using enum CsvForm;

// Describes each build of the converter as one row of a constant table and gives access to the
// rows by name or as a full list. Rows are filled by position, so a new ModelInfo field needs a
// value at the same place in every row. K pads the kinds with zeros to four: K(0x100, 0x800)
// becomes 0x100, 0x800, 0, 0. Both lookups return pointers into the table, which lives as long as
// the program, so callers never free them and a Library can keep one.
constexpr std::array<std::uint32_t, 4> K(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0,
                                         std::uint32_t d = 0)
{
    return {a, b, c, d};
}

// name, line, exports, export name, codes, check, header id, byte 4, header length, database name,
// package name, dpi, big-endian body,
// kinds, slots, limits, yes/no, type 5, type 6,
// key names, key count, paper table, entry size, data files, D/3/ first,
// initial text mode, print form, CSV form, end mark, CSV keeps line breaks
constexpr ModelInfo kModels[] = {
    {"LcxZN70", Main, Full, "Lcxxx.dll", {"3135"}, true, 0x3135, 0x30, 64, true, "ZN-70", 300, false,
     K(0x100, 0x200, 0x800), 10, {15, 64, 15}, {0, 1, 0}, 1, LanguageQuery::Main,
     Numbers, 99, PaperTableKind::Keyed, 126, {"Mvd3135a.bin", "Mvd3135.bin"}, true,
     0, Standard, Indexed, true, true},
    {"LcxZN75N", Main, Full, "Lcxxx.dll", {"3235"}, true, 0x3235, 0x30, 64, true, "ZN-75N", 300, false,
     K(0x100, 0x200, 0x800, 0xA00), 10, {15, 64, 15}, {0, 1, 0}, 1, LanguageQuery::Main,
     Numbers, 99, PaperTableKind::Keyed, 126, {"Mvd3235a.bin", "Mvd3235.bin"}, true,
     0, Standard, Indexed, true, true},
    {"LcxWB28N", Main, Full, "Lcxxx.dll", {"3334"}, true, 0x3334, 0x30, 64, false, "WB-28N", 300, false,
     K(0x100, 0x800, 0xA00), 10, {15, 64, 10}, {0, 1, 0}, 1, LanguageQuery::Main,
     Numbers, 99, PaperTableKind::Slots, 126, {"Mvd3334.bin"}, false,
     0, Standard, NothingDone, true, false},
    {"LcxWB64N", Main, Full, "Lcxxx.dll", {"3434"}, true, 0x3434, 0x30, 64, false, "WB-64N", 300, false,
     K(0x100, 0x800, 0xA00), 10, {15, 64, 10}, {0, 1, 0}, 1, LanguageQuery::Main,
     Numbers, 99, PaperTableKind::Slots, 126, {"Mvd3434.bin"}, false,
     0, Standard, NothingDone, true, false},
    {"LcxVX740C", Main, Full, "Lcxxx.dll", {"6230"}, true, 0x6230, 0x30, 64, true, "VX-740C", 360, false,
     K(0x100, 0x200, 0x800), 10, {15, 64, 15}, {0, 1, 0}, 1, LanguageQuery::Main,
     Numbers, 99, PaperTableKind::BuiltInOnly, 48, {}, false,
     0, Chinese, IndexedNoTime, true, true},
    {"LcxVX750CN", Main, Full, "Lcxxx.dll", {"6130"}, true, 0x6130, 0x30, 64, true, "VX-750CN", 360, false,
     K(0x100, 0x200, 0x800, 0xA00), 10, {15, 64, 15}, {0, 1, 0}, 1, LanguageQuery::Main,
     Numbers, 99, PaperTableKind::BuiltInOnly, 48, {}, false,
     0, Chinese, IndexedNoTime, true, true},
    {"LcxWB62", Main, Message, "Lcxxx.dll", {"5030"}, true, 0x5030, 0x30, 64, false, "", 300, false,
     K(0x100, 0x800), 10, {15, 64, 10}, {0, 1, 0}, 1, LanguageQuery::Main,
     Numbers, 99, PaperTableKind::Slots, 126, {"Mvd5030a.bin", "Mvd5030.bin"}, false,
     1, Standard, NothingDone, true, false},
    {"LcxHX48", Main, Message, "Lcxxx.dll", {"3432"}, true, 0x3432, 0x31, 64, false, "", 300, false,
     K(0x100, 0x800), 10, {15, 64, 10}, {0, 1, 0}, 1, LanguageQuery::TextModeOnly,
     Numbers, 99, PaperTableKind::Slots, 126, {"Mvd5030.bin"}, false,
     1, Western1252, NothingDone, true, false},
    {"LcxHX43B", Main, Message, "Lcxxx.dll", {"3532"}, true, 0x3532, 0x31, 64, false, "", 300, false,
     K(0x100, 0x800), 10, {15, 64, 10}, {0, 1, 0}, 1, LanguageQuery::TextModeOnly,
     Numbers, 99, PaperTableKind::Slots, 126, {"Mvd5030.bin"}, false,
     1, Western1252, NothingDone, true, false},
    {"LcxWB33T", Main, Message, "LcxWB33T.dll", {"5130"}, true, 0x5130, 0x00, 64, false, "", 300, false,
     K(0x100, 0x800, 0x900), 10, {15, 64, 10}, {0, 1, 0}, 1, LanguageQuery::LanguageValue,
     Numbers, 36, PaperTableKind::Slots, 105, {"Mvd5130.bin"}, false,
     0, Western1252, NothingFailed, true, false},
    {"LcxHX41", Main, Basic, "LcxHX41.dll", {}, false, 0x4930, 0x00, 64, false, "", 300, false,
     K(0x800), 0, {0, 0, 0}, {0, 0, 0}, 0, LanguageQuery::None,
     Numbers, 8, PaperTableKind::None, 0, {}, false,
     0, Standard, Unsupported, true, false},
    {"LcxFV9", Older, Basic, "LcxFV9.dll", {"5530"}, true, 0x5530, 0x00, 64, false, "", 180, false,
     K(0x100, 0x200, 0x800), 0, {0, 0, 0}, {0, 0, 1}, 0, LanguageQuery::None,
     DataDigits, 10, PaperTableKind::None, 0, {}, false,
     0, Standard, Coded, true, false},
    {"LcxVX440", Older, Basic, "LcxVX440.dll", {}, false, 0x6330, 0x00, 128, false, "", 180, false,
     K(0x100), 0, {0, 0, 0}, {0, 0, 1}, 0, LanguageQuery::None,
     PfFromOne, 9, PaperTableKind::None, 0, {}, false,
     0, Standard, Coded, true, false},
    {"LcxVX620", Older, Basic, "LcxVX620.dll", {"5830"}, true, 0x4930, 0x00, 64, false, "", 180, true,
     K(0x100, 0x200, 0x800), 0, {0, 0, 15}, {0, 0, 1}, 0, LanguageQuery::LanguageAndCodePage,
     PfFromZero, 10, PaperTableKind::None, 0, {}, false,
     0, Standard, Coded, false, false},
    {"LcxVX205", Older, Basic, "LcxVX205.dll", {"4C30", "4D30", "3430"}, true, 0x4930, 0x00, 64, false, "", 180,
     true, K(0x100, 0x200, 0x800), 0, {0, 0, 15}, {0, 0, 1}, 0, LanguageQuery::LanguageValue,
     PfFromZero, 10, PaperTableKind::None, 0, {}, false,
     0, Standard, Coded, false, false},
    {"LcxFV8", Older, Basic, "LcxVX730.dll", {"4C30", "4D30", "3430"}, true, 0x4930, 0x00, 64, false, "", 180,
     true, K(0x100, 0x200, 0x800), 0, {0, 0, 0}, {0, 0, 0}, 0, LanguageQuery::None,
     DataDigits, 10, PaperTableKind::None, 0, {}, false,
     0, Standard, Coded, false, false},
    {"LcxVX730", Older, Basic, "LcxVX730.dll", {"4930"}, true, 0x4930, 0x00, 64, false, "", 360, false,
     K(0x100, 0x200, 0x800), 0, {0, 0, 0}, {0, 0, 0}, 0, LanguageQuery::None,
     PfFromOne, 8, PaperTableKind::None, 0, {}, false,
     0, Standard, Coded, false, false},
};

} // namespace

// Looks a build up by the first column, matching the whole name and its case. The name is the
// column to search by because others repeat: LcxFV8 and LcxVX730 share an export name, LcxVX205
// and LcxFV8 share their codes, and several rows share header id 0x4930. The library also compares
// some names directly, such as LcxWB28N for its built-in paper rows, so renaming a row here means
// changing those comparisons too.
const ModelInfo* FindModel(std::string_view name)
{
    // The loop variable must stay a reference; with a copy, the returned address would point to a
    // local that is gone after the return.
    for (const ModelInfo& m : kModels)
        if (m.name == name)
            return &m;
    // An unknown name gives null, so the caller has to test the result before using it.
    return nullptr;
}

// Returns one pointer for each row, in table order. The array itself is the caller's own copy, but
// the pointers lead to the same rows that FindModel returns, so addresses from the two can be
// compared.
std::array<const ModelInfo*, 17> AllModels()
{
    // Ties the table to the array size in the return type. With one row more, the loop would leave
    // the last build out; with one fewer, it would read past the end of the table. Adding or
    // removing a build therefore means changing the number here, in the return type and in the
    // local array.
    static_assert(std::size(kModels) == 17);
    std::array<const ModelInfo*, 17> all{};
    // Runs over the array's size, which the assertion above makes equal to the row count, so no
    // null pointer is left in the result.
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = &kModels[i];
    return all;
}

} // namespace lcx
