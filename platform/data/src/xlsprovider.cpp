// The .xls provider over freexl: each worksheet a table, read-only; named ranges unlisted.
#include "providers.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/data/error.h"

#include <freexl.h>
#include <sys/stat.h>

#include <cstdio>

namespace vx::data {

namespace {

constexpr std::uint64_t kMaxXlsBytes = std::uint64_t(512) << 20;
constexpr std::size_t kMaxXlsCells = std::size_t(32) << 20;

struct XlsHandle {
    const void* h = nullptr;
    ~XlsHandle()
    {
        if (h)
            freexl_close(h);
    }
};

[[noreturn]] void Damaged(const std::string& path)
{
    ThrowComError(E_FAIL, u"External table is not in the expected format: '" + vx::WidePath(path) + u"'.");
}

// The library makes cells for every sheet by the dimensions the file states, already when it
// only reads the sheet names: a file of kilobytes stating 65535 x 255 takes it seconds and half a
// gigabyte. So the DIMENSIONS records (type 0x0200, 14 bytes: first and last row, first and last
// column, a zero word) are looked for in the file first: a sheet stated larger than a table may
// be has the file refused before the library sees it.
void CheckStatedDimensions(const std::string& path)
{
    std::string bytes;
    if (ReadSourceFile(path, kMaxXlsBytes, bytes) != SourceRead::Ok)
        return;
    auto u16 = [&](std::size_t at) { return unsigned(std::uint8_t(bytes[at])) | unsigned(std::uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    const std::string tag("\x00\x02\x0e\x00", 4);
    for (std::size_t at = bytes.find(tag); at != std::string::npos && at + 18 <= bytes.size(); at = bytes.find(tag, at + 1)) {
        const std::uint32_t firstRow = u32(at + 4), lastRow = u32(at + 8);
        const unsigned firstCol = u16(at + 12), lastCol = u16(at + 14), reserved = u16(at + 16);
        // Only what reads as a record of the format: rows and columns in order, at most 256
        // columns, the reserved word zero.
        if (reserved != 0 || firstRow > lastRow || firstCol > lastCol || lastCol > 256 || lastCol == 0)
            continue;
        ReadBudget(std::u16string(), vx::WidePath(path)).CheckGrid(lastRow, lastCol);
    }
}

void Open(const std::string& path, XlsHandle* x, bool infoOnly)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        ThrowComError(E_FAIL, u"Could not find file '" + vx::WidePath(path) + u"'.");
    if (std::uint64_t(st.st_size) > kMaxXlsBytes)
        ThrowComError(E_FAIL, u"The file '" + vx::WidePath(path) + u"' is too large to be read.");
    CheckStatedDimensions(path);
    int rc = infoOnly ? freexl_open_info(path.c_str(), &x->h) : freexl_open(path.c_str(), &x->h);
    if (rc != FREEXL_OK)
        Damaged(path);
}

std::vector<std::u16string> SheetNames(const std::string& path)
{
    XlsHandle x;
    Open(path, &x, true);
    unsigned int count = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        Damaged(path);
    std::vector<std::u16string> names;
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(x.h, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            Damaged(path);
        names.push_back(vx::FromUtf8(name));
    }
    return names;
}

// Days from 1899-12-30 of a proleptic Gregorian date.
long DaysOf(int y, int m, int d)
{
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569; // 1970-01-01 is OLE day 25569
}

// freexl gives dates and times as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
Variant DateOf(const char* text, unsigned char type)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    double days = 0;
    if (type == FREEXL_CELL_TIME) {
        if (std::sscanf(text, "%d:%d:%d", &h, &mi, &s) != 3)
            return {};
    } else {
        int n = std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        if (n < 3 || mo < 1 || mo > 12 || d < 1 || d > 31)
            return {};
        days = double(DaysOf(y, mo, d));
    }
    return Variant::Date(days + (h * 3600.0 + mi * 60.0 + s) / 86400.0);
}

SheetGrid ReadSheet(const std::string& path, const std::u16string& sheet)
{
    std::vector<std::u16string> names = SheetNames(path);
    std::size_t which = names.size();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == sheet)
            which = i;
    if (which == names.size())
        Damaged(path);
    unsigned int rows = 0;
    unsigned short cols = 0;
    XlsHandle x;
    Open(path, &x, false);
    if (freexl_select_active_worksheet(x.h, static_cast<unsigned short>(which)) != FREEXL_OK ||
        freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
        Damaged(path);
    // The dimensions are the file's claim: a sheet without columns holds nothing, whatever its
    // rows, and the grid is made only within the caps of a table.
    if (cols == 0)
        rows = 0;
    if (rows != 0 && cols > kMaxXlsCells / rows)
        ThrowComError(E_FAIL, u"The sheet '" + sheet + u"' of '" + vx::WidePath(path) + u"' has too many cells to be read as a table.");
    ReadBudget(SheetTableName(sheet), vx::WidePath(path)).CheckGrid(rows, cols);
    SheetGrid grid(rows, std::vector<Variant>(cols));
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v{};
            if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK)
                continue;
            Variant& out = grid[r][c];
            switch (v.type) {
            case FREEXL_CELL_INT:
                out = Variant::R8(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                out = Variant::R8(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value)
                    out = Variant::Bstr(vx::FromUtf8(v.value.text_value));
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value)
                    out = DateOf(v.value.text_value, v.type);
                break;
            default:
                break;
            }
        }
    return grid;
}

} // namespace

std::unique_ptr<Provider> OpenXlsProvider(const ProviderRequest& req)
{
    std::string path = req.dataSource;
    std::vector<std::u16string> names = SheetNames(path);
    SheetSource source;
    source.names = [names] { return names; };
    source.grid = [path](const std::u16string& sheet) { return ReadSheet(path, sheet); };
    return MakeSheetProvider(std::move(source), req);
}

} // namespace vx::data
