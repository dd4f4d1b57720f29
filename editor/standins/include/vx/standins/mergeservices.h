// Stand-in for the database merge binding (built by its own module later): the names and
// operations the label document and its objects call, with the smallest behaviour that lets
// them work. Replace this header and src/mergeservices.cpp when the merge module lands.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/dbbinding.h"

#include <string>
#include <variant>
#include <vector>

class CVxDoc;
class CVxObj;

// The database value merged into an object for the current record.
using VxMergeValue = std::variant<std::monostate, long long, double, std::u16string>;

// One field of the bound table.
class CDBMergeField {
public:
    CDBMergeField(LPCTSTR name, int type) : m_fieldName(name ? name : u""), m_type(type) {}
    virtual ~CDBMergeField() = default;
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
};

CString GetMergeFieldName(const CDBMergeField* field);
// The field's design caption: its name (the template of a joined field).
void FormatMergeFieldCaption(CString& out, const CDBMergeField* field);

class CLbxFile;
class CArchive;
class CDocument;
class CFrameWnd;
class CView;

// What the stand-in binding was asked to open (tests read it back).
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
    virtual ~CDBMerge() = default;

    // Binds (or with none releases) the object's field; false for no object or a refused field.
    virtual BOOL BindObject(CVxObj* obj, CDBMergeField* field);
    virtual BOOL IsTableOpen() const { return m_tableOpen; }
    virtual CString GetColumnName(int index) const;
    virtual void GetFieldText(CString& out, const CDBMergeField* field, int, int) const;
    // No per-table field lists (a label read with a binding holds them before any database opens).
    BOOL IsFieldListEmpty() const { return m_columns.IsEmpty() && m_store.m_lists.empty(); }
    virtual int GetRecordCount() const { return m_recordCount; }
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
    // Forgets the lists, the column names, path, table and server; current record 1.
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

    // The database document (the database window's) the binding is attached to, or null.
    CDocument* GetDBDoc() const { return m_dbDoc; }
    void SetDBDoc(CDocument* doc) { m_dbDoc = doc; }
    // Opens the database file and the binding's table in it. The stand-in has no database to
    // open: it notes the call and answers m_openResult.
    virtual BOOL OpenDatabase(LPCTSTR path, DWORD flags);
    // Binds each joined field to its definition again (nothing to do without a database).
    void LinkJointFields() { ++m_linkJointCalls; }
    // Re-reads the field lists from the attached database.
    void RefreshFieldLists() {}
    // Remembers the frame; FALSE without a database document or when the stand-in is told
    // that its grid cannot be reached (m_canAttach).
    BOOL AttachToFrame(CFrameWnd* frame)
    {
        m_frame = frame;
        return m_dbDoc && m_canAttach;
    }

    CDocument* m_dbDoc = nullptr;
    std::vector<VxOpenDatabaseCall> m_openCalls;
    BOOL m_openResult = FALSE;
    int m_linkJointCalls = 0;
    CFrameWnd* m_frame = nullptr;
    BOOL m_canAttach = TRUE;
};

// The editor's binding: also SQL Server and label-list sources.
class CDBMergeEx : public CDBMerge {
public:
    explicit CDBMergeEx(CVxDoc* doc = nullptr) : CDBMerge(doc) {}
    void SetDocument(CVxDoc* doc) { m_document = doc; }
    using CDBMerge::OpenDatabase;
    // sourceKind 1: the label list's own file, 0 a user database.
    virtual BOOL OpenDatabase(LPCTSTR path, DWORD flags, int sourceKind, LPCTSTR serverName, LPCTSTR, LPCTSTR,
                              BOOL integratedSecurity);
};

// The label list's database file; empty while the label list is not set up.
CString GetLabelListFilePath();

// The grid view of the database window in the frame, or null (there is no database window yet).
CView* GetFrameDBView(CFrameWnd* frame);
