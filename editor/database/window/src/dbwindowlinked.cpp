// The merge binding makes its database documents, and refreshes their views, through the
// functions installed here. Nothing else names this file, so the module's CMakeLists asks the
// linker for VxDBWindowLinked, and both are in place before main runs in every program of the
// unit.
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"

namespace {

CDocument* MakeDatabaseDocument(CDBMerge* binding) { return new CDBDocEx(binding); }

const bool g_installed = [] {
    vx::SetDBDocumentFactory(&MakeDatabaseDocument);
    SetDatabaseViewRefresher(&vx::dbwindow::RefreshDatabaseViews);
    SetDatabaseGridColorSetter(&vx::dbwindow::SetDatabaseGridColor);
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
