#include "vx/dbwindow/dbsheets.h"

namespace vx::dbwindow {

namespace {
ImportWizardRunner g_importRunner = nullptr;
} // namespace

void SetImportWizardRunner(ImportWizardRunner runner) { g_importRunner = runner; }

bool RunImportWizard(CDBDocEx* doc, const CString& path, ImportChoice& out)
{
    return g_importRunner && g_importRunner(doc, path, out);
}

} // namespace vx::dbwindow
