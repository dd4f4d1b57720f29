// The merge binding: one per label document, bound to one table or query of one database. It
// keeps the merge-field descriptors the label's objects point to (shared, with use counts), the
// stored binding (dbbinding.h), the print range and its record source (vx/merge/dbsource.h),
// which it opens itself. While a source is attached, field texts, record counts and ranges come
// from its access object, a range walking the working copy so that the table recordset never
// moves; without one the binding answers from its own record numbers (m_recordCount,
// m_currentRecord, m_checked) and the descriptors' texts, which is what the label document sees
// while no database is open.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/merge/dbaddressbuffer.h"
#include "vx/merge/dbbinding.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDBSource;
class CVxDoc;
class CVxObj;

// One field of the bound table.
class CDBMergeField {
public:
    CDBMergeField(LPCTSTR name, int type) : m_fieldName(name ? name : u""), m_type(type) {}
    virtual ~CDBMergeField() = default;
    // One more object uses the descriptor / one fewer. The count never drops below 1: a
    // descriptor stays in its list once added (a label's field choice keeps it) until the list
    // is cleared or the field is dropped; TRUE when the last user let go.
    void AddRef() { ++m_useCount; }
    BOOL Release()
    {
        if (m_useCount > 1)
            --m_useCount;
        else
            m_useCount = 1;
        return m_useCount == 1;
    }
    // A joined field's definition name, else the database field name.
    void GetName(CString& out) const { out = m_joined ? m_jointName : m_fieldName; }

    CString m_fieldName;
    CString m_jointName;
    int m_type = 0;
    BOOL m_joined = FALSE;
    // The current record's text of the field.
    CString m_value;
    // Stored with the label: the field's own name, its users and the column's description.
    CString m_name;
    int m_useCount = 0;
    int m_fieldSize = 0;
    int m_fieldAttributes = 0;
    int m_fieldPosition = 0;
    // Carried through lbl files as read (their meaning is not settled); a copy of the field
    // takes the second and third reserved numbers and the strings, not the others.
    DWORD m_reserved = 0;
    WORD m_reservedWords[2] = {0, 0};
    char m_attributeBlock[8] = {'0', '0', '0', '0', '0', '0', '0', '\0'};
    DWORD m_reservedNumbers[3] = {0, 0, 0};
    CString m_reservedStrings[6];
};

CString GetMergeFieldName(const CDBMergeField* field);
// The field's design caption: its name (the template of a joined field).
void FormatMergeFieldCaption(CString& out, const CDBMergeField* field);

// Whether an object of the use mask (its state 14) takes a field of the ADO type.
BOOL IsFieldTypeAllowed(DWORD mask, long type);

// The merge-target number of an object: source in bits 24-31, item kind in 16-23, item number
// in 0-15. The setters add the new part without masking it: the caller keeps it in range.
inline DWORD GetMergeTargetType(DWORD id) { return (id >> 24) & 0xFF; }
inline DWORD GetMergeTargetSource(DWORD id) { return (id >> 16) & 0xFF; }
inline DWORD GetMergeTargetField(DWORD id) { return id & 0xFFFF; }
inline DWORD PutByte3(DWORD id, DWORD v) { return (id & 0x00FFFFFF) + (v << 24); }
inline DWORD PutByte2(DWORD id, DWORD v) { return (id & 0xFF00FFFF) + (v << 16); }
inline DWORD SetMergeTargetField(DWORD id, DWORD v) { return (id & 0xFFFF0000) + v; }

// A free CSV name beside an older database file: "<folder><base><n>.csv", n from 1.
CString MakeUniqueCsvName(LPCTSTR oldPath);

// One comma-separated line: every value quoted, inner quotes doubled.
CString FormatCsvLine(const CStringArray& values);

// The control-code escapes of 8-bit field text: "\\" one backslash, "\W" 0x7F; plain: "\0"
// the text "[NUL]", "\1" to "\9" and "\A" to "\V" the bytes 1 to 31; extended: a backslash
// and the character at position i of "0123456789ABCDEFGHIJKLMNOPQRSTUVWabcd" the byte 176 + i.
// Any other escape goes with its backslash; a backslash at the end stays.
std::string DecodeControlEscapes(std::string_view text, BOOL extended);

class IVxDatabaseDocument;
class CLbxFile;
class CArchive;
class CDocument;
class CFrameWnd;
class CView;

// An open the document asked of the binding (kept for its callers to read back).
struct VxOpenDatabaseCall {
    CString path;
    int sourceKind = 0;
    CString serverName;
    BOOL integratedSecurity = FALSE;
};
namespace vx {
class XmlElement;
class CompoundStorage;
}

class CDBMerge {
public:
    explicit CDBMerge(CVxDoc* doc) : m_document(doc) {}
    virtual ~CDBMerge();

    // Binds (or with none releases) the object's field; false for no object or a refused field.
    virtual BOOL BindObject(CVxObj* obj, CDBMergeField* field);

    // The attached record source: the one the attached database window's document shows, else
    // the binding's own while it is open; null without either.
    CDBSource* GetSource() const;
    IVxDatabaseDocument* GetDatabaseDocument() const;
    // The binding's own source, made on first use (a database window's document made for the
    // binding shows it); attaching it is SetDBDoc's or an open's.
    CDBSource& RecordSource();
    std::shared_ptr<CDBSource> SharedRecordSource();
    // Attaches the own source with no window's document (as an open does) and gives it.
    CDBSource& AttachRecordSource();
    // The first list of the merge table, or null.
    CDBMergeList* FindCurrentMergeList() const;
    // The binding's own descriptor for the field, one reference more; a copy is added to the
    // current list when it holds none. Null without a database document or current list.
    CDBMergeField* AddMergeField(const CDBMergeField* field);
    // Drops one reference, never below 1: the descriptor stays in its list.
    BOOL ReleaseMergeField(CDBMergeField* field);
    // Binds the object to the binding's descriptor of the field (shared), or unbinds it with
    // null; a field of a type the object does not take is refused and the object left as it was.
    virtual BOOL BindObjectToField(CVxObj* obj, CDBMergeField* field);
    // 0 without a database document or field, 202 for a joined field, else the column's type.
    long GetMergeFieldType(const CDBMergeField* field) const;
    // Takes the list (its path, table and fields) and the database document it was made from.
    BOOL ApplyMergeList(const CDBMergeList& list, CDocument* doc);
    // Opens the stored database and table again in the attached database document (made when
    // there is none); a database that cannot be opened leaves the binding as it was.
    BOOL ReopenDatabase(LPCTSTR path, BOOL goToRecord);
    // A joined definition's text for the current record: "[Name]" references replaced by the
    // fields' texts, "\n" by a line break.
    virtual CString GetJoinedValueFromText(const CString& definition, int format);
    // The records of the table as CSV: the given descriptors, or every field and (withJoined)
    // the joined definitions of the table; no line end after the last record.
    virtual BOOL ExportRecords(LPCTSTR path, const std::vector<CDBMergeField*>* fields, BOOL withJoined,
                               BOOL unicode);
    BOOL ExportAllRecords(LPCTSTR path, BOOL unicode) { return ExportRecords(path, nullptr, TRUE, unicode); }
    // A joined field's text for the current record: its definition (the joint table of the
    // merge table) split into lines at "\\n", each line with references expanded, a line that
    // comes out blank dropped when the definition says so; lines joined with CR LF. Empty
    // without a definition.
    CString GetJoinedFieldText(const CDBMergeField* field, int format) const;
    // The print preview's counter: "%d/%d", the position (0 when negative) and the count.
    CString FormatRecordPosition() const;
    // The current record, 1-based (the working copy's while a range runs, the handed-over
    // records' cursor for those); -1 without one.
    int GetCurrentPosition() const;
    virtual BOOL IsTableOpen() const;
    // Closes the attached database document's recordsets and connection; the document stays
    // attached, so the next open reuses it.
    void Disconnect();
    virtual CString GetColumnName(int index) const;
    virtual void GetFieldText(CString& out, const CDBMergeField* field, int, int) const;
    // The field's text in the ANSI code page, for objects that take 8-bit data: a plain value
    // that cannot be converted whole is empty unless keepLossy; with dropRightToLeft and the
    // application's right-to-left flag a value of Hebrew or Arabic letters is empty (handed-over
    // records excepted). A joined text keeps its lines; its literal parts go through
    // DecodeControlEscapes for escapeMode 1 (plain) and 2 (extended).
    void GetFieldTextAnsi(std::string& out, const CDBMergeField* field, int format, BOOL trim, int escapeMode,
                          BOOL keepLossy, BOOL dropRightToLeft) const;
    // No per-table field lists (a label read with a binding holds them before any database opens).
    BOOL IsFieldListEmpty() const { return m_columns.IsEmpty() && m_store.m_lists.empty(); }
    virtual int GetRecordCount() const;
    // Writes the open table as a CSV file for the export command.
    virtual BOOL ExportTableForExport(LPCTSTR, int, int, int) { return FALSE; }

    CVxDoc* m_document = nullptr;
    BOOL m_tableOpen = FALSE;
    CStringArray m_columns;
    int m_recordCount = 0;

    // The stored binding and its two file forms (dbbinding.cpp).
    virtual void XmlExchange(CLbxFile* file, vx::XmlElement root, BOOL saving);
    virtual void Serialize(CArchive& ar);
    BOOL WriteLegacyStream(vx::CompoundStorage* storage);
    BOOL ReadLegacyStream(vx::CompoundStorage* storage);
    // Unbinds the objects that use its descriptors, then forgets the lists, the column names,
    // path, table and server; current record 1.
    virtual void Clear();
    void GetDatabasePath(CString& out) const { out = m_store.m_strDatabasePath; }
    virtual CString GetServerName() const { return m_store.m_strServerName; }
    CString GetMergeTable() const { return m_store.m_strMergeTable; }
    void RetargetSource(LPCTSTR path, LPCTSTR table);
    CDBMergeField* FindListFieldByName(LPCTSTR name) const;
    CDBMergeField* GetFieldAt(int index) const;
    int GetFieldIndex(const CDBMergeField* field) const;
    // Writes the open table's records as CSV for a template; the database window does it,
    // so without one the answer is FALSE.
    virtual BOOL ExportTableForTemplate(LPCTSTR, DWORD) { return FALSE; }

    VxDbBindingRecord m_store;

    // The database window's document the binding is attached to, or null. Attaching one makes
    // the source it shows the binding's; detaching leaves the binding without a source.
    CDocument* GetDBDoc() const { return m_dbDoc; }
    void SetDBDoc(CDocument* doc);
    // The document's request to open its stored database (a file): noted in m_openCalls and
    // opened by OpenSource (flags bit 0: open the table too), unless m_openResult scripts the
    // answer.
    virtual BOOL OpenDatabase(LPCTSTR path, DWORD flags);
    // Opens the source: the given path, server and security (path null and kind below 2: the
    // stored ones, nothing without a field list), in the attached database document or one made
    // for the binding; kind 1 the label list (its file made when missing), 0 a file or, with a
    // server name, a server database. The password only goes to the connection. openTable: the
    // merge table is opened too and the stored current record shown. A failed open deletes a
    // document it made; a source that cannot be connected or a table it lacks clears the binding.
    BOOL OpenSource(LPCTSTR path, BOOL openTable, int kind, LPCTSTR serverName, LPCTSTR user, LPCTSTR password,
                    BOOL integratedSecurity);
    // Binds each joined descriptor to its definition again: for every joint table of the
    // database path, the joined descriptors of the list of the same table whose name (a label
    // read from a file stores no other) equals a joined definition's text take it. Counted in
    // m_linkJointCalls.
    void LinkJointFields();
    // Drops the descriptors of the last list that no longer fit the attached database: plain
    // fields the table lacks, joined fields without a definition in the table's joint table
    // (those kept take it). Objects using a dropped descriptor are unbound first. Without a
    // database document the last list loses every field; a document on another table or file
    // changes nothing.
    void RevalidateMergeFields();
    // Re-reads the field lists from the attached database.
    void RefreshFieldLists() {}
    // Remembers the frame whose pane already shows the database document; FALSE without a
    // database document or source, or when its grid cannot be reached (m_canAttach).
    BOOL AttachToFrame(CFrameWnd* frame)
    {
        m_frame = frame;
        return (m_dbDoc || GetSource()) && m_canAttach;
    }
    // Shows the attached database document in the label window's database pane (the frame's
    // IVxDatabaseWindow, vx/merge/dbwindowhost.h) and records the window: with the table open
    // the current list takes the document, the property bars hear of the database and the
    // saved column widths of this path and table go to the grid; the pane then holds the
    // document. A pane that cannot be made, or a document without an open table, drops the
    // document (deleted when the binding made it) and clears the binding: FALSE. A null frame
    // or no document: FALSE; a frame that has no database pane answers as AttachToFrame.
    BOOL AttachDatabaseWindow(CFrameWnd* frame);
    // The database window shows the source anew; the base binding has nothing to refresh.
    virtual void RefreshDatabaseView() {}
    // The grid view of the attached database document takes the colour around its cells;
    // nothing without one.
    void SetGridColor(COLORREF color);

    // Print ranges (kind 0 the ticked records, 1 from-to, 0-based, 2 the current record, 3 all):
    // how many records a range holds, and walking one on a working position, so that the
    // current record stands where it stood once the range ends. Without a database document
    // the records are numbers 0 to m_recordCount - 1; the ticked ones are m_checked.
    virtual int GetCheckedCount() const;
    virtual int GetRangeCount(int kind, int from, int to) const;
    virtual BOOL BeginPrintRange(int kind, int from, int to);
    virtual BOOL MoveToRangeStart();
    virtual BOOL MoveNextInRange();
    virtual void EndPrintRange();
    // The record the objects take their text from (0-based).
    int GetCurrentRecord() const;

    int m_currentRecord = 0;
    std::vector<int> m_checked;

    CDocument* m_dbDoc = nullptr;
    std::vector<VxOpenDatabaseCall> m_openCalls;
    // -1 opens for real; 0 or 1 is the answer OpenDatabase gives without opening anything (for
    // the callers' tests).
    int m_openResult = -1;
    int m_linkJointCalls = 0;
    CFrameWnd* m_frame = nullptr;
    BOOL m_canAttach = TRUE;

protected:
    // The kind of a source OpenSource connected (the editor's binding keeps it).
    virtual void NoteSourceKind(int) {}
    // The handed-over records while they are the source (the editor's binding, kind 2), else
    // null: counts, positions, texts and ranges then come from them, with or without a
    // database document.
    virtual CDBAddressBufferW* RecordBuffer() const { return nullptr; }
    // The text of the label-list field of that name in the current handed-over record; the
    // date and names that are not label-list fields give an empty text.
    CString BufferFieldText(const CString& name) const;

private:
    std::shared_ptr<CDBSource> m_source;
    // The own source is attached without a window's document (an open made it so).
    bool m_sourceAttached = false;
    // Closes the own source and leaves the binding without one; a window's document showing
    // it is detached and deleted (it shows nothing any more).
    void DropSource();
    std::vector<int> RangeRecords(int kind, int from, int to) const;
    std::vector<int> m_range;
    size_t m_rangeAt = 0;
    int m_rangeRecord = 0;
    int m_rangeCursor = 0;
    bool m_inRange = false;
    bool m_workRange = false;
    CString FieldValueText(const CString& name, int format) const;
    CString ExpandJoinedLine(const CString& line, int format, BOOL removeEmpty) const;
    const CDBJointFld* FindJointDefinition(const CString& text) const;
    void UnbindAllObjects();
    // Unbinds the label's objects that use one of the descriptors.
    void UnbindObjectsUsing(const std::vector<const CDBMergeField*>& fields);
};

// The editor's binding: also SQL Server and label-list sources.
class CDBMergeEx : public CDBMerge {
public:
    explicit CDBMergeEx(CVxDoc* doc = nullptr) : CDBMerge(doc) {}
    void SetDocument(CVxDoc* doc) { m_document = doc; }
    using CDBMerge::OpenDatabase;
    // sourceKind 1: the label list's own file, 0 a user database (OpenSource); the kind is kept
    // once the source is connected.
    virtual BOOL OpenDatabase(LPCTSTR path, DWORD flags, int sourceKind, LPCTSTR serverName, LPCTSTR user,
                              LPCTSTR password, BOOL integratedSecurity);
    // 0 a user database, 1 the label list, 2 handed-over records.
    int GetSourceKind() const { return m_sourceKind; }
    // The add-in hand-over puts its records in (kind 2) and takes them out again (kind 0).
    void SetSourceKind(int kind) { m_sourceKind = kind; }

    // Handed-over label-list records.
    BOOL ClearAddinRecords();
    // The first six memos become Memo1 to Memo6, missing ones empty.
    BOOL AddAddinRecord(double date, const CString& title, const CString& body, const CString& code,
                        const CStringArray& memos);
    int GetAddinRecordCount() const { return m_records.GetCount(); }
    // Appends every record to the other binding's records (this cursor ends after the last).
    void CopyAddinRecordsTo(CDBMergeEx* other);
    // Sample text of a field for choosing fonts that cover its characters: with kind 2 and
    // fromBuffer the field's values in the first ten handed-over records (the cursor stays);
    // with kind 1 and not fromBuffer the text values of the field in ten records around the
    // current one, read from a clone of its own, so that neither the table nor a running
    // print range moves. Empty otherwise.
    void GetFieldSampleText(CString& out, int fieldIndex, BOOL fromBuffer);
    // The attached document's grid drops its sort and filter and reloads (the label list for
    // kind 1 and above); the recorded window's pane rebuilds its form (dbviewrefresh.cpp).
    void RefreshDatabaseView() override;
    // Registers the handed-over records in the label list (opened when no table is open; FALSE
    // while a user database is bound): each becomes a record of the label list, the binding
    // takes kind 1 and the table shows the first of the new records (count - n + 1).
    BOOL StoreAddinRecords();
    // The open table for a printer template: every record with its joined fields, in the ANSI
    // code page the converters read.
    BOOL ExportTableForTemplate(LPCTSTR path, DWORD driverInfo) override;
    // The export command's CSV: with viewFlag 0 the window's grid writes the columns it
    // shows (the selected ones when whole columns are selected); else, or without a grid,
    // every field and joined field of the table. option: UTF-16 instead of ANSI.
    BOOL ExportTableForExport(LPCTSTR path, int viewFlag, int extra, int option) override;

    int m_sourceKind = 0;
    mutable CDBAddressBufferW m_records;

protected:
    void NoteSourceKind(int kind) override { m_sourceKind = kind; }
    CDBAddressBufferW* RecordBuffer() const override { return m_sourceKind == 2 ? &m_records : nullptr; }
};

// The label list's table name (string 12800, "LabelList").
CString GetLabelListTableName();
// The ten label-list field names (string 12801), in record order.
void GetLabelListFieldNames(CStringArray& out);

// The label list's database file; empty while the label list is not set up.
CString GetLabelListFilePath();
// Where GetLabelListFilePath asks (the database window's path, installed at start-up); null:
// no label list.
using LabelListPathSource = CString (*)();
void SetLabelListPathSource(LabelListPathSource source);
bool HasLabelListPathSource();

// How RefreshDatabaseView reaches the database window, which lies above this module and
// installs it: the document's grid reloads without sort and filter (labelList: the label
// list), and the pane of the window, when given, rebuilds its form. Null: nothing is done.
using DatabaseViewRefresher = void (*)(CDocument* dbDoc, BOOL labelList, CFrameWnd* window);
void SetDatabaseViewRefresher(DatabaseViewRefresher refresher);
// How the export reaches the document's grid view, installed by the database window: -1 when
// the document has no grid view, else whether the grid wrote its columns' records.
using DatabaseViewExporter = int (*)(CDocument* dbDoc, LPCTSTR path, BOOL selectionOnly, BOOL unicode);
void SetDatabaseViewExporter(DatabaseViewExporter exporter);
DatabaseViewExporter GetDatabaseViewExporter();
DatabaseViewRefresher GetDatabaseViewRefresher();
// How SetGridColor reaches the document's grid view, installed by the database window likewise.
using DatabaseGridColorSetter = void (*)(CDocument* dbDoc, COLORREF color);
void SetDatabaseGridColorSetter(DatabaseGridColorSetter setter);
bool HasDatabaseGridColorSetter();

// The grid view of the database window in the frame, or null (there is no database window yet).
CView* GetFrameDBView(CFrameWnd* frame);
