// The frame page of the Express bar: the category and style of the selected frame object,
// chosen from a grid of previews.
#pragma once
#include "vx/frame/proppage.h"
#include "vx/objects/frameobj.h"
#include "vx/ui/cellgrid.h"

constexpr UINT VX_IDD_NAVI_FRAME = 8113;
constexpr UINT VX_IDC_FRAME_TITLE = 3670;
constexpr UINT VX_IDC_FRAME_CATEGORY = 17510;
constexpr UINT VX_IDC_FRAME_STYLES = 17511;
constexpr UINT VX_IDC_FRAME_STRETCH = 17512;
constexpr UINT VX_IDS_FRAME_CATEGORIES = 17551;

namespace vx {
// The category combo's entries and the frame categories.
int FrameCategoryOfEntry(int entry);
int FrameEntryOfCategory(int category);
} // namespace vx

class CNaviFrame : public CNaviDlg {
    DECLARE_DYNCREATE(CNaviFrame)
public:
    BOOL OnInitDialog() override;
    // The one selected object when it is a frame, else null.
    CFrameObj* GetSelectedFrame();
    // The page shows the selected frame.
    void Refresh();
    // The grid's cells for the preview's category, its style selected.
    void LayoutGrid();

    CFrameObj m_preview;
    CMultiCell m_grid;

protected:
    void OnCategoryChosen();
    void OnStyleChosen();
    void OnStretchClicked();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnDrawCell(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);
    void ShowStretch();
    // The selected frame takes the preview's category and style in one undo step.
    void Apply();
    DECLARE_MESSAGE_MAP()
};
