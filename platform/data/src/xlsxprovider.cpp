// The spreadsheet providers' common part (each sheet a table "Sheet1$", read-only) and the
// .xlsx provider over our reader.
#include "providers.h"

#include "vx/base/crt.h"
#include "vx/base/fsutil.h"
#include "vx/data/error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace vx::data {

namespace {

// 512 MiB, applied on each read of the file, since the whole workbook is held in memory while it
// is parsed.
constexpr std::uint64_t kMaxWorkbookBytes = std::uint64_t(512) << 20;

[[noreturn]] void NoTable(std::u16string_view name)
{
    ThrowComError(DB_E_NOTABLE, u"The database engine could not find the object '" + std::u16string(name) +
                                    u"'. Make sure the object exists and that you spell its name and the path name correctly.");
}

bool IsYes(std::u16string_view v) { return vx::CompareNoCase(v, u"YES") == 0 || v == u"1" || vx::CompareNoCase(v, u"TRUE") == 0; }

class SheetProvider : public Provider {
public:
    SheetProvider(SheetSource source, SheetOptions options) : source_(std::move(source)), options_(options) {}

    bool IsWritable() const override { return false; }

    std::vector<TableInfo> ListTables() override
    {
        std::vector<TableInfo> out;
        for (auto& s : source_.names())
            out.push_back(TableInfo{SheetTableName(s), u"TABLE"});
        return SortedByName(std::move(out));
    }

    TableSchema DescribeTable(std::u16string_view name) override { return DescribeByReading(*this, name); }

    RowSet ReadTable(std::u16string_view name) override
    {
        std::u16string sheet = SheetOf(name);
        RowSet rs = SheetToRowSet(source_.grid(sheet), options_, name);
        return rs;
    }

private:
    // "Sheet1$" or "'My Sheet$'", matched ignoring case; a name without '$' would be a named
    // range, which is not listed.
    std::u16string SheetOf(std::u16string_view table)
    {
        std::u16string n(table);
        // Strips the outer quotes and folds doubled inner ones: 'Bob''s$' becomes Bob's$. The i +
        // 2 test keeps the closing quote from being taken as half of a pair.
        if (n.size() >= 2 && n.front() == u'\'' && n.back() == u'\'') {
            std::u16string inner;
            for (std::size_t i = 1; i + 1 < n.size(); ++i) {
                inner.push_back(n[i]);
                if (n[i] == u'\'' && i + 2 < n.size() && n[i + 1] == u'\'')
                    ++i;
            }
            n = inner;
        }
        if (n.empty() || n.back() != u'$')
            NoTable(table);
        n.pop_back();
        // Returns the workbook's own spelling, not the caller's, because the readers behind grid()
        // compare sheet names exactly. "SHEET1$" thus yields "Sheet1".
        for (auto& s : source_.names())
            if (vx::CompareNoCase(s, n) == 0)
                return s;
        NoTable(table);
    }

    SheetSource source_;
    SheetOptions options_;
};

std::string ReadWorkbook(const std::string& path)
{
    std::string bytes;
    // Missing and TooLarge both throw, so bytes is returned only after a full read.
    switch (ReadSourceFile(path, kMaxWorkbookBytes, bytes)) {
    case SourceRead::Missing:
        ThrowComError(E_FAIL, u"Could not find file '" + vx::WidePath(path) + u"'.");
    case SourceRead::TooLarge:
        ThrowComError(E_FAIL, u"The file '" + vx::WidePath(path) + u"' is too large to be read.");
    case SourceRead::Ok:
        break;
    }
    return bytes;
}

[[noreturn]] void Damaged(const std::string& path, const std::u16string& why)
{
    ThrowComError(E_FAIL, u"External table is not in the expected format: '" + vx::WidePath(path) + u"'. " + why);
}

} // namespace

std::unique_ptr<Provider> MakeSheetProvider(SheetSource source, const ProviderRequest& req)
{
    SheetOptions options;
    // When HDR is given, any value other than yes, 1 or true turns the header row off; without it
    // the default of SheetOptions holds.
    if (req.extended.Has(u"HDR"))
        options.header = IsYes(req.extended.Get(u"HDR"));
    // A value that does not begin with a number, is negative or overflows int leaves the default
    // in place.
    if (req.extended.Has(u"MaxScanRows")) {
        std::u16string v = req.extended.Get(u"MaxScanRows");
        std::string n(v.begin(), v.end());
        int rows = 0;
        auto r = std::from_chars(n.data(), n.data() + n.size(), rows);
        if (r.ec == std::errc() && rows >= 0)
            options.maxScanRows = rows;
    }
    return std::make_unique<SheetProvider>(std::move(source), options);
}

std::unique_ptr<Provider> OpenXlsxProvider(const ProviderRequest& req)
{
    std::string path = req.dataSource;
    std::vector<std::u16string> names;
    std::u16string error;
    // Reading the names now makes a damaged workbook fail on opening rather than at the first
    // query.
    if (!ReadXlsxSheetNames(ReadWorkbook(path), &names, &error))
        Damaged(path, error);
    // The list of names is a snapshot from opening, while each grid reads the file again. A sheet
    // renamed in between is still listed, but reading it throws. Both closures own copies, so they
    // do not depend on req.
    SheetSource source;
    source.names = [names] { return names; };
    source.grid = [path](const std::u16string& sheet) {
        SheetGrid grid;
        std::u16string why;
        if (!ReadXlsxSheet(ReadWorkbook(path), sheet, XlsxLimits{}, &grid, &why))
            Damaged(path, why);
        return grid;
    };
    return MakeSheetProvider(std::move(source), req);
}

bool IsZipHeader(std::string_view header) { return header.size() >= 4 && header.substr(0, 4) == "PK\x03\x04"; }

bool IsCompoundFileHeader(std::string_view header)
{
    // The explicit length makes this a comparison of exactly eight bytes; a shorter header is
    // turned down first.
    return header.size() >= 8 && header.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

} // namespace vx::data
