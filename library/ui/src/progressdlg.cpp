#include "vx/archive/progressdlg.h"

void RunTransferWithProgress(const std::function<void()>& job, UINT)
{
    job();
}
