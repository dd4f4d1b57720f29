// The text object's property sheet: its text page, its font page and the object pages.
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/textobj/fontpage.h"
#include "vx/textobj/textobj.h"
#include "vx/textobj/textpages.h"
#include "vx/textobj/textpanel.h"
#include "vx/textobj/vxstring.h"
#include "vx/ui/res.h"

#include <algorithm>

namespace {

constexpr UINT kTextCommand = 900;

} // namespace

// With save FALSE the object's values go to the page. With TRUE they come back clamped, are passed
// on to the runs, and an object in a document is laid out again. Every value from the page is
// clamped, normalised or reduced to TRUE or FALSE before it is stored.
void CTextObj::ExchangeTextPage(CTextDlg& page, BOOL save)
{
    if (!save) {
        page.m_horizontalAlignment = m_horizontalAlignment;
        page.m_verticalAlignment = m_verticalAlignment;
        page.m_inLineAlignment = m_inLineAlignment;
        page.m_control = m_control;
        page.m_charSpace = m_charSpace;
        page.m_lineSpace = m_lineSpace;
        page.m_shrink = m_shrink;
        page.m_autoLF = m_autoLF;
        page.m_aspectNormal = m_aspectNormal;
        page.m_clipFrame = m_clipFrame;
        page.m_avoidImage = m_avoidImage;
        page.m_vertical = m_vertical;
        // The page gets a quarter turn from 0 to 270, rounded down: -45 becomes 315 and then 270.
        page.m_angle = ((m_angle % 360) + 360) % 360 / 90 * 90;
        return;
    }
    m_horizontalAlignment = std::clamp(page.m_horizontalAlignment, 0, 4);
    // A negative vertical alignment means no choice, so the object keeps its own.
    if (page.m_verticalAlignment >= 0)
        m_verticalAlignment = std::clamp(page.m_verticalAlignment, 0, 2);
    m_inLineAlignment = std::clamp(page.m_inLineAlignment, 0, 3);
    m_control = std::clamp(page.m_control, 0, 4);
    m_charSpace = ClampCharSpace(page.m_charSpace);
    m_lineSpace = ClampLineSpace(page.m_lineSpace);
    m_shrink = page.m_shrink ? TRUE : FALSE;
    m_autoLF = page.m_autoLF ? TRUE : FALSE;
    m_aspectNormal = page.m_aspectNormal ? TRUE : FALSE;
    m_clipFrame = page.m_clipFrame ? TRUE : FALSE;
    m_avoidImage = page.m_avoidImage ? TRUE : FALSE;
    const BOOL vertical = page.m_vertical ? TRUE : FALSE;
    // Combined characters refuse a change of direction; m_vertical then stays as it was, and the
    // runs below get that value, not the page's.
    if (vertical != m_vertical && !m_combinedChars) {
        m_verticalChangePending = TRUE;
        m_vertical = vertical;
        // The frame turns about its top-left corner.
        if (m_document)
            m_rect = RECT{m_rect.left, m_rect.top, m_rect.left + (m_rect.bottom - m_rect.top),
                          m_rect.top + (m_rect.right - m_rect.left)};
    }
    m_angle = ((page.m_angle % 360) + 360) % 360;
    // Runs count angles in tenths of a degree, so 90 here becomes 900 there.
    for (POSITION pos = m_runs.GetHeadPosition(); pos;) {
        auto* run = static_cast<CVxString*>(m_runs.GetNext(pos));
        run->SetVertical(m_vertical);
        run->SetLayoutOption(m_charSpace);
        run->SetAngle(m_angle * 10);
    }
    // After a change of direction the layout runs twice, both times with m_verticalChangePending
    // still set; the flag may be cleared only afterwards.
    if (m_document) {
        RecalcLayout(1, 1, 0);
        if (m_verticalChangePending)
            RecalcLayout(1, 1, 0);
    }
    m_verticalChangePending = FALSE;
}

// Returns the VX_TEXT_PART bits of what changed. Zero can mean either a cancelled sheet or an
// accepted one without changes; only ok tells them apart.
UINT CTextObj::RunPropertySheet(UINT commandId, BOOL* ok)
{
    if (ok)
        *ok = FALSE;
    CString type;
    if (commandId == ID_FORMAT_FONT)
        CFontObj::GetTypeName(type);
    else
        GetTypeName(type);
    CString caption;
    caption.Format(vx::LoadStringOrEmpty(308).GetString(), type.GetString());
    if (caption.IsEmpty())
        caption = type;
    CVxObjProperty sheet(caption.GetString());
    CTextDlg textPage;
    CFontDlg fontPage;
    // An object in a document shows both pages. Without a document the command picks one:
    // kTextCommand the text page, ID_FORMAT_FONT the font page.
    const bool withText = m_document || commandId == kTextCommand;
    const bool withFont = m_document || commandId == ID_FORMAT_FONT;
    // Taken before the sheet runs, because the text page can switch the fixed-frame fit on or off.
    const BOOL wasFit = IsFixedFrameFit();
    if (withText) {
        ExchangeTextPage(textPage, FALSE);
        textPage.m_pPositionPage = &sheet.m_posPage;
        sheet.AddPage(&textPage);
    }
    if (withFont) {
        // The page shows the size the text was made with, not the one it shrank to.
        if (wasFit && m_orgPoint > 0)
            for (CVxFontInfo* f : {&m_font, &m_fontSingleByte, &m_fontMultiByte, &m_fontComplex})
                f->SetPoint(m_orgPoint, 0);
        ExchangeFontPage(fontPage, FALSE);
        fontPage.m_pColorPage = &sheet.m_colorPage;
        sheet.AddPage(&fontPage);
    }
    if (sheet.SetupPages(this, VX_PAGE_DRAW | VX_PAGE_COLOR | VX_PAGE_POSITION | VX_PAGE_EXTRA) != IDOK)
        return 0;
    if (ok)
        *ok = TRUE;
    UINT changed = 0;
    if (withText && textPage.m_modified) {
        ExchangeTextPage(textPage, TRUE);
        // Leaving the fit forgets the original size, entering it records the current one, and
        // staying in it keeps the recorded one.
        const BOOL isFit = IsFixedFrameFit();
        if (!isFit)
            m_orgPoint = 0;
        else if (!wasFit)
            m_orgPoint = m_font.m_size;
        FillPanel(VX_TEXT_PART_LAYOUT, 0, nullptr);
        changed |= VX_TEXT_PART_LAYOUT;
    }
    if (withFont && fontPage.m_changed) {
        if (IsFixedFrameFit() && m_orgPoint > 0)
            m_font.SetPoint(m_orgPoint, 0);
        ExchangeFontPage(fontPage, TRUE);
        // The size chosen on the page becomes the new original size.
        m_orgPoint = m_font.m_size;
        ApplyFontToRuns();
        changed |= VX_TEXT_PART_FONT;
    }
    // The object is invalidated on both sides of the layout, since its old and its new extent may
    // differ.
    if (changed && m_document) {
        Invalidate(nullptr);
        RecalcLayout(1, 1, 0);
        Invalidate(nullptr);
    }
    return changed;
}

BOOL CTextObj::EditProperties()
{
    BOOL ok = FALSE;
    RunPropertySheet(kTextCommand, &ok);
    return ok;
}
