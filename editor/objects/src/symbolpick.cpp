/*
 * Lets the user pick a symbol font and one of its characters from a grid. The free functions
 * decide which fonts are listed and translate between grid cells and character codes, and the page
 * fills, selects and draws through them, so both directions must change together. The page's state
 * is m_fontName and m_code, which LoadDefaults and SaveDefaults exchange with the profile.
 * OnInitDialog fills the font list before the grid, because filling the list may replace
 * m_fontName.
 */
#include "vx/objects/symbolpick.h"

#include "celldraw.h"
#include "vx/base/profile.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/objects/symbolobjfonts.h"
#include "vx/text/font.h"
#include "vx/ui/ctl.h"
#include "vx/ui/propsheet.h"

#include <algorithm>

namespace {

constexpr char16_t kSection[] = u"Objects\\Symbol";

// The lParam carries the output vector. A face can be reported more than once, so repeats are
// dropped here; returning 1 keeps the enumeration going.
int CollectFamily(const vx::EnumLogFontEx* elf, const vx::TextMetric*, DWORD fontType, LPARAM lParam)
{
    auto* out = reinterpret_cast<std::vector<CString>*>(lParam);
    const CString face(elf->elfLogFont.lfFaceName);
    if (VxIsListedSymbolFont(face, fontType, elf->elfLogFont.lfCharSet) &&
        std::find(out->begin(), out->end(), face) == out->end())
        out->push_back(face);
    return 1;
}

} // namespace

bool VxIsDingbatsSymbolFont(const CString& face)
{
    return face.Left(11) == u"DE Rodevozi";
}

int VxSymbolCellCount(const CString& face)
{
    // Must match the ranges in VxSymbolCellCode: 94 codes from 33 to 126 plus 73 from 161 to 233
    // make 167, while 33 to 255 without a gap make 223.
    return VxIsDingbatsSymbolFont(face) ? 167 : 223;
}

DWORD VxSymbolCellCode(const CString& face, int cell)
{
    if (cell < 0)
        cell = 0;
    // Codes 127 to 160 are skipped: cell 93 gives 126 and cell 94 gives 161. The cell has no upper
    // limit here, so it must stay below VxSymbolCellCount.
    if (VxIsDingbatsSymbolFont(face))
        return DWORD(cell < 94 ? cell + 33 : cell + 67);
    return DWORD(cell + 33);
}

int VxSymbolCellOfCode(const CString& face, DWORD code)
{
    const int c = int(code);
    int cell = c - 33;
    if (VxIsDingbatsSymbolFont(face) && c >= 161)
        cell = c - 67;
    // Codes beyond the table land on its nearest end: 0 becomes cell 0, and 300 in a 223-cell font
    // becomes cell 222.
    return std::clamp(cell, 0, VxSymbolCellCount(face) - 1);
}

bool VxIsListedSymbolFont(const CString& face, DWORD fontType, BYTE charSet)
{
    // A leading @ marks the vertical-writing variant of a face, which would list the font twice.
    if (face.IsEmpty() || face[0] == u'@')
        return false;
    if (!(fontType & vx::TRUETYPE_FONTTYPE) || charSet != vx::SYMBOL_CHARSET)
        return false;
    return face.Left(7) != u"QU Face";
}

std::vector<CString> VxListSymbolFonts()
{
    // Comes first, since the enumeration finds only faces that are already registered.
    vx::RegisterProgramFonts();
    std::vector<CString> faces;
    vx::LogFont lf{};
    lf.lfCharSet = vx::SYMBOL_CHARSET;
    vx::EnumFontFamiliesEx(lf, CollectFamily, reinterpret_cast<LPARAM>(&faces));
    std::sort(faces.begin(), faces.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    return faces;
}

IMPLEMENT_DYNAMIC(CSymbolDlg, CPropertyPageHelp)

CSymbolDlg::CSymbolDlg() : CPropertyPageHelp(kTemplate) {}

void CSymbolDlg::LoadDefaults()
{
    vx::AppProfile& p = vx::CurrentProfile();
    m_fontName = CString(p.GetProfileStringW(kSection, u"FontName", m_fontName.GetString()).c_str());
    m_code = DWORD(p.GetProfileIntW(kSection, u"Code", int(m_code)));
}

void CSymbolDlg::SaveDefaults()
{
    vx::AppProfile& p = vx::CurrentProfile();
    p.WriteProfileStringW(kSection, u"FontName", m_fontName.GetString());
    p.WriteProfileInt(kSection, u"Code", int(m_code));
}

BOOL CSymbolDlg::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    FillFontList();
    m_grid.CreateFromDlgItem(this, kGrid);
    FillGrid();
    return TRUE;
}

void CSymbolDlg::FillFontList()
{
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFontCombo));
    if (!combo)
        return;
    combo->ResetContent();
    for (const CString& face : VxListSymbolFonts())
        combo->AddString(face);
    const int at = combo->FindStringExact(-1, m_fontName);
    if (at >= 0) {
        combo->SetCurSel(at);
    } else if (combo->GetCount() > 0) {
        // The remembered font is not in the list, so the first entry replaces it in m_fontName
        // too; otherwise list and grid would show different fonts.
        combo->GetLBText(0, m_fontName);
        combo->SetCurSel(0);
    }
}

void CSymbolDlg::FillGrid()
{
    const int count = VxSymbolCellCount(m_fontName);
    // No cell has code 0, so it is replaced by the code of the first cell, 33.
    if (m_code == 0)
        m_code = VxSymbolCellCode(m_fontName, 0);
    if (!m_grid.GetSafeHwnd())
        return;
    m_grid.SetCellCount(count, 5, 5, TRUE);
    m_grid.SelectCell(VxSymbolCellOfCode(m_fontName, m_code));
    m_grid.Invalidate();
}

BOOL CSymbolDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const UINT code = HIWORD(wParam);
    if (id == kFontCombo && code == CBN_SELCHANGE) {
        if (auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kFontCombo)); combo && combo->GetCurSel() >= 0) {
            combo->GetLBText(combo->GetCurSel(), m_fontName);
            FillGrid();
        }
        return TRUE;
    }
    if (id == kGrid && code == 1) {
        m_code = VxSymbolCellCode(m_fontName, m_grid.GetSelectedCell());
        return TRUE;
    }
    if (id == kGrid && code == 2) {
        // A double click chooses the cell and closes the sheet as with OK.
        m_code = VxSymbolCellCode(m_fontName, m_grid.GetSelectedCell());
        if (auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, GetParent()))
            sheet->PressButton(PSBTN_OK);
        return TRUE;
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

BOOL CSymbolDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (vx::objdraw::DrawGridCell(message, wParam, lParam, pResult, kGrid, [this](VXDRAWITEM* item) { DrawCell(item); }))
        return TRUE;
    return CPropertyPageHelp::OnWndMsg(message, wParam, lParam, pResult);
}

void CSymbolDlg::DrawCell(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    m_grid.OnDrawCell(item);
    CDC* dc = item->pDC;
    const CRect cell(item->rcItem);
    vx::LogFont lf{};
    // A positive height asks for the font's full cell height, so ascent and descent together fit
    // the grid cell.
    lf.lfHeight = cell.Height();
    lf.lfCharSet = vx::SYMBOL_CHARSET;
    lf.lfClipPrecision = 128;
    lf.lfPitchAndFamily = vx::VARIABLE_PITCH;
    vx::SetFaceName(lf, std::u16string_view(m_fontName.GetString()));
    CFont font;
    font.CreateFontIndirect(&lf);
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&cell);
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(6); // TA_CENTER | TA_TOP
    const WCHAR text[2] = {WCHAR(VxSymbolCellCode(m_fontName, int(item->itemID))), 0};
    dc->TextOut(int(cell.left + cell.Width() / 2), int(cell.top), text, 1);
    // Takes the local font out of the DC before CFont's destructor deletes it, and undoes the
    // clipping.
    dc->RestoreDC(saved);
}
