// Nothing names the graphic kinds but their class names, so a program of the static unit would
// leave them out: the part's CMakeLists asks the linker for this function, which names each
// kind's class and so pulls in its file.
#include "vx/object/object.h"
#include "vx/objects/bitmapobj.h"
#include "vx/document/bkgrobj.h"
#include "vx/objects/calendarobj.h"
#include "vx/objects/clipartobj.h"
#include "vx/objects/composer.h"
#include "vx/objects/datetimeobj.h"
#include "vx/objects/frameobj.h"
#include "vx/objects/grpobj.h"
#include "vx/objects/montage.h"
#include "vx/objects/polyobj.h"
#include "vx/objects/rectobj.h"
#include "vx/objects/symbolobj.h"
#include "vx/objects/tableobj.h"
#include "vx/objects/waveobj.h"
#include "vx/textobj/arrange.h"
#include "vx/textobj/arttext.h"

extern "C" void VxLegacyObjectKindsLinked();

extern "C" const CRuntimeClass* const* VxObjectKindsLinked()
{
    VxLegacyObjectKindsLinked();
    // The table is data the linker must keep, so each class it names comes with its file.
    static const CRuntimeClass* const kinds[] = {
        RUNTIME_CLASS(CBitmapObj),
        RUNTIME_CLASS(CGrpObj),
        RUNTIME_CLASS(CFrameObj),
        RUNTIME_CLASS(CBkgrObj),
        RUNTIME_CLASS(CRectObj),
        RUNTIME_CLASS(CSineObj),
        RUNTIME_CLASS(CSymbolObj),
        RUNTIME_CLASS(CClipartObj),
        RUNTIME_CLASS(CClipartPanel),
        RUNTIME_CLASS(CPolyObj),
        RUNTIME_CLASS(CTableObj),
        RUNTIME_CLASS(CDateTimeObj),
        RUNTIME_CLASS(CCalendarObj),
        RUNTIME_CLASS(CArrangeObj),
        RUNTIME_CLASS(CArtObj),
        RUNTIME_CLASS(CMontageObj),
        RUNTIME_CLASS(CPictObj),
        nullptr,
    };
    return kinds;
}
