#include "vx/archive/workfiles.h"

bool ZipFiles(const CString&, const CString&, const std::vector<CString>&)
{
    return false;
}

CString MakeTempWorkFolder()
{
    return CString();
}
