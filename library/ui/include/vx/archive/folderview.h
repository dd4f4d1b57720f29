// The folder tree of the label library: the library's folders and, in the transfer view, the
// transfer printers' folders. Items carry the document's folder nodes; drags carry paths.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/treeview.h"

#include <memory>
#include <vector>

namespace vx::contents {
class CShelverDoc;
struct FolderNode;
} // namespace vx::contents
namespace vx::xfer {
struct TransferPrinterEntry;
}
using vx::contents::CShelverDoc;
using vx::contents::FolderNode;
class COleDropTarget;
class COleDataObject;
class CCmdUI;

// The text shown for a folder's internal name, and a path as shown.
CString GetFolderDisplayName(const CString& name);
CString GetFolderDisplayPath(const CString& path);

// The "QuContentsFolder" block: the dragged folder's internal path and the sender's process
// id (never a node's address). Reading refuses a block of another process or one whose path
// does not end inside it.
std::vector<BYTE> MakeFolderDragBlock(const CString& folderPath);
bool ReadFolderDragBlock(const BYTE* block, size_t size, CString& folderPath);

// The "QuContentsFile" entries ("folder\name|file"), from the file-drop layout of 8-bit
// names (as the list writes them) or of wide ones: refused
// (false, none) when a name or the list has no end inside the block or a name is longer than
// 1024 characters.
bool ParseFileEntryBlock(const BYTE* block, size_t size, std::vector<CString>& entries);

constexpr int kMaxTreePrinters = 256;

class CFolderView : public CTreeView {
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
    // the UI thread only (the frame's answer to message 1171).
    void RebuildTransferPrinters();
    // Clears the flag that a hand-over request is still to be applied.
    void ClearRequestDone() { m_bRequestHandled = 0; }

    // Building and partial updates.
    bool BuildTree();
    void AddSubfolders(const CTreeItemRef& item, FolderNode* node);
    void UpdateFilterFolders();
    bool UpdatePrinterFolders();
    // On another thread than the view's, only asks the view's thread for the rebuild.
    BOOL UpdateTransferPrinters(FolderNode* node, const std::vector<vx::xfer::TransferPrinterEntry>& printers);
    CTreeItemRef FindItemByPath(const CString& path) const;
    CTreeItemRef FindTopItemByPath(const CString& path) const;
    void SetSelectedFolderData(FolderNode* node);
    bool HandleStartRequest();

    // Editing and folder commands (bContext: the item of the last context menu, else the
    // selection).
    void BeginRename(bool bContext);
    void DeleteFolderCommand(bool bContext);
    void NewFolder(bool bContext);
    void EmptyDeletedContents();
    void Paste();
    FolderNode* NewBackupFolder(DATE when);
    void ShowContextMenu(CPoint screenPoint);
    CTreeItemRef InsertFolderItem(FolderNode* node, const CTreeItemRef& parent, int mode, bool edit);
    // The file drop rule: 1 move, 2 copy, 0 refused.
    int GetFileDropEffect(FolderNode* source, FolderNode* target, const std::vector<CString>& entries, int wanted);
    bool CheckFileDrop(FolderNode* source, FolderNode* target, const CString& entry, int wanted);
    // The image index of a node (the tree's strip).
    int GetFolderImage(FolderNode* node) const;

    void OnFolderProperties();
    void OnContextFolderProperties();
    void OnUpdateFolderProperties(CCmdUI* pCmdUI);
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnUpdateNewFolder(CCmdUI* pCmdUI);
    void OnUpdatePaste(CCmdUI* pCmdUI);

    // Items tests and the frame look at.
    const CTreeItemRef& SelectedItem() const { return m_itemSelected; }
    const CTreeItemRef& ContextItem() const { return m_itemContext; }
    const CTreeItemRef& UnclassifiedItem() const { return m_itemUnclassified; }
    const CTreeItemRef& DeletedItem() const { return m_itemDeleted; }
    const CTreeItemRef& LibraryItem() const { return m_itemLibrary; }
    const CTreeItemRef& FindItem() const { return m_itemFind; }
    const CTreeItemRef& FilterItem() const { return m_itemFilter; }
    const CTreeItemRef& TransferItem() const { return m_itemTransfer; }
    const CTreeItemRef& PrinterItem(int i) const { return m_itemPrinter[i]; }
    const CTreeItemRef& PrinterSettingsItem(int i) const { return m_itemPrinterSettings[i]; }
    const CTreeItemRef& PrinterBackupItem(int i) const { return m_itemPrinterBackup[i]; }
    int GetPrinterEntryCount() const { return m_nPrinterEntries; }
    bool IsEditingLabel() const { return m_bEditingLabel != 0; }
    FolderNode* NodeOf(const CTreeItemRef& item) const;

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnSysKeyMessage(WPARAM wParam, LPARAM lParam);
    // Message 1171 posted to the view: the printer entries rebuilt here, on its thread.
    LRESULT OnPrintersChangedMessage(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(CWnd* pWnd, CPoint point);

protected:
    BOOL OnTreeNotify(NMHDR* pNMHDR, LRESULT* pResult) override;
    BOOL OnTreeKey(MSG* pMsg) override;

    void OnRenameSelected() { BeginRename(false); }
    void OnRenameContext() { BeginRename(true); }
    void OnDeleteSelected() { DeleteFolderCommand(false); }
    void OnDeleteContext() { DeleteFolderCommand(true); }
    void OnNewSelected() { NewFolder(false); }
    void OnNewContext() { NewFolder(true); }
    void OnPaste() { Paste(); }

private:
    CTreeItemRef Target(bool bContext) const { return bContext ? m_itemContext : m_itemSelected; }
    void OnSelChanged(HTREEITEM previous);
    LRESULT OnBeginLabelEdit(NMTVDISPINFO* info);
    LRESULT OnEndLabelEdit(NMTVDISPINFO* info);
    void OnBeginDrag(NMTREEVIEW* nm);
    bool IsSpecialNode(FolderNode* node) const;
    bool IsFilterGroup(FolderNode* node) const;
    bool IsSettingsFolder(FolderNode* node) const;
    bool IsBackupFolder(FolderNode* node) const;
    bool IsPcFolder(FolderNode* node) const;
    bool CanRename(FolderNode* node) const;
    CTreeItemRef InsertFilterGroup(HTREEITEM after);
    bool BuildPrinterGroup(int i, bool expandChildren);
    void DeleteItem(CTreeItemRef& item);
    int PrinterIndexOfNode(FolderNode* node) const;
    // The dropped data's decision (DROPEFFECT), highlighting the target.
    DWORD DragDecision(COleDataObject* data, DWORD keyState, CPoint point);
    bool ReadFileEntries(COleDataObject* data, std::vector<CString>& entries) const;
    bool DropFiles(COleDataObject* data, FolderNode* target, const CTreeItemRef& targetItem, DWORD keyState);
    bool DropFolder(COleDataObject* data, FolderNode* target, const CTreeItemRef& targetItem);
    void SetDropHilite(HTREEITEM item);
    void AdjustFindMenu();
    bool PasteAllowed(FolderNode* target);

    std::unique_ptr<COleDropTarget> m_dropTarget;
    int m_bRequestHandled = 0;
    CString m_strSortByFolderText;
    HTREEITEM m_hDropHilite = nullptr;
    CTreeItemRef m_itemDeleted;
    CTreeItemRef m_itemUnclassified;
    CTreeItemRef m_itemLibrary;
    CTreeItemRef m_itemFind;
    CTreeItemRef m_itemSelected;
    CTreeItemRef m_itemContext;
    CTreeItemRef m_itemSavedSelection;
    int m_bFilterShown = 1;
    CImageList m_imageList;
    CTreeItemRef m_itemFilter, m_itemLbl, m_itemCsv, m_itemBmp;
    CTreeItemRef m_itemTransfer;
    CTreeItemRef m_itemPrinter[kMaxTreePrinters];
    CTreeItemRef m_itemPrinterEntry;
    CTreeItemRef m_itemPrinterSettings[kMaxTreePrinters];
    CTreeItemRef m_itemPrinterBackup[kMaxTreePrinters];
    int m_bTransferShown = 0;
    int m_bPrinterShown[kMaxTreePrinters] = {};
    int m_nPrinterEntries = 0;
    int m_bEditingLabel = 0;
    // The key state of the drag now over the tree (Ctrl decides copy or move at the drop).
    DWORD m_dwDragKeys = 0;

    DECLARE_MESSAGE_MAP()
};
