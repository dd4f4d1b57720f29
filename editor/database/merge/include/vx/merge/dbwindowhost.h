// The label window as the merge binding sees it: the window that shows the binding's record
// source in its database pane. The frame module's label window implements it; the binding finds it on the
// frame it is attached to.
#pragma once
#include "vx/base/types.h"

#include <vector>

class CDBMerge;
class CView;

class IVxDatabaseWindow {
public:
    virtual ~IVxDatabaseWindow() = default;
    // Opens the database pane over the binding's database document, made on the binding's
    // source and attached when it has none; FALSE when the pane cannot be made (a document made
    // for it is gone again).
    virtual BOOL OpenDatabasePane(CDBMerge* binding) = 0;
    virtual void CloseDatabasePane() = 0;
    // Takes the database away from the label: the pane closed, the binding without its
    // document, the label's objects unbound, the binding cleared. A window that keeps no
    // binding of its own only closes the pane.
    virtual void CloseDatabase() { CloseDatabasePane(); }
    // The pane's grid view, or null without a pane.
    virtual CView* GetDatabaseView() = 0;
    // The saved column widths for the grid, in their stored order.
    virtual void SetGridColumnWidths(const std::vector<int>& widths) = 0;
};
