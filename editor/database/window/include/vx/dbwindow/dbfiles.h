// What kind of database file a path names, whether it may be opened for editing, the open
// dialog with its header-row option and the editing-mode dialog.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/document/vxdlg.h"
#include "vx/merge/dbpath.h"
#include "vx/ui/commdlg.h"

constexpr UINT IDD_DB_FILE_OPTIONS = 11113;
constexpr UINT IDC_DB_FIRST_ROW_NAMES = 11390;
constexpr UINT IDD_DB_MODE = 11116;
constexpr UINT IDC_DB_MODE_READONLY = 11440;
constexpr UINT IDC_DB_MODE_COPY = 11441;
constexpr UINT IDC_DB_MODE_ORIGINAL = 11442;
constexpr UINT IDC_DB_MODE_COPY_NOTE = 11443;

namespace vx::dbwindow {
// The path parts as the database layer reads them.
using vx::merge::FileExtension;
using vx::merge::FileNamePart;
using vx::merge::FolderPart;
using vx::merge::HasFileExtension;
// The file's first bytes are SQLite's header.
BOOL IsSQLiteFile(const CString& path);
// A database document's kind ("mdb", "xlsx", ... any case) whose file holds tables to choose
// from / that is read as one text table.
BOOL KindHoldsTables(CString kind);
BOOL IsTextSourceKind(CString kind);
} // namespace vx::dbwindow

// 1 Access, 2 spreadsheet, 3 CSV by the open dialog's filters; -1 for any other extension.
int GetDatabaseFileType(const CString& path);
// "txt" and "prn", with withCsv also "csv".
BOOL IsPlainTextFileName(const CString& path, BOOL withCsv);
// An existing, writable database file that may be opened for editing. Here only the SQLite
// files among ".mdb", ".idx", ".xls" and ".accdb" are: Jet files and spreadsheets are read
// only, so their mode dialog is never offered.
BOOL IsDatabaseFileWritable(const CString& path);
// The newer provider reads ".accdb" and ".xlsx", which are always readable here.
BOOL IsNewAccessProviderRegistered();
BOOL IsDialogResourcePresent(UINT id);
// The open dialog's filter string: the five filters of the provider's table, joined.
CString BuildDatabaseFilter();

class CDBFileDialog : public CFileDialog {
public:
    CDBFileDialog(BOOL bOpenFileDialog, BOOL headerOption, LPCTSTR lpszDefExt = nullptr,
                  LPCTSTR lpszFileName = nullptr, DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
    // The header option follows the chosen filter: Access tables name their own fields.
    void OnTypeChange(int filterIndex);
    BOOL IsHeaderOptionEnabled() const { return m_bHeaderEnabled; }
    BOOL HasHeaderOption() const { return m_bHeaderOption; }

    BOOL m_bFirstRowHoldsNames = TRUE;

private:
    BOOL m_bHeaderOption;
    BOOL m_bHeaderEnabled = TRUE;
};

class CDBModeDlg : public CDialogHelp {
public:
    explicit CDBModeDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;

    BOOL m_bHideCopyChoice = FALSE;
    // 1 read-only, 2 editable copy, 0 the file itself.
    int m_nMode = 1;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
