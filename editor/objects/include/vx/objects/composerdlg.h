// The picture composer's page (template 23100 of editor/resources/montage.vxrc): the category
// list, one slider per part of the category with its position text, the random choice and a
// preview of the page's own picture. The platform has no scroll-bar control for dialogs, so
// the parts' bars are sliders stepping 1 a line and 5 a page.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/objects/composer.h"
#include "vx/ui/cellgrid.h"
#include "vx/ui/imagelist.h"

namespace vx {
// Whether the part chooser draws each design with the picture's other parts (program-wide,
// not saved; initially on).
BOOL& PictShowWithOtherParts();
} // namespace vx

// The part chooser (template 23101): every design of one part of the picture in a grid.
class CPictView : public CDialogHelp {
    DECLARE_DYNAMIC(CPictView)
public:
    CPictView(const CPictObj& picture, int part, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The value is the part's lowest plus the selected cell (lowest - 1 without one).
    void OnOK() override;

    CPictObj m_pict;
    int m_part = 0;
    int m_value = 0;
    CMultiCell m_grid;

private:
    void DrawCell(VXDRAWITEM* item);
};

class CPictDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CPictDlg)
public:
    CPictDlg();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The category keeps the values, limited to its parts' ranges; rows beyond its parts hide.
    void SetCategory(int category);
    // A part's value from its bar (the position text and preview follow).
    void SetPartValue(int part, int value);
    // New values (and, with newCategory, a new category selected in the list).
    void OnRandom(BOOL newCategory);
    // The part chooser for a part; on OK its value is applied as the bar's position.
    void ChoosePart(int part);
    // The part whose placement, mapped from the design grid into the preview, holds the point
    // (page client coordinates), the last part first; -1 for none.
    int PartAt(POINT point) const;
    // The colours chosen on the sheet's colour page show in the preview.
    BOOL OnSetActive() override;

    // The page's picture: its rectangle is the preview area.
    CPictObj m_pict;
    // The category list's icons, one a category in table order.
    CImageList m_icons;

protected:
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnPaint() override;
    DECLARE_MESSAGE_MAP()

private:
    void ShowPart(int part);
    void Redraw();
    void MakeCategoryIcons();
    RECT m_preview{};
};
