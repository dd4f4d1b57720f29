// The three small dialogs that ask for one value while the database layer works: a query's
// parameter, a value a new record's field needs, and a database password.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/dlg.h"

constexpr UINT IDD_DB_QUERY_PARAM = 11112;
constexpr UINT IDD_DB_ADD_NEW = 11114;
constexpr UINT IDD_DB_PASSWORD = 11105;

class CDBQueryDlg : public CDialog {
public:
    explicit CDBQueryDlg(CWnd* parent = nullptr) : CDialog(IDD_DB_QUERY_PARAM, parent) {}
    void SetParamName(const CString& name) { m_strParamName = name; }
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString m_strValue;
    CString m_strParamName;
};

class CDBAddNewDlg : public CDialog {
public:
    explicit CDBAddNewDlg(CWnd* parent = nullptr) : CDialog(IDD_DB_ADD_NEW, parent) {}
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString m_strValue;
    CString m_strFieldName;
};

class CDBPassWordDlg : public CDialog {
public:
    explicit CDBPassWordDlg(CWnd* parent = nullptr) : CDialog(IDD_DB_PASSWORD, parent) {}
    void DoDataExchange(CDataExchange* pDX) override;
    // Handed to the caller only: never stored or shown.
    CString m_strPassword;
};

namespace vx::dbwindow {
// Makes these dialogs the database layer's questions: a password, a query parameter, the connect
// mode of a file (the editing-mode dialog) and the file of an editable copy.
void InstallDBPrompts();
} // namespace vx::dbwindow
