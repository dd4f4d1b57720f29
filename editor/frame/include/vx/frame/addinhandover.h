// The office add-ins' hand-over block as the editor reads it: a status word in bytes 0 to 3,
// then UTF-16 records, each introduced by U+0002, fields ended by U+0001 (title, body, code,
// six memos). The block arrives as a memory file over the editor's socket (request 0x4F1,
// vx/ipc/editorrequests.h); the main frame (CMainFrame::ReadAddinTransfer) fills the label.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ipc/addinblock.h"

#include <utility>
#include <vector>

// The label list's field names, comma separated: date, title, body, code, memo 1 to 6.
constexpr UINT VX_IDS_LABEL_LIST_FIELDS = 12801;
// "Bejegyzi az adatot a címkelistába?"
constexpr UINT VX_IDP_ADDIN_REGISTER = 12804;

class CVxDoc;
// The objects of the document's active page, and the cells of its tables, that are named like a
// field take its text; the number of objects that took one.
int VxFillFromFieldMap(CVxDoc* doc, const std::vector<std::pair<CString, CString>>& map);
