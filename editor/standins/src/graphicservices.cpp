/*
 * Registers the runtime class data of CSymbolObj as a class derived from CVxObj, which checks by
 * IsKindOf and casts by DYNAMIC_DOWNCAST need in order to recognise such objects.
 */
#include "vx/standins/graphicservices.h"

#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/document/dibhelp.h"
#include "vx/document/labelpicture.h"
#include "vx/document/lbxcodec.h"
#include "vx/document/picturebudget.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/tdxexport.h"
#include "vx/document/undo.h"
#include "vx/document/vxdoc.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/dib.h"
#include "vx/object/archive.h"
#include "vx/ui/res.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CSymbolObj, CVxObj)
