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

// A source file read whole: only a regular file, at most maxBytes.
enum class SourceRead { Ok, Missing, TooLarge };
SourceRead ReadSourceFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes);

} // namespace vx::data
