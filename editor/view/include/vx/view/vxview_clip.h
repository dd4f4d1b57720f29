// The progress dialog of a long HTML import, and what a dropped database file needs of the
// label window.
#pragma once
#include "vx/ui/dlg.h"

#include <functional>

class CVxView;

namespace vx {
// Opens a dropped file as the database of the view's label: -1 when the file is of no
// database kind, else whether it opened. The label window installs it; without one no file
// is a database.
using DroppedDatabaseOpener = std::function<int(CVxView* view, const CString& path)>;
void SetDroppedDatabaseOpener(DroppedDatabaseOpener opener);
bool HasDroppedDatabaseOpener();
int OpenDroppedDatabase(CVxView* view, const CString& path);

// The dialog's template, its text (the "%1" takes what is imported) and its bar.
constexpr UINT kImportProgressTemplate = 103;
constexpr int kImportProgressText = 160;
constexpr int kImportProgressBar = 161;
} // namespace vx

// Modeless: constructing it makes the window at once (hidden until shown) and clears the
// process-wide user-abort flag that printing uses too; Cancel sets the flag.
class CImporProgressDlg : public CDialog {
    DECLARE_DYNAMIC(CImporProgressDlg)
public:
    explicit CImporProgressDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnCancel() override;
    // The bar's range 0 to total, and the "%1" of the text replaced by what is imported.
    void Start(int total, const CString& what);
    // Moves the bar on by units and lets waiting messages through while no cancel came;
    // false once the user asked to stop.
    BOOL Step(int units);
};
