// The office add-ins' hand-over block as the editor reads it: a status word in bytes 0 to 3,
// then UTF-16 records, each introduced by U+0002, fields ended by U+0001 (title, body, code,
// six memos). The block arrives as a memory file over the editor's socket (request 0x4F1,
// vx/ipc/editorrequests.h).
#pragma once
#include "vx/base/cstring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

constexpr int VX_ADDIN_FIELD_COUNT = 9;
// Longer fields are cut to this many characters.
constexpr int VX_ADDIN_FIELD_MAX = 1700;
// The status word the editor leaves: shown after the hand-over, or printed and ended.
constexpr std::uint32_t VX_ADDIN_STATUS_SHOWN = 1;
constexpr std::uint32_t VX_ADDIN_STATUS_DONE = 0;

struct VxAddinRecord {
    // Title, body, code, memo 1 to 6; those past present were not in the record.
    std::array<CString, VX_ADDIN_FIELD_COUNT> fields;
    int present = 0;
};

// The records of a block of size bytes (its real size) whose text ends at byteLength. The
// length is taken down to even; the zero character that ends the text is written there only
// when it fits inside the block, otherwise (and for a length below 4) nothing is read and
// nothing written. The text before the first U+0002 is skipped.
std::vector<VxAddinRecord> VxReadAddinRecords(std::uint8_t* block, std::size_t size, std::uint64_t byteLength);

// Bytes 0 to 3, little-endian; false for a block shorter than that.
bool VxWriteAddinStatus(std::uint8_t* block, std::size_t size, std::uint32_t status);
std::uint32_t VxReadAddinStatus(const std::uint8_t* block, std::size_t size);

// Field name -> text for one record: items 1 to 9 of the label list's names (string 12801)
// against title, body, code and the memos; fields the record did not have are left out.
std::vector<std::pair<CString, CString>> VxAddinFieldMap(const VxAddinRecord& record, const CString& names);
