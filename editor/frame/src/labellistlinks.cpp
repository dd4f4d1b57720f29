// The label list between running editors: what the application sets up at start-up and what
// it does when another editor's notice arrives.
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/labellist.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"

void VxInstallLabelListLinks()
{
    // The document pointer of the notice means nothing in another program: it goes as 0.
    vx::dbwindow::SetLabelListBroadcast([](int kind) { VxNotifyOtherEditors(0, LPARAM(kind)); });
    // The binding sits below the database window and asks it through this.
    SetLabelListPathSource(&vx::dbwindow::GetLabelListPath);
}

int VxRequeryLabelLists(CDocTemplate* labels)
{
    int n = 0;
    for (POSITION pos = labels ? labels->GetFirstDocPosition() : nullptr; pos;) {
        auto* doc = vx::DynamicDowncast<CVxDoc>(labels->GetNextDoc(pos));
        CDBMerge* binding = doc ? doc->GetMergeBinding() : nullptr;
        auto* db = binding ? dynamic_cast<CDBDocEx*>(binding->GetDBDoc()) : nullptr;
        if (!db || !db->IsLabelListMode() || !db->IsTableOpen())
            continue;
        vx::dbwindow::RequeryLabelList(*db);
        db->UpdateViews();
        ++n;
    }
    return n;
}
