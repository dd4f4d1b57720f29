/*
 * Draws a sheet's background theme for the paper code and works out the rectangle it covers.
 * InstallViewThemeDrawing registers one static drawing object; its HasTheme builds the theme set
 * from the sheet and DrawBkgrTheme draws from that set, so the question has to come first.
 * GetViewThemeRect uses a temporary set of its own.
 */
#include "vx/view/viewtheme.h"

#include "vx/document/layoutpage.h"
#include "vx/document/layoutsheet.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/render.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/theme.h"

#include <climits>
#include <memory>

namespace {

// The paper pass asks whether the sheet has the theme before it draws it: the drawing keeps
// that sheet's theme set for the picture.
class CViewThemeDrawing : public IVxThemeDrawing {
public:
    BOOL HasTheme(const CLayoutSheet& sheet, int theme) override
    {
        m_set = std::make_unique<CBkgrTheme>(sheet);
        return theme != 0 && m_set->HasTheme(theme);
    }
    DWORD GetBkgrThemeFlags(const CLayoutSheet& sheet, int theme) override
    {
        return CBkgrTheme(sheet).GetThemeFlags(theme);
    }
    void DrawBkgrTheme(CDC* dc, int theme, const RECT& paper, const RECT* clip, COLORREF surround) override
    {
        if (!m_set)
            return;
        // Half the int range on each side, so that the width of this unbounded clip still fits an
        // int.
        const RECT all{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
        m_set->DrawTheme(dc, theme, &paper, clip ? *clip : all, surround);
    }

private:
    std::unique_ptr<CBkgrTheme> m_set;
};

} // namespace

namespace vx {

void InstallViewThemeDrawing()
{
    static CViewThemeDrawing drawing;
    // A drawing installed earlier stays in place.
    if (!ThemeDrawing())
        SetThemeDrawing(&drawing);
}

// The draw rectangle is written only when the result is TRUE; callers keep their own value
// otherwise.
BOOL GetViewThemeRect(CVxDoc* doc, RECT& draw, BOOL preview)
{
    CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
    if (!page)
        return FALSE;
    const CLayoutSheet& sheet = page->m_sheet;
    if (sheet.m_theme == 0 || !IsBkgrThemeShown(sheet) || (preview && !SheetProfile().showThemePreview))
        return FALSE;
    const CBkgrTheme themes(sheet);
    if (!themes.HasTheme(sheet.m_theme))
        return FALSE;
    RECT paper{};
    doc->CalcSheetRect(&paper, nullptr, TRUE);
    RECT r{};
    if (!themes.GetThemeDrawRect(sheet.m_theme, paper, r) || r.right <= r.left || r.bottom <= r.top)
        return FALSE;
    draw = r;
    return TRUE;
}

} // namespace vx
