// The editor's database access object: one per database document, holding the connection, the
// catalog, the table recordset the grid shows and the labels merge from, a read-only clone for
// searches, the working copy and a command for parameter queries. No error of the data layer
// leaves it: every operation returns its failure value (FALSE, 0, -1, an empty text or value),
// most after showing the error (ReportComError).
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/data/catalog.h"
#include "vx/data/connection.h"
#include "vx/data/error.h"
#include "vx/data/recordset.h"
#include "vx/data/variant.h"
#include "vx/object/object.h"

#include <memory>

class CDBCtl;
class CRstEvent;

// What the access object needs of the database document that owns it (the database window
// implements it): the table name for messages and statements, and the four recordset events.
class IVxDBDocument {
public:
    virtual ~IVxDBDocument() = default;
    virtual CDBCtl* GetDBCtl() = 0;
    virtual CString GetTableName() const = 0;
    virtual void OnWillChangeField(const CString& fieldName) = 0;
    virtual void OnFieldChangeComplete(long count) = 0;
    virtual void OnWillMove() = 0;
    virtual void OnMoveComplete() = 0;
};

// The questions the database layer asks the user: a database password, the value of a query
// parameter, how to connect to a file and where its editable copy goes. The database window
// installs its dialogs; without them the first two are cancelled, files connect read-only and no
// copy is made.
class IVxDBPrompts {
public:
    virtual ~IVxDBPrompts() = default;
    // FALSE for anything but OK.
    virtual BOOL AskPassword(CString& password) = 0;
    virtual BOOL AskQueryParameter(const CString& name, CString& value) = 0;
    // The connect mode of a file for the binding's open-mode byte (0 ask, 1 read-only, 2 by
    // writability, 3 an editable copy): 0 the file itself, 1 read-only, 2 an editable copy; -1
    // when the user cancelled the question.
    virtual int ChooseConnectMode(const CString& /*path*/, BYTE /*openMode*/) { return 1; }
    // The file the editable copy of path is written to; FALSE when the user cancelled.
    virtual BOOL AskCopyTarget(const CString& /*path*/, CString& /*target*/) { return FALSE; }
};
namespace vx {
void SetDBPrompts(IVxDBPrompts* prompts);
IVxDBPrompts* GetDBPrompts();
} // namespace vx

struct DBFieldInfo {
    CString name;
    WORD type = 0;
    long definedSize = 0;
    long attributes = 0;
    short index = 0;
};

// Message and string ids the access object shows.
constexpr UINT IDS_DB_BOOL_TEXTS = 11716;
constexpr UINT IDS_DB_TYPE_MISMATCH = 11723;
constexpr UINT IDS_DB_PARAM_MISSING = 11752;
constexpr UINT IDS_DB_QUERY_WORD = 11705;
constexpr UINT IDS_DB_NO_TABLE = 11764;
constexpr UINT IDS_DB_ADO_INIT_FAILED = 62128;
constexpr UINT IDS_DB_NEEDS_PASSWORD = 11725;
constexpr UINT IDS_DB_WRONG_PASSWORD = 11726;
constexpr UINT IDS_DB_BAD_PARAM_VALUE = 11772;

struct CDBJoint;

class CDBCtl : public CObject {
public:
    explicit CDBCtl(IVxDBDocument* doc);
    ~CDBCtl() override;
    CDBCtl(const CDBCtl&) = delete;
    CDBCtl& operator=(const CDBCtl&) = delete;

    // Construction and settings.
    BOOL CreateObjects();
    void LoadDatabaseProfile();
    void SaveDatabaseProfile();
    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL HasWorkRecordset() const { return m_bWorkOpen; }

    // Position and navigation of the table recordset.
    long GetRecordCount();
    BOOL IsBOF();
    BOOL IsEOF();
    long GetAbsolutePosition();
    BOOL MoveFirst();
    BOOL MoveLast();
    BOOL MoveNext();
    BOOL MovePrev();
    BOOL MoveTo(long position);
    BOOL GetBookmark(vx::data::Variant& out, BOOL work);
    BOOL GoToBookmark(const vx::data::Variant& bookmark, BOOL work);
    void Requery();
    BOOL IsCurrentRecordDeleted();

    // The working copy: a clone of the table recordset with its filter.
    BOOL OpenWorkRecordset(BOOL readOnly);
    BOOL CloseWorkRecordset();
    BOOL IsBOFWork();
    BOOL IsEOFWork();
    long GetAbsolutePositionWork();
    BOOL MoveFirstWork();
    BOOL MoveNextWork();
    BOOL MovePrevWork();
    BOOL MoveToWork(long position);

    // Fields.
    long GetFieldCount();
    CString GetFieldName(long ordinal);
    CString GetFieldNameText(long ordinal) { return GetFieldName(ordinal); }
    long GetFieldType(long ordinal);
    long GetFieldTypeByName(const CString& name);
    long GetFieldDefinedSize(long ordinal);
    long GetFieldIndex(const CString& name);
    void GetFieldInfo(long ordinal, DBFieldInfo& info);
    BOOL GetFieldValue(long ordinal, vx::data::Variant& out, BOOL work);
    BOOL GetFieldValueByName(const CString& name, vx::data::Variant& out, BOOL work);

    // Record edits.
    BOOL SetFieldValue(long ordinal, const vx::data::Variant& value, BOOL work);
    BOOL SetFieldValueByName(const CString& name, const vx::data::Variant& value);
    BOOL AddEmptyRecord();
    BOOL AddRecord(const vx::data::Variant& fields, const vx::data::Variant& values);
    BOOL DeleteCurrentRecord();
    BOOL DeleteRecords(const CUIntArray& positions);
    void SaveBatch();

    void ReportComError(const vx::data::ComError& e);

    // Recordset events (rstevent.cpp).
    BOOL AdviseEvents();
    BOOL UnadviseEvents();

    // Field value text (dbformat.cpp): mode 1 plain, anything else the user's display formats.
    CString FormatFieldValue(vx::data::Variant value, int mode);

    // Schema lists (dbschema.cpp).
    long GetTableCount();
    long GetQueryCount();
    CString GetQueryName(long ordinal);
    // A procedure's name as GetQueryName gives it: empty for the engine's own ("~sq_") and, on a
    // server, the system's ("sp_", "xp_", "dt_", "dm_", "fn_"); a server name loses ";n".
    static CString QueryDisplayName(const CString& name, BOOL server);
    long GetViewNames(CStringArray& names);
    long FindProcedure(const CString& name);
    long FindView(const CString& name);

    // Sort of the table recordset: keys with direction 1 descend, any other non-zero ascend.
    BOOL SortByField(const CString& field1, const CString& field2, const CString& field3, short dir1, short dir2,
                     short dir3);

    // Record search on the scan clone (dbschema.cpp). Modes: 0 partial, 1 exact, 2 partial over
    // the table recordset's own filter. The positions (first, last, allowed and found) are the
    // table recordset's, its filter and order included: the grid's rows, in every mode.
    BOOL CloseClone();
    BOOL OpenSearchClone(const CString& text, const CUIntArray& fields, BOOL exact);
    BOOL CloneFieldContains(long ordinal, const CString& text, BOOL matchCase, BOOL matchWidth);
    BOOL CloneFieldEquals(long ordinal, const CString& text, BOOL matchCase, BOOL matchWidth);
    BOOL SearchTestByMode(int mode, long ordinal, const CString& text, BOOL option1, BOOL option2);
    BOOL FindMatchingRecords(vx::data::Variant& found, const vx::data::Variant& start, const CString& text,
                             const CUIntArray& fields, int& fieldCursor, BOOL matchCase, BOOL matchWidth,
                             long firstPosition, long lastPosition, const CUIntArray* allowed, CUIntArray* results,
                             int mode);
    BOOL FindMatchingRecordsBackward(vx::data::Variant& found, const vx::data::Variant& start, const CString& text,
                                     const CUIntArray& fields, int& fieldCursor, BOOL matchCase, BOOL matchWidth,
                                     long firstPosition, long lastPosition, const CUIntArray* allowed,
                                     CUIntArray* results, int mode);
    BOOL FindRecordByValue(const CString& fieldName, long number);
    BOOL GetIndexColumnValues(CUIntArray& values);

    // A table with the working columns [INDEX] and [Temporary].
    BOOL CreateTableWithWorkingColumns(const CString& tableName, const CStringArray& names, const CUIntArray& types);

    // Column metadata. GetColumnProperty lets the data layer's error through.
    void GetColumnProperty(vx::data::Variant& out, const CString& property, const CString& table, long ordinal);
    vx::data::Variant GetColumnDefault(const CString& table, const CString& column);
    long GetColumnAttributesOfField(const CString& fieldName);
    BOOL AllowsZeroLength(const CString& fieldName);
    BOOL IsAutoIncrementField(const CString& fieldName);
    BOOL IsPrimaryKeyField(const CString& table, const CString& column);
    BOOL IsForeignKeyColumn(const CString& table, const CString& column);

    // Connections (dbconnect.cpp).
    BOOL Connect(const CString& path, const CString& fileName, const CString& kind, BOOL hasHeaderRow, BOOL readOnly);
    BOOL ConnectSqlServer(const CString& server, const CString& user, const CString& password, const CString& catalog,
                          BOOL useIntegratedSecurity);
    BOOL CloseConnection();
    BOOL CreateDatabase(const CString& path, const CString& tableName, const CStringArray& names,
                        const CUIntArray& types);
    BOOL CompactDatabase(const CString& path);
    BOOL RefreshJetCache();
    BOOL GetJetVersion(DWORD& versionMS, DWORD& versionLS);
    // The connection string and mode of a file of that kind; FALSE for a kind not accepted.
    // unicodeText: the text file starts with FF FE.
    BOOL BuildFileConnectionString(const CString& path, const CString& fileName, const CString& kind,
                                   BOOL hasHeaderRow, BOOL readOnly, BOOL unicodeText, CString& text,
                                   long& mode) const;

    // Tables and queries (dbopen.cpp).
    BOOL OpenTable(const CString& name, const CString& sortField1, short sortDir1, const CString& sortField2,
                   short sortDir2, const CString& sortField3, short sortDir3, int isQuery, const CString& filter);
    BOOL OpenServerTable(const CString& name, const CString& sortField1, short sortDir1, const CString& sortField2,
                         short sortDir2, const CString& sortField3, short sortDir3, int isQuery,
                         const CString& filter);
    BOOL OpenLabelListTable(const CString& tableName, const CStringArray& fieldList, const CString& sortField1,
                            short sortDir1, const CString& sortField2, short sortDir2, const CString& sortField3,
                            short sortDir3, const CString& filter);
    BOOL OpenCommandText(const CString& commandText);
    BOOL CloseRecordset();
    void MarkAllTemporary();
    CString GetTableName(long index);
    long GetColumnValues(const CString& tableName, const CString& fieldName, CStringArray& values);
    int IsFieldUpdatable(long fieldIndex);
    long GetFieldColumnAttributes(long fieldIndex);
    // The SELECT of a table with its filter and sort keys (direction -1 ascending, 1 descending,
    // 0 none); server tables lose their dots as well.
    static CString BuildSelectText(const CString& name, const CString& sortField1, short sortDir1,
                                   const CString& sortField2, short sortDir2, const CString& sortField3,
                                   short sortDir3, const CString& filter, BOOL server);

    // Appends the records of an older label list (a Jet file whose table has one column fewer,
    // mode 1) to the open label-list table; TRUE when all were appended.
    BOOL ImportLabelList(const CString& path, const CString& tableName, int mode);
    // The joined-field definitions an older editor stored in the database (the control table
    // "~#Jointctrl" and one definition table per table) appended to joint, each table with
    // databasePath. TRUE when every definition found was read, also when there is none.
    BOOL LoadJointTables(CDBJoint& joint, const CString& databasePath);

    // Members, in the order of the design.
    IVxDBDocument* m_pDoc = nullptr;
    std::shared_ptr<vx::data::Catalog> m_pCatalog;
    vx::data::RecordsetPtr m_pRecordset;
    vx::data::RecordsetPtr m_pClone;
    vx::data::RecordsetPtr m_pWorkRecordset;
    vx::data::ConnectionPtr m_pConnection;
    vx::data::CommandPtr m_pCommand;
    CRstEvent* m_pEventSink = nullptr;
    DWORD m_dwAdviseCookie = 0;
    short m_nCloneState = 0;
    int m_nImex = 1;
    int m_nMaxScanRows = 0;
    CUIntArray m_dateFormatIds;
    CUIntArray m_timeFormatIds;
    BOOL m_bReadOnly = TRUE;
    CStringArray m_boolTexts;
    BOOL m_bWorkOpen = FALSE;
    BOOL m_bServer = FALSE;
    CString m_strKind;
    BOOL m_bConnected = FALSE;
    BOOL m_bTableOpen = FALSE;

private:
    vx::data::Recordset* Chosen(BOOL work) const;
    // Runs act; a failure is reported and answers FALSE.
    template <class F>
    BOOL Reported(F act);
    BOOL MoveBy(vx::data::Recordset* rs, long position, long current);
    BOOL FinishTableOpen(const CString& name, int isQuery);
    BOOL HasCurrent(vx::data::Recordset* rs);
    BOOL TableReady();
    BOOL AskParameters(vx::data::Command& command, BOOL inputOnly);
    BOOL FoldedContains(const CString& value, const CString& text, DWORD flags);
};
