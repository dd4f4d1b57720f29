// The database document beside each label window: it shows a record source (the merge
// binding's, or one of its own without a binding) and hears of what the source does; the
// source's state (the access object, where it was opened from, the table or query on view with
// its sort keys and filter) reads through the document's members of the same names. The
// document keeps a remembered field edit that can be undone and the field range the record form
// shows. CDBDocEx adds the import field map, the database menu and the label list.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/data/variant.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbsource.h"
#include "vx/ui/doc.h"
#include "vx/ui/menu.h"

#include <memory>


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

class CDBDoc : public CDocument, public IVxDBSourceObserver {
    DECLARE_DYNCREATE(CDBDoc)
public:
    CDBDoc();
    ~CDBDoc() override;

    // The source the document shows.
    CDBSource* GetRecordSource() const override { return m_source.get(); }
    CDBCtl* GetDBCtl() { return m_pCtl; }
    CString GetTableName() const { return m_strTableName; }
    // The source's events.
    void OnSourceWillChangeField(const CString& fieldName) override { OnWillChangeField(fieldName); }
    void OnSourceWillOpenTable() override { ForgetFieldEdit(); }
    void OnWillChangeField(const CString& fieldName);

    BOOL IsTableOpen() const { return m_source->IsTableOpen(); }
    void SetFirstRowHoldsNames(BOOL names) { m_bFirstRowHoldsNames = names; }
    void SetTableName(const CString& name) { m_strTableName = name; }
    void SetTableMode(int mode) { m_nTableMode = mode; }
    int GetTableKind(const CString& name) { return m_source->GetTableKind(name); }
    // Opens the table on view with the sort and filter and their fallbacks.
    BOOL OpenCurrentTable()
    {
        return Asked([&] { return m_source->OpenCurrentTable(); });
    }
    void SetMergeBinding(CDBMerge* binding) { m_pMerge = binding; }

    // The document's own operations.
    // A new byte buffer of the text in the ANSI code page, ended by two zero bytes; the caller
    // frees it with delete[].
    virtual char* ToMultiByte(const char16_t* text, int length);
    virtual void NotifyLabelListChanged(int) {}
    BOOL ReapplySort()
    {
        return Asked([&] { return m_source->ReapplySort(); });
    }
    virtual void UpdateViews();
    BOOL SortByField(int fieldIndex, BOOL descending)
    {
        return Asked([&] { return m_source->SortByField(fieldIndex, descending); });
    }
    virtual BOOL CanEdit();
    // Connects to a database file (the table is not opened yet).
    BOOL OpenTextFile(const CString& path, BOOL readOnly) { return m_source->OpenTextFile(path, readOnly); }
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

protected:
    // The document on a source another holds (the binding's).
    explicit CDBDoc(std::shared_ptr<CDBSource> source);
    void SendChanged(WPARAM how);
    // Runs what the document's views asked of the source: they show its outcome themselves.
    template <class F>
    BOOL Asked(F f)
    {
        ++m_asking;
        const BOOL ok = f();
        --m_asking;
        return ok;
    }
    // The source opened a table nobody here asked for (the binding did): a grid bound to the
    // table's recordset reads it again.
    void ShowTableOpenedElsewhere();
    int m_asking = 0;

private:
    std::shared_ptr<CDBSource> m_source;

public:
    // The document's own state.
    BOOL m_bJetEngine = FALSE;
    int m_nFormRangeEnd = 0;
    UINT m_nMergeClipFormat = 0;
    CMenu m_menu;
    int m_nFormRangeStart = -1;
    DBFilterCondition m_filterConditions[3];
    vx::data::Variant m_savedValue;
    CDBMerge* m_pMerge = nullptr;
    CString m_strEditedField;
    vx::data::Variant m_savedBookmark;
    // The source's state, as the views read and change it.
    CDBCtl* const m_pCtl;
    CString& m_strFileName;
    int& m_nTableMode;
    CString (&m_sortKey)[3];
    short (&m_sortDir)[3];
    CString& m_strTableName;
    CString& m_strPath;
    CString& m_strKind;
    BOOL& m_bFirstRowHoldsNames;
    CString& m_strFilter;
};

class CDBDocEx : public CDBDoc {
    DECLARE_DYNCREATE(CDBDocEx)
public:
    CDBDocEx();
    explicit CDBDocEx(CDBMerge* binding);

    void NotifyLabelListChanged(int kind) override;
    void UpdateViews() override;
    BOOL CanEdit() override;
    BOOL GetDataFileName(CString& out) override;
    // A file (empty server) or a server database; mode 0 the file itself, 1 read-only, 2 an
    // editable copy the user names.
    BOOL Connect(const CString& path, int mode, const CString& server, const CString& user,
                 const CString& password, BOOL integratedSecurity)
    {
        return GetRecordSource()->Connect(path, mode, server, user, password, integratedSecurity);
    }
    BOOL OpenWithModeChoice(const CString& path, BOOL labelList)
    {
        return GetRecordSource()->OpenWithModeChoice(path, labelList);
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL OpenMergeTable(BOOL labelList)
    {
        return Asked([&] { return GetRecordSource()->OpenMergeTable(labelList); });
    }
    // The source's connection by kind (a test's way in).
    BOOL ConnectSource(const CString& path, int mode, const CString& server, const CString& user,
                       const CString& password, BOOL integratedSecurity, BOOL labelList)
    {
        return GetRecordSource()->ConnectSource(path, mode, server, user, password, integratedSecurity, labelList);
    }
    CString GetConnectedPath() const { return m_strPath; }
    BOOL IsLabelListMode() const { return m_bLabelListMode; }
    // The source's notices: the table shown anew, the label list connected for the binding (the
    // older list offered), records the binding added to the label list (a pending field edit
    // forgotten and the other windows told).
    void OnSourceTableOpened() override;
    void OnSourceLabelListConnected() override { OfferOldLabelListImport(); }
    void OnSourceLabelListRecordsAdded() override;
    CString GetServerName() const { return m_strServerName; }
    // The child frame's open: the mode choice, and for the label list its file and table made
    // when missing and the older list offered.
    BOOL OpenDatabaseFile(const CString& path, BOOL labelList);

    // The label list (labellist.cpp).
    BOOL ImportOldLabelList(const CString& path);
    static CString FindOldLabelListFile();
    void OfferOldLabelListImport();

    // Appends the records of a delimited text file to the open table (textimport.cpp); the
    // number of records the reader gave, 0 on failure.
    int ImportTextFile(const CString& path, wchar_t separator, BOOL firstRowHoldsNames);

    // Table field name -> column name of the text file.
    CMapStringToString m_importFieldMap;
    CMenu m_dbMenu;
    CString& m_strServerName;
    BOOL& m_bLabelListMode;

private:
    explicit CDBDocEx(std::shared_ptr<CDBSource> source);
};
