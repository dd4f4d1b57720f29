// The built-in providers.
#pragma once

#include "vx/data/provider.h"

#include <memory>
#include <string_view>

namespace vx::data {

ProviderRequest MakeProviderRequest(std::u16string_view connectionString, long mode);
std::unique_ptr<Provider> OpenTextProvider(const ProviderRequest& request);
std::unique_ptr<Provider> OpenSqliteProvider(const ProviderRequest& request);
// Makes a new, empty SQLite database at path; DB_E_DUPLICATEDATASOURCE when something is there.
void CreateSqliteDatabase(const std::string& path);
bool IsSqliteHeader(std::string_view header);
bool IsJetHeader(std::string_view header);

} // namespace vx::data
