// Stand-ins for what the start-up calls of other windows until those are built.
#include "vx/archive/shelverapp.h"

void RunAboutBox() {}
