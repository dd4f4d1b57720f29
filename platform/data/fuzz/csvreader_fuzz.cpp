// Reads arbitrary bytes as delimited text. The first byte picks the delimiter, the header
// setting and the rows scanned; every row must come back with one value per column.
#include "vx/data/csvreader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char16_t delimiters[] = {u',', u';', u'\t', u' ', u'|', u'"', u'\n', u'\u00e9'};
    vx::data::CsvOptions options;
    options.delimiter = delimiters[data[0] & 7];
    options.header = (data[0] & 8) != 0;
    options.maxScanRows = (data[0] >> 4) & 3;
    options.maxBytes = 1 << 20;
    options.maxCells = 1 << 16;
    vx::data::CsvTable table;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!vx::data::ReadCsv(bytes, options, &table))
        return 0;
    if (table.columns.size() > 255)
        abort();
    for (auto& row : table.rows)
        if (row.size() != table.columns.size())
            abort();
    return 0;
}
