// Nothing names the view classes but the document template's class names, so a program of the
// static unit would leave them out: the part's CMakeLists asks the linker for this function,
// which names each class and so pulls in its file.
#include "vx/object/object.h"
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
