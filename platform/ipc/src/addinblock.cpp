/*
 * Reads and writes a memory block that holds a 32-bit status word followed by UTF-16 text from
 * byte 4. The reader cuts the text into records and the records into fields, and the field mapper
 * then pairs one record's fields with names from a comma-separated list. The status functions
 * touch the first four bytes alone, so the text and the status can be handled independently. No
 * state is kept between calls; the caller owns the block and vouches for its mapped size.
 */
#include "vx/ipc/addinblock.h"

#include <algorithm>
#include <string>

namespace {

constexpr char16_t kRecordMark = 0x0002;
constexpr char16_t kFieldEnd = 0x0001;

// Reads a low-byte-first code unit; the caller must make sure that offset + 1 is still inside the
// block.
char16_t CharAt(const std::uint8_t* block, std::size_t offset)
{
    return char16_t(block[offset] | (block[offset + 1] << 8));
}

VxAddinRecord SplitRecord(const std::u16string& text)
{
    VxAddinRecord record;
    std::size_t start = 0;
    while (record.present < VX_ADDIN_FIELD_COUNT) {
        const std::size_t end = text.find(kFieldEnd, start);
        const std::u16string field = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        record.fields[std::size_t(record.present)] =
            CString(field.substr(0, std::size_t(VX_ADDIN_FIELD_MAX)).c_str(), int(std::min<std::size_t>(field.size(), VX_ADDIN_FIELD_MAX)));
        ++record.present;
        // A separator at the very end adds no empty field: "a", 0x0001, "b", 0x0001 gives present
        // = 2. An empty text still gives one empty field.
        if (end == std::u16string::npos || end + 1 >= text.size())
            break;
        start = end + 1;
    }
    return record;
}

// The items of a comma-separated list.
std::vector<CString> SplitNames(const CString& names)
{
    std::vector<CString> out;
    int start = 0;
    for (;;) {
        const int comma = names.Find(u',', start);
        // Empty items are kept because the mapper goes by position: "a,,b" gives three items.
        out.push_back(names.Mid(start, comma < 0 ? names.GetLength() - start : comma - start));
        if (comma < 0)
            break;
        start = comma + 1;
    }
    return out;
}

} // namespace

std::vector<VxAddinRecord> VxReadAddinRecords(std::uint8_t* block, std::size_t size, std::uint64_t byteLength)
{
    std::vector<VxAddinRecord> records;
    // A text ends on a whole character; it starts after the status word, and its closing zero
    // must fit inside what was really mapped.
    const std::uint64_t length = byteLength & ~std::uint64_t(1);
    // length > size is tested before the subtraction, which would otherwise wrap. A byteLength of
    // 11 becomes 10 and needs a size of at least 12.
    if (!block || length < 4 || length > size || size - length < 2)
        return records;
    block[length] = 0;
    block[length + 1] = 0;
    std::size_t pos = 4;
    bool first = true;
    while (pos < length && CharAt(block, pos) != 0) {
        std::u16string record;
        while (pos < length) {
            const char16_t c = CharAt(block, pos);
            if (c == 0)
                break;
            pos += 2;
            if (c == kRecordMark)
                break;
            record.push_back(c);
        }
        // The first record is read past but not returned, so a text with one record gives an empty
        // result.
        if (!first)
            records.push_back(SplitRecord(record));
        first = false;
    }
    return records;
}

bool VxWriteAddinStatus(std::uint8_t* block, std::size_t size, std::uint32_t status)
{
    if (!block || size < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        block[i] = std::uint8_t(status >> (8 * i));
    return true;
}

std::uint32_t VxReadAddinStatus(const std::uint8_t* block, std::size_t size)
{
    // A missing or short block gives 0, the same as a stored status of 0.
    if (!block || size < 4)
        return 0;
    return std::uint32_t(block[0]) | std::uint32_t(block[1]) << 8 | std::uint32_t(block[2]) << 16 |
           std::uint32_t(block[3]) << 24;
}

std::vector<std::pair<CString, CString>> VxAddinFieldMap(const VxAddinRecord& record, const CString& names)
{
    std::vector<std::pair<CString, CString>> map;
    const std::vector<CString> items = SplitNames(names);
    // Item 0 is the date, which a single record does not carry into the label.
    for (int i = 0; i < VX_ADDIN_FIELD_COUNT && i + 1 < int(items.size()); ++i) {
        // Title, body and code always; a memo only when the record had it.
        if (i >= 3 && i >= record.present)
            continue;
        map.emplace_back(items[std::size_t(i + 1)], record.fields[std::size_t(i)]);
    }
    return map;
}

