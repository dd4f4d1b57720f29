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

// A source file read whole: only a regular file, at most maxBytes.
enum class SourceRead { Ok, Missing, TooLarge };
SourceRead ReadSourceFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes);

} // namespace vx::data
