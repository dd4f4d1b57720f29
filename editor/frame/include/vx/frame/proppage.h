// The base of every page of the Express property bar and of every pane of the property dock:
// a modeless child dialog in its bar that shows properties of the selection, the paper or the
// print job and reports each change to the active label view as a property-bar message (the
// view applies it with its undo step and the main frame echoes it to both bars). Also the
// property-bar messages, the bars' shared 16-row page table and the row resolution by media.
#pragma once
#include "vx/document/frameservices.h"
#include "vx/document/vxdlg.h"
#include "vx/frame/iconbtn.h"

class CComboBox;
class CImageList;
class CPropertyBar;
class QImage;

// ---- property-bar messages (PBM_DATABASE 1151 is in vx/document/frameservices.h) ----------
// To the bars: wParam -1 or -2 with the changed CLayoutSheet, or 64. From a page to the view:
// the paper change code and the new value.
constexpr UINT PBM_PAPER = VXM_PAPER_CHANGED;     // 1145
// To the bars: -1 with null (the selection), a text object, a CFontPanel or a CFontStatus.
// From a page: a mask of VX_FONTSTATUS_* parts and a CFontStatus.
constexpr UINT PBM_FONT = VXM_FONT_STATUS;        // 1146
// Idle and page refresh.
constexpr UINT PBM_REFRESH = 1147;
// To the bars: -1 with null, a CTextPanel, CTextStatus, CArrangePanel or CArrangeTxtStatus.
// From a page: a mask of VX_TEXTITEM_* items and a CTextStatus.
constexpr UINT PBM_TEXTLAYOUT = VXM_TEXT_STATUS;  // 1148
// Colour kind (1 fill, 2 line, 3 background, 4 text) and the colour.
constexpr UINT PBM_COLOR = VXM_DEFAULT_COLOR;     // 1149
// Selection or mode changed.
constexpr UINT PBM_SELCHANGE = VXM_OBJECT_CHANGED; // 1150
constexpr UINT PBM_OPTIONS = 1152;
// As PBM_TEXTLAYOUT for arranged text; from a page a mask of PBA_* items and a
// CArrangeTxtStatus.
constexpr UINT PBM_ARRANGETEXT = 1154;
// Sent to the print page; its answer is returned (0 without a page window).
constexpr UINT PBM_PRINTQUERY = 1156;
constexpr UINT PBM_PRINTSET = 1157;

// Change masks of PBM_FONT (the parts of a CFontStatus).
constexpr WPARAM PBF_FACE = 1;
constexpr WPARAM PBF_SIZE = 2;
constexpr WPARAM PBF_STYLE = 4;
constexpr WPARAM PBF_EFFECT = 8;
constexpr WPARAM PBF_UNDERLINE = 32;
constexpr WPARAM PBF_COLOR = 64;
// Change masks of PBM_TEXTLAYOUT (the items of a CTextStatus).
constexpr WPARAM PBT_ALIGNMENT = 1;
constexpr WPARAM PBT_VALIGNMENT = 2;
constexpr WPARAM PBT_CHARSPACE = 4;
constexpr WPARAM PBT_LINESPACE = 8;
constexpr WPARAM PBT_VERTICAL = 16;
constexpr WPARAM PBT_SIZING = 32;
// Change masks of PBM_ARRANGETEXT.
constexpr WPARAM PBA_ALIGNMENT = 1;
constexpr WPARAM PBA_VALIGNMENT = 2;
constexpr WPARAM PBA_CHARSPACE = 4;
constexpr WPARAM PBA_LINESPACE = 8;

// The property-bar menu commands that switch pages (762 home ... 768 database), and the print
// command that also asks for row 7.
constexpr UINT VX_ID_PB_HOME = 762;
constexpr UINT VX_ID_PB_PRINT = 763;
constexpr UINT VX_ID_PB_LAYOUTSTYLE = 764;
constexpr UINT VX_ID_PB_TEXT = 765;
constexpr UINT VX_ID_PB_OBJECTS = 766;
constexpr UINT VX_ID_PB_PAGESIZE = 767;
constexpr UINT VX_ID_PB_DATABASE = 768;
constexpr UINT VX_ID_PB_LAST = 770;

// ---- the page table --------------------------------------------------------------------------
// One row: the page's class (null: an empty slot), its dialog template, the command-bar
// button that shows it (0 none).
struct PropPageRow {
    CRuntimeClass* pageClass = nullptr;
    UINT templateId = 0;
    UINT buttonId = 0;
};
constexpr int VX_PROPBAR_ROWS = 16;

// Rows with the same meaning in both bars.
constexpr int VX_ROW_LAYOUT = 2;
constexpr int VX_ROW_TEXT = 3;
constexpr int VX_ROW_DATABASE = 4;
constexpr int VX_ROW_PAPER_TAPE = 5;   // tape media (kind 0 or 4)
constexpr int VX_ROW_PAPER_OTHER = 6;
constexpr int VX_ROW_PRINT = 7;
constexpr int VX_ROW_PRINT_KIND10 = 8; // media kind 10
constexpr int VX_ROW_COLOR = 9;        // the dock's colour pane
constexpr int VX_ROW_IMAGE = 10;
constexpr int VX_ROW_FAVORITES = 11;
constexpr int VX_ROW_PROP_IMAGE = 12;
constexpr int VX_ROW_PROP_DRAW = 13;
constexpr int VX_ROW_PROP_TABLE = 14;
constexpr int VX_ROW_FRAME = 15;

// Dock pane numbers (GetPaneSlot).
constexpr int VX_PANE_PRINT = 0;
constexpr int VX_PANE_PAPER = 1;
constexpr int VX_PANE_TEXT = 2;
constexpr int VX_PANE_LAYOUT = 3;
constexpr int VX_PANE_PICTURE = 4;
constexpr int VX_PANE_DRAWING = 5;
constexpr int VX_PANE_TABLE = 6;
constexpr int VX_PANE_COLOR = 7;
constexpr int VX_PANE_COUNT = 8;

namespace vx {
// The tables both bars create their pages from. Rows whose pages live elsewhere start with
// their template and button but no class; RegisterPropertyPages fills the classes in.
PropPageRow* ExpressPageTable();
PropPageRow* DockPageTable();
// Fills the page classes of the paper, layout, picture-insertion, favourites, frame, drawing,
// picture, table and print rows of both tables (ExpressPageTable()[row].pageClass = ...).
// Defined beside those pages; the bars call it through EnsurePropertyPagesRegistered.
void RegisterPropertyPages();
// Calls RegisterPropertyPages once per process.
void EnsurePropertyPagesRegistered();
} // namespace vx

namespace vx {
// Gives a page (or another window made at a fixed size) a new size.
void SizePageWindow(CWnd* wnd, int cx, int cy);
} // namespace vx

// Rows 5 and 6 stand for the paper page (5 for tape media of the active document's active
// page), 7 and 8 for the print page (8 for media kind 10); other rows pass unchanged. The
// answer is remembered (5 and 7 at first) for when no document is open.
int ResolvePageIndex(int index);
// The variant of 5/6 or 7/8 not in use (6 and 8 at first).
int ResolveOtherPageIndex(int index);
// Back to the first values (tests).
void ResetPageIndexVariants();

// ---- small routines of the bars ------------------------------------------------------------
// Case-insensitive comparison of the window's class name (at most 38 characters read).
BOOL IsWindowClass(CWnd* wnd, LPCTSTR className);
// For an "edit" window its parent, then the window itself when it is a combo box, else null.
CComboBox* GetComboFromFocus(CWnd* wnd);
// Closes a dropped-down list; TRUE when it was open.
BOOL CloseDroppedCombo(CComboBox* combo);

// ---- the title -------------------------------------------------------------------------------
// The page's two-line title: the first line bold in the title colour, the second wrapping.
class CExpressPropTitle : public CStatic {
    DECLARE_DYNAMIC(CExpressPropTitle)
public:
    void SetTitle(const CString& title);
    void SetDescription(const CString& description);
    const CString& GetTitle() const { return m_title; }
    const CString& GetDescription() const { return m_description; }
    // Draws into an off-screen image of the control's size.
    void Render(QImage& image) const;
    void OnPaint() override;

protected:
    // A surface that shows Render, in place of the plain label.
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyText(const CString& text) override;

private:
    CString m_title;
    CString m_description;
};

// The colour of titles and headings, ARGB (255, 228, 182, 11).
constexpr COLORREF VX_PROPTITLE_COLOR = RGB(228, 182, 11);

// ---- the collapse button of a dock pane --------------------------------------------------
// A tall button at the pane's left edge; checked = expanded. It does not check itself: the
// pane's handler does (ToggleCollapsed).
class CPropBarBtn : public CIconButton {
    DECLARE_DYNAMIC(CPropBarBtn)
public:
    BOOL Setup(UINT nID, CWnd* pParent, CImageList* list, int index);
    // A tab whose outer edge steps inward, on grey, with the picture centred across it.
    void Render(QImage& image, UINT state) override;

    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
};

// ---- the page base -----------------------------------------------------------------------
class CNaviDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CNaviDlg)
public:
    CNaviDlg();
    ~CNaviDlg() override;

    // The dock pane this page fills (VX_PANE_*); Express pages answer 0.
    virtual int GetPaneSlot() const { return 0; }
    // Attaches the page's icon buttons (m_icons); called first in OnInitDialog.
    virtual void AttachIcons() {}
    // Reloads what the page lists (the favourites page, when the bar refreshes favourites);
    // nothing in the base.
    virtual void ReloadList() {}

    // Makes the window from the template as a child of the bar at (x, y), without resizing
    // (TRUE at once when there is a window). FALSE for template 0 or a missing template.
    virtual BOOL CreatePage(CWnd* parentBar, int x, int y, UINT templateId);
    // AttachIcons, the dialog's own initialisation, then the full size. TRUE.
    BOOL OnInitDialog() override;
    // Makes control id the title: owner drawn, its text split at the first "\n".
    BOOL SetupTitle(UINT controlId);
    // Section labels become owner-drawn headings in the title colour.
    void SetupHeading(UINT controlId);

    // The focus back to the view first when focusView; then the message to the active label
    // view. 0 when there is no view.
    LRESULT SendToView(UINT message, WPARAM wParam, LPARAM lParam, BOOL focusView = TRUE);
    BOOL PostToView(UINT message, WPARAM wParam, LPARAM lParam, BOOL focusView = TRUE);
    // The focus to the active label view, unless it is in a dropped-down combo box.
    void FocusView();
    // Asks the owning bar to show a page (the index resolved by media first).
    void OnBarCommand(int pageIndex);
    // The bar that holds this page, or null.
    CPropertyBar* GetOwnerBar() const;

    // The dialog-control update of the page, routed to the active label view (see .cpp).
    void UpdateControlsFromView(BOOL disableIfNoHandler);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Commands 762 to 768 become page requests to the bar; Save becomes Save As.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The collapse button's click, whatever its id.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Dock panes: the collapse button from the dock's image list, checked (expanded).
    BOOL AttachCollapseButton(UINT controlId, int imageIndex);
    // The collapse button's click: collapsed -> full size and checked; expanded -> the
    // button's own size and unchecked; then the dock makes this pane current.
    void ToggleCollapsed();
    BOOL IsExpanded() const;
    // The collapse button's window (null when none).
    CPropBarBtn* GetCollapseButton();

    UINT GetTemplateId() const { return m_nTemplateId; }
    int GetFullWidth() const { return m_nFullWidth; }
    int GetFullHeight() const { return m_nFullHeight; }
    CExpressPropTitle& GetTitle() { return m_title; }

    CIconButtonSet m_icons[3];

protected:
    // Pages are controls of their bar, whatever the template's style.
    void PrepareTemplate(vx::DialogTemplate& t) override;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnUpdatePageCommand(CCmdUI* pCmdUI);
    void OnCollapseClicked();

    UINT m_nTemplateId = 0;
    CPropBarBtn m_collapseBtn;
    int m_nFullWidth = 0;
    int m_nFullHeight = 0;
    CExpressPropTitle m_title;
    UINT m_nCollapseId = 0;
    DECLARE_MESSAGE_MAP()
};
