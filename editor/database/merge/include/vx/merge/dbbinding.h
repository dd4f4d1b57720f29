// What a label file keeps of its database binding: the per-table merge-field lists, the
// joined-field definitions, the grid's column widths and the binding's own settings. The
// binding (CDBMerge, vx/merge/dbmerge.h) holds one VxDbBindingRecord and reads and writes it
// through CDBMerge::XmlExchange (lbx) and CDBMerge::Serialize (lbl, stream "Vellix4 Database").
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

#include <memory>
#include <vector>

class CArchive;
class CLbxFile;
class CDBMergeField;
class CDBMerge;
class CDocument;
namespace vx {
class XmlElement;
}

// mergeTableType keywords.
enum { VX_DB_TABLE_NONE = 0, VX_DB_TABLE_TABLE = 1, VX_DB_TABLE_QUERY = 2 };

// The merge fields of one table of one database; owns its fields.
class CDBMergeList {
public:
    CDBMergeList() = default;
    ~CDBMergeList();
    CDBMergeList(const CDBMergeList&) = delete;
    CDBMergeList& operator=(const CDBMergeList&) = delete;

    void Clear();
    // Appends a copy of the field whose use count is one higher; the copy is returned.
    CDBMergeField* AddField(const CDBMergeField& field);
    void CopyFrom(const CDBMergeList& other);
    BOOL HasFieldNamed(LPCTSTR name) const;
    // Empties the list and takes the binding's database path, merge table and database
    // document; TRUE when the binding has a document.
    BOOL InitFromMerge(const CDBMerge* merge);
    // Empties the list and takes the database document's path, current table and the document
    // itself; FALSE, with nothing changed, without a document.
    BOOL InitFromDBDoc(CDocument* dbDoc);
    // Takes that very field out of the list and deletes it; a field of another list is left.
    void RemoveField(CDBMergeField* field);
    // The fields an object of the use mask can show: the columns of the binding's document
    // when it holds the list's path and table, and for the text and number masks the table's
    // joined definitions. FALSE, with the list empty, for any other document.
    BOOL BuildFields(DWORD mask, const CDBMerge* merge);
    // lbl form: path, table, 16-bit count, the fields.
    void Serialize(CArchive& ar);
    // lbx form: one database:dbMergeFieldStyle child of element per field. Reading takes the
    // path and table from dbElement (the database:database element).
    void XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL saving, vx::XmlElement dbElement);

    CString m_path;
    CString m_table;
    std::vector<CDBMergeField*> m_fields;
    // The database document the list was made from (not owned).
    CDocument* m_dbDoc = nullptr;
};

// One entry of a joined-field table: a plain field name or a joined template.
struct CDBJointFld {
    CString m_strFieldName;
    int m_nJoined = 0;
    BOOL m_bRemoveEmptyLine = TRUE;
};

// The joined-field definitions of one table.
struct CDBJointCtl {
    CString m_strPath;
    CString m_strTable;
    std::vector<CDBJointFld> m_fields;
};

struct CDBJoint {
    std::vector<CDBJointCtl> m_tables;
    BOOL m_bEmpty = TRUE;
    void Clear()
    {
        m_tables.clear();
        m_bEmpty = TRUE;
    }
    // attachedPath: the attached database document's path, or null without one (then every
    // table is written).
    void Serialize(CArchive& ar, const CString* attachedPath);
    // Writing keeps the tables of the attached database (attachedPath), or every table without
    // one; reading takes the path of every table from dbElement's filePath attribute.
    void XmlExchange(CLbxFile* file, vx::XmlElement element, BOOL saving, const CString* attachedPath,
                     vx::XmlElement dbElement);
};

// The grid's column widths of one table.
struct CDBCellWidthList {
    CString m_strTable;
    CString m_strPath;
    std::vector<int> m_widths;
    void Serialize(CArchive& ar);
};

// The stored settings of a merge binding.
struct VxDbBindingRecord {
    VxDbBindingRecord() = default;
    VxDbBindingRecord(const VxDbBindingRecord&) = delete;
    VxDbBindingRecord& operator=(const VxDbBindingRecord&) = delete;
    void Clear();

    BOOL m_bSqlServer = FALSE;
    BOOL m_bServerNameSet = FALSE;
    BOOL m_bUseSSPI = TRUE;
    CString m_strServerName;
    CString m_strDatabasePath;
    CString m_strMergeTable;
    CString m_strCurrentTable;
    int m_nMergeTableType = VX_DB_TABLE_NONE;
    int m_nCurrentRecord = 1;
    BOOL m_bContainsFieldName = TRUE;
    // 1 read-only, 2 writable, 0 not known.
    BYTE m_byOpenMode = 0;
    int m_nStreamVersion = 3;
    std::vector<std::unique_ptr<CDBMergeList>> m_lists;
    CDBJoint m_joint;
    CDBCellWidthList m_widths;
};

// Largest counts a stored binding may claim (more is a damaged file).
constexpr DWORD kMaxStoredColumnWidths = 65536;
