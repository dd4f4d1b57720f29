// The transfer progress dialog: runs a transfer job on its worker while the dialog shows the
// progress, modal on the user-interface thread.
#pragma once
#include "vx/base/types.h"

#include <functional>

// The transfer engine's run hook: the job on a worker, the dialog showing the animation.
void RunTransferWithProgress(const std::function<void()>& job, UINT animation);

// Used by packages.
// The synchronised import dialog (template 194) opening on the choice: IDOK with the choice
// (0 replace, 1 replace older, 2 skip, 3 add) or IDCANCEL.
INT_PTR RunSyncImportDialog(int& choice);
