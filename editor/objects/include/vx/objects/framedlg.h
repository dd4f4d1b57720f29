// The frame page (template 17501 of editor/resources/framedlg.vxrc): the category list, a grid
// with one cell per design of the category, and the stretch-centre switch of the shape
// categories. The page edits a frame of its own; the frame's sheet copies it in and out.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/frameobj.h"
#include "vx/ui/cellgrid.h"

class CFrameDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CFrameDlg)
public:
    static constexpr UINT kTemplate = 17501;
    static constexpr int kCategory = 17510;
    static constexpr int kGrid = 17511;
    static constexpr int kStretch = 17512;

    CFrameDlg();

    // The category of a combo item (SIMPLE, THIN, THICK, SPECIAL, SPECIAL2) and back; an
    // item or category outside the five gives THIN's.
    static int CategoryOfItem(int item);
    static int ItemOfCategory(int category);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Category from the list, style from the grid (-1 without a valid cell), stretch-centre
    // from the switch for the shape categories.
    void OnOK() override;

    // The grid for the frame's category, its style selected; the switch follows.
    void BuildGrid();

    CFrameObj m_frame;
    CMultiCell m_grid;

private:
    void DrawCell(VXDRAWITEM* item);
};
