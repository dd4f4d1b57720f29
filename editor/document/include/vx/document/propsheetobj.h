// The property sheet of a label object: the shared line/fill, colour, position and extras
// pages after the object kind's own pages. The sheet asks the object to fill each shared
// page, runs modally and, after OK, asks the object to take each page back.
#pragma once
#include "vx/document/drawdlg.h"
#include "vx/document/proppages.h"
#include "vx/document/fontobj.h"
#include "vx/document/pictobj.h"
#include "vx/document/vxobj.h"

class CVxDoc;

// The texture preview's monochrome switch, read by the line/fill page's texture list.
extern int g_textureMonochrome;

// Page-mask bits of SetupPages.
constexpr int VX_PAGE_DRAW = 1;
constexpr int VX_PAGE_COLOR = 2;
constexpr int VX_PAGE_POSITION = 4;
constexpr int VX_PAGE_EXTRA = 8;

namespace vx {
// The main frame's extras pane, which the side bar installs: the page it shows and its refresh.
class IVxExtraPane {
public:
    virtual ~IVxExtraPane() = default;
    virtual CExtraPage* GetPanePage() = 0;
    virtual void RefreshPane() = 0;
};
void SetExtraPane(IVxExtraPane* pane);
IVxExtraPane* GetExtraPane();
// The run-time class name of the page the last sheet was on (empty at start).
CStringA& RememberedPropertyPage();
// The label document of the main frame's active view; without a main frame, none.
CVxDoc* GetActiveVxDoc();
} // namespace vx

class CVxObjProperty : public CVxPropertySheet {
    DECLARE_DYNAMIC(CVxObjProperty)
public:
    CVxObjProperty(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    CVxObjProperty(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CVxObjProperty() override;

    CDrawDlg m_drawPage;
    CColorDlg m_colorPage;
    CPosDlg m_posPage;
    CVxObjExDlg m_extraPage;
    int m_bRememberPage = 1;
    // Style parts applied after OK: 0x53 by the line/fill page, 0x8 by the colour page.
    int m_changedStyle = 0;
    int m_monochrome = -1;

    // Fills and adds the shared pages of the mask, runs the sheet and, after OK, applies
    // them; the sheet's result.
    INT_PTR SetupPages(CVxObj* obj, int mask);
    // For sheets that add the shared pages themselves: the object takes back each page of
    // the mask (1, 2, 4) that has a window.
    void ApplyCommonPages(CVxObj* obj, int mask);
    // The paper of the active document's active page is shown in monochrome; TRUE without a
    // document. Asked once per sheet.
    BOOL IsMonochrome();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CVxDoc* ActiveDocument() const;
    CVxDoc* m_pObjectDoc = nullptr;
};

// Fills the main frame's extras pane from the object; FALSE without an object or a pane.
BOOL ShowObjectInExtraPane(CVxObj* obj);
