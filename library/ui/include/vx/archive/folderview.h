// The folder tree of the label library: the library's folders and, in the transfer view, the
// transfer printers' folders.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/ui/view.h"

namespace vx::contents {
class CShelverDoc;
struct FolderNode;
} // namespace vx::contents
using vx::contents::CShelverDoc;
using vx::contents::FolderNode;

class CFolderView : public CView {
    DECLARE_DYNCREATE(CFolderView)
public:
    CFolderView();
    ~CFolderView() override;

    CShelverDoc* GetDocument() const;

    BOOL RefreshTree(BOOL bRebuild);
    FolderNode* GetSelectedFolder() const;
    FolderNode* GetContextFolder() const;
    CString GetSelectedFolderPath(BOOL bForList = FALSE) const;
    CString GetSelectedFolderDisplayPath() const;
    void SelectFolderByPath(const CString& path);
    // The printer folders under the transfer root, from the transfer manager's list; called on
    // the UI thread only.
    void RebuildTransferPrinters();
    // Clears the flag that a hand-over request is still to be applied.
    void ClearRequestDone() { m_bRequestDone = 0; }

protected:
    int m_bRequestDone = 0;

public:
    // Used by packages (backup from the printer).
    // A folder named by the date and time under the current printer's backup folder, its item
    // inserted under that printer's backup item; null when none was made.
    FolderNode* NewBackupFolder(const SYSTEMTIME& when);
    // Used by the frame.
    // Binds the selected tree item to the node (after the library was opened again).
    void SetSelectedFolderData(FolderNode* node);
    // The deleted contents emptied in the document and its node rebuilt.
    void EmptyDeletedContents();
};
