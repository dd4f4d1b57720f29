// The smallest database document the binding opens its database in, until the database pane
// brings its own: the access object, the database path, the current table, its kind and the
// first-row flag. It shows no window and tells nobody of record moves.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/merge/dbctl.h"
#include "vx/ui/doc.h"

class CDBDoc : public CDocument, public IVxDBDocument {
public:
    CDBDoc();
    ~CDBDoc() override;

    CDBCtl* GetDBCtl() override { return &m_ctl; }
    CString GetTableName() const override { return m_strTableName; }
    void OnWillChangeField(const CString&) override {}
    void OnFieldChangeComplete(long) override {}
    void OnWillMove() override {}
    void OnMoveComplete() override {}

    BOOL IsTableOpen() const { return m_ctl.m_bTableOpen; }
    // Opens the database file; the path needs an extension and must name an existing file.
    virtual BOOL OpenDatabase(LPCTSTR path, BOOL readOnly);
    // Opens the current table (kind 0), query (1) or named range (2).
    virtual BOOL OpenTable();
    // 1 a table of that name, 2 a query or view, 0 neither.
    virtual int FindTableKind(LPCTSTR name);

    CString m_strPath;
    CString m_strTableName;
    CString m_strFileKind;
    int m_nTableKind = 0;
    BOOL m_bSorted = FALSE;
    BOOL m_bFiltered = FALSE;
    BOOL m_bSearched = FALSE;
    BOOL m_bFirstRowFieldNames = TRUE;

protected:
    CDBCtl m_ctl;
};

// Also opens databases on a server and keeps the server's name.
class CDBDocEx : public CDBDoc {
public:
    using CDBDoc::OpenDatabase;
    BOOL OpenDatabase(LPCTSTR path, BOOL readOnly, LPCTSTR serverName, LPCTSTR user, LPCTSTR password,
                      BOOL integratedSecurity);
    CString GetServerName() const { return m_strServerName; }
    BOOL m_bIntegratedSecurity = TRUE;

private:
    CString m_strServerName;
};
