/*
 * Lets the database window use an import wizard, an open sheet and a folder memory supplied by
 * other code, through function pointers kept for the whole process. A Set call stores the
 * pointers, the matching Has call tells whether they are there, and the other calls forward to
 * them. While a pointer is null, the import yields false, the open sheet IDCANCEL and the folder
 * an empty string, and remembering does nothing.
 */
#include "vx/dbwindow/dbsheets.h"

#include "vx/ui/msgbox.h"

namespace vx::dbwindow {

namespace {
ImportWizardRunner g_importRunner = nullptr;
OpenSheetRunner g_openRunner = nullptr;
InitialFolderFunction g_initialFolder = nullptr;
RememberFolderFunction g_rememberFolder = nullptr;
} // namespace

void SetImportWizardRunner(ImportWizardRunner runner) { g_importRunner = runner; }

bool HasImportWizardRunner() { return g_importRunner != nullptr; }

bool RunImportWizard(CDBDocEx* doc, const CString& path, ImportChoice& out)
{
    return g_importRunner && g_importRunner(doc, path, out);
}

void SetOpenSheetRunner(OpenSheetRunner runner) { g_openRunner = runner; }

bool HasOpenSheetRunner() { return g_openRunner != nullptr; }

INT_PTR RunOpenSheet(CDBDocEx* doc, int mode) { return g_openRunner ? g_openRunner(doc, mode) : IDCANCEL; }

void SetFileFolderMemory(InitialFolderFunction initial, RememberFolderFunction remember)
{
    g_initialFolder = initial;
    g_rememberFolder = remember;
}

bool HasFileFolderMemory() { return g_initialFolder && g_rememberFolder; }

CString InitialFileFolder(int kind, const CString& path) { return g_initialFolder ? g_initialFolder(kind, path) : CString(); }

void RememberFileFolder(int kind, const CString& path)
{
    if (g_rememberFolder)
        g_rememberFolder(kind, path);
}

} // namespace vx::dbwindow
