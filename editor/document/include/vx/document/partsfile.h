// Parts files (lbp): label objects in the clip-object form, without links or database fields,
// for the label library and the side bar.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CVxDoc;
class CVxObjList;

namespace vx {
// list null: the active page's objects. Written into a private temporary file beside the
// target and renamed over it; with noReplace an existing file is never replaced (FALSE).
BOOL SaveObjectsToPartsFile(CVxDoc* doc, LPCTSTR path, CVxObjList* list, bool noReplace = false);
// A new parts file named after the objects in the folder of that kind; the path written, or
// empty when nothing was written.
CString SaveObjectsToSideBar(CVxDoc* doc, CVxObjList* list, int folderKind);
// The label's title (or the date and time), safe as a file name.
CString MakeLibraryItemName(CVxDoc* doc, CVxObjList* list);
// folder/name.ext made unique, then written by write(path) without replacing a file that
// appeared in the meantime; the path written or empty.
CString WriteUniqueLibraryFile(CVxDoc* doc, const CString& folder, const CString& name, LPCTSTR extension,
                               CVxObjList* list);
} // namespace vx
