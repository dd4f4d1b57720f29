// Recordsets persisted as XML (the rowset schema form): an s:Schema whose ElementType "row"
// lists the columns (s:AttributeType, with s:datatype dt:type, dt:maxLength, rs:precision,
// rs:scale, rs:maybenull, rs:long, rs:dbtype; rs:name when the XML name differs), then rs:data
// with one z:row per record, each value an attribute (missing: null). Pending changes count as
// made: rows inside rs:insert are read, rs:update gives its new values (not rs:original), rows
// inside rs:delete are left out.
#pragma once

#include "vx/data/provider.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vx::data {

struct PersistLimits {
    std::size_t maxBytes = std::size_t(128) << 20;
    std::size_t maxCells = std::size_t(32) << 20;
    std::size_t maxColumns = 4096;
};

// False, with a reason, for bytes that are no persisted recordset, or one over the limits. A
// value that does not read as its column's type reads as null.
bool ReadPersistedRecordset(std::string_view bytes, const PersistLimits& limits, RowSet* rows,
                            std::u16string* error = nullptr);

} // namespace vx::data
