// Page 0 of the launcher: printer and media size, the tab strip (0 a new blank layout, 1 the
// printer's templates, 2 and on the template categories), the folder cells, the file and
// history buttons and the box that keeps the launcher from showing at start.
#pragma once
#include "vx/frame/iconbtn.h"
#include "vx/frame/sheettab.h"
#include "vx/launcher/launchsheet.h"
#include "vx/ui/cellgrid.h"
#include "vx/ui/commctl.h"
#include "vx/ui/ctl.h"
#include "vx/ui/imagelist.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vx::launcher {

constexpr int kIdcPrinterList = 10124;
constexpr int kIdcSizeList = 10125;
constexpr int kIdcSizeLabel = 10131;
constexpr int kIdcCells = 10126;
constexpr int kIdcDontShow = 10127;
constexpr int kIdcTabs = 10156;
constexpr int kIdcOpenFile = 10122;
constexpr int kIdcHistory = 10123;
constexpr int kIdcUpdateIcon = 10153;
constexpr int kIdcUpdateText = 10152;
constexpr int kIdcHelpIcon = 10155;
constexpr int kIdcHelpText = 10154;
constexpr int kIdcHint = 3639;
// Commands the link statics post to the main window.
constexpr UINT kIdCheckForUpdates = 805;
constexpr UINT kIdUserGuide = 803;

// The tab a remembered one opens on: the last tab when fewer exist.
int ClampLaunchTab(int remembered, int tabCount);

// The page's cells, each a picture above its name: on the new-layout tab a new label (bitmaps
// 598 and 599), on the template tabs the folder's picture.
class CLaunchCells : public CMultiCell {
public:
    CLaunchCells();
    ~CLaunchCells() override;
    void DrawItem(VXDRAWITEM* item) override;
    void LoadNewLayoutPictures();
    // The folder's "Sample.bmp", else bitmap 596; bitmap 597 when it holds no template of the
    // chosen size (count below 1).
    void SetFolderPicture(const CString& path, int count);
    void ClearFolderPictures() { m_folderPictures.clear(); }
    const QImage* FolderPicture(const CString& path) const;
    // The cell under the mouse (-1 none), framed like a focused one; redraws the two cells.
    void SetHoverCell(int index);
    int GetHoverCell() const { return m_hover; }
    int m_tab = 0;
    std::vector<std::unique_ptr<QImage>> m_pictures;

protected:
    // Mouse moves over an enabled list follow the cell under the mouse.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::map<std::u16string, std::unique_ptr<QImage>> m_folderPictures;
    int m_hover = -1;
};

// The page's file and history buttons: a rounded white face, light blue while pressed, a blue
// border while pressed or under the mouse, twice as thick with the focus.
class CLaunchBtn : public CIconButton {
protected:
    void DrawFace(QImage& image, QRect& rect, UINT state) override;
};

// The page's tab strip: the page tabs' drawing on white, the selected tab joined to a frame
// round the cell list, in place of the platform's tab bar. Tabs are not renamed here.
class CThemeSheetTab : public CSheetTab {
public:
    CThemeSheetTab();
    // Takes over the dialog's tab control and paints it from then on.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // The strip as it paints: the background, the frame, every tab and its text, with the
    // tab bar's scroll buttons kept free.
    void RenderTheme(QImage& image) const;
    // The width the tab bar's scroll buttons take (0 when it shows none).
    int ScrollButtonsWidth() const;
};

class CLaunchDlg : public CLaunchPropertyPage {
    DECLARE_DYNAMIC(CLaunchDlg)
public:
    CLaunchDlg();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Fills the size list for the printer; 0 when the printer cannot be found.
    BOOL FillSizeList(const CString& printerName);
    // The size list's heading names the printer's media word (tape, paper, media).
    void UpdateSizeLabel(const CString& printerName);
    void SelectTab(int tab);
    void RebuildCategoryTabs();
    void FillPrinterTemplates();
    void FillCategory(const CString& folder);
    int GetTemplateFormat(const CString& path);
    int GetTabCount() const;
    // The strip grows round the cell list, which then fills its display rectangle.
    void PlaceCellsInTabs();
    // The installed printers, filled once, the first time the list drops down.
    void FillPrinterList();
    // Runs the history dialog; OK of it ends the sheet with Cancel, so that it creates nothing.
    void OnHistory();
    // The hint string of a control (0: none).
    UINT HintFor(int controlId) const;
    // Puts the string into the hint text unless it is the one shown last (0 empties it).
    void ShowHint(UINT id);
    // The hint shown last, kept across launcher runs.
    static UINT& LastHint();

    CLaunchCells m_cells;
    CThemeSheetTab m_tabs;
    CComboBox m_printers;
    CComboBox m_sizes;
    CString m_printerName;
    CString m_selectedFolder;
    // The heading's text as the template has it: the format of the media word.
    CString m_sizeLabelFormat;
    DWORD m_media = 0;
    int m_tab = 0;
    BOOL m_openedAtStart = FALSE;
    BOOL m_dontShow = FALSE;
    BOOL m_printersFilled = FALSE;
    // The history dialog while it runs.
    class CHistoryDlg* m_history = nullptr;
    std::map<std::u16string, int> m_paperNumbers;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    // The left band (bitmap 592) behind the hint text, and the link icons (list 595).
    void OnPaint();
    // Over the text links the hand; every mouse move over the page also picks the hint.
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void PostToMainWindow(UINT command);
    void SetCells(const std::vector<CString>& folders, bool includeFirst);
    void UpdateNextButton();
    int SelectCurrentMedia();
    // The control of the page a window belongs to, or for the page itself the text link under
    // the point (client coordinates); 0 for none.
    int ControlAt(CWnd* wnd, CPoint point) const;
    std::unique_ptr<QImage> m_band;
    CImageList m_links;
    CImageList m_buttonIcons;

public:
    CLaunchBtn m_openButton;
    CLaunchBtn m_historyButton;
};

} // namespace vx::launcher
