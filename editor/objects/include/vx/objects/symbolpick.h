// The symbol picker: the symbol object's own page and a page of the clip-art gallery sheet
// (template 23550 in editor/resources/clipart.vxrc): a symbol font and one of its characters.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/ui/cellgrid.h"

#include <vector>

// The grid of a font: 167 cells for the "DE Rodevozi" fonts (codes 33-126 and 161-233), else
// 223 (codes 33-255).
bool VxIsDingbatsSymbolFont(const CString& face);
int VxSymbolCellCount(const CString& face);
DWORD VxSymbolCellCode(const CString& face, int cell);
// The cell that shows code, clamped to the grid (codes between the two ranges land beyond).
int VxSymbolCellOfCode(const CString& face, DWORD code);
// Whether a family of the font list is offered: TrueType, symbol character set, not vertical
// ("@") and not a face-montage font ("QU Face").
bool VxIsListedSymbolFont(const CString& face, DWORD fontType, BYTE charSet);
// The installed families that the picker offers, the program's fonts registered first; sorted.
std::vector<CString> VxListSymbolFonts();

class CSymbolDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CSymbolDlg)
public:
    static constexpr UINT kTemplate = 23550;
    static constexpr int kFontCombo = 23570;
    static constexpr int kGrid = 23571;

    CSymbolDlg();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // Profile section "Objects\Symbol": "FontName" and "Code", the current values as defaults.
    void LoadDefaults();
    void SaveDefaults();
    // The font list: the chosen face selected, else the first entry becomes the chosen face.
    void FillFontList();
    // Cells for the chosen face, the chosen code's cell selected (code 0 becomes cell 0's).
    void FillGrid();

    CString m_fontName = u"DE Rodevozi 1";
    DWORD m_code = 0;
    CMultiCell m_grid;

private:
    void DrawCell(struct VXDRAWITEM* item);
};
