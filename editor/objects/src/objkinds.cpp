// Nothing names the graphic kinds but their class names, so a program of the static unit would
// leave them out: the part's CMakeLists asks the linker for this function, which names each
// kind's class and so pulls in its file.
#include "vx/object/object.h"

extern "C" void VxObjectKindsLinked()
{
}
