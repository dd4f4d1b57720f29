#include "vx/archive/shelverview.h"

#include "vx/ui/msgbox.h"

// The file property pages are the options' (CPageFileLib, CPageFileTrn).
int RunFilePropertySheet(CWnd*, int, const CString&)
{
    return IDCANCEL;
}
