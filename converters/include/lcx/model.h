// The identity of one converter build: what each per-model library changes of the shared code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lcx {

enum class CodeLine { Main, Older };
// Full: all eleven exports; Message: without the two package exports; Basic: seven exports.
enum class ExportSet { Full, Message, Basic };
enum class KeyNames { Numbers, DataDigits, PfFromOne, PfFromZero };
enum class LanguageQuery { Main, TextModeOnly, LanguageValue, LanguageAndCodePage, None };
enum class PaperTableKind { Keyed, Slots, BuiltInOnly, None };
enum class PrintForm { Standard, Chinese, Western1252 };
enum class CsvForm { Indexed, IndexedNoTime, NothingDone, NothingFailed, Unsupported, Coded };

enum : std::uint32_t {
    kKindTemplate = 0x100,
    kKindDatabase = 0x200,
    kKindImage = 0x800,
    kKindMessage = 0x900,
    kKindA00 = 0xA00,
};

struct ModelInfo {
    std::string_view name;          // "LcxZN70"
    CodeLine line;
    ExportSet exports;
    std::string_view exportName;    // the name the library gives itself
    // Codes that a source's "PrinterID" may be; none with checkCode false.
    std::array<std::string_view, 3> codes;
    bool checkCode;
    std::uint16_t headerPrinterId;
    std::uint8_t headerByte4;
    std::uint16_t headerLength;
    bool databaseNameInHeader;
    std::string_view packageName;   // empty: no packages
    int resolution;
    bool bigEndianBody;

    // QueryInfo
    std::array<std::uint32_t, 4> supportedKinds;  // 0 ends the list
    int messageSlots;                             // type 2
    std::array<int, 3> textLimits;                // type 3, values 0 / 1 / 2
    std::array<int, 3> yesNo;                     // type 4, values 0 / 1 / 2
    int type5;
    LanguageQuery languageQuery;                  // type 6

    // GetKeyInfo
    KeyNames keyNames;
    unsigned keyCount;

    // Paper data
    PaperTableKind paperTable;
    int paperEntrySize;                           // 126, or 105 in the builds with short entries
    std::array<std::string_view, 2> dataFiles;    // loaded in this order
    bool dataInSubfolder3;                        // try D/3/ first

    int initialTextMode;
    PrintForm printForm;

    CsvForm csvForm;
    bool csvEndMark;                              // "[Template]" ends the table
    bool csvKeepsBreaks;                          // main form: only one final line feed goes
};

// Every build, in the order of the build list; nullptr for an unknown name.
const ModelInfo* FindModel(std::string_view name);
std::array<const ModelInfo*, 17> AllModels();

inline bool Supports(const ModelInfo& m, std::uint32_t kind)
{
    for (auto k : m.supportedKinds)
        if (k != 0 && k == kind)
            return true;
    return false;
}
inline bool ConvertsMessages(const ModelInfo& m) { return m.exports != ExportSet::Basic; }
inline bool WritesPackages(const ModelInfo& m) { return m.exports == ExportSet::Full; }

} // namespace lcx
