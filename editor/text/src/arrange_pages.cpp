// The arranged text's property sheet and its exchange with the two pages of its own.
#include "vx/document/propsheetobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/arrangepages.h"
#include "vx/textobj/arrangepanel.h"
#include "vx/textobj/fontpage.h"

#include <algorithm>

// The guide checkbox belongs to the shared defaults panel, not to this object, so accepting the
// page changes it there.
void CArrangeObj::ExchangePageText(CArrangeInputDlg& page, BOOL toObject)
{
    CArrangePanel* panel = GetArrangePanel();
    if (toObject) {
        // Text bound to a field keeps its own content, whatever the page holds.
        if (!IsBoundToField())
            SetText(page.m_text);
        if (panel)
            panel->m_showGuide = page.m_showGuides;
        return;
    }
    page.m_text = m_strText;
    page.m_showGuides = panel ? panel->m_showGuide : 0;
    // The page asks this object about field binding and reading direction and copies its style for
    // the preview, so this direction must run before the sheet opens.
    page.m_pArrangedObject = this;
}

void CArrangeObj::ExchangePageSettings(CArrangeSetupDlg& page, BOOL toObject, BOOL toPanel)
{
    if (toObject) {
        m_nCategory = std::clamp(page.m_category, int(LINE), int(SINE));
        // Outside a circle the range is put in order, so 80 and 20 are stored as 20 to 80. A
        // circle keeps the order given, because 300 to 60 is the arc that passes through 0
        // degrees.
        if (m_nCategory != CIRCLE) {
            m_nRangeBegin = std::min(page.m_rangeBegin, page.m_rangeEnd);
            m_nRangeEnd = std::max(page.m_rangeBegin, page.m_rangeEnd);
        } else {
            m_nRangeBegin = page.m_rangeBegin;
            m_nRangeEnd = page.m_rangeEnd;
        }
        m_nCharWidth = page.m_charWidth;
        m_nCharGap = page.m_charGap;
        m_nAlignment = page.m_alignment;
        m_nVAlignment = page.m_verticalAlignment;
        m_nOrient = page.m_orient;
        m_bReverse = page.m_reverse ? TRUE : FALSE;
        m_nBaselineOffset = page.m_baselineOffset;
        m_bKeepShape = page.m_keepShape ? TRUE : FALSE;
        // The mask has all bits set, so it includes the 0x800 that SaveStyleToPanel tests.
        // Previews pass FALSE to keep trial settings out of the defaults.
        if (toPanel)
            SaveStyleToPanel(UINT(-1), 0, nullptr);
        return;
    }
    page.m_category = m_nCategory;
    page.m_rangeBegin = m_nRangeBegin;
    page.m_rangeEnd = m_nRangeEnd;
    page.m_charWidth = m_nCharWidth;
    page.m_charGap = m_nCharGap;
    page.m_alignment = m_nAlignment;
    page.m_verticalAlignment = m_nVAlignment;
    page.m_orient = m_nOrient;
    page.m_reverse = m_bReverse ? 1 : 0;
    page.m_baselineOffset = m_nBaselineOffset;
    page.m_keepShape = m_bKeepShape ? 1 : 0;
    page.m_categoryEditable = (!m_pGuide || m_pSubLine) ? TRUE : FALSE;
}

void CArrangeObj::ApplyPropertyPages(int oldCategory, CArrangeInputDlg& input, CArrangeSetupDlg& setup, CFontDlg& font)
{
    if (font.m_changed)
        ExchangeFontPage(font, TRUE);
    ExchangePageText(input, TRUE);
    ExchangePageSettings(setup, TRUE);
    // The caller passes the category it saved before the sheet opened, because the exchange above
    // has already overwritten m_nCategory.
    if (m_nCategory != oldCategory)
        DeleteShapes();
    if (!m_pGuide)
        CreateGuidesAndFit();
    else
        m_pGuide->CopyStyleFrom(this, 0xFFFFFFFF);
    if (m_pSubLine)
        m_pSubLine->CopyStyleFrom(this, 0xFFFFFFFF);
    else
        FitAroundGuide();
    if (!m_pCenterLine)
        CreateGuides();
    // Cleared after the font exchange, so both end up off whatever the font page chose.
    m_font.m_underline = 0;
    m_font.m_strikeout = 0;
    Invalidate(nullptr);
}

// The pages are locals that point at each other, at the sheet and at fillable, so those pointers
// hold only until this returns. Cancel leaves before ApplyPropertyPages and returns FALSE.
BOOL CArrangeObj::EditProperties()
{
    CString type;
    GetTypeName(type);
    CVxObjProperty sheet(type.GetString());
    CArrangeInputDlg input;
    CArrangeSetupDlg setup;
    CFontDlg font;
    ExchangePageText(input, FALSE);
    ExchangePageSettings(setup, FALSE);
    ExchangeFontPage(font, FALSE);
    // Shared by address: the settings page rewrites this value when another category is chosen.
    int fillable = int(QueryState(VxQuery::Fillable));
    input.m_pSetupPage = &setup;
    input.m_pFontPage = &font;
    input.m_pSheet = &sheet;
    setup.m_pColorPage = &sheet.m_colorPage;
    setup.m_pFillable = &fillable;
    font.m_pColorPage = &sheet.m_colorPage;
    const int oldCategory = m_nCategory;
    sheet.AddPage(&input);
    sheet.AddPage(&setup);
    sheet.AddPage(&font);
    if (sheet.SetupPages(this, VX_PAGE_DRAW | VX_PAGE_COLOR | VX_PAGE_POSITION | VX_PAGE_EXTRA) == IDCANCEL)
        return FALSE;
    ApplyPropertyPages(oldCategory, input, setup, font);
    return TRUE;
}
