// The database-wizard pages: file (template 10102), text conversion (10103), SQL Server
// (10104), table (10105) and merge fields (10106). They are written once for the launcher and
// the database window's sheets; a page finds its neighbours by index and the document by its
// sheet (CVxWizardSheet::GetWizardDocument), and leaves what it opens in that document's merge
// binding. A page with nothing to do presses Back or Next itself, in its pass direction.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/launcher/dbwizcsv.h"
#include "vx/launcher/launchsheet.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/treeref.h"

#include <map>
#include <memory>
#include <vector>

class CDBMerge;
class CDBMergeField;
class CLayoutView;
class CVxDoc;
class CVxObj;
class IVxDatabaseDocument;
class QTableWidget;

namespace vx::launcher {

// ---- what the pages do to the binding ----

// The binding's database document, or null.
IVxDatabaseDocument* WizardDatabase(CVxDoc* doc);
// The document binding's Disconnect: its database document stays attached.
void DisconnectWizardDatabase(CVxDoc* doc);
// Opens a database file in the binding (a database document is made when there is none):
// path, header row, edit mode (1 read-only) and, for csv/txt, the file name are kept in it.
BOOL OpenWizardFile(CVxDoc* doc, const CString& path, BOOL headerRow, int editMode);
// "txt", "prn" and "csv", case ignored.
bool IsPlainTextPath(const CString& path);

// ---- the table tree ----

// Pictures of the table tree (bitmap 11000).
enum TableTreeImage : int {
    kTreeDatabase = 0,
    kTreeTable = 2,
    kTreeTables = 3,
    kTreeQuery = 4,
    kTreeQueries = 5,
    kTreeSheet = 6, // also a view and a named range
    kTreeSheets = 7, // also the named ranges
};
struct TableTreeItem {
    CString catalogName;
    CString display;
    int image = kTreeTable;
};
struct TableTreeGroups {
    bool workbook = false;
    bool hasSecond = false;
    std::vector<TableTreeItem> first;  // tables or worksheets
    std::vector<TableTreeItem> second; // queries and views, or named ranges
};
// A worksheet's catalog name: "Name$" or "'Name$'".
bool IsWorksheetName(const CString& name);
// The groups of a database of the kind (its extension): a workbook's sheets in the first
// group and its other names (named ranges, "$" shown as "!") in the second; otherwise tables,
// then queries and views. The second group exists for Access files, workbooks and sources
// with a source file name.
TableTreeGroups BuildTableGroups(const CString& kind, const std::vector<CString>& tables,
                                 const std::vector<CString>& queries, const std::vector<CString>& views,
                                 bool hasSourceFileName);
// Table kind of a chosen item: 0 table or worksheet, 1 query or view, 2 named range.
inline int TableKindOfGroup(int group, bool workbook) { return group == 2 ? (workbook ? 2 : 1) : 0; }

// ---- pages ----

class CDBSelectFileDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CDBSelectFileDlg)
public:
    CDBSelectFileDlg();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateControls();
    void OnServerRadio();
    void OnFileRadio();
    // Asks for a database file, the path as proposed one.
    void OnBrowse();

    CString m_path;
    int m_convert = 0;
    int m_header = 1;
    int m_serverMode = 0;
    int m_editMode = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool m_updating = false;
};

class CDBCsvConvDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CDBCsvConvDlg)
public:
    CDBCsvConvDlg();
    ~CDBCsvConvDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Reads the driver's format and the source; false after the message (the page then
    // cancels or goes back).
    bool PrepareSource();
    void FillPreview(char16_t delimiter);
    // The delimiter chosen: typed or from the list; 0 for none.
    char16_t ChosenDelimiter() const;
    // Converts the source for the driver (or takes it as it is); false when the page stays.
    bool ConvertFile();
    // The preview's cells (row 0 the header row when the box is ticked).
    std::vector<std::vector<CString>> PreviewCells() const;

    CString m_sourcePath;
    CString m_convertedPath;
    CString m_convertedName;
    int m_fieldNamesFirst = 1;
    int m_prepared = 0;
    char16_t m_handedDelimiter = 0;
    TextDriverFormat m_driver;
    TextSource m_source;
    bool m_sourceOpen = false;
    bool m_typed = false;
    QTableWidget* m_grid = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void LeaveAfterFailure(UINT message);
    void SetButtons(bool next);
    CDBSelectFileDlg* FilePage() const;
    bool FilePageQualifies() const;
};

class CDBSqlServerDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CDBSqlServerDlg)
public:
    CDBSqlServerDlg();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;
    BOOL OnWizardFinish() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateWizardButtons();
    void OnIntegratedSecurity();
    void FillServers();
    void FillDatabases();
    bool Connect();

    CString m_server = u"(local)";
    CString m_listedServer;
    CString m_database;
    CString m_user;
    CString m_password;
    int m_integrated = 1;
    int m_keepServer = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool FileInServerMode() const;
};

class CDBSelectTableDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CDBSelectTableDlg)
public:
    CDBSelectTableDlg();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void FillTableTree();
    // The selected item's group (1 or 2) and catalog name; 0 for none.
    int SelectedItem(CString& catalogName) const;
    bool ApplySelectedTable();

    CTreeCtrlEx m_tree;
    // Cells mirrored on a right-to-left page.
    CImageList m_images;
    TableTreeGroups m_groups;
    HTREEITEM m_group1 = nullptr;
    HTREEITEM m_group2 = nullptr;
    // The fill's place in the tree: the root, the group being filled, the item added last.
    CTreeItemRef m_rootItem;
    CTreeItemRef m_groupItem;
    CTreeItemRef m_lastItem;
    // Tree items to their (group, index); the tree's item data holds the index.
    std::vector<std::pair<int, int>> m_items;
};

class CDBSelectMergeFieldDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CDBSelectMergeFieldDlg)
public:
    CDBSelectMergeFieldDlg();
    ~CDBSelectMergeFieldDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnWizardFinish() override;
    LRESULT OnWizardBack() override;
    BOOL OnQueryCancel() override;
    void ClearRecordGrid();

    // One row of the field grid: the object, the fields it may take.
    struct Row {
        CVxObj* object = nullptr;
        DWORD mask = 0;
        CString text;
        int choice = 0; // entry number: field index + 1, 0 none
    };
    // The choices of a row, "#0;<none>|#1;Name|..." (entry numbers, never pointers).
    CString BuildFieldChoices(int row) const;
    // The user picked entry number choice in row (1-based grid rows); binds the object.
    void OnAfterEditField(int row, int choice);
    // Shows record r (1-based) of the record grid in the preview.
    void OnRecordRowChange(int row);

    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<CDBMergeField>> m_fields;
    std::map<CVxObj*, std::unique_ptr<CVxObj>> m_saved;
    QTableWidget* m_fieldGrid = nullptr;
    QTableWidget* m_recordGrid = nullptr;
    CLayoutView* m_preview = nullptr;
    CVxDoc* m_document = nullptr;

private:
    bool FillObjectRows();
    void FillRecordGrid();
    void RestoreSavedObjects();
    void DeleteSaved();
};

} // namespace vx::launcher
