// The database document beside each label window: the access object of one database, where
// it was opened from, the table or query on view with its sort keys and filter, a remembered
// field edit that can be undone, and the field range the record form shows. CDBDocEx adds the
// server connection, the import field map, the database menu and the label-list mode.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/data/variant.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbdocument.h"
#include "vx/ui/doc.h"
#include "vx/ui/menu.h"


class CDBMerge;
class CDBFormView;
class CFile;
class CView;
class CWnd;

// Messages of the database window.
constexpr UINT VXM_DB_CHANGED = 0x0C12;      // 3090: wParam 0 sent, 1 posted; lParam the document
constexpr UINT VXM_LABELLIST_CHANGED = 0x0491; // 1169: to the other running editors

// Message and string ids.
constexpr UINT IDS_DB_CANNOT_OPEN_FILE = 602;
constexpr UINT IDS_DB_WRITE_FAILED = 11757;
constexpr UINT IDS_DB_NO_EXTENSION = 11758;
constexpr UINT IDS_DB_FIELD_REQUIRED = 11765;
constexpr UINT IDS_DB_BAD_FILE_NAME = 61696;
constexpr UINT IDS_DB_BAD_FORMAT = 61877;
constexpr UINT IDS_LABELLIST_TABLE = 12800;
constexpr UINT IDS_LABELLIST_FIELDS = 12801;
constexpr UINT IDS_LABELLIST_OLD_FILE = 12802;
constexpr UINT IDS_LABELLIST_NAME = 12803;
constexpr UINT IDS_LABELLIST_FILE = 12807;
constexpr UINT IDS_LABELLIST_IMPORT_OLD = 12808;
constexpr UINT IDR_DATABASE_MENU = 2004;

struct DBFilterCondition {
    int field = 0;
    int comparison = 0;
    CString value;
};

class CDBDoc : public CDocument, public IVxDatabaseDocument {
    DECLARE_DYNCREATE(CDBDoc)
public:
    CDBDoc();
    ~CDBDoc() override;

    // IVxDBDocument: the access object's events.
    CDBCtl* GetDBCtl() override { return m_pCtl; }
    CString GetTableName() const override { return m_strTableName; }
    void OnWillChangeField(const CString& fieldName) override;
    void OnFieldChangeComplete(long) override {}
    void OnWillMove() override {}
    void OnMoveComplete() override {}

    // IVxDatabaseDocument: what the merge binding asks.
    BOOL IsTableOpen() const override { return m_pCtl->m_bTableOpen; }
    BOOL OpenDatabaseForBinding(const CString& path, BOOL readOnly) override { return OpenTextFile(path, readOnly); }
    void SetFirstRowHoldsNames(BOOL names) override { m_bFirstRowHoldsNames = names; }
    void SetTableName(const CString& name) override { m_strTableName = name; }
    void SetTableMode(int mode) override { m_nTableMode = mode; }
    int GetTableKind(const CString& name) override;
    BOOL OpenCurrentTable() override;
    void SetMergeBinding(CDBMerge* binding) override { m_pMerge = binding; }

    // The document's own operations.
    // A new byte buffer of the text in the ANSI code page, ended by two zero bytes; the caller
    // frees it with delete[].
    virtual char* ToMultiByte(const char16_t* text, int length);
    virtual void NotifyLabelListChanged(int) {}
    virtual BOOL ReapplySort();
    virtual void UpdateViews();
    virtual BOOL SortByField(int fieldIndex, BOOL descending);
    virtual BOOL CanEdit();
    // Connects to a database file (the table is not opened yet).
    virtual BOOL OpenTextFile(const CString& path, BOOL readOnly);
    virtual BOOL GetDataFileName(CString& out);
    virtual void PostRefresh();
    virtual BOOL CommitFormEdits();
    virtual void ResetState();

    BOOL OnNewDocument() override;
    void Serialize(CArchive&) override {}

    int GetRecordCount() { return int(m_pCtl->GetRecordCount()); }
    int GetAbsolutePosition() { return int(m_pCtl->GetAbsolutePosition()); }
    CString GetFilter() const { return m_strFilter; }
    void SetFilter(const CString& filter) { m_strFilter = filter; }
    CDBMerge* GetMergeBinding() const { return m_pMerge; }
    // The label's child frame the binding recorded, or null.
    CWnd* GetDBMainWnd() const;
    CView* GetDBView() const;
    CDBFormView* GetFormView() const;
    // The reading direction of the database views: the grid lays itself out right to left
    // (or back), the form's edits read that way.
    void ApplyReadingDirection(BOOL rtl);
    BOOL HasPendingEdit() const { return !m_savedBookmark.IsEmpty(); }
    BOOL AddRecord(const vx::data::Variant& fieldNames, const vx::data::Variant& values);
    BOOL AddEmptyRecord();
    BOOL CreateTable(const CString& table, const CStringArray& fieldNames, const CUIntArray& fieldTypes, BOOL flag);
    int FindAutoIncrementField();
    void RememberFieldEdit(const CString& fieldName);
    void ForgetFieldEdit();
    void UndoFieldEdit();
    // An older version's database link file (open, read from its start): its embedded label
    // database written as the CSV file csvPath, which becomes the document's table, and its
    // fields and joined fields appended to the binding's joined-field table. 1 on success, 0
    // for a file that is no such link (short, another mark, a newer version), -1 when csvPath
    // names no CSV file or the CSV file cannot be written.
    int ReadLegacyCsvLink(CFile* link, CDBMerge* binding, const CString& csvPath);

    // The state, in the order of the design.
    BOOL m_bJetEngine = FALSE;
    CString m_strLastTable;
    int m_nFormRangeEnd = 0;
    UINT m_nMergeClipFormat = 0;
    CMenu m_menu;
    int m_nFormRangeStart = -1;
    CString m_strFileName;
    int m_nTableMode = 0;
    int m_nLastTableMode = 0;
    CString m_sortKey[3];
    short m_sortDir[3] = {0, 0, 0};
    DBFilterCondition m_filterConditions[3];
    CString m_strTableName;
    CDBCtl* m_pCtl = nullptr;
    CString m_strPath;
    CString m_strKind;
    BOOL m_bFirstRowHoldsNames = TRUE;
    vx::data::Variant m_savedValue;
    CDBMerge* m_pMerge = nullptr;
    CString m_strEditedField;
    vx::data::Variant m_savedBookmark;
    CString m_strFilter;
    CString m_strLastGoodFilter;

protected:
    // Opens the table once with the current keys and filter (label list: its own fields).
    virtual BOOL OpenTableOnce();
    // The fallbacks of a failed open, in order; TRUE when the table is open again.
    BOOL OpenWithFallbacks();
    // How a sort is applied: the table opened again (the label list keeps its mode).
    virtual BOOL ReopenSorted() { return OpenCurrentTable(); }
    BOOL CloseAndReopen(BOOL clearAllOnFailure);
    void ClearSortKeys();
    void SendChanged(WPARAM how);
};

class CDBDocEx : public CDBDoc {
    DECLARE_DYNCREATE(CDBDocEx)
public:
    CDBDocEx();
    explicit CDBDocEx(CDBMerge* binding);

    void NotifyLabelListChanged(int kind) override;
    void UpdateViews() override;
    BOOL OpenCurrentTable() override { return OpenMergeTable(FALSE); }
    int GetTableKind(const CString& name) override;
    BOOL CanEdit() override;
    BOOL GetDataFileName(CString& out) override;
    // A file (empty server) or a server database; mode 0 the file itself, 1 read-only, 2 an
    // editable copy the user names.
    virtual BOOL Connect(const CString& path, int mode, const CString& server, const CString& user,
                         const CString& password, BOOL integratedSecurity);
    virtual BOOL OpenWithModeChoice(const CString& path, BOOL labelList, BOOL updateView);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL OpenMergeTable(BOOL labelList);
    // The merge binding's own open (dbdocbinding.cpp).
    int ChooseConnectMode(const CString& path, BYTE openMode) override;
    BOOL ConnectSource(const CString& path, int mode, const CString& server, const CString& user,
                       const CString& password, BOOL integratedSecurity, BOOL labelList) override;
    CString GetConnectedPath() const override { return m_strPath; }
    BOOL OpenMergeTableForBinding(BOOL labelList) override { return OpenMergeTable(labelList); }
    void LabelListRecordsAdded() override;
    BOOL IsLabelListMode() const override { return m_bLabelListMode; }
    CString GetServerName() const { return m_strServerName; }
    // The child frame's open: the mode choice, and for the label list its file and table made
    // when missing and the older list offered.
    BOOL OpenDatabaseFile(const CString& path, BOOL labelList);

    // The label list (labellist.cpp).
    BOOL PrepareLabelList(const CString& path, const CString& table);
    BOOL ImportOldLabelList(const CString& path);
    static CString FindOldLabelListFile();
    void OfferOldLabelListImport();

    // Appends the records of a delimited text file to the open table (textimport.cpp); the
    // number of records the reader gave, 0 on failure.
    int ImportTextFile(const CString& path, wchar_t separator, BOOL firstRowHoldsNames);

    BOOL m_bIntegratedSecurity = TRUE;
    CString m_strServerName;
    // Table field name -> column name of the text file.
    CMapStringToString m_importFieldMap;
    CMenu m_dbMenu;
    BOOL m_bLabelListMode = FALSE;

protected:
    BOOL OpenTableOnce() override;
    BOOL ReopenSorted() override { return OpenMergeTable(m_bLabelListMode); }

private:
    BOOL OpenLabelListTableOnce();
    // Closes the connection and forgets what the failed open set.
    void ForgetFailedOpen();
    BOOL m_bOpeningLabelList = FALSE;
};

namespace vx::dbwindow {
// The label list's fields (string 12801) and types: a date and nine long texts.
void LabelListFields(CStringArray& names, CUIntArray& types);
// The label list's table name (string 12800).
CString LabelListTable();
} // namespace vx::dbwindow
