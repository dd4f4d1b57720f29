// Nothing names the view classes but the document template's class names, so a program of the
// static unit would leave them out: the part's CMakeLists asks the linker for this function,
// which names each class and so pulls in its file.
#include "vx/object/object.h"
#include "vx/document/doccmd.h"
#include "vx/view/printsetup.h"
#include "vx/view/vxview.h"

extern "C" const CRuntimeClass* const* VxViewKindsLinked()
{
    // The table is data the linker must keep, so each class it names comes with its file.
    static const CRuntimeClass* const kinds[] = {
        RUNTIME_CLASS(CVxView),
        nullptr,
    };
    return kinds;
}

namespace {
// The document's printer set-up commands take their pages from the view's printing part; this
// file is always linked, so they are there wherever the view is.
const bool g_printSetupPages = (vx::SetPrintSetupPagesMaker(&VxMakePrintSetupPages), true);
} // namespace
