// The database window's wizards are built on the wizard pages of a module above this one: the
// import wizard and the open sheet are reached through the runners that module installs.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CDBDocEx;

namespace vx::dbwindow {

// What the import wizard settled: the file to read (the converted copy or the chosen file), its
// separator and whether its first row holds the column names. The field assignment is left
// in the document's import field map.
struct ImportChoice {
    CString path;
    char16_t separator = u',';
    BOOL firstRowHoldsNames = TRUE;
};

// Runs the wizard for the file over the document's open table; false when cancelled.
using ImportWizardRunner = bool (*)(CDBDocEx* doc, const CString& path, ImportChoice& out);
void SetImportWizardRunner(ImportWizardRunner runner);
bool HasImportWizardRunner();
// False without a runner.
bool RunImportWizard(CDBDocEx* doc, const CString& path, ImportChoice& out);

// The open sheet for the label the document's binding belongs to, in a mode (0 the merge-field
// page, 1 table and merge fields): IDOK or IDCANCEL; IDCANCEL without a runner.
using OpenSheetRunner = INT_PTR (*)(CDBDocEx* doc, int mode);
void SetOpenSheetRunner(OpenSheetRunner runner);
bool HasOpenSheetRunner();
INT_PTR RunOpenSheet(CDBDocEx* doc, int mode);

// The file dialogs' folder memory (the module above keeps it): the folder a dialog of a file
// kind (1 databases) starts in for a path, and the folder of a chosen path remembered for the
// kind. Without one the dialogs start where they would and nothing is remembered.
using InitialFolderFunction = CString (*)(int kind, const CString& path);
using RememberFolderFunction = void (*)(int kind, const CString& path);
void SetFileFolderMemory(InitialFolderFunction initial, RememberFolderFunction remember);
bool HasFileFolderMemory();
CString InitialFileFolder(int kind, const CString& path);
void RememberFileFolder(int kind, const CString& path);

} // namespace vx::dbwindow
