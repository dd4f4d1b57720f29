// Opening tables, stored queries, the label list and command texts into the table recordset,
// closing it, the list of tables and the grid's two field questions.
#include "vx/merge/dbctl.h"

#include "vx/data/sqltext.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <initializer_list>

using vx::data::BracketName;
using vx::data::ComError;
using vx::data::Variant;

namespace {

// One sort key of an ORDER BY clause. It holds a reference to the caller's field name, so it must
// not outlive the call that builds it.
struct SortKey {
    const CString& field;
    short dir;
    // A key counts with a name and a direction of -1 or 1.
    bool Counts() const { return !field.IsEmpty() && (dir == -1 || dir == 1); }
    // The text begins with a blank so that it can follow "ORDER BY" or a comma directly. Direction
    // 1 means descending and -1 ascending; callers must not read 1 as "up".
    CString Text() const
    {
        return u" " + CString(BracketName(field.View(), u".!")) + (dir == 1 ? u" DESC" : u" ASC");
    }
};

// "%1" is filled before "%2", so a query name that itself contains "%1" is shown as it is.
void ShowQueryNotOpened(const CString& name)
{
    CString text = vx::LoadStringOrEmpty(IDS_DB_PARAM_MISSING);
    text.Replace(u"%1", vx::LoadStringOrEmpty(IDS_DB_QUERY_WORD));
    text.Replace(u"%2", name);
    RtlAwareMessageBox(text);
}

// Compares without regard to case, so "MDB" and "mdb" are the same kind.
bool IsKind(const CString& kind, std::initializer_list<const char16_t*> kinds)
{
    for (const char16_t* k : kinds)
        if (kind.CompareNoCase(k) == 0)
            return true;
    return false;
}

} // namespace

// Works from its arguments alone. The filter is put in as it comes, so it must already be a
// complete SQL condition without the word WHERE. Keys that do not count are left out wherever they
// stand: with City/1, an empty second name and Zip/-1, the clause sorts by City DESC, then Zip
// ASC.
CString CDBCtl::BuildSelectText(const CString& name, const CString& sortField1, short sortDir1,
                                const CString& sortField2, short sortDir2, const CString& sortField3, short sortDir3,
                                const CString& filter, BOOL server)
{
    CString text = u"SELECT * FROM " + CString(BracketName(name.View(), server ? u"." : u""));
    if (!filter.IsEmpty())
        text += u" WHERE " + filter;
    const SortKey keys[] = {{sortField1, sortDir1}, {sortField2, sortDir2}, {sortField3, sortDir3}};
    bool any = false;
    for (const SortKey& k : keys) {
        if (!k.Counts())
            continue;
        // The separator depends on whether a key was written before, not on the loop position,
        // because the first key may be the one skipped.
        text += any ? u"," : u" ORDER BY";
        text += k.Text();
        any = true;
    }
    return text;
}

// Fills the command's parameters from the user's answers before the command is opened. FALSE means
// that the user gave up or that no prompts are installed; the command is then cancelled and the
// caller must not open it.
BOOL CDBCtl::AskParameters(vx::data::Command& command, BOOL inputOnly)
{
    IVxDBPrompts* prompts = vx::GetDBPrompts();
    for (auto& p : command.Parameters()) {
        if (inputOnly && p.direction != adParamInput && p.direction != adParamInputOutput)
            continue;
        // A value that the parameter refuses brings a message and the same question again. The
        // loop is left by an accepted value or by giving up.
        for (;;) {
            CString value;
            if (!prompts || !prompts->AskQueryParameter(CString(p.name), value)) {
                command.Cancel();
                return FALSE;
            }
            try {
                p.value = Variant::Bstr(value.Str());
                break;
            } catch (const ComError&) {
                RtlAwareMessageBoxId(IDS_DB_BAD_PARAM_VALUE);
            }
        }
    }
    return TRUE;
}

// For file databases isQuery is 0 for a table and 1 for a stored query; another value gives FALSE,
// with the previous recordset already closed. Sort keys and filter apply to tables alone, since a
// stored query brings its own text. A server connection is handed over before anything is touched.
BOOL CDBCtl::OpenTable(const CString& name, const CString& sortField1, short sortDir1, const CString& sortField2,
                       short sortDir2, const CString& sortField3, short sortDir3, int isQuery, const CString& filter)
{
    if (m_bServer)
        return OpenServerTable(name, sortField1, sortDir1, sortField2, sortDir2, sortField3, sortDir3, isQuery, filter);
    CWaitCursor wait;
    // CloseRecordset stands last, so that without a connection or recordset nothing gets closed.
    // If it fails, the old table is still in use and the opening stops here.
    if (!m_bConnected || !m_pRecordset || !CloseRecordset())
        return FALSE;
    if (isQuery != 0 && isQuery != 1)
        return FALSE;
    try {
        const CString select = isQuery == 0 ? BuildSelectText(name, sortField1, sortDir1, sortField2, sortDir2,
                                                              sortField3, sortDir3, filter, FALSE)
                                            : CString();
        // Recordset and command are the same objects from one opening to the next, so the settings
        // are put afresh before Open instead of relying on what the last opening left.
        m_pRecordset->PutSource(u"");
        m_pRecordset->PutActiveConnection(m_pConnection);
        m_pRecordset->GetProperties().Set(u"IRowsetIdentity", Variant::Bool(true));
        m_pCommand->PutActiveConnection(m_pConnection);
        if (isQuery == 1) {
            m_pCatalog->PutActiveConnection(m_pConnection);
            std::u16string text;
            // Procedures are searched before views, so a name present in both opens as the
            // procedure. The index is used at once, as it is just a place in the catalog's present
            // list.
            const long procedure = FindProcedure(name);
            if (procedure >= 0) {
                text = m_pCatalog->Procedures().Item(procedure).Name;
            } else {
                const long view = FindView(name);
                if (view < 0) {
                    m_bTableOpen = FALSE;
                    return FALSE;
                }
                text = m_pCatalog->Views().Item(view).Name;
            }
            // A view found above is run as a stored procedure too, so both kinds share one path
            // from here on.
            m_pCommand->PutCommandText(text);
            m_pCommand->PutCommandType(adCmdStoredProc);
            if (!AskParameters(*m_pCommand, FALSE))
                return FALSE;
            m_pRecordset->PutCursorLocation(adUseClient);
            m_pRecordset->Open(m_pCommand, adOpenKeyset, adLockReadOnly, adCmdStoredProc);
        } else {
            m_pCommand->PutCommandText(select.Str());
            m_pCommand->PutCommandType(adCmdText);
            m_pRecordset->PutCursorLocation(adUseServer);
            // Tests the write bit of the connection mode: read-write is 3, and 3 & 2 is not zero,
            // while read-only is 1 and gives 0. The same test decides between an optimistic and a
            // read-only lock.
            const bool writable = (m_pConnection->GetMode() & adModeWrite) != 0;
            CursorTypeEnum cursor = adOpenStatic;
            // The kinds "mdb" and "accdb" get a keyset cursor in both cases, "idx" just when the
            // connection is writable. Other kinds stay with the static cursor.
            if (writable ? IsKind(m_strKind, {u"mdb", u"idx", u"accdb"}) : IsKind(m_strKind, {u"mdb", u"accdb"}))
                cursor = adOpenKeyset;
            m_pRecordset->Open(m_pCommand, cursor, writable ? adLockOptimistic : adLockReadOnly, adCmdText);
        }
    } catch (const ComError& e) {
        // The error is reported without returning. FinishTableOpen then reads the recordset's
        // state, which settles m_bTableOpen after success and failure alike.
        ReportComError(e);
    }
    return FinishTableOpen(name, isQuery);
}

// After an open: the events are advised on an open table; a query that did not open is told.
BOOL CDBCtl::FinishTableOpen(const CString& name, int isQuery)
{
    // The result is that of AdviseEvents, so FALSE does not prove that the table is closed;
    // m_bTableOpen is the member that tells this.
    if (m_pRecordset->GetState() == adStateOpen) {
        m_bTableOpen = TRUE;
        return AdviseEvents();
    }
    m_bTableOpen = FALSE;
    if (isQuery == 1)
        ShowQueryNotOpened(name);
    return FALSE;
}

// The server form of OpenTable. It uses a client cursor for tables and queries, asks for input
// parameters alone, and treats an isQuery other than 1 as a table.
BOOL CDBCtl::OpenServerTable(const CString& name, const CString& sortField1, short sortDir1,
                             const CString& sortField2, short sortDir2, const CString& sortField3, short sortDir3,
                             int isQuery, const CString& filter)
{
    CWaitCursor wait;
    if (!m_bConnected || !m_pRecordset || !CloseRecordset())
        return FALSE;
    try {
        m_pRecordset->PutSource(u"");
        m_pRecordset->PutActiveConnection(m_pConnection);
        m_pCommand->PutActiveConnection(m_pConnection);
        m_pRecordset->PutCursorLocation(adUseClient);
        if (isQuery == 1) {
            m_pCommand->PutCommandText(BracketName(name.View()));
            if (FindProcedure(name) >= 0) {
                m_pCommand->PutCommandType(adCmdStoredProc);
                if (!AskParameters(*m_pCommand, TRUE))
                    return FALSE;
                m_pRecordset->Open(m_pCommand, adOpenKeyset, adLockReadOnly, adCmdStoredProc);
            } else {
                // A name that FindProcedure does not know, such as a view's, is opened like a
                // table. It has no parameters to ask for.
                m_pCommand->PutCommandType(adCmdTable);
                m_pRecordset->Open(m_pCommand, adOpenKeyset, adLockReadOnly, adCmdTable);
            }
        } else {
            m_pCommand->PutCommandText(BuildSelectText(name, sortField1, sortDir1, sortField2, sortDir2, sortField3,
                                                       sortDir3, filter, TRUE)
                                           .Str());
            m_pCommand->PutCommandType(adCmdText);
            const bool writable = (m_pConnection->GetMode() & adModeWrite) != 0;
            m_pRecordset->Open(m_pCommand, adOpenKeyset, writable ? adLockOptimistic : adLockReadOnly, adCmdText);
        }
    } catch (const ComError& e) {
        ReportComError(e);
    }
    return FinishTableOpen(name, isQuery);
}

// Reads the listed fields plus the working columns INDEX and Temporary. With the fields Name and
// City and the sort City/1, the order is Temporary DESC, City DESC, INDEX ASC.
BOOL CDBCtl::OpenLabelListTable(const CString& tableName, const CStringArray& fieldList, const CString& sortField1,
                                short sortDir1, const CString& sortField2, short sortDir2, const CString& sortField3,
                                short sortDir3, const CString& filter)
{
    CWaitCursor wait;
    // An empty field list is refused because the text would start with "SELECT ,". The check comes
    // after CloseRecordset, so the previous table is closed even then.
    if (!m_bConnected || !m_pRecordset || !CloseRecordset() || fieldList.GetSize() == 0)
        return FALSE;
    CString text = u"SELECT ";
    for (INT_PTR i = 0; i < fieldList.GetSize(); ++i) {
        if (i)
            text += u",";
        text += CString(BracketName(fieldList[i].View()));
    }
    text += u",[INDEX],[Temporary] FROM " + CString(BracketName(tableName.View()));
    if (!filter.IsEmpty())
        text += u" WHERE " + filter;
    // Rows with a higher Temporary value come first, ahead of the user's own sort keys.
    text += u" ORDER BY [Temporary] DESC";
    const SortKey keys[] = {{sortField1, sortDir1}, {sortField2, sortDir2}, {sortField3, sortDir3}};
    for (const SortKey& k : keys) {
        if (!k.Counts())
            continue;
        bool listed = false;
        // A sort key is used only if its field is among the selected ones; the comparison is
        // exact, including case. Other keys are dropped silently.
        for (INT_PTR i = 0; i < fieldList.GetSize() && !listed; ++i)
            listed = fieldList[i] == k.field;
        if (listed)
            text += u"," + k.Text();
    }
    // INDEX comes last to settle ties, so rows with equal sort values keep a definite order.
    text += u", [INDEX] ASC";
    try {
        m_pRecordset->PutSource(u"");
        m_pRecordset->PutCursorLocation(adUseServer);
        m_pRecordset->PutActiveConnection(m_pConnection);
        m_pRecordset->GetProperties().Set(u"IRowsetIdentity", Variant::Bool(true));
        m_pCommand->PutActiveConnection(m_pConnection);
        m_pCommand->PutCommandText(text.Str());
        m_pCommand->PutCommandType(adCmdText);
        const bool writable = (m_pConnection->GetMode() & adModeWrite) != 0;
        m_pRecordset->Open(m_pCommand, adOpenKeyset, writable ? adLockOptimistic : adLockReadOnly, adCmdText);
    } catch (const ComError& e) {
        ReportComError(e);
    }
    if (m_pRecordset->GetState() == adStateOpen) {
        m_bTableOpen = TRUE;
        return AdviseEvents();
    }
    m_bTableOpen = FALSE;
    return FALSE;
}

// Runs a free command text and takes the recordset it yields as the table recordset. TRUE needs an
// open recordset, so a command that yields no rows to read returns FALSE even if it ran.
BOOL CDBCtl::OpenCommandText(const CString& commandText)
{
    CWaitCursor wait;
    if (!m_bConnected || !CloseRecordset())
        return FALSE;
    try {
        auto rs = m_pConnection->Execute(commandText.View());
        // The member now points to another object. The old recordset must have been closed and its
        // events unadvised before this, which CloseRecordset has done.
        if (rs)
            m_pRecordset = rs;
    } catch (const ComError& e) {
        ReportComError(e);
    }
    if (m_pRecordset && m_pRecordset->GetState() == adStateOpen) {
        m_bTableOpen = TRUE;
        AdviseEvents();
        return TRUE;
    }
    m_bTableOpen = FALSE;
    return FALSE;
}

// Must succeed before the table recordset is opened again or replaced. With no table open it
// returns TRUE at once. If saving or closing raises an error, m_bTableOpen stays set and the
// events stay advised.
BOOL CDBCtl::CloseRecordset()
{
    CloseClone();
    if (!m_bTableOpen)
        return TRUE;
    try {
        // Pending changes are saved while the recordset is still open, since they cannot be
        // written after Close.
        SaveBatch();
        m_pRecordset->Close();
        m_bTableOpen = m_pRecordset->GetState() == adStateOpen;
        UnadviseEvents();
        return TRUE;
    } catch (const ComError& e) {
        ReportComError(e);
        return FALSE;
    }
}

// Sets Temporary to 1 in the whole table, including rows that the current filter hides. The update
// goes through the connection, and the open recordset is not requeried here.
void CDBCtl::MarkAllTemporary()
{
    if (!m_bTableOpen || !m_pDoc)
        return;
    try {
        m_pConnection->Execute(u"UPDATE " + BracketName(m_pDoc->GetTableName().View()) + u" SET [Temporary] = 1",
                               nullptr, adExecuteNoRecords);
    } catch (const ComError& e) {
        ReportComError(e);
    }
}

// An empty string means "not to be listed" as well as "no such index". Code that walks the indexes
// from 0 to GetTableCount must therefore skip blanks and must not stop at the first one. A failed
// count of -1 also ends here, as no index is below it.
CString CDBCtl::GetTableName(long index)
{
    if (!m_bConnected || index < 0 || index >= GetTableCount())
        return CString();
    try {
        auto& table = m_pCatalog->Tables().Item(index);
        if (table.Type != u"TABLE" && table.Type != u"LINK" && table.Type != u"PASS-THROUGH")
            return CString();
        const CString name(table.Name);
        // Joined-field definition tables and the engine's own stay hidden.
        if (name.Find(u"~#") >= 0 || name.Left(4) == u"~sq_" || name.Left(8) == u"~~VETEMP")
            return CString();
        return name;
    } catch (const ComError& e) {
        ReportComError(e);
        return CString();
    }
}

// Gives the values a foreign key field may take, read from the related column in ascending order.
// A field without a foreign key, an empty related table and an error all yield 0 and an empty
// list.
long CDBCtl::GetColumnValues(const CString& tableName, const CString& fieldName, CStringArray& values)
{
    values.RemoveAll();
    if (!m_bConnected)
        return 0;
    try {
        std::u16string relatedTable, relatedColumn;
        bool found = false;
        for (auto& key : m_pCatalog->Tables().Item(tableName.View()).Keys().Items()) {
            if (key->Type != adKeyForeign)
                continue;
            // The first foreign key that contains the field wins. The inner break leaves the
            // columns loop alone, so the flag is tested again outside.
            for (auto& column : key->Columns().Items()) {
                if (column->Name == fieldName.Str()) {
                    relatedTable = key->RelatedTable;
                    relatedColumn = column->RelatedColumn;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        if (!found)
            return 0;
        const std::u16string column = BracketName(relatedColumn);
        const std::u16string text =
            u"SELECT " + column + u" FROM " + BracketName(relatedTable) + u" ORDER BY " + column + u" ASC";
        // A command and recordset of its own are used, so the open table keeps its position,
        // filter and events.
        auto command = vx::data::Command::Create();
        auto rs = vx::data::Recordset::Create();
        rs->PutSource(u"");
        rs->PutCursorLocation(adUseServer);
        rs->PutActiveConnection(m_pConnection);
        rs->GetProperties().Set(u"IRowsetIdentity", Variant::Bool(true));
        command->PutActiveConnection(m_pConnection);
        command->PutCommandText(text);
        rs->Open(command, adOpenStatic, adLockReadOnly, adCmdText);
        long n = 0;
        for (rs->MoveFirst(); !rs->GetEOF(); rs->MoveNext(), ++n)
            values.Add(FormatFieldValue(rs->GetFields().Item(0L).GetValue(), 1));
        return n;
    } catch (const ComError&) {
        values.RemoveAll();
        return 0;
    }
}

// Returns 0 for a field that cannot be edited, 1 for a plain editable one and 2 for an editable
// foreign key column. Errors count as 0, so a field whose base table or properties cannot be read
// is locked.
int CDBCtl::IsFieldUpdatable(long fieldIndex)
{
    if (!m_bTableOpen)
        return 0;
    try {
        auto& field = m_pRecordset->GetFields().Item(fieldIndex);
        const CString name(field.GetName());
        auto& props = field.GetProperties();
        const CString baseTable(props.Item(u"BASETABLENAME").value.AsString());
        // Tested before the updatable attribute, so an autoincrement field is refused whatever
        // that attribute says.
        if (props.Item(u"ISAUTOINCREMENT").value.AsBool())
            return 0;
        if (!(field.GetAttributes() & adFldUpdatable))
            return 0;
        return IsForeignKeyColumn(baseTable, name) ? 2 : 1;
    } catch (const ComError&) {
        return 0;
    }
}

long CDBCtl::GetFieldColumnAttributes(long fieldIndex)
{
    if (!m_bTableOpen)
        return 0;
    try {
        // The catalog is searched by name, so the ordinal is first turned into the field's name.
        return GetColumnAttributesOfField(CString(m_pRecordset->GetFields().Item(fieldIndex).GetName()));
    } catch (const ComError& e) {
        ReportComError(e);
        return 0;
    }
}
