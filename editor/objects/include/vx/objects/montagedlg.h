// The montage page (template 22550 of editor/resources/montage.vxrc): the face type, the
// current part with its variant, the part menu (shape commands, wrinkles, right and left
// together) and the sample, where parts are picked and dragged. The platform has no scroll-bar
// control for dialogs: the variant bar is a slider stepping 1 a line and 5 a page.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/montage.h"
#include "vx/objects/montagewiz.h"
#include "vx/ui/cellgrid.h"

class CMenu;

namespace vx {
// Process-wide switches of the montage dialogs (not saved): changes of an eye or an ear apply
// to its partner; the variant lists draw each variant inside the whole face.
BOOL& MontageRightAndLeftTogether();
BOOL& MontageShowWithOtherParts();
} // namespace vx

// The columns and rows of a part's variant grid.
void MontagePartGrid(int part, int& columns, int& rows);

// The part-variant list (template 22552): every variant of one part in a grid, drawn in the
// whole face or alone.
class CMontageView : public CDialogHelp {
    DECLARE_DYNAMIC(CMontageView)
public:
    CMontageView(const CMontageObj& montage, int part, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The chosen variant: the part's lowest plus the selected cell.
    void OnOK() override;

    CMontageObj m_montage;
    int m_part = 0;
    int m_variant = 0;
    CMultiCell m_grid;

private:
    void FillGrid();
    void DrawCell(VXDRAWITEM* item);
};

class CMontageDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CMontageDlg)
public:
    CMontageDlg();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Takes the colours chosen meanwhile on the sheet's colour page, so that the sample shows them.
    BOOL OnSetActive() override;

    // Makes the part current: the list and the bar follow.
    void SetCurrentPart(int part);
    int GetCurrentPart() const { return m_part; }
    // The variant of the current part (and its partner when right and left go together).
    void SetVariant(int variant);
    // The front-most part drawn at a point of the page, -1 for none.
    int PartAt(CPoint point) const;
    // The part-variant list of the current part; OK applies its variant as the bar would.
    void OpenVariantList();
    // Enables and checks the part menu's items for the current part.
    void UpdatePartMenu(CMenu* menu) const;
    // Asks whether to start anew, then runs the quick-format wizard; Finish takes its face.
    void RunQuickFormat();
    BOOL CreditsRunning() const { return m_creditsRunning; }

    // The face edited; its rectangle is the sample area in page coordinates.
    CMontageObj m_montage;

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    // On a part: its variant list.
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnPaint() override;
    // The credits' ticks.
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void ShowVariant();
    void Redraw();
    void OpenPartMenu(CPoint screen);
    CPoint Constrain(UINT flags, CPoint point) const;
    void StartCredits();

    int m_part = 0;
    int m_dragPart = -1;
    CPoint m_dragStart;
    CRect m_focus;
    CMontageCredits m_credits;
    BOOL m_creditsRunning = FALSE;
};
