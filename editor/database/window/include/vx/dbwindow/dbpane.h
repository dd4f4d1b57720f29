// The database pane below the label view: a bar with the database's name, record navigation,
// the record counter, search, sort, filter and the view switch, above the grid view and the
// record form of the same database document, one of them shown at a time.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"
#include "vx/ui/bars.h"
#include "vx/ui/frame.h"

#include <memory>
#include <vector>

class CDBDoc;
class CDBDocEx;
class CDBViewEx;
class CDBFormView;
class CView;
class CDocument;
class CFrameWnd;

constexpr UINT IDD_DB_PANE_BAR = 10110;
constexpr UINT IDC_DB_PANE_COUNTER = 11601;
constexpr UINT IDC_DB_PANE_NAME = 11606;
constexpr UINT ID_DB_PANE_BAR = 59402;
constexpr UINT ID_DB_GRID_VIEW = 59664;
constexpr UINT ID_DB_FORM_VIEW = 59665;
constexpr UINT ID_DB_FIRST_RECORD = 11941;
constexpr UINT ID_DB_PREV_RECORD = 11942;
constexpr UINT ID_DB_NEXT_RECORD = 11943;
constexpr UINT ID_DB_LAST_RECORD = 11944;
constexpr UINT ID_DB_SEARCH = 11945;
constexpr UINT ID_DB_SHOW_GRID = 11946;
constexpr UINT ID_DB_SHOW_FORM = 11947;
constexpr UINT ID_DB_JOINED_FIELDS = 11948;
constexpr UINT ID_DB_COMPACT = 11961;
constexpr UINT ID_DB_IMPORT = 11962;
constexpr UINT IDS_DB_COMPACT_QUESTION = 11755;
constexpr UINT IDB_DB_PANE_BUTTONS = 8003;
constexpr int kRecentDatabaseCount = 16;

namespace vx::dbwindow {
// The recently used databases in the profile ("Recent File List Database", "1".. newest first;
// "File1".. of earlier versions still read): read, and a path put first (an equal path, ignoring case, moves up; the list is cut
// to count).
std::vector<CString> ReadRecentDatabases(int count = kRecentDatabaseCount);
void AddRecentDatabase(const CString& path, int count = kRecentDatabaseCount);
// The merge binding's refresh (installed for it): the document's grid view drops its sort and
// filter and reloads (labelList: the label list); the pane of the label window (a database
// window of the binding's), when given, refreshes its form.
void RefreshDatabaseViews(CDocument* dbDoc, BOOL labelList, CFrameWnd* window);
// The binding's grid colour (installed for it): the document's grid view takes the colour.
void SetDatabaseGridColor(CDocument* dbDoc, COLORREF color);
// Installs the two above and the export through the grid for the merge binding.
void InstallDatabaseViewLinks();

// One row of a bar's button table: control id, picture cell, icon-button flags.
struct BarButton {
    UINT id;
    WORD image;
    WORD flags;
};
// The icon buttons live in a module above this one, which installs the maker: it makes the
// listed controls of the bar icon buttons over the bitmap's cells (controls the bar lacks are
// skipped); the object it gives owns them. Null when the bitmap cannot be read.
using BarButtonMaker = std::shared_ptr<void> (*)(CWnd* bar, const BarButton* table, int count, UINT bitmapId,
                                                 int cells);
void SetBarButtonMaker(BarButtonMaker maker);
bool HasBarButtonMaker();
} // namespace vx::dbwindow

class CDBToolBar : public CDialogBar {
public:
    // The counter: current/count (count first right to left), negatives shown as 0.
    static CString CounterText(int current, int count, BOOL rightToLeft);
    // The counter and the name from the document; both emptied without one.
    void RefreshTexts(CDBDoc* doc);
    // The buttons become icon buttons over bitmap 8003. Right to left, the record arrows take
    // each other's pictures; the table is changed for good the first time. FALSE without icon
    // buttons.
    BOOL AttachButtons();
    // The picture cell the table gives a control now, -1 for one not in it.
    static int ButtonImage(UINT id);
    // The bar's own update of search, the view switch, the sorts and the filter (11945 to
    // 11947, 11950, 11951, 11957).
    void OnUpdateButton(CCmdUI* pCmdUI);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    std::shared_ptr<void> m_buttons;
    int m_nCurrentRecord = 0;
    int m_nRecordCount = 0;
};

class CDBMainWnd : public CFrameWnd {
public:
    CDBMainWnd() = default;
    // Makes the pane a child of parent with its bar and both views over the document. The
    // child frame's splitter calls it for its lower row.
    BOOL CreatePane(CWnd* parent, const RECT& rect, CDBDocEx* doc);
    CDBViewEx* GetGridView() const { return m_pGridView; }
    CDBFormView* GetFormView() const { return m_pFormView; }
    CDBToolBar& GetToolBar() { return m_wndToolBar; }
    CDBDocEx* GetDocument() const { return m_pDoc; }
    int GetCurrentView() const { return m_nCurrentView; }
    // 0 the grid, 1 the form; the view now shown (null for another index).
    CView* SwitchView(int view);
    // The shown view becomes the label window's active view (the database menu with it), as
    // when the user clicks or focuses the pane.
    void ActivateCurrentView();
    void ShowRecordView();
    void ShowFormView();
    // While the form is shown: the form built again for the document's mode, and repainted.
    void RefreshFormView();

    // Joined fields (11948): the joined-field editor for the label of the binding; after OK
    // the label's objects take the new definitions and the bars hear of it. FALSE when
    // cancelled or without a label.
    BOOL EditJoinedFields();

    // Record navigation (11941 to 11944): whether the command is possible now, and the move,
    // after which the grid shows the new record and the bar its counter.
    BOOL CanNavigate(UINT command) const;
    void Navigate(UINT command);
    // The bar and the grid after the document's record or records changed (also on 0x0C12).
    void RefreshFromDocument();
    // Compact and repair (11961): only an open, writable SQLite database of kind "mdb" or
    // "idx". After Yes to 11755 the file is compacted and the table reopened with its sort,
    // mode and filter; FALSE when the database could not be opened again (the child frame then
    // closes the pane and unbinds the label).
    BOOL CanCompact() const;
    BOOL CompactAndRepair();
    // Import (11962): only an open, writable table (table mode 0). The command asks for the
    // file; ImportTextFile runs the import wizard on it and appends the records with the
    // assignment the wizard left; FALSE when cancelled or nothing was added.
    BOOL CanImport() const;
    // Update states of search (11945), sort (11949 to 11951) and export (11968).
    BOOL CanSearch() const;
    BOOL CanSort(UINT command) const;
    BOOL CanExport() const;
    BOOL ImportTextFile(const CString& path);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CDBViewEx* m_pGridView = nullptr;
    CDBFormView* m_pFormView = nullptr;
    CDBToolBar m_wndToolBar;
    CDBDocEx* m_pDoc = nullptr;
    int m_nCurrentView = 0;
};
