// The connection sheet a label reopening its server binding asks through. The sheet lives with
// the launcher's wizard pages, above the label document; the program installs it at start.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CVxDoc;

// What the sheet starts from; keepServerName also carries the user's answer back.
struct VxSqlSheetRequest {
    CString serverName;
    CString databaseName;
    BOOL integratedSecurity = FALSE;
    // Given to the sheet only when presetKeepServerName is set.
    int keepServerName = 0;
    bool presetKeepServerName = false;
};

// Runs the sheet for the label: IDOK once its page has connected the binding, IDCANCEL (2) else.
using VxSqlSheetRunner = INT_PTR (*)(CVxDoc* label, VxSqlSheetRequest& request);
void SetSqlSheetRunner(VxSqlSheetRunner runner);
bool HasSqlSheetRunner();
// IDCANCEL without a runner.
INT_PTR RunSqlSheet(CVxDoc* label, VxSqlSheetRequest& request);
