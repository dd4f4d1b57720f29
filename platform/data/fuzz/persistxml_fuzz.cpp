// Reads arbitrary bytes as a persisted recordset, whose rows must each hold one value per
// column.
#include "vx/data/persistxml.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::data::PersistLimits limits;
    limits.maxCells = 1 << 16;
    vx::data::RowSet rs;
    if (!vx::data::ReadPersistedRecordset(std::string_view(reinterpret_cast<const char*>(data), size), limits, &rs))
        return 0;
    for (auto& row : rs.rows)
        if (row.values.size() != rs.columns.size())
            abort();
    return 0;
}
