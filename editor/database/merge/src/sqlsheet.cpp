/*
 * Passes SQL sheet requests to the runner registered at run time, and answers IDCANCEL while none
 * is set.
 */
#include "vx/merge/sqlsheet.h"

#include "vx/ui/msgbox.h"

namespace {
VxSqlSheetRunner g_sqlSheetRunner = nullptr;
} // namespace

void SetSqlSheetRunner(VxSqlSheetRunner runner) { g_sqlSheetRunner = runner; }
bool HasSqlSheetRunner() { return g_sqlSheetRunner != nullptr; }

INT_PTR RunSqlSheet(CVxDoc* label, VxSqlSheetRequest& request)
{
    return g_sqlSheetRunner ? g_sqlSheetRunner(label, request) : IDCANCEL;
}
