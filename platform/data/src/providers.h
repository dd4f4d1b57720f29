// The built-in providers.
#pragma once

#include "vx/data/provider.h"
#include "vx/data/xlsxreader.h"

#include <cstdint>
#include <functional>

#include <memory>
#include <string>
#include <string_view>

namespace vx::data {

ProviderRequest MakeProviderRequest(std::u16string_view connectionString, long mode);
std::unique_ptr<Provider> OpenTextProvider(const ProviderRequest& request);
std::unique_ptr<Provider> OpenSqliteProvider(const ProviderRequest& request);
// Makes a new, empty SQLite database at path; DB_E_DUPLICATEDATASOURCE when something is there.
void CreateSqliteDatabase(const std::string& path);
// A read-only source whose tables are a workbook's sheets ("Sheet1$"): names lists the sheets,
// grid reads one (throwing ComError when it cannot).
struct SheetSource {
    std::function<std::vector<std::u16string>()> names;
    std::function<SheetGrid(const std::u16string& sheet)> grid;
};
std::unique_ptr<Provider> MakeSheetProvider(SheetSource source, const ProviderRequest& request);
std::unique_ptr<Provider> OpenXlsxProvider(const ProviderRequest& request);
std::unique_ptr<Provider> OpenXlsProvider(const ProviderRequest& request);
bool IsZipHeader(std::string_view header);
bool IsCompoundFileHeader(std::string_view header);
bool IsSqliteHeader(std::string_view header);
bool IsJetHeader(std::string_view header);

// SQL Server ("Provider=SQLOLEDB") and ODBC ("Provider=MSDASQL") sources through unixODBC.
std::unique_ptr<Provider> OpenOdbcProvider(const ProviderRequest& request);
// A Jet or ACE file through mdbtools, read-only.
std::unique_ptr<Provider> OpenAccessProvider(const ProviderRequest& request);
// Every table of an HTML file ("HTML Import"), read-only.
std::unique_ptr<Provider> OpenHtmlProvider(const ProviderRequest& request);
// Persisted recordsets ("Provider=MSPersist"): a command text names the file to read.
std::unique_ptr<Provider> OpenPersistProvider(const ProviderRequest& request);

struct DateParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0;
    double second = 0;
};
double OleDateFromParts(const DateParts& parts);
DateParts PartsFromOleDate(double oleDate);

// Tables in name order, case folded as the engine compares names (a stable sort).
std::vector<TableInfo> SortedByName(std::vector<TableInfo> tables);
// The schema of a table whose columns only a read tells: its columns as read.
TableSchema DescribeByReading(Provider& provider, std::u16string_view name);

// What one read of a table may make, far beyond any label's data and well short of what would
// exhaust the machine: rows, cells (rows times columns) and the bytes of text and binary values
// held. A read over one is refused whole (E_FAIL), with a message naming the table.
constexpr std::size_t kMaxTableRows = std::size_t(1) << 20;
constexpr std::size_t kMaxTableCells = std::size_t(4) << 20;
constexpr std::uint64_t kMaxTableBytes = std::uint64_t(256) << 20;

class ReadBudget {
public:
    explicit ReadBudget(std::u16string table, std::u16string file = {})
        : table_(std::move(table)), file_(std::move(file))
    {
    }
    // A row of that many values; throws when the table grows past a cap.
    void AddRow(std::size_t values);
    // Before a grid of rows x columns is made.
    void CheckGrid(std::size_t rows, std::size_t columns);
    void AddBytes(std::uint64_t bytes);
    // The held size of a value, as AddBytes counts it.
    static std::uint64_t BytesOf(const Variant& value);
    [[noreturn]] void Refuse(const std::u16string& why) const;

private:
    std::u16string table_, file_;
    std::size_t rows_ = 0, cells_ = 0;
    std::uint64_t bytes_ = 0;
};

// A source file read whole: only a regular file, at most maxBytes.
enum class SourceRead { Ok, Missing, TooLarge };
SourceRead ReadSourceFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes);

} // namespace vx::data
