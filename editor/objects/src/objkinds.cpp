// Nothing names the graphic kinds but their class names, so a program of the static unit would
// leave them out: the part's CMakeLists asks the linker for this function, which names each
// kind's class and so pulls in its file.
#include "vx/object/object.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/bkgrobj.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/waveobj.h"

extern "C" void VxObjectKindsLinked()
{
    (void)RUNTIME_CLASS(CBitmapObj);
    (void)RUNTIME_CLASS(CGrpObj);
    (void)RUNTIME_CLASS(CFrameObj);
    (void)RUNTIME_CLASS(CBkgrObj);
    (void)RUNTIME_CLASS(CRectObj);
    (void)RUNTIME_CLASS(CSineObj);
    (void)RUNTIME_CLASS(CPolyObj);
}
