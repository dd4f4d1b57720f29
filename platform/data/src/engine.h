// The recordset engine's state, shared by the objects of the module.
#pragma once

#include "expr.h"

#include "vx/data/connection.h"
#include "vx/data/provider.h"
#include "vx/data/recordset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::data {

struct Row {
    std::vector<Variant> values;
    std::int64_t key = 0;
    bool deleted = false;
    std::uint64_t unread = 0; // columns still in the source (RowData::unread)
};

// The rows a recordset read, shared by the recordset and its clones.
struct TableData {
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
    std::u16string baseTable; // empty: the rows cannot be written
    std::weak_ptr<Connection> connection;
    // Bumped when rows are deleted, and when rows come back (a rolled-back delete or insert),
    // so that cursors drop or rebuild their orders.
    std::uint64_t deleteGeneration = 0;
    std::uint64_t rebuildGeneration = 0;
    // Rows read on demand (ondemand.cpp): all of them, none yet, or those of the filter.
    enum class Extent { Whole, None, Part } extent = Extent::Whole;
    int Column(std::u16string_view name) const;
    // Reads what the row left in the source: one column, or all of them.
    void Fetch(Row& row, int column);
    void FetchRow(Row& row);
    // Reads a column of every row (before a filter, sort or find looks at it).
    void FetchColumn(int column);
};

struct JournalEntry {
    enum Kind { Update, Insert, Delete } kind = Update;
    std::weak_ptr<TableData> table;
    std::size_t row = 0;
    std::vector<Variant> oldValues;
};

struct ConnectionState {
    std::u16string connectionString;
    long mode = adModeUnknown;
    CursorLocationEnum cursorLocation = adUseServer;
    std::unique_ptr<Provider> provider;
    int transactionLevel = 0;
    std::vector<JournalEntry> journal;
    std::vector<std::size_t> levelStarts; // journal size at each BeginTrans
    std::vector<std::weak_ptr<Recordset>> recordsets;
    bool readOnly = false;
};

// Remembers a recordset of the connection, so that closing the connection closes it.
void RegisterRecordset(ConnectionState& state, const std::shared_ptr<Recordset>& recordset);

// Opens the provider of a connection string; throws ComError.
std::unique_ptr<Provider> OpenProvider(std::u16string_view connectionString, long mode);

// Puts the rows in the order of the keys (stable), as an ORDER BY of the source.
void SortTableRows(TableData& d, const std::vector<engine::SortKey>& keys);

// Makes a static read-only recordset of rows (schema lists, rows of the provider's own SQL).
RecordsetPtr MakeMemoryRecordset(RowSet rows, ConnectionPtr connection);

struct EventSinkEntry {
    DWORD cookie = 0;
    std::shared_ptr<RecordsetEvents> sink;
    std::uint32_t unwanted = 0; // one bit per event
};

struct RecordsetImpl {
    Recordset* self = nullptr;
    // Settings.
    ConnectionPtr connection;
    std::u16string source;
    CursorLocationEnum cursorLocation = adUseServer;
    CursorTypeEnum cursorType = adOpenForwardOnly;
    LockTypeEnum lockType = adLockReadOnly;
    Properties properties;
    bool open = false;
    long openOptions = adCmdUnknown;
    std::vector<Variant> parameters;

    // Rows and the cursor.
    std::shared_ptr<TableData> data;
    std::vector<engine::SortKey> baseSort; // ORDER BY of the source
    std::vector<engine::SortKey> sort;
    std::u16string sortText;
    std::unique_ptr<engine::Expr> filter;
    std::u16string filterText;
    std::vector<std::uint32_t> sorted; // all live rows in sort order
    std::vector<std::uint32_t> order;  // the visible rows: sorted, filtered
    std::vector<std::int32_t> posOf;   // row -> index in order, -1 when not visible
    std::size_t seenRows = 0;
    std::uint64_t seenDelete = 0;
    std::uint64_t seenRebuild = 0;
    long cur = -1;            // index in order; -1 BOF, order.size() EOF
    bool onDeleted = false;   // the current record was deleted (cur is the record after it)
    std::uint32_t deletedRow = 0;

    // Editing.
    EditModeEnum editMode = adEditNone;
    std::vector<Variant> editValues;
    std::vector<bool> editChanged;
    long curBeforeAdd = -1;

    Fields fields;
    std::vector<EventSinkEntry> sinks;
    DWORD nextCookie = 1;

    // Operations used across files.
    void RequireOpen() const;
    void Sync();
    void RebuildAll();
    void RebuildVisible();
    void Attach(std::shared_ptr<TableData> d);
    void BuildFields();
    long Count() const { return long(order.size()); }
    bool HasCurrent() const;
    void RequireCurrent() const;
    std::uint32_t CurrentRow() const;
    const Variant& Value(long index) const;
    void SetValue(long index, const Variant& value);
    void MoveTo(long newCur, EventReasonEnum reason);
    void FlushEdit();
    bool Writable() const;
    void RequireWritable() const;
    void Load(); // reads the source into data

    // Reads on demand (the recordset property kReadOnDemand, ondemand.cpp).
    bool OnDemand() const;
    // Load's form for a SELECT * of one table: no rows yet (at open), else the rows of the
    // criteria when the source finds them by a key, else every row; the long byte columns
    // stay in the source. False when the source or the statement does not allow it.
    bool LoadOnDemand(bool noRows, std::u16string_view criteria);
    // Reads again on demand, keeping the sort (and the filter when asked) and the current row.
    void Reload(std::u16string_view criteria, bool keepFilter);
    // Before a filter is set: reads its rows, or every row, when the rows held are not all.
    void PrepareFilter(std::u16string_view criteria);
    // Every row, when the rows held are not all (Sync, Clone).
    void LoadWhole();
    // A column for a condition or sort key, its values read when they were left unread.
    int ColumnForUse(std::u16string_view name);
};

} // namespace vx::data
