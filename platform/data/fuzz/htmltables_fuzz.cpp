// Reads arbitrary bytes as an HTML file: every table it finds is made rows by the text rules,
// which must give each row one value per column.
#include "vx/data/htmltables.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<vx::data::HtmlTable> tables;
    if (!vx::data::ReadHtmlTables(std::string_view(reinterpret_cast<const char*>(data), size), &tables))
        return 0;
    vx::data::CsvOptions options;
    options.maxCells = 1 << 16;
    for (std::size_t i = 0; i < tables.size() && i < 8; ++i) {
        vx::data::CsvTable t;
        if (!vx::data::HtmlTableToRows(tables[i], options, &t))
            continue;
        if (t.columns.size() > 255)
            abort();
        for (auto& row : t.rows)
            if (row.size() != t.columns.size())
                abort();
    }
    return 0;
}
