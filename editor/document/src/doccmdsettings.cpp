// The document's text, frame, options, printer set-up and label properties commands.
#include "vx/document/doccmd.h"
#include "vx/document/summarypage.h"
#include "vx/document/undo.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/theme.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/frameservices.h"
#include "vx/document/vxobj.h"
#include "vx/document/docview.h"
#include "vx/textobj/textobj.h"
#include "vx/ui/app.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/view.h"

#include <memory>
#include <vector>

namespace {

// A start page the sheet has: else its first.
int ClampPage(int index, const CPropertySheet& sheet)
{
    // With three pages, 2 stays 2, while 3 and -1 both become 0.
    return index >= 0 && index < sheet.GetPageCount() ? index : 0;
}

} // namespace

// ---- services --------------------------------------------------------------------------

int CDocCommandServices::GetThemeID(const CLayoutSheet& sheet, int position)
{
    return CBkgrTheme(sheet).GetThemeID(position);
}

BOOL CDocCommandServices::GetThemeInsideRect(int theme, RECT& inside)
{
    // Only the area's size reaches the sheet, so the alignment flags leave it as it is.
    return theme != 0 && GetBkgrThemeInsideRect(theme, inside);
}

BOOL CDocCommandServices::HasTheme(const CLayoutSheet& sheet, int theme) { return CBkgrTheme(sheet).HasTheme(theme); }

int CDocCommandServices::GetFormatTheme(const CLayoutSheet& sheet, DWORD format, int fallback)
{
    return CBkgrTheme(sheet).GetFormatTheme(format, fallback);
}

INT_PTR CDocCommandServices::RunOptionsSheet(CVxPropertySheet& sheet) { return sheet.DoModal(); }

INT_PTR CDocCommandServices::RunPrintSetupSheet(CVxPropertySheet& sheet) { return sheet.DoModal(); }

INT_PTR CDocCommandServices::EditLayoutProperties(CVxDoc* doc, CSummaryInfo* summary)
{
    return ::EditLayoutProperties(doc, summary, AfxGetMainWnd());
}

namespace {
// Both hooks start out empty, and the commands that depend on them then do nothing.
std::unique_ptr<IVxPrintSetupPages> (*g_printSetupPages)() = nullptr;
vx::OptionsSheetRunner g_optionsSheet = nullptr;
} // namespace

namespace vx {
void SetPrintSetupPagesMaker(std::unique_ptr<IVxPrintSetupPages> (*maker)()) { g_printSetupPages = maker; }

std::unique_ptr<IVxPrintSetupPages> MakePrintSetupPages()
{
    return g_printSetupPages ? g_printSetupPages() : nullptr;
}

int& RememberedPrintSetupPage()
{
    // Starts at 0 and lasts as long as the program runs. Callers read and write it through the
    // reference.
    static int page = 0;
    return page;
}

void SetOptionsSheetRunner(OptionsSheetRunner runner) { g_optionsSheet = runner; }
bool HasOptionsSheetRunner() { return g_optionsSheet != nullptr; }
} // namespace vx

// ---- text and frame defaults -----------------------------------------------------------

void CVxDoc::OnTextStyle(UINT id)
{
    // The dialog opens on the current defaults.
    CTextObj sample;
    // The sample is never put into the document; it only carries the style from the panel to the
    // dialog and back.
    sample.LoadStyleFromPanel(VX_TEXT_PART_LAYOUT, 0, nullptr);
    const UINT mask = sample.EditTextSettings(id);
    // A zero mask leaves the stored defaults untouched.
    if (!mask)
        return;
    sample.SaveStyleToPanel(mask, 0, nullptr);
    sample.NotifyFontStatus();
    sample.NotifyTextStatus();
    // The defaults are already saved at this point, so they hold even when there is no view to
    // apply them to.
    IVxDocView* view = GetFirstLabelDocView();
    if (!view)
        return;
    const UINT viewMask = mask == VX_TEXT_PART_ALL ? UINT(-1) : mask;
    // Text being edited comes first; the selection gets the style only when the first call reports
    // that it did not apply it.
    if (!view->ApplyTextStyleToEditedText(viewMask, 0, nullptr))
        view->ApplyTextStyleToSelection(viewMask, 0, nullptr);
}

// ---- options ---------------------------------------------------------------------------

// The command comes here before the second theme menu's range, which holds 906 and 907.
void CVxDoc::OnOptions(UINT id)
{
    if (g_optionsSheet)
        g_optionsSheet(this, id);
}

// ---- printer set-up --------------------------------------------------------------------

void CVxDoc::OnPageSetup(UINT id)
{
    // Declared before the property sheet and so destroyed after it. The edited paper and the
    // chosen printer are still read from this object once the dialog has closed.
    std::unique_ptr<IVxPrintSetupPages> pages = vx::MakePrintSetupPages();
    if (!pages)
        return;
    CLayoutSheet& current = GetActivePage()->m_sheet;
    CVxPropertySheet sheet(VX_IDS_PRINT_SETUP, AfxGetMainWnd());
    pages->AddPages(sheet, current);

    IVxFrameServices* frame = vx::FrameServices();
    const bool preview = frame && frame->IsInPrintPreview();
    // Other commands than ID_FILE_PRINT_SETUP start on page 1. That one starts on page 0 in print
    // preview and otherwise on the remembered page.
    int start = 1;
    if (id == ID_FILE_PRINT_SETUP)
        start = preview ? 0 : vx::RememberedPrintSetupPage();
    // The page number was kept from an earlier dialog, which may have had more pages than this
    // one.
    start = ClampPage(start, sheet);
    sheet.SetActivePage(start);
    // Set beforehand because this member is read back after the dialog to remember the page.
    sheet.m_nLastActivePage = start;

    const INT_PTR result = vx::DocCommandServices().RunPrintSetupSheet(sheet);
    // Remembered before the result is tested, so Cancel keeps the page too.
    vx::RememberedPrintSetupPage() = sheet.m_nLastActivePage;
    if (result != IDOK)
        return;
    const CLayoutSheet& edited = pages->GetEditedPaper();
    // Has to be compared before the view gets the message: current is the page's own sheet, and
    // once it has taken the edited paper no difference would be left to see.
    if (edited.m_theme != current.m_theme)
        SheetProfile().theme = edited.m_theme;
    // The view takes the edited paper into the page.
    IVxDocView* view = GetFirstLabelDocView();
    if (!view)
        view = vx::DocView(GetActiveVxView());
    if (view)
        view->GetViewWindow()->SendMessage(VXM_PAPER_CHANGED, VX_PAPER_ALL, reinterpret_cast<LPARAM>(&edited));
    // Without a chosen printer the list keeps its current one.
    if (CVXPrinter* printer = pages->GetChosenPrinter())
        GetPrinterList().SetCurrentPrinter(printer);
    if (frame)
        frame->RefreshPropertyBars();
    RefreshViews();
}

// ---- label properties ------------------------------------------------------------------

void CVxDoc::OnLayoutProperties()
{
    auto* label = DYNAMIC_DOWNCAST(CVeDoc, this);
    // Documents of another class, or without summary information, open no dialog.
    if (label && label->GetSummaryInfo())
        vx::DocCommandServices().EditLayoutProperties(this, label->GetSummaryInfo());
}
