// The record source of a merge binding: the access object of one database, where it was opened
// from, the table or query on view with its sort keys and filter, the label-list mode, and the
// open with its fallbacks. The binding owns it and merges from it with no window at all; the
// database window's document shows it and hears of what it does (IVxDBSourceObserver).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbdocument.h"

#include <vector>

// What a window showing a source hears of it.
class CDBSource;

class IVxDBSourceObserver {
public:
    virtual ~IVxDBSourceObserver() = default;
    // The source the window shows.
    virtual CDBSource* GetRecordSource() const = 0;
    // A field of the access object's recordset is about to change.
    virtual void OnSourceWillChangeField(const CString&) {}
    // A table is about to open: what was remembered of the old one goes.
    virtual void OnSourceWillOpenTable() {}
    // A merge table opened (also sorted again or reopened): its views show it anew.
    virtual void OnSourceTableOpened() {}
    // The label list's file was connected for the binding (the older list may be offered).
    virtual void OnSourceLabelListConnected() {}
    // The binding added records to the label list.
    virtual void OnSourceLabelListRecordsAdded() {}
};

class CDBSource : public IVxDatabaseDocument {
public:
    CDBSource();
    ~CDBSource() override;
    CDBSource(const CDBSource&) = delete;
    CDBSource& operator=(const CDBSource&) = delete;

    void AddObserver(IVxDBSourceObserver* observer);
    void RemoveObserver(IVxDBSourceObserver* observer);

    // IVxDBDocument: a field about to change goes to the observers; no window needs the rest.
    CDBCtl* GetDBCtl() override { return m_pCtl; }
    CString GetTableName() const override { return m_strTableName; }
    void OnWillChangeField(const CString& fieldName) override;
    void OnFieldChangeComplete(long) override {}
    void OnWillMove() override {}
    void OnMoveComplete() override {}

    // IVxDatabaseDocument.
    BOOL IsTableOpen() const override { return m_pCtl->m_bTableOpen; }
    BOOL OpenDatabaseForBinding(const CString& path, BOOL readOnly) override { return OpenTextFile(path, readOnly); }
    void SetFirstRowHoldsNames(BOOL names) override { m_bFirstRowHoldsNames = names; }
    void SetTableName(const CString& name) override { m_strTableName = name; }
    void SetTableMode(int mode) override { m_nTableMode = mode; }
    int GetTableKind(const CString& name) override;
    BOOL OpenCurrentTable() override { return m_bMergeTables ? OpenMergeTable(FALSE) : OpenPlainTable(FALSE); }
    int ChooseConnectMode(const CString& path, BYTE openMode) override;
    BOOL ConnectSource(const CString& path, int mode, const CString& server, const CString& user,
                       const CString& password, BOOL integratedSecurity, BOOL labelList) override;
    CString GetConnectedPath() const override { return m_strPath; }
    BOOL OpenMergeTableForBinding(BOOL labelList) override { return OpenMergeTable(labelList); }
    BOOL IsLabelListMode() const override { return m_bLabelListMode; }
    void LabelListRecordsAdded() override;

    // Forgets where it was opened from, the table, sort, filter and mode; the connection stays.
    void ResetState();
    // What names the open table: its name, file, kind, modes and sort keys (the file name,
    // filters, server and label list stay).
    void ResetTableState();
    void ClearSortKeys();
    // Closes the connection and resets the state.
    void Close();
    // Connects to a database file read-only or not (a read-only file always read-only); the
    // table is not opened yet, a text file names its own table. No extension: message 11758.
    BOOL OpenTextFile(const CString& path, BOOL readOnly);
    // A file (empty server) or a server database; mode 0 the file itself, 1 read-only, 2 an
    // editable copy the prompts make (the source then works on the copy).
    BOOL Connect(const CString& path, int mode, const CString& server, const CString& user,
                 const CString& password, BOOL integratedSecurity);
    // The file with the connect mode the prompts choose (the label list: the file itself); a
    // cancelled or failed connection forgets what it set.
    BOOL OpenWithModeChoice(const CString& path, BOOL labelList);
    // The label list's file connected, made with its table when missing.
    BOOL ConnectLabelList(const CString& path);
    // Makes the label list's database file with its table (its folder made too).
    BOOL PrepareLabelList(const CString& path, const CString& table);
    // Opens the table on view (labelList: the label list's own table and fields) with the sort
    // and filter, else the last good filter, else neither, else the last table that opened
    // (still answering FALSE). The observers hear of a merge table that opened.
    BOOL OpenMergeTable(BOOL labelList);
    // Opens the table with the sort and filter and its fallbacks, telling no one (labelList:
    // the label list's own fields).
    BOOL OpenPlainTable(BOOL labelList);
    // One key on the field (descending or not), the table opened again.
    BOOL SortByField(int fieldIndex, BOOL descending);
    // The table opened again with the keys in force.
    BOOL ReapplySort();
    // Closes the connection and forgets what a failed open set.
    void ForgetFailedOpen();

    // The state, as the database window shows and edits it.
    CDBCtl* const m_pCtl;
    CString m_strLastTable;
    CString m_strFileName;
    int m_nTableMode = 0;
    int m_nLastTableMode = 0;
    CString m_sortKey[3];
    short m_sortDir[3] = {0, 0, 0};
    CString m_strTableName;
    CString m_strPath;
    CString m_strKind;
    BOOL m_bFirstRowHoldsNames = TRUE;
    CString m_strFilter;
    CString m_strLastGoodFilter;
    BOOL m_bIntegratedSecurity = TRUE;
    CString m_strServerName;
    BOOL m_bLabelListMode = FALSE;
    // How a sort reopens: as a merge table (the editor's) or as a plain table.
    BOOL m_bMergeTables = TRUE;

private:
    BOOL OpenTableOnce(BOOL labelList);
    BOOL OpenWithFallbacks(BOOL labelList);
    BOOL CloseAndReopen(BOOL clearAllOnFailure);
    // The table on view and the last one that opened, with their modes and sort directions, go.
    void ForgetTables();
    template <class F>
    void Tell(F f);
    std::vector<IVxDBSourceObserver*> m_observers;
};
