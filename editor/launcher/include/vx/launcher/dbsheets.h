// The database window's wizards over the database-wizard pages: the open sheet (file, text
// conversion, SQL Server, table and merge-field pages, by mode), the one-page SQL Server sheet
// a label bound to a server asks again with, and the import wizard (text conversion, then the
// assignment of file columns to the table's fields).
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/launcher/dbwiz.h"
#include "vx/launcher/launchsheet.h"
#include "vx/merge/sqlsheet.h"

#include <memory>
#include <vector>

class CDBDocEx;
class CVxDoc;
class QTableWidget;
class CHeadSignStaticText;

namespace vx::launcher {

// Mode 0 the merge-field page only, 1 table and fields, 2 and above every page.
class CDBOpenSheet : public CVxWizardSheet {
    DECLARE_DYNAMIC(CDBOpenSheet)
public:
    CDBOpenSheet(CVxDoc* doc, int mode);
    ~CDBOpenSheet() override;

    // IDOK (the wizard's Finish) or IDCANCEL.
    INT_PTR DoModal() override;
    CVxDoc* GetWizardDocument() const override { return m_document; }
    BOOL DestroyWindow() override;
    // The title and the pages of the mode, with the preset path placed; DoModal does it first.
    void AddModePages();
    // The server page's server and keep-server-name flag; the preset path then names a database
    // on that server (the page's own default server does not count as a preset).
    void SetPresetServer(const CString& server, int keepServerName);

    int m_firstRowHoldsNames = 1;
    CDBSelectFileDlg m_filePage;
    CDBCsvConvDlg m_csvPage;
    CDBSqlServerDlg m_sqlPage;
    CDBSelectTableDlg m_tablePage;
    CDBSelectMergeFieldDlg m_fieldPage;
    int m_mode;
    CString m_presetPath;
    CVxDoc* m_document;

private:
    CString m_title;
    CString m_presetServer;
    bool m_pagesAdded = false;
};

class CDBSqlSheet : public CVxWizardSheet {
    DECLARE_DYNAMIC(CDBSqlSheet)
public:
    explicit CDBSqlSheet(CVxDoc* doc);
    ~CDBSqlSheet() override;

    INT_PTR DoModal() override;
    CVxDoc* GetWizardDocument() const override { return m_document; }
    void AddSheetPage();

    void SetServerName(const CString& name) { m_sqlPage.m_server = name; }
    void SetUseIntegratedSecurity(int integrated) { m_sqlPage.m_integrated = integrated; }
    void SetDatabaseName(const CString& name) { m_sqlPage.m_database = name; }
    void SetSaveServerName(int keep) { m_sqlPage.m_keepServer = keep; }
    int GetSaveServerName() const { return m_sqlPage.m_keepServer; }

    CDBSqlServerDlg m_sqlPage;
    CVxDoc* m_document;

private:
    CString m_title;
    bool m_pageAdded = false;
};

// The assignment page (template 11118): one row per updatable field, column 1 offering the
// file columns whose every value converts to the field's type.
class CDBImportPage : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CDBImportPage)
public:
    CDBImportPage();
    ~CDBImportPage() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;

    void SetDBDocument(CDBDocEx* doc) { m_document = doc; }
    // Fills the rows from the table and the converted file; false when the file gives no line.
    bool FillRows();
    // The grid's cell (row 0 the headers).
    CString CellText(int row, int column) const;
    // Before-edit of a cell: false cancels (column 0); column 1 gets the row's choice list.
    bool OnBeforeEdit(int row, int column);
    // After a choice in column 1 of a row (1-based): the text shown.
    void SetChoice(int row, const CString& text);

    char16_t m_delimiter = u',';
    int m_hasNames = 0;
    CString m_convertedPath;
    QTableWidget* m_grid = nullptr;
    // Per grid row below the headers: the "|"-separated texts offered in column 1.
    std::vector<CString> m_choices;
    CDBDocEx* m_document = nullptr;
    // The page caption (11422) drawn as a heading.
    std::unique_ptr<CHeadSignStaticText> m_caption;
};

class CDBImportSheet : public CVxWizardSheet {
    DECLARE_DYNAMIC(CDBImportSheet)
public:
    CDBImportSheet(CDBDocEx* doc, const CString& path);
    ~CDBImportSheet() override;

    INT_PTR DoModal() override;
    void AddSheetPages();

    CDBImportPage m_importPage;
    CDBCsvConvDlg m_csvPage;
    CString m_path;
    CDBDocEx* m_document;

private:
    bool m_pagesAdded = false;
};

// The import wizard as the database pane runs it.
bool RunDBImportWizard(CDBDocEx* doc, const CString& path, vx::dbwindow::ImportChoice& out);
// The open sheet for the label of the document's binding, in a mode: IDOK or IDCANCEL.
INT_PTR RunDBOpenSheet(CDBDocEx* doc, int mode);
// The connection sheet for a label reopening its server binding, preset from the request; the
// keep-server-name box goes back into it.
INT_PTR RunDBSqlSheet(CVxDoc* label, VxSqlSheetRequest& request);
// Makes RunDBImportWizard and RunDBOpenSheet the database pane's and RunDBSqlSheet the label
// document's; the program does it at start.
void InstallDBSheets();

} // namespace vx::launcher
