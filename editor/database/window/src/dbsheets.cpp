#include "vx/dbwindow/dbsheets.h"

#include "vx/ui/msgbox.h"

namespace vx::dbwindow {

namespace {
ImportWizardRunner g_importRunner = nullptr;
OpenSheetRunner g_openRunner = nullptr;
} // namespace

void SetImportWizardRunner(ImportWizardRunner runner) { g_importRunner = runner; }

bool RunImportWizard(CDBDocEx* doc, const CString& path, ImportChoice& out)
{
    return g_importRunner && g_importRunner(doc, path, out);
}

void SetOpenSheetRunner(OpenSheetRunner runner) { g_openRunner = runner; }

INT_PTR RunOpenSheet(CDBDocEx* doc, int mode) { return g_openRunner ? g_openRunner(doc, mode) : IDCANCEL; }

} // namespace vx::dbwindow
