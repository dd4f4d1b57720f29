// The drawing property page: fill pattern, texture, line style and line width of the selected
// objects. Unlike the other pages it changes the objects itself, in one undo step per choice.
#pragma once
#include "vx/document/drawdlg.h"
#include "vx/frame/proppage.h"
#include "vx/gdi/gdidefs.h"

#include <vector>

class CVxObj;
class CVxDoc;
class CVxView;

constexpr UINT VX_IDC_DRAW_TITLE = 6660;
constexpr UINT VX_IDC_DRAW_HEAD_FILL = 3030;
constexpr UINT VX_IDC_DRAW_PATTERN = 3032;
constexpr UINT VX_IDC_DRAW_TEXTURE = 3034;
constexpr UINT VX_IDC_DRAW_HEAD_LINE = 3038;
constexpr UINT VX_IDC_DRAW_PEN = 3040;
constexpr UINT VX_IDC_DRAW_WIDTH = 3042;
constexpr UINT VX_IDC_TABLE_HEAD = 6681;

constexpr UINT VX_IDD_NAVI_PROP_DRAW = 8115;
constexpr UINT VX_IDD_NAVI_PROP_TABLE = 8116;
constexpr UINT VX_IDD_DOCK_DRAW = 8211;
constexpr UINT VX_IDD_DOCK_TABLE = 8212;

// The undo step title of a change of the page.
constexpr int VX_UNDO_STEP_PAGE = 404;

namespace vx {
// A width entry (quarter points) as the pen's width fields, and back (1 to 24, 0 counts as 1).
int PenWidthFromEntry(int entry);
int EntryFromPenWidth(int width);
// The selected objects of the view that still stand in its document's active page (a deleted
// object is no longer there and gets no change).
std::vector<CVxObj*> LiveSelection(CVxView* view);
} // namespace vx

class CNaviPropDraw : public CNaviDlg {
    DECLARE_DYNCREATE(CNaviPropDraw)
public:
    CNaviPropDraw();
    ~CNaviPropDraw() override;

    BOOL OnInitDialog() override;

    virtual void ApplyBrush();
    virtual void ApplyLineStyle();
    virtual void ApplyLineWidth();
    virtual BOOL SelectionHasFill();
    virtual BOOL SelectionHasLine();

    // Fills the combos (again only when the media changed) and reads the selection.
    void FillCombos();
    // The page's values from the selected objects, with the common flags.
    void ReadSelection();

    LOGBRUSH m_brush{1, 0, 0};
    LOGPEN m_pen{6, {5, 5}, 0};
    int m_widthEntry = 1;
    // Bit 0: media kind 10; bit 1: the printer's media flags have 0x400.
    DWORD m_mediaWord = 0xFFFFFFFF;
    BOOL m_patternCommon = TRUE;
    BOOL m_textureCommon = TRUE;
    BOOL m_styleCommon = TRUE;
    BOOL m_widthCommon = TRUE;

    CBrushComboBox m_patternCombo;
    CTextureComboBox m_textureCombo;
    CPenComboBox m_penCombo;
    CPenWidthComboBox m_widthCombo;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPatternChosen();
    void OnTextureChosen();
    void OnPenChosen();
    void OnWidthChosen();
    void OnUpdateFill(CCmdUI* cmd);
    void OnUpdateLine(CCmdUI* cmd);
    LRESULT OnRefreshMsg(WPARAM wParam, LPARAM lParam);
    DWORD CurrentMediaWord() const;
    // Records the object's undo entry (the first opens the step), then marks it changed.
    void RecordChange(CVxObj* obj, BOOL& first);
    DECLARE_MESSAGE_MAP()
};
