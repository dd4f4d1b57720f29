// The merge binding makes its database documents, and refreshes their views, through the
// functions installed here. Nothing else names this file, so the module's CMakeLists asks the
// linker for VxDBWindowLinked, and both are in place before main runs in every program of the
// unit.
#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbpane.h"
#include "vx/dbwindow/dbview.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"

namespace {

CDocument* MakeDatabaseDocument(CDBMerge* binding) { return new CDBDocEx(binding); }

int ExportThroughGrid(CDocument* dbDoc, LPCTSTR path, BOOL selectionOnly, BOOL unicode)
{
    auto* doc = dynamic_cast<CDBDoc*>(dbDoc);
    auto* grid = doc ? dynamic_cast<CDBView*>(doc->GetDBView()) : nullptr;
    if (!grid || !grid->GetGrid())
        return -1;
    return grid->ExportRecords(CString(path), selectionOnly, unicode) ? 1 : 0;
}

const bool g_installed = [] {
    vx::SetDBDocumentFactory(&MakeDatabaseDocument);
    SetDatabaseViewRefresher(&vx::dbwindow::RefreshDatabaseViews);
    SetDatabaseGridColorSetter(&vx::dbwindow::SetDatabaseGridColor);
    SetDatabaseViewExporter(&ExportThroughGrid);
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
