// The database window's questions that the user may silence, asked in the editor's own box
// with its "don't ask again" check box; the database window lies below the frame and asks
// through the function installed here.
#include "vx/frame/vxapp.h"

#include "vx/dbwindow/dbview.h"
#include "vx/frame/altmsgbox.h"

namespace {

int AskSilenceable(UINT messageId)
{
    CAltMessageBoxYesNo box;
    box.m_nMessageId = messageId;
    return int(box.DoModal());
}

} // namespace

void VxInstallDBQuestions() { vx::dbwindow::SetCheckMarkQuestion(&AskSilenceable); }
