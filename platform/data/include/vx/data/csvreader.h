// Delimited text read with the text driver's rules: the byte-order mark decides the encoding
// (FF FE UTF-16LE, EF BB BF UTF-8; without one, UTF-8 when the bytes are valid UTF-8, else the
// ANSI code page: vx::OutsideTextCodePage), fields are split at the one
// delimiter with double quotes around fields that hold it, a line break or a quote (doubled),
// the first line may hold the names, and each column's type is guessed from the first rows.
#pragma once

#include "vx/data/adodefs.h"
#include "vx/data/variant.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

struct CsvOptions {
    char16_t delimiter = u',';
    bool header = true;     // HDR=YES
    int maxScanRows = 25;   // rows read to guess the types; 0 means every row
    // Caps on what one file may make; a larger one is refused, never half read.
    std::size_t maxBytes = std::size_t(512) << 20;
    std::size_t maxCells = std::size_t(32) << 20;
};

struct CsvColumn {
    std::u16string name;
    DataTypeEnum type = adVarWChar; // adInteger, adDouble, adDate, adVarWChar or adLongVarWChar
    long definedSize = 255;
};

enum class TextEncoding { Ansi, Utf8, Utf16 };

struct CsvTable {
    std::vector<CsvColumn> columns;
    std::vector<std::vector<Variant>> rows;
    TextEncoding encoding = TextEncoding::Ansi;
};

// Decodes the file's bytes by its byte-order mark (which is dropped) or, without one, by
// whether they are valid UTF-8; an odd last byte of UTF-16 text is dropped.
std::u16string DecodeText(std::string_view bytes, TextEncoding* encoding = nullptr);

// Reads a whole file's bytes into a table. Never fails on ragged or truncated text: a short
// line gives nulls for the missing fields, fields beyond the columns found while scanning are
// dropped, an open quote runs to the end of the file. Returns false, with a reason, only for
// input over the caps.
//
// Types: a column whose scanned values (blank ones aside) are all whole numbers within 32 bits
// is adInteger, all numbers adDouble, all dates or times adDate; anything else is text,
// adLongVarWChar when a scanned value is over 255 characters. A value that does not fit its
// column's type reads as null, and so does every blank field. Names: HDR=NO or a blank name
// gives F1..Fn (by position); '.' in a name becomes '#', and a name used before gets F and its
// position. At most 255 columns.
bool ReadCsv(std::string_view bytes, const CsvOptions& options, CsvTable* table, std::u16string* error = nullptr);

// The delimiter of a text driver "Format" value: "CSVDelimited" ',', "TabDelimited" tab,
// "Delimited(x)" x; 0 for anything else.
char16_t DelimiterOfFormat(std::u16string_view format);
// The machine's text driver format (HKLM "SOFTWARE\Microsoft\Jet\4.0\Engines\Text" value
// "Format", then the two Access Connectivity Engine keys), empty when none is set.
std::u16string TextDriverFormat();

} // namespace vx::data
