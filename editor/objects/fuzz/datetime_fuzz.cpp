// Reads the input as a holiday file, as the oldest files' date/time record, as the lbl records
// of a date/time field and a calendar, and as a format pattern with kanji numerals.
#include "vx/base/registry.h"
#include "vx/document/lblfile.h"
#include "vx/document/legacyimport.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/objects/calendarobj.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/holiday.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <class T>
void LoadRecord(const uint8_t* data, size_t size, DWORD version)
{
    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), UINT(bytes.size()));
    SetArchiveVersion(version);
    try {
        CArchive ar(&file, CArchive::load, 4096);
        T obj(RECT{0, 0, 100, 100});
        obj.Serialize(ar);
        CString text;
        obj.GetText(text);
    } catch (...) {
        // A short or lying record ends the reading; nothing else may happen.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Settings and the holiday file stay private to the fuzzer.
    static char folder[] = "/tmp/datetime_fuzz-XXXXXX";
    if (!mkdtemp(folder))
        return 0;
    const std::string root = folder;
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    vx::SetRegistryRoots(root + "/config/hkcu", root + "/hklm");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    (void)vx::ParseHolidayText(std::string(reinterpret_cast<const char*>(data), size));

    LegacyRecordHeader header;
    header.raw.assign(122, 0);
    header.raw[106] = 0xD0;
    header.raw[107] = 0x02;
    {
        CDateTimeObj legacy(RECT{0, 0, 100, 100});
        (void)legacy.ReadLegacy(data, size, header, size && (data[0] & 1) ? 2 : 1);
        CString text;
        legacy.GetText(text);
    }
    LoadRecord<CDateTimeObj>(data, size, size && (data[0] & 2) ? 80 : 66);
    LoadRecord<CCalendarObj>(data, size, 80);

    std::u16string pattern;
    for (size_t i = 0; i + 1 < size && pattern.size() < 64; i += 2)
        pattern += char16_t(data[i] | (data[i + 1] << 8));
    CString p(pattern.c_str());
    CString formatted = vx::FormatDateTimePattern(p, 2024, 2, 29, 13, 5, size && (data[0] & 4));
    vx::ToKanjiNumerals(formatted);
    vx::ToFullWidthDigits(formatted);
    (void)vx::ApplyJapaneseEra(p, 1989, 1, 8);
    return 0;
}
