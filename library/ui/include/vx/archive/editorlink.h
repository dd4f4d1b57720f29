// The library program's link to the editor: thumbnails, exports and prints through the
// editor's automation interface.
#pragma once
#include "vx/contents/shelverlinks.h"

// The process's one link, handed to the document's hooks at start.
vx::contents::IEditorLink& GetEditorLink();
