// The CSV dialect the converters accept, the table read from it and the database transfer file.
#pragma once

#include "lcx/library.h"
#include "lcx/tq3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lcx {

// No body holds more records or fields than these; lines beyond them are counted, not kept, so
// that a huge file cannot exhaust memory.
constexpr size_t kMaxKeptRecords = 65000;
constexpr size_t kMaxKeptFields = 65000;

// The kept records, one per logical line, with their fields as read. The fields' bytes lie one
// after another in one buffer, so that a large file costs no allocation per record or field.
struct CsvTable {
    std::string cells;                // every kept field's bytes, each followed by a TAB
    // 32 bits: the input is at most 1 GiB.
    std::vector<std::uint32_t> cellEnds;     // where each kept field ends in cells (at its TAB)
    std::vector<std::uint32_t> recordFirst;  // each kept record's first field in cellEnds
    size_t fieldCount = 0;            // F0: of the first line with a field
    size_t lineCount = 0;             // N

    size_t RecordCount() const { return recordFirst.size(); }
    size_t FieldsOf(size_t record) const;
    // Field j of record i, empty where a short line has none.
    std::string_view Field(size_t record, size_t field) const;
    // The fields of record i; none past the last record.
    std::vector<std::string> Record(size_t record) const;
};

struct CsvDialect {
    bool keepBreaks = true;  // main form: one final line feed goes; else fields cut at CR/LF
    bool endMark = true;     // a line holding "[Template]" and no "," ends the table
};

CsvDialect DialectOf(const ModelInfo& model);

// Appends one logical line's record.
void SplitCsvLine(std::string_view line, const CsvDialect& dialect, CsvTable& table);
// Reads the whole text (file bytes); text-mode rules applied here.
void ReadCsvText(std::string_view bytes, const CsvDialect& dialect, CsvTable& table);
// false (error 1) when the file cannot be opened; error 4 when it is too large to hold.
bool ReadCsvTable(Library& lib, const std::string& path, CsvTable& table);

void WriteIndexedBody(const Library& lib, const CsvTable& table, Tq3File& file, bool withTime);

// The older code line: every cell as printer words. Coded: field count, record count (at most
// 1000), cells with 0x1820 between them and 0x1821 after each record. LcxVX730: its own words
// (at most 10000 records), placement and attribute blocks around rows and fields.
void WriteCodedBody(const Library& lib, const CsvTable& table, Tq3File& file);
void WriteVx730DatabaseBody(const Library& lib, const CsvTable& table, Tq3File& file);

int ConvertCsv(Library& lib, const char* source, const char* destination);

} // namespace lcx
