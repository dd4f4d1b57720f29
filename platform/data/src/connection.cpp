// Connections, commands, transactions and schema lists.
#include "engine.h"

#include "vx/base/crt.h"
#include "vx/data/error.h"

#include <algorithm>

namespace vx::data {

namespace {

// Opens a provider for a connection string and runs commands, transactions and schema queries
// through it. A connection counts as open exactly while it holds a provider, and nearly all work
// starts with GetProvider, which throws when there is none. Commands that give rows come back as
// an open static, read-only recordset, others as an unopened one. Transactions nest: beside the
// provider's own levels, a journal of row changes lets a rollback also restore the rows that
// recordsets keep in memory. Closing the connection closes its registered recordsets first, then
// rolls back what is pending, then releases the provider.
constexpr char16_t kClosed[] = u"Operation is not allowed when the object is closed.";
constexpr char16_t kOpen[] = u"Operation is not allowed when the object is open.";

// A SELECT, or a table asked for by name, gives rows.
bool IsRowReturning(std::u16string_view text, long options)
{
    // Negative options mean that nothing was specified. As a bit pattern -1 has every flag set, so
    // it must be kept away from the mask test.
    if (options >= 0 && (options & (adCmdTable | adCmdTableDirect | adCmdStoredProc)))
        return true;
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    std::u16string_view rest = text.substr(i);
    // The character after the keyword must end it: "SELECT*" and "SELECT[a]" count, "SELECTED"
    // does not. Leading white space has been skipped, but a leading comment or bracket has not.
    return rest.size() >= 6 && vx::CompareNoCase(rest.substr(0, 6), u"SELECT") == 0 &&
           (rest.size() == 6 || IsWhiteSpace(rest[6]) || rest[6] == u'*' || rest[6] == u'[');
}

ColumnInfo SchemaColumn(std::u16string name, DataTypeEnum type, long size = 0)
{
    ColumnInfo c;
    c.name = std::move(name);
    c.type = type;
    c.definedSize = size;
    c.attributes = adFldIsNullable | adFldMayBeNull;
    return c;
}

} // namespace

// The list holds weak references, so registering a recordset does not keep it alive. Below 32
// entries the expired ones stay in place, which is why readers have to lock each entry and test
// the result.
void RegisterRecordset(ConnectionState& state, const std::shared_ptr<Recordset>& recordset)
{
    // Scans open and drop clones all the time: forget the ones that are gone.
    if (state.recordsets.size() >= 32)
        std::erase_if(state.recordsets, [](const std::weak_ptr<Recordset>& w) { return w.expired(); });
    state.recordsets.push_back(recordset);
}

// Connection ----------------------------------------------------------------------------------

Connection::Connection() : state_(std::make_unique<ConnectionState>()) {}

Connection::~Connection()
{
    // Level 1 is the outermost transaction, so rolling it back drops the nested ones too.
    // Exceptions are swallowed because one leaving a destructor would end the process.
    if (state_->provider) {
        try {
            if (state_->transactionLevel > 0)
                state_->provider->RollbackTransaction(1);
        } catch (...) {
        }
    }
}

ConnectionPtr Connection::Create() { return ConnectionPtr(new Connection()); }

void Connection::PutConnectionString(std::u16string_view text)
{
    if (state_->provider)
        ThrowComError(adErrObjectOpen, kOpen);
    state_->connectionString = std::u16string(text);
}

std::u16string Connection::GetConnectionString() const { return state_->connectionString; }

void Connection::PutMode(long mode)
{
    if (state_->provider)
        ThrowComError(adErrObjectOpen, kOpen);
    state_->mode = mode;
}

long Connection::GetMode() const { return state_->mode; }
void Connection::PutCursorLocation(CursorLocationEnum location) { state_->cursorLocation = location; }
CursorLocationEnum Connection::GetCursorLocation() const { return state_->cursorLocation; }
// There is no separate state flag: Open sets the provider and Close resets it, and this reads the
// result.
long Connection::GetState() const { return state_->provider ? adStateOpen : adStateClosed; }

void Connection::Open(std::u16string_view connectionString, std::u16string_view, std::u16string_view, long)
{
    if (state_->provider)
        ThrowComError(adErrObjectOpen, kOpen);
    // An empty argument keeps the string stored earlier by PutConnectionString.
    if (!connectionString.empty())
        state_->connectionString = std::u16string(connectionString);
    // If this throws, the provider stays unset and the connection is still closed, though a string
    // passed to Open has already been stored.
    state_->provider = OpenProvider(state_->connectionString, state_->mode);
    state_->readOnly = state_->mode != adModeUnknown && (state_->mode & adModeWrite) == 0;
    // A new session starts at level 0 with an empty journal, so that no entry from an earlier
    // session can be undone in this one.
    state_->transactionLevel = 0;
    state_->journal.clear();
    state_->levelStarts.clear();
}

void Connection::Close()
{
    if (!state_->provider)
        ThrowComError(adErrObjectClosed, kClosed);
    // The list is moved into a local first, so the loop does not depend on what closing a
    // recordset does to the one in the state.
    auto recordsets = std::move(state_->recordsets);
    state_->recordsets.clear();
    for (auto& w : recordsets)
        if (auto rs = w.lock())
            if (rs->GetState() == adStateOpen)
                rs->Close();
    if (state_->transactionLevel > 0) {
        try {
            // A failed rollback must not stop the close: the provider is released below in any
            // case when the error is a ComError.
            state_->provider->RollbackTransaction(1);
        } catch (const ComError&) {
        }
    }
    state_->transactionLevel = 0;
    state_->journal.clear();
    state_->levelStarts.clear();
    state_->provider.reset();
}

Provider& Connection::GetProvider() const
{
    if (!state_->provider)
        ThrowComError(adErrObjectClosed, kClosed);
    return *state_->provider;
}

// The text is judged here first, and the provider is asked only when that gives no answer. The
// affected count is -1 when a recordset is returned, and the provider's count otherwise. With
// adExecuteNoRecords even a SELECT goes straight to the provider and the result is an unopened
// recordset.
RecordsetPtr Connection::Execute(std::u16string_view commandText, long* recordsAffected, long options)
{
    Provider& p = GetProvider();
    if (recordsAffected)
        *recordsAffected = 0;
    const bool noRecords = options >= 0 && (options & adExecuteNoRecords);
    if (!noRecords && (IsRowReturning(commandText, options) || p.CommandReturnsRows(commandText))) {
        auto rs = Recordset::Create();
        // The recordset takes a shared reference to this connection, which requires the connection
        // itself to be owned by a shared pointer, as Create arranges.
        rs->Open(commandText, shared_from_this(), adOpenStatic, adLockReadOnly,
                 options < 0 ? long(adCmdUnknown) : (options & ~long(adExecuteNoRecords)));
        if (recordsAffected)
            *recordsAffected = -1;
        return rs;
    }
    long n = p.Execute(commandText, {});
    if (recordsAffected)
        *recordsAffected = n;
    return Recordset::Create();
}

long Connection::BeginTrans()
{
    auto& st = *state_;
    Provider& p = GetProvider();
    // The provider goes first: if it throws, neither the level nor the list of starts has changed.
    p.BeginTransaction(st.transactionLevel + 1);
    // Remembers where this level begins in the journal. If three changes are journaled after the
    // first BeginTrans, a second one makes the list 0, 3 and returns 2. The list has one entry for
    // each open level.
    st.levelStarts.push_back(st.journal.size());
    return ++st.transactionLevel;
}

void Connection::CommitTrans()
{
    auto& st = *state_;
    Provider& p = GetProvider();
    if (st.transactionLevel == 0)
        ThrowComError(adErrNoCurrentTransaction, u"No transaction is active.");
    p.CommitTransaction(st.transactionLevel);
    --st.transactionLevel;
    // Only the start mark goes. The entries of an inner level now belong to the level around it,
    // whose own start lies at or before them.
    st.levelStarts.pop_back();
    // The outer level can still roll back what the inner one committed.
    if (st.transactionLevel == 0)
        st.journal.clear();
}

void Connection::RollbackTrans()
{
    auto& st = *state_;
    Provider& p = GetProvider();
    if (st.transactionLevel == 0)
        ThrowComError(adErrNoCurrentTransaction, u"No transaction is active.");
    p.RollbackTransaction(st.transactionLevel);
    const std::size_t start = st.levelStarts.back();
    st.levelStarts.pop_back();
    --st.transactionLevel;
    // Undone from the newest entry back. If a value went from 1 to 2 to 3, the entries hold 1 and
    // 2, and restoring 2 and then 1 ends at the right value; the other order would leave 2.
    while (st.journal.size() > start) {
        JournalEntry e = std::move(st.journal.back());
        st.journal.pop_back();
        auto table = e.table.lock();
        // The journal does not own the tables. When one is gone, there are no rows left to restore
        // and its entry is dropped.
        if (!table || e.row >= table->rows.size())
            continue;
        switch (e.kind) {
        case JournalEntry::Update:
            table->rows[e.row].values = std::move(e.oldValues);
            ++table->rebuildGeneration;
            break;
        case JournalEntry::Insert:
            // The row is marked, not erased, because journal entries refer to rows by index and
            // erasing one would shift those after it.
            table->rows[e.row].deleted = true;
            ++table->deleteGeneration;
            break;
        case JournalEntry::Delete:
            table->rows[e.row].deleted = false;
            ++table->rebuildGeneration;
            break;
        }
    }
}

RecordsetPtr Connection::OpenSchema(SchemaEnum schema)
{
    // Supports the table list and the column list; other schemas throw. The values in each row are
    // positional and have to follow the order of the columns declared above them.
    Provider& p = GetProvider();
    RowSet rows;
    if (schema == adSchemaTables) {
        rows.columns = {SchemaColumn(u"TABLE_CATALOG", adVarWChar, 128), SchemaColumn(u"TABLE_SCHEMA", adVarWChar, 128),
                        SchemaColumn(u"TABLE_NAME", adVarWChar, 128), SchemaColumn(u"TABLE_TYPE", adVarWChar, 32)};
        for (auto& t : p.ListTables())
            rows.rows.push_back(RowData{{Variant::Null(), Variant::Null(), Variant::Bstr(t.name), Variant::Bstr(t.type)}, 0});
    } else if (schema == adSchemaColumns) {
        rows.columns = {SchemaColumn(u"TABLE_CATALOG", adVarWChar, 128),
                        SchemaColumn(u"TABLE_SCHEMA", adVarWChar, 128),
                        SchemaColumn(u"TABLE_NAME", adVarWChar, 128),
                        SchemaColumn(u"COLUMN_NAME", adVarWChar, 128),
                        SchemaColumn(u"ORDINAL_POSITION", adUnsignedInt),
                        SchemaColumn(u"IS_NULLABLE", adBoolean),
                        SchemaColumn(u"DATA_TYPE", adUnsignedSmallInt),
                        SchemaColumn(u"CHARACTER_MAXIMUM_LENGTH", adUnsignedInt)};
        for (auto& t : p.ListTables()) {
            TableSchema s = p.DescribeTable(t.name);
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                const auto& c = s.columns[i];
                bool text = c.type == adVarWChar || c.type == adWChar || c.type == adLongVarWChar || c.type == adVarChar ||
                            c.type == adChar || c.type == adLongVarChar;
                // Ordinal positions count from 1, so the column at index 0 is reported as 1. The
                // length is Null for types that are not text.
                rows.rows.push_back(RowData{{Variant::Null(), Variant::Null(), Variant::Bstr(t.name), Variant::Bstr(c.name),
                                             Variant::UI4(std::uint32_t(i + 1)), Variant::Bool(c.nullable),
                                             Variant::UI2(std::uint16_t(c.type)),
                                             text ? Variant::UI4(std::uint32_t(c.definedSize)) : Variant::Null()},
                                            0});
            }
        }
    } else {
        ThrowComError(adErrFeatureNotAvailable, u"This schema is not supported.");
    }
    return MakeMemoryRecordset(std::move(rows), shared_from_this());
}

RecordsetPtr MakeMemoryRecordset(RowSet rows, ConnectionPtr connection)
{
    auto rs = Recordset::Create();
    auto& r = rs->Impl();
    auto d = std::make_shared<TableData>();
    d->columns = std::move(rows.columns);
    // Copied here and moved into the recordset further down, so both the table data and the
    // recordset hold the connection.
    d->connection = connection;
    for (auto& row : rows.rows)
        d->rows.push_back(Row{std::move(row.values), row.key, false});
    r.connection = std::move(connection);
    r.cursorType = adOpenStatic;
    r.lockType = adLockReadOnly;
    // The data is attached before the rebuild and the fields, and the recordset is marked open
    // only after them. The cursor is set last because it needs the count: 0 for the first row, -1
    // when there are none.
    r.Attach(std::move(d));
    r.RebuildAll();
    r.BuildFields();
    r.open = true;
    r.cur = r.Count() > 0 ? 0 : -1;
    return rs;
}

// Command -------------------------------------------------------------------------------------

CommandPtr Command::Create() { return std::make_shared<Command>(); }

RecordsetPtr Command::Execute(long* recordsAffected, long options)
{
    if (!connection_ || connection_->GetState() != adStateOpen)
        ThrowComError(adErrInvalidConnection,
                      u"The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
    if (recordsAffected)
        *recordsAffected = 0;
    const bool noRecords = options >= 0 && (options & adExecuteNoRecords);
    // Whether rows are expected depends on the command's own text and type; of the options
    // argument only adExecuteNoRecords is looked at.
    if (!noRecords && IsRowReturning(text_, type_)) {
        auto rs = Recordset::Create();
        // The command itself is handed over, not just its text, so the recordset can reach its
        // parameters.
        rs->Open(shared_from_this(), adOpenStatic, adLockReadOnly);
        if (recordsAffected)
            *recordsAffected = -1;
        return rs;
    }
    std::vector<Variant> params;
    // Values are passed by position, in the order the parameters are held; their names are not
    // sent.
    for (auto& p : parameters_)
        params.push_back(p.value);
    long n = connection_->GetProvider().Execute(text_, params);
    if (recordsAffected)
        *recordsAffected = n;
    return Recordset::Create();
}

// Quotes a value when it holds a semicolon or a quote, or begins or ends with a space. Inner
// double quotes are doubled: a"b becomes "a""b". A value with spaces only in the middle, such as
// C:\my data\x.mdb, is returned unchanged.
std::u16string ConnectionValue(std::u16string_view v)
{
    const bool quote = v.find_first_of(u";\"'") != std::u16string_view::npos ||
                       (!v.empty() && (v.front() == u' ' || v.back() == u' '));
    if (!quote)
        return std::u16string(v);
    std::u16string out = u"\"";
    for (char16_t c : v) {
        out += c;
        if (c == u'"')
            out += u'"';
    }
    out += u'"';
    return out;
}

std::u16string JetConnectionString(std::u16string_view path)
{
    // Quoting keeps a semicolon in the path from ending the Data Source value early.
    return u" Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ConnectionValue(path);
}

} // namespace vx::data
