// Opening and saving a label file: the reader is chosen by the file's content (the oldest
// record format, a compound file, a zip package), the writer by the extension.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/types.h"

class CVxDoc;
class CSummaryInfo;

enum class VxFileKind { Unknown, Legacy, Compound, Lbx, Empty };

// What the file holds; Unknown when it cannot be read or is none of the three.
VxFileKind DetectLabelFileKind(LPCTSTR path);

// No label file comes near this size; a larger file, or one that is not a regular file (a
// FIFO, a device), is refused before it is read, with the reason in detail.
constexpr unsigned long long kMaxLabelFileBytes = 1ull << 30;

// Reads the file into doc and its summary. FALSE with the message id (61697 cannot open,
// 61877 bad format, 61878 unexpected object) on failure.
BOOL OpenLabelFile(CVxDoc& doc, LPCTSTR path, CSummaryInfo& summary, UINT* messageId, CString* detail = nullptr);

// Saves: extension "lbl" (any case) or save flag 2 a compound file, every other non-empty
// extension an lbx package, no extension refused (61698). The summary's save date, revision,
// last author and editing time change only when the save succeeded; a failed save leaves
// the old file.
BOOL SaveLabelFile(CVxDoc& doc, LPCTSTR path, CSummaryInfo& summary, DWORD saveFlags, UINT* messageId,
                   CString* detail = nullptr);
// The same writer without the summary's save counters (copies and temporary saves).
BOOL WriteLabelFile(CVxDoc& doc, LPCTSTR path, CSummaryInfo& summary, DWORD saveFlags, UINT* messageId,
                    CString* detail = nullptr);

// The database steps after an open (lifecycledb.cpp).
constexpr UINT VX_IDP_DATABASE_NOT_FOUND = 11702;
constexpr UINT VX_IDP_CLOSE_DATABASE = 11762;
// Sent to the main frame: detach the database from the layout.
constexpr UINT VX_ID_DETACH_DATABASE = 11902;

namespace vx {
// The binding's database file at path, else the file of that name beside the label, else (with
// ask) one the user picks after message 11702 (the document is then modified and *chosen set).
// FALSE when there is none.
BOOL LocateDatabaseFile(CVxDoc& doc, CString& path, LPCTSTR labelPath, BOOL* chosen = nullptr, BOOL ask = TRUE);
} // namespace vx
