/*
 * Defines the runtime class that lets the framework create CModelTestView dynamically.
 */
#include "labelview.h"

IMPLEMENT_DYNCREATE(CModelTestView, CView)
