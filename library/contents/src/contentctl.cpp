// The connection, the one recordset and field access of CContentCtl, and the creators.
#include "vx/contents/contentctl.h"

#include "internal.h"

#include "vx/base/codepage.h"
#include "vx/contents/helpers.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/libraryschema.h"
#include "vx/data/provider.h"
#include "vx/data/recordset.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <mutex>

namespace vx::contents {

using vx::data::ComError;
namespace data = vx::data;

namespace {

// Held from a successful OpenTable to its CloseRecordset, by every object of the class.
std::recursive_mutex g_databaseLock;

// Copies the texts into strings that own them: SchemaHolder hands out c_str() pointers into the
// result, so views on the caller's list would not do.
std::vector<std::u16string> Wide(const std::vector<CString>& list)
{
    std::vector<std::u16string> out;
    for (const auto& s : list)
        out.emplace_back(s.View());
    return out;
}

} // namespace

// Position i here is field i of a content record: AddRecord pairs columns[i] with record[i], so
// the order must stay that of the schema. Testing i + 1 < size, not i < size - 1, also keeps an
// empty column list from wrapping around.
std::vector<CString> ContentColumnNames()
{
    std::vector<CString> names;
    const auto& columns = data::LibraryTables()[0].columns;
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) // INDEX is the creator's own
        names.emplace_back(columns[i].name);
    return names;
}

// Skips the same last column as ContentColumnNames, so both lists have equal length, which
// MakeSchema insists on.
std::vector<int> ContentColumnTypes()
{
    std::vector<int> types;
    const auto& columns = data::LibraryTables()[0].columns;
    for (std::size_t i = 0; i + 1 < columns.size(); ++i)
        types.push_back(int(columns[i].type));
    return types;
}

DATE GetCurrentDateTime() { return DATE(COleDateTime::GetCurrentTime()); }

CContentCtl::CContentCtl() = default;

CContentCtl::~CContentCtl()
{
    WaitForBackup();
    // The lock follows the recordset: an object that goes with one open gives it back.
    ReleaseLock();
}

// m_lockHeld lets this be called at any time: the second of two calls returns false and unlocks
// nothing. A recursive mutex must be unlocked by the thread that locked it, so a table is closed,
// or its object destroyed, on the thread that opened it.
bool CContentCtl::ReleaseLock()
{
    if (!m_lockHeld)
        return false;
    m_lockHeld = false;
    g_databaseLock.unlock();
    return true;
}

CString CContentCtl::DatabaseFileName()
{
    CString name = vx::LoadStringOrEmpty(kIdsDatabaseFileName);
    return name.IsEmpty() ? CString(data::kLibraryIndexFileName) : name;
}

// Only makes fresh objects; 1 does not mean that a database is open. m_connected stays 0 until
// OpenDatabase has opened the file. The lock goes back here because the recordset it belonged to
// is replaced.
int CContentCtl::Connect()
{
    m_connected = 0;
    ReleaseLock();
    m_recordsetOpen = 0;
    m_connection.reset();
    m_connection = data::Connection::Create();
    m_recordset = data::Recordset::Create();
    if (!m_connection || !m_recordset) {
        RtlMessageBox(vx::LoadStringOrEmpty(kIdpDatabaseObjects), MB_OK);
        return 0;
    }
    // A folder shows a few rows of a large table: rows and thumbnails are read when needed.
    m_recordset->GetProperties().Set(data::Recordset::kReadOnDemand, Variant::Bool(true));
    return 1;
}

int CContentCtl::OpenDatabase(const CString& path, bool readOnly)
{
    if (!Connect())
        return 0;
    try {
        m_connection->PutConnectionString(vx::data::JetConnectionString(path.View()));
        // OpenTable reads this mode back to choose its lock type: 19 contains the adModeWrite bit
        // (2), 17 does not, so the tables of a read-only connection open with adLockReadOnly.
        m_connection->PutMode(readOnly ? 17 : 19);
        m_connection->Open({}, {}, {}, -1);
        m_connected = 1;
        m_openDatabasePath = path;
        m_recordset->PutCursorLocation(adUseServer);
        return 1;
    } catch (const ComError&) {
        m_connected = 0;
        return 0;
    }
}

// Close comes first for the lookups' sake: Connect replaces the connection and the recordset but
// leaves m_lookups, which Disconnect drops.
int CContentCtl::OpenReadOnly(const CString& path)
{
    Close();
    return OpenDatabase(path, true);
}

// Asks the provider, not the mode, so a file opened for writing can still answer true. With no
// connection, or when the question fails, the answer is also true, and a caller who heeds it does
// not try to write.
bool CContentCtl::IsReadOnly() const
{
    if (!m_connected || !m_connection)
        return true;
    try {
        return !m_connection->GetProvider().IsWritable();
    } catch (const ComError&) {
        return true;
    }
}

// Not being connected counts as success. If closing the connection fails, m_connected stays set,
// but the recordset, the lock and the lookups are already gone.
int CContentCtl::Disconnect()
{
    if (!m_connected)
        return 1;
    CloseRecordset();
    // Another connection's counts start again: what they marked means nothing there.
    m_lookups.reset();
    try {
        m_connection->Close();
    } catch (const ComError&) {
        return 0;
    }
    m_connected = 0;
    return 1;
}

// The first call is not redundant: Disconnect returns at once when nothing is connected, and would
// then leave the folder path, the table name and the lock as they were.
int CContentCtl::Close()
{
    CloseRecordset();
    return Disconnect();
}

// The position, the filter and the database lock go with the recordset, so the caller must call
// OpenTable again before reading on.
int CContentCtl::RefreshCache()
{
    // Our engine keeps what it read in the recordset: closing it is the refresh.
    CloseRecordset();
    return m_connected ? 1 : 0;
}

// Connect must have made m_connection first: a missing connection is not tested here or in the two
// methods below, and only a ComError becomes 0.
int CContentCtl::BeginTrans()
{
    try {
        m_connection->BeginTrans();
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

int CContentCtl::CommitTrans()
{
    try {
        m_connection->CommitTrans();
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

int CContentCtl::RollbackTrans()
{
    // What the lookups took from the rolled-back writes is no longer so.
    m_lookups.reset();
    try {
        m_connection->RollbackTrans();
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

// Creation ------------------------------------------------------------------------------------

namespace {

// Leaves the column name pointers null; SchemaHolder::Make sets them. An empty key list is
// accepted and gives no primary key. After false the schema may be half filled and must not be
// used.
bool MakeSchema(const CString& table, const std::vector<CString>& names, const std::vector<int>& types,
                const std::vector<CString>& keyNames, bool uniqueIndex, data::LibraryTableSchema* schema)
{
    if (names.empty() || names.size() != types.size() || table.IsEmpty())
        return false;
    schema->name = std::u16string(table.View());
    schema->columns.clear();
    for (std::size_t i = 0; i < names.size(); ++i)
        schema->columns.push_back({nullptr, DataTypeEnum(types[i])});
    schema->primaryKey.clear();
    for (const auto& key : keyNames) {
        // A key column is one of the columns, spelt alike.
        bool found = false;
        for (const auto& n : names)
            found = found || n == key;
        if (!found)
            return false;
        schema->primaryKey.emplace_back(key.View());
    }
    schema->uniqueIndex = uniqueIndex;
    return true;
}

// The schema keeps names as pointers: they live in this holder for the call.
struct SchemaHolder {
    // The pointers in schema.columns lead into these strings, so the list must not change after
    // Make, and a copied holder would still point into the one it was copied from.
    std::vector<std::u16string> names;
    data::LibraryTableSchema schema;
    bool Make(const CString& table, const std::vector<CString>& columnNames, const std::vector<int>& types,
              const std::vector<CString>& keyNames, bool uniqueIndex)
    {
        if (!MakeSchema(table, columnNames, types, keyNames, uniqueIndex, &schema))
            return false;
        names = Wide(columnNames);
        // INDEX has to be in the list before the first c_str() is taken: a later append could
        // reallocate the list and move short strings, leaving the pointers dangling. For columns A
        // and B, names becomes A, B, INDEX; the loop names the two columns and the third is added
        // after it.
        names.emplace_back(u"INDEX");
        for (std::size_t i = 0; i < schema.columns.size(); ++i)
            schema.columns[i].name = names[i].c_str();
        schema.columns.push_back({names.back().c_str(), adInteger});
        return true;
    }
};

} // namespace

// The names are given without INDEX, which the holder appends. The holder must outlive the
// CreateLibraryTable call, as the schema borrows its names.
int CContentCtl::CreateTable(const CString& table, const std::vector<CString>& names, const std::vector<int>& types,
                             const std::vector<CString>& keyNames, bool uniqueIndex)
{
    SchemaHolder holder;
    if (!m_connected || !holder.Make(table, names, types, keyNames, uniqueIndex))
        return 0;
    try {
        data::CreateLibraryTable(m_connection, holder.schema);
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

// Leaves the object disconnected even on success; CreateAndOpen then opens the new file. The
// arguments are checked before Disconnect, so a refused call leaves the current connection alone.
int CContentCtl::CreateDatabaseFile(const CString& path, const CString& table, const std::vector<CString>& names,
                                    const std::vector<int>& types, const std::vector<CString>& keyNames)
{
    SchemaHolder holder;
    if (path.IsEmpty() || !holder.Make(table, names, types, keyNames, true))
        return 0;
    if (!Disconnect() || !Connect())
        return 0;
    // The braces copy the schema, but the copied name pointers still lead into the holder, which
    // lives until the function returns.
    if (!data::CreateLibraryFile(std::u16string(path.View()), {holder.schema}))
        return 0;
    m_connected = 0;
    return 1;
}

// With this pair as primary key, a VFILENAME may occur under two FOLDERIDs but not twice under the
// same one.
int CContentCtl::CreateDatabase(const CString& path)
{
    return CreateDatabaseFile(path, data::kContentsLibraryTable, ContentColumnNames(), ContentColumnTypes(),
                              {u"FOLDERID", u"VFILENAME"});
}

// The new file holds the contents library table alone; the other tables are made by the
// Create...Table methods once it is open.
int CContentCtl::CreateAndOpen(const CString& path)
{
    if (!CreateDatabase(path))
        return 0;
    Close();
    return OpenDatabase(path, false);
}

namespace {

// The name must be one FindLibraryTable knows, because its result is used untested. The schema's
// last column is dropped here since SchemaHolder::Make adds INDEX again.
int CreateKnownTable(CContentCtl& ctl, const char16_t* table)
{
    const data::LibraryTableSchema* schema = data::FindLibraryTable(table);
    std::vector<CString> names;
    std::vector<int> types;
    for (std::size_t i = 0; i + 1 < schema->columns.size(); ++i) {
        names.emplace_back(schema->columns[i].name);
        types.push_back(int(schema->columns[i].type));
    }
    std::vector<CString> keys;
    for (const auto& k : schema->primaryKey)
        keys.emplace_back(k);
    return ctl.CreateTable(table, names, types, keys, true);
}

} // namespace

int CContentCtl::CreateContentsLibraryTable() { return CreateKnownTable(*this, data::kContentsLibraryTable); }
int CContentCtl::CreateContentsTransferTable() { return CreateKnownTable(*this, data::kContentsTransferTable); }
int CContentCtl::CreateFolderLibraryTable() { return CreateKnownTable(*this, data::kFolderLibraryTable); }
int CContentCtl::CreateFolderTransferTable() { return CreateKnownTable(*this, data::kFolderTransferTable); }

// Tests by opening, so it closes whatever table this object had open and leaves none open. It may
// wait for the database lock, and also answers 0 when not connected.
int CContentCtl::TableExists(const CString& table)
{
    if (!OpenTable(table, false))
        return 0;
    CloseRecordset();
    return 1;
}

// Recordset -----------------------------------------------------------------------------------

int CContentCtl::OpenTable(const CString& table, bool batch)
{
    if (!m_connected)
        return 0;
    // Gives back this object's own lock before taking it again, so an object never holds more than
    // one level of the recursive mutex and one ReleaseLock is enough.
    CloseRecordset();
    // Waits while another thread has a table open. Two objects on the same thread do not block
    // each other, as the mutex is recursive.
    g_databaseLock.lock();
    m_lockHeld = true;
    try {
        // Without the ORDER BY the row order would be up to the engine; ReplaceFolderRows relies
        // on the same column for the order of folders.
        const std::u16string source = u"SELECT * FROM [" + std::u16string(table.View()) + u"] ORDER BY [INDEX]";
        // The open starts without the filter of an earlier use.
        m_openFolderPath.Empty();
        const long mode = m_connection->GetMode();
        const LockTypeEnum lock = !(mode & adModeWrite) ? adLockReadOnly
                                        : batch                     ? adLockBatchOptimistic
                                                                    : adLockOptimistic;
        m_recordset->Open(source, m_connection, adOpenKeyset, lock, adCmdText);
        if (m_recordset->GetState() == adStateOpen) {
            m_recordsetOpen = 1;
            m_openTable = std::u16string(table.View());
            return 1;
        }
    } catch (const ComError&) {
    }
    // Reached after an exception and also when Open returned without an open recordset. The lock
    // must go back in both cases, or other threads would wait for a table that is not open.
    m_recordsetOpen = 0;
    ReleaseLock();
    return 0;
}

// May be called repeatedly and with nothing open. The lock is released even if closing throws, and
// the result is 1 in every case.
int CContentCtl::CloseRecordset()
{
    m_openFolderPath.Empty();
    m_openTable.clear();
    if (m_recordset) {
        try {
            if (m_recordset->GetState() == adStateOpen)
                m_recordset->Close();
            m_recordsetOpen = m_recordset->GetState() == adStateOpen ? 1 : 0;
        } catch (const ComError&) {
            m_recordsetOpen = 0;
        }
    } else {
        m_recordsetOpen = 0;
    }
    ReleaseLock();
    return 1;
}

// -1 stands for no recordset or an error, so test for a negative count before taking 0 as empty.
long CContentCtl::GetRecordCount()
{
    try {
        return m_recordset ? m_recordset->GetRecordCount() : -1;
    } catch (const ComError&) {
        return -1;
    }
}

bool CContentCtl::IsBOF()
{
    try {
        return m_recordset && m_recordset->GetBOF();
    } catch (const ComError&) {
        return false;
    }
}

// An error answers false, like a row in place. A loop that runs until EOF should therefore also
// stop when MoveNext returns 0.
bool CContentCtl::IsEOF()
{
    try {
        return m_recordset && m_recordset->GetEOF();
    } catch (const ComError&) {
        return false;
    }
}

int CContentCtl::MoveFirst()
{
    try {
        // BOF and EOF together mean an empty recordset, where ADO treats a move as an error. It
        // counts as success here, so 1 does not promise a current row; the same goes for MoveLast.
        if (m_recordset->GetBOF() && m_recordset->GetEOF())
            return 1;
        m_recordset->MoveFirst();
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

int CContentCtl::MoveLast()
{
    try {
        if (m_recordset->GetBOF() && m_recordset->GetEOF())
            return 1;
        m_recordset->MoveLast();
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

// Stepping off the last row succeeds and sets EOF; further calls stay there and still return 1.
// Only IsEOF tells whether a row is left.
int CContentCtl::MoveNext()
{
    try {
        if (m_recordset->GetEOF())
            return 1;
        m_recordset->MoveNext();
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

// Failure is not reported; GetFilter shows which filter is in force afterwards.
void CContentCtl::SetFilter(const CString& filter)
{
    try {
        m_recordset->PutFilter(std::u16string_view(filter.View()));
    } catch (const ComError&) {
    }
}

CString CContentCtl::GetFilter()
{
    try {
        const Variant f = m_recordset->GetFilter();
        // An ADO filter can also be a number, such as adFilterNone; only a text filter is
        // returned, anything else reads as empty.
        return f.vt() == VT_BSTR ? CString(f.AsString()) : CString();
    } catch (const ComError&) {
        return CString();
    }
}

// Fields --------------------------------------------------------------------------------------

int CContentCtl::GetFieldValue(int index, Variant& value)
{
    // Cleared first, so that after a 0 the caller never sees the value of an earlier read.
    value.Clear();
    if (!m_recordsetOpen || !m_connected)
        return 0;
    try {
        if (m_recordset->GetBOF() || m_recordset->GetEOF())
            return 0;
        value = m_recordset->GetFields().Item(long(index)).GetValue();
        return 1;
    } catch (const ComError&) {
        value.Clear();
        return 0;
    }
}

int CContentCtl::GetFieldValueByName(const CString& column, Variant& value)
{
    value.Clear();
    if (!m_recordsetOpen || !m_connected)
        return 0;
    try {
        if (m_recordset->GetBOF() || m_recordset->GetEOF())
            return 0;
        value = m_recordset->GetFields().Item(std::u16string_view(column.View())).GetValue();
        return 1;
    } catch (const ComError&) {
        value.Clear();
        return 0;
    }
}

CString CContentCtl::GetFieldText(int index)
{
    Variant v;
    if (!m_recordsetOpen || !GetFieldValue(index, v))
        return CString();
    switch (v.vt()) {
    case VT_BSTR:
        return CString(v.AsString());
    case VT_BOOL: {
        // The resource holds two words split by a comma. With "Yes,No" the comma is at 3: true
        // gives Left(3), "Yes", and false gives Mid(4), "No". Without a comma, true gives the
        // whole text and false an empty one.
        const CString words = vx::LoadStringOrEmpty(kIdsPrintedWords);
        const int comma = words.Find(u',');
        if (comma < 0)
            return v.AsBool() ? words : CString();
        return v.AsBool() ? words.Left(comma) : words.Mid(comma + 1);
    }
    case VT_DATE:
        return CString(data::TextFromDate(v.AsDouble(), LOCALE_USER_DEFAULT));
    // Numbers and nulls come out as empty text; read those with GetFieldValue.
    default:
        return CString();
    }
}

// Uses up the value: it is cleared on every way out, which is why AddRecord passes a copy. The
// change stays pending until Update.
int CContentCtl::SetFieldValue(int index, Variant& value)
{
    if (!m_recordsetOpen) {
        value.Clear();
        return 0;
    }
    try {
        m_recordset->GetFields().Item(long(index)).PutValue(value);
        value.Clear();
        return 1;
    } catch (const ComError&) {
        try {
            // Drops the whole pending edit of the row, including fields set before this one.
            m_recordset->CancelUpdate();
        } catch (const ComError&) {
        }
        value.Clear();
        return 0;
    }
}

// Returns 1 whatever happens: a field that cannot be read is left empty in its slot.
int CContentCtl::GetRecordValues(ContentRecord& record)
{
    for (int i = 0; i < int(record.size()); ++i)
        GetFieldValue(i, record[std::size_t(i)]);
    return 1;
}

// With add false the fields are set on the current row and the caller must still call Update. With
// add true the new row is given to the recordset in one call.
int CContentCtl::AddRecord(const ContentRecord& record, bool add)
{
    if (!m_recordsetOpen)
        return 0;
    if (!add) {
        for (int i = 0; i < int(record.size()); ++i) {
            Variant v = record[std::size_t(i)];
            SetFieldValue(i, v);
        }
        return 1;
    }
    data::VariantArray names, values;
    const std::vector<CString> columns = ContentColumnNames();
    // The record must not have more slots than ContentColumnNames has names. INDEX is not among
    // them and so gets no value here.
    for (std::size_t i = 0; i < record.size(); ++i) {
        names.push_back(Variant::Bstr(std::u16string(columns[i].View())));
        values.push_back(record[i]);
    }
    int before = -1;
    // The order is the same in all the writing methods: fetch the lookup before the write, tell it
    // only after success. A new row has no former state, hence the -1 passed on.
    Lookup* lookup = LookupBeforeWrite(&before);
    try {
        m_recordset->AddNew(Variant::Array(std::move(names)), Variant::Array(std::move(values)));
        LookupAfterWrite(lookup, -1, false);
        return 1;
    } catch (const ComError&) {
        // After a failed write it is uncertain whether the lookup still matches the table, so this
        // table's entry is discarded.
        if (m_lookups)
            m_lookups->tables.erase(m_openTable);
        return 0;
    }
}

// Starts an empty row that Update writes later; the lookup is therefore told in Update, not here.
int CContentCtl::AddNew()
{
    try {
        m_recordset->AddNew();
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

int CContentCtl::AddNewValues(const Variant& fields, const Variant& values)
{
    if (!m_recordset || fields.IsEmpty() || values.IsEmpty())
        return 0;
    int before = -1;
    Lookup* lookup = LookupBeforeWrite(&before);
    try {
        m_recordset->AddNew(fields, values);
        LookupAfterWrite(lookup, -1, false);
        return 1;
    } catch (const ComError&) {
        if (m_lookups)
            m_lookups->tables.erase(m_openTable);
        return 0;
    }
}

int CContentCtl::Update()
{
    int before = -1;
    Lookup* lookup = LookupBeforeWrite(&before);
    try {
        // Has to be read before Update, which ends the edit and resets the mode. Without a pending
        // edit nothing was written, and the lookup is not told.
        const bool pending = m_recordset->GetEditMode() != adEditNone;
        m_recordset->Update();
        if (pending)
            LookupAfterWrite(lookup, before, false);
        return 1;
    } catch (const ComError&) {
        if (m_lookups)
            m_lookups->tables.erase(m_openTable);
        // Takes the recordset out of its unfinished edit. CancelUpdate may throw as well, and the
        // caller must still get 0.
        try {
            m_recordset->CancelUpdate();
        } catch (const ComError&) {
        }
        return 0;
    }
}

// The lookup is asked ahead of the delete because the fields of a deleted row can no longer be
// read. The position does not move; the caller steps on with MoveNext.
int CContentCtl::DeleteCurrent()
{
    int before = -1;
    Lookup* lookup = LookupBeforeWrite(&before);
    try {
        m_recordset->Delete(adAffectCurrent);
        LookupAfterWrite(lookup, before, true);
        return 1;
    } catch (const ComError&) {
        if (m_lookups)
            m_lookups->tables.erase(m_openTable);
        try {
            m_recordset->CancelUpdate();
        } catch (const ComError&) {
        }
        return 0;
    }
}

// Deletes the rows the current filter shows. There is no transaction here: after a failure the
// earlier deletions stand unless the caller began one and rolls it back.
int CContentCtl::DeleteAllRecords(std::vector<CString>* filePaths)
{
    try {
        MoveFirst();
        // Counted once, before deleting. If each deletion lowered the count and the loop read it
        // again, three rows would end with one left over: 0 < 3, 1 < 2, then 2 < 1 stops.
        const long n = m_recordset->GetRecordCount();
        for (long i = 0; i < n; ++i) {
            if (filePaths) {
                const Variant path = m_recordset->GetFields().Item(1L).GetValue();
                if (path.vt() == VT_BSTR)
                    filePaths->emplace_back(path.AsString());
            }
            m_recordset->Delete(adAffectCurrent);
            m_recordset->MoveNext();
        }
        return 1;
    } catch (const ComError&) {
        try {
            m_recordset->CancelUpdate();
        } catch (const ComError&) {
        }
        return 0;
    }
}

namespace {

// Goes through a double so that every convertible type compares alike, whatever type the engine
// returns. Fractions are cut towards zero (2.9 gives 2); empty, null and unconvertible values give
// false.
bool WholeNumber(const Variant& v, std::int64_t* out)
{
    Variant d;
    if (v.IsEmptyOrNull() || FAILED(data::ChangeType(v, VT_R8, &d)))
        return false;
    *out = std::int64_t(d.AsDouble());
    return true;
}

// The stored values come in the order of the SELECT in ReplaceFolderRows. The printer id is masked
// as the insert masks it: 0x12345 is written and compared as 0x2345, otherwise such a row would
// look changed on each save.
bool SameFolderRow(const std::vector<Variant>& stored, const FolderRow& row)
{
    std::int64_t atr = 0, prt = 0, id = 0;
    return stored[0].vt() == VT_BSTR && stored[0].AsString() == row.location.View() && WholeNumber(stored[1], &atr) &&
           atr == row.attribute && WholeNumber(stored[2], &prt) && prt == (row.printerId & 0xFFFF) &&
           WholeNumber(stored[3], &id) && id == row.folderId;
}

} // namespace

// Writes by SQL through the provider, past the recordset, which is closed first. The delete and
// the inserts are separate statements, so a caller who needs all or nothing wraps the call in a
// transaction.
int CContentCtl::ReplaceFolderRows(const CString& table, const std::vector<FolderRow>& rows)
{
    if (!m_connected)
        return 0;
    CloseRecordset();
    const bool folderTable =
        table.CompareNoCase(data::kFolderLibraryTable) == 0 || table.CompareNoCase(data::kFolderTransferTable) == 0;
    // Collected before anything is written and passed to KeepInStep only after full success. For
    // tables other than the two folder tables the list is empty.
    const std::vector<Lookup*> inStep = folderTable ? LookupsInStep() : std::vector<Lookup*>();
    // Rows per statement, well below the engine's limit on parameters.
    constexpr std::size_t kRowsPerStatement = 500;
    const std::u16string name(table.View());
    const std::u16string insert =
        u"INSERT INTO [" + name + u"] ([LOCATION], [FOLDERATR], [PRTID], [FOLDERID]) VALUES ";
    try {
        data::Provider& provider = m_connection->GetProvider();
        // The rows that stand as they should are kept: only the first differing row and
        // those after it are written again (a new folder at the end writes one row).
        const data::RowSet stored = provider.Query(u"SELECT [LOCATION], [FOLDERATR], [PRTID], [FOLDERID], [INDEX] FROM [" +
                                                       name + u"] ORDER BY [INDEX]",
                                                   {});
        // With A, B, C stored and A, X, C wanted, same ends at 1 and firstChanged is B's INDEX: B
        // and C go, X and C are written. C cannot stay, as X would then be numbered after it. With
        // A, B, C, D wanted nothing is deleted and only D is added.
        std::size_t same = 0;
        std::int64_t firstChanged = -1;
        bool numbered = true;
        for (const auto& r : stored.rows) {
            std::int64_t index = 0;
            numbered = numbered && r.values.size() == 5 && WholeNumber(r.values[4], &index);
            if (!numbered)
                break;
            if (same < rows.size() && same == std::size_t(&r - stored.rows.data()) && SameFolderRow(r.values, rows[same])) {
                ++same;
                continue;
            }
            firstChanged = index;
            break;
        }
        // Without a readable INDEX there is no point to cut at, so the table is emptied and every
        // row is written again.
        if (!numbered) {
            same = 0;
            provider.Execute(u"DELETE FROM [" + name + u"]", {});
        } else if (firstChanged >= 0) {
            // The query was sorted by INDEX, so this takes the first differing row and all that
            // follow, including surplus rows when the new list is shorter.
            provider.Execute(u"DELETE FROM [" + name + u"] WHERE [INDEX] >= ?", {Variant::I8(firstChanged)});
        }
        // With 1201 rows of which the first is kept, this runs three times, for 500, 500 and 200
        // rows, with four parameters each (2000, 2000 and 800). If all rows are kept it does not
        // run.
        for (std::size_t at = same; at < rows.size(); at += kRowsPerStatement) {
            const std::size_t end = std::min(rows.size(), at + kRowsPerStatement);
            std::u16string sql = insert;
            std::vector<Variant> params;
            params.reserve((end - at) * 4);
            for (std::size_t i = at; i < end; ++i) {
                sql += i == at ? u"(?, ?, ?, ?)" : u", (?, ?, ?, ?)";
                params.push_back(Variant::Bstr(std::u16string(rows[i].location.View())));
                params.push_back(Variant::I4(rows[i].attribute));
                params.push_back(Variant::I4(rows[i].printerId & 0xFFFF));
                params.push_back(Variant::I4(rows[i].folderId));
            }
            provider.Execute(sql, params);
        }
        KeepInStep(inStep);
        return 1;
    } catch (const ComError&) {
        return 0;
    }
}

} // namespace vx::contents
