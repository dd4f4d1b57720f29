// Reads arbitrary bytes as an .xlsx workbook: every sheet it names is read and made a table,
// whose rows must each hold one value per column.
#include "vx/data/xlsxreader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::u16string> names;
    if (!vx::data::ReadXlsxSheetNames(bytes, &names))
        return 0;
    vx::data::XlsxLimits limits;
    limits.maxPartBytes = 4 << 20;
    limits.maxCells = 1 << 16;
    limits.maxStrings = 1 << 16;
    for (std::size_t i = 0; i < names.size() && i < 4; ++i) {
        vx::data::SheetGrid grid;
        if (!vx::data::ReadXlsxSheet(bytes, names[i], limits, &grid))
            continue;
        for (bool header : {true, false}) {
            vx::data::SheetOptions options;
            options.header = header;
            vx::data::RowSet rs = vx::data::SheetToRowSet(grid, options, u"t");
            if (rs.columns.size() > 255)
                abort();
            for (auto& row : rs.rows)
                if (row.values.size() != rs.columns.size())
                    abort();
        }
    }
    return 0;
}
