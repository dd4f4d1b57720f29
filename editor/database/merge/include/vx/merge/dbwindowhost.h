// The label window as the merge binding sees it: the window that shows a database document in
// its database pane. The frame module's label window implements it; the binding finds it on the
// frame it is attached to.
#pragma once
#include "vx/base/types.h"

#include <vector>

class CDocument;
class CView;

class IVxDatabaseWindow {
public:
    virtual ~IVxDatabaseWindow() = default;
    // Opens the database pane over the document; FALSE when it cannot be made.
    virtual BOOL OpenDatabasePane(CDocument* doc) = 0;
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
