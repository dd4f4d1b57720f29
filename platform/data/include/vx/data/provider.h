// What a data source gives the recordset engine. A provider lists and describes its tables,
// reads a table whole into rows, and (when writable) writes single rows and runs
// transactions; the engine does the cursor, filter, sort and find over those rows itself, so
// every source behaves alike. Providers for further kinds of file register a factory.
#pragma once

#include "vx/data/adodefs.h"
#include "vx/data/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::data {

struct ColumnInfo {
    std::u16string name;
    DataTypeEnum type = adVarWChar;
    long definedSize = 0;
    // ADO field attributes as the recordset reports them (adFldUpdatable, adFldIsNullable, ...).
    long attributes = 0;
    std::u16string baseTable;
    std::u16string baseColumn;
    bool autoIncrement = false;
    bool nullable = true;
    bool allowZeroLength = true;
    Variant defaultValue;
    unsigned char precision = 0;
    unsigned char scale = 0;
};

struct KeyInfo {
    std::u16string name;
    KeyTypeEnum type = adKeyPrimary;
    std::vector<std::u16string> columns;
    std::u16string relatedTable;
    std::vector<std::u16string> relatedColumns; // parallel to columns for a foreign key
};

struct IndexInfo {
    std::u16string name;
    bool primaryKey = false;
    bool unique = false;
    std::vector<std::u16string> columns;
};

struct TableInfo {
    std::u16string name;
    // "TABLE", "VIEW", "SYSTEM TABLE", "LINK", "PASS-THROUGH", as the catalog reports them.
    std::u16string type = u"TABLE";
};

struct TableSchema {
    std::u16string name;
    std::u16string type = u"TABLE";
    std::vector<ColumnInfo> columns;
    std::vector<KeyInfo> keys;
    std::vector<IndexInfo> indexes;
    std::u16string viewCommand; // the SELECT of a view
};

struct RowData {
    std::vector<Variant> values;
    std::int64_t key = 0; // the provider's row identity, for writes
    // Bit c: column c was left in the source (its value slot is empty); ReadCell gives it.
    std::uint64_t unread = 0;
};

// What a read on demand asks of a table: the rows whose column holds one of the values (no
// column: every row; a column with no values: no row, the columns only), with the long byte
// columns left in the source until a value is asked for.
struct RowRequest {
    bool keyed = false;
    std::u16string column;
    std::vector<Variant> values;
};

struct RowSet {
    std::vector<ColumnInfo> columns;
    std::vector<RowData> rows;
    // The table that writes go to; empty for rows that cannot be written back.
    std::u16string baseTable;
};

class Provider {
public:
    virtual ~Provider() = default;
    virtual bool IsWritable() const = 0;
    virtual std::vector<TableInfo> ListTables() = 0;
    // DB_E_NOTABLE for a name the source does not have.
    virtual TableSchema DescribeTable(std::u16string_view name) = 0;
    virtual RowSet ReadTable(std::u16string_view name) = 0;
    // A read on demand: false when the source cannot answer it from a key (the engine then
    // reads the table whole). The rows may be more than the request names, never fewer.
    virtual bool ReadTableRows(std::u16string_view name, const RowRequest& request, RowSet* out)
    {
        (void)name, (void)request, (void)out;
        return false;
    }
    // One value left unread by ReadTableRows; null when the row is gone.
    virtual Variant ReadCell(std::u16string_view table, std::int64_t key, std::u16string_view column);
    // Stored procedures (queries with parameters); none by default.
    virtual std::vector<TableInfo> ListProcedures() { return {}; }

    // Statements the engine does not evaluate itself go to the provider's own SQL; the default
    // refuses them (DB_E_ERRORSINCOMMAND).
    virtual RowSet Query(std::u16string_view sql, const std::vector<Variant>& params);
    virtual long Execute(std::u16string_view sql, const std::vector<Variant>& params);
    // Whether Connection::Execute of a text that is no SELECT still gives rows (a persisted
    // recordset's file name); no by default.
    virtual bool CommandReturnsRows(std::u16string_view commandText) { (void)commandText; return false; }

    // Writes; the defaults refuse (adErrFeatureNotAvailable). InsertRow returns the new row's
    // key and fills stored with the values of the columns named in wanted as the row now holds
    // them (defaults and counters filled in).
    virtual std::int64_t InsertRow(std::u16string_view table, const std::vector<std::u16string>& columns,
                                   const std::vector<Variant>& values, const std::vector<std::u16string>& wanted,
                                   RowData* stored);
    virtual void UpdateRow(std::u16string_view table, std::int64_t key, const std::vector<std::u16string>& columns,
                           const std::vector<Variant>& values);
    virtual void DeleteRow(std::u16string_view table, std::int64_t key);
    // Nesting levels from 1; the defaults accept and do nothing (a read-only source).
    virtual void BeginTransaction(int level) { (void)level; }
    virtual void CommitTransaction(int level) { (void)level; }
    virtual void RollbackTransaction(int level) { (void)level; }
    virtual void CreateTable(const TableSchema& schema);
};

// A connection string as key/value pairs. Keys match case-insensitively; values may be quoted
// with " or ' (the quote doubled inside). Extended Properties is a nested list whose first
// item without "=" is the kind of file ("Text", "Excel 8.0").
class ConnectionProperties {
public:
    static ConnectionProperties Parse(std::u16string_view text);
    // The value, or empty; Has tells an empty value from a missing key.
    std::u16string Get(std::u16string_view key) const;
    bool Has(std::u16string_view key) const;
    void Set(std::u16string key, std::u16string value);
    const std::vector<std::pair<std::u16string, std::u16string>>& Items() const { return items_; }

private:
    std::vector<std::pair<std::u16string, std::u16string>> items_;
};

// What a factory is given to decide whether a connection is its own.
struct ProviderRequest {
    ConnectionProperties properties;
    ConnectionProperties extended;  // "Extended Properties" split the same way
    std::u16string extendedKind;    // its first bare item ("Text", "Excel 8.0"), empty when none
    std::u16string provider;        // the Provider value, trimmed
    std::string dataSource;         // native path of Data Source
    std::string header;             // up to the first 32 bytes of the Data Source file, if a file
    long mode = adModeUnknown;
};

// A factory returns null when the request is not its own and throws ComError when it is its own
// but cannot be opened. Factories registered later are asked first, before the built-in text
// and SQLite providers.
using ProviderFactory = std::function<std::unique_ptr<Provider>(const ProviderRequest&)>;
void RegisterProviderFactory(ProviderFactory factory);

} // namespace vx::data
