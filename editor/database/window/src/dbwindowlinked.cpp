// The merge binding makes its database documents through the factory installed here. Nothing
// else names this file, so the part's CMakeLists asks the linker for VxDBWindowLinked, and the
// factory is in place before main runs in every program of the unit.
#include "vx/dbwindow/dbdoc.h"
#include "vx/merge/dbdocument.h"

namespace {

CDocument* MakeDatabaseDocument(CDBMerge* binding) { return new CDBDocEx(binding); }

const bool g_installed = [] {
    vx::SetDBDocumentFactory(&MakeDatabaseDocument);
    return true;
}();

} // namespace

extern "C" const CRuntimeClass* const* VxDBWindowLinked()
{
    static const CRuntimeClass* const kinds[] = {
        RUNTIME_CLASS(CDBDoc),
        RUNTIME_CLASS(CDBDocEx),
        nullptr,
    };
    (void)g_installed;
    return kinds;
}
