/*
 * Defines the shared test view's runtime class once for its users.
 */
#include "vedoc_testenv.h"

IMPLEMENT_DYNCREATE(A10TestView, CModelTestView)
