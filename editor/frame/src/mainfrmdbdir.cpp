// The reading direction of the database views (message 0x493), which the grid's Shift+Ctrl
// and the form's Ctrl+Shift send to the main window.
#include "vx/frame/mainfrm.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbview.h"
#include "vx/document/vxdoc.h"
#include "vx/merge/dbmerge.h"
#include "vx/ui/app.h"
#include "vx/ui/doc.h"
#include "vx/ui/inputlocale.h"

namespace {

// Arabic, Hebrew and Farsi: the input languages that read right to left.
bool IsRightToLeftKeyboardInstalled()
{
    const int language = vx::InputLanguage();
    return language == 0x01 || language == 0x0D || language == 0x29;
}

} // namespace

LRESULT CMainFrame::OnDatabaseReadingDirection(WPARAM wParam, LPARAM)
{
    // Without a keyboard to type right to left the direction stays as it is.
    if (!IsRightToLeftKeyboardInstalled())
        return 0;
    const BOOL rtl = wParam != 0;
    CDBView::SetRightToLeftMode(rtl);
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pDocManager)
        return 0;
    for (CDocTemplate* t : app->m_pDocManager->GetTemplates())
        for (POSITION pos = t->GetFirstDocPosition(); pos;) {
            auto* label = vx::DynamicDowncast<CVxDoc>(t->GetNextDoc(pos));
            CDBMerge* binding = label ? label->GetMergeBinding() : nullptr;
            if (auto* db = binding ? dynamic_cast<CDBDoc*>(binding->GetDBDoc()) : nullptr)
                db->ApplyReadingDirection(rtl);
        }
    return 0;
}
