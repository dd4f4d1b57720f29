// The pages of a label: each with its paper, objects, background, cut lines, undo history and
// name; the page list knows the current page and, during a print run, a temporary page.
#pragma once
#include "vx/document/layoutsheet.h"
#include "vx/document/undo.h"
#include "vx/document/vxobj.h"
#include "vx/document/bkgrobj.h"
#include "vx/document/drawdlg.h"
#include "vx/document/fontobj.h"
#include "vx/document/pictobj.h"
#include "vx/document/cutline.h"

#include <vector>

class CVxDoc;
class CCmdUI;

// Page limits and the page menu.
constexpr int VX_MAX_PAGES = 16;
constexpr UINT VX_ID_PAGE_FIRST = 2375;
// The page menu owns the ids from VX_ID_PAGE_FIRST for the sixteen pages and no more; later
// ids belong to other commands.
constexpr int VX_PAGE_MENU_ITEMS = VX_MAX_PAGES;

class CLayoutPage : public CObject {
    DECLARE_SERIAL(CLayoutPage)
public:
    CLayoutPage();
    explicit CLayoutPage(int number);
    ~CLayoutPage() override;
    CLayoutPage(const CLayoutPage&) = delete;
    CLayoutPage& operator=(const CLayoutPage&) = delete;

    void SetNumber(int number);
    int GetNumber() const { return m_number; }
    CString GetNumberText() const;
    void SetDocument(CVxDoc* doc);
    int CountObjectsInState(VxQuery code, LPARAM arg = 0, void* out = nullptr);
    BOOL GetPrintCounts(int& bound, int& numbered, int& labels);
    // The page record of lbl files and the style:sheet element's content of lbx files.
    void Serialize(CArchive& ar) override;
    BOOL XmlExchange(CLbxFile* file, vx::XmlElement sheet, BOOL storing);

    CLayoutSheet m_sheet;
    CVxObjList m_objects;
    CBkgrObj m_background;
    CUndoManager m_undo;
    CCutline m_cutlines;
    CString m_name;
    int m_number = 1;
};

// One entry of the page menu as the frame shows it.
struct VxPageMenuItem {
    UINT id = 0;
    CString text;
    BOOL radio = FALSE;
    BOOL enabled = TRUE;
};

// The items of the menu that holds the page list (the frame gives it, reads it back).
struct VxPageMenu {
    std::vector<VxPageMenuItem> items;
};

class CLayoutPageList {
public:
    explicit CLayoutPageList(CVxDoc* doc);
    virtual ~CLayoutPageList();
    CLayoutPageList(const CLayoutPageList&) = delete;
    CLayoutPageList& operator=(const CLayoutPageList&) = delete;

    void Clear();
    void Reset();
    CLayoutPage* GetActivePage() const { return m_temporary ? m_temporary : m_current; }
    CLayoutPage* GetCurrentPage() const { return m_current; }
    int SetTemporaryPage(CLayoutPage* page);
    CLayoutPage* FindPageByName(LPCTSTR name) const;
    UINT RenameCurrentPage(LPCTSTR name);
    CLayoutPage* AddPage(CLayoutPage* source, BOOL detachFields);
    CLayoutPage* SetCurrentPage(CLayoutPage* page);
    void DeletePage(CLayoutPage* page);
    CLayoutPage* SelectPageByName(LPCTSTR name);
    int CountObjectsInState(VxQuery code, LPARAM arg = 0, void* out = nullptr);
    // Lists the pages in place of the placeholder entry at index placeholder of menu. Pages
    // beyond what the page ids can hold are left out of the menu.
    void UpdatePageMenu(CCmdUI* placeholder, VxPageMenu& menu);
    // Appends a page that was read from a file (no limit), makes it current and gives it the
    // document; numbers as the readers do.
    void AppendLoadedPage(CLayoutPage* page);

    int GetCount() const { return int(m_pages.size()); }
    CLayoutPage* GetAt(int i) const { return (i >= 0 && i < GetCount()) ? m_pages[std::size_t(i)] : nullptr; }
    int IndexOf(const CLayoutPage* page) const;
    // The same pages in a new order; FALSE (nothing changed) for any other set of pages.
    BOOL SetPageOrder(const std::vector<CLayoutPage*>& pages);
    int GetLastPageNumber() const { return m_lastNumber; }
    void SetLastPageNumber(int n) { m_lastNumber = n; }

    CVxDoc* m_document = nullptr;
    CString m_menuText;
    BOOL m_menuTextKept = FALSE;

private:
    void NotifyPageChanged(CLayoutPage* page);
    std::vector<CLayoutPage*> m_pages;
    CLayoutPage* m_current = nullptr;
    CLayoutPage* m_temporary = nullptr;
    int m_lastNumber = 1;
};

// The default page name (string 5952, "Lap %d") for a number.
CString FormatDefaultPageName(int number);
