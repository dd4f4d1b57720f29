// The file list of the label library: the selected folder's records as thumbnails, icons, a
// list or a report.
#pragma once
#include "vx/base/cstring.h"
#include "vx/ui/view.h"

#include <vector>

namespace vx::contents {
class CShelverDoc;
struct TransferFileItem;
}
using vx::contents::CShelverDoc;

class CShelverView : public CView {
    DECLARE_DYNCREATE(CShelverView)
public:
    CShelverView();
    ~CShelverView() override;

    CShelverDoc* GetDocument() const;

    // Item to select: an index, -1 none, -2 all items.
    void RefreshItems(int nSelect, bool bSaveWidths, bool bResetOrder);
    void ShowThumbnails(bool bSaveWidths);
    void ShowIcons(bool bSaveWidths);
    void ShowSmallIcons(bool bSaveWidths);
    void ShowList(bool bSaveWidths);
    void ShowDetails(bool bSaveWidths);
    // Display style 0-4.
    short GetStyle() const { return m_nStyle; }

    int GetCurrentItem() const { return m_nCurrent; }
    CString GetFileName() const { return m_strName; }
    CString GetTransferName() const { return m_strTitle; }
    CString GetCurrentPath() const { return m_strPath; }
    BOOL HasAddress() const { return m_bHasAddress; }

    void SelectRequestedItem();
    // The frame clears it before a hand-over's selection.
    void ClearRequestDone() { m_bRequestDone = 0; }

protected:
    short m_nStyle = 0;
    int m_nCurrent = -1;
    CString m_strName;
    CString m_strTitle;
    CString m_strPath;
    BOOL m_bHasAddress = FALSE;
    int m_bRequestDone = 0;

public:
    // Used by packages, message files and the file property pages.
    // Selects the first item of the path (the one selected so before is deselected).
    void SelectItemByPath(const CString& path);
    // The selected folder is the printer's contents (kind 9).
    BOOL IsPrinterContents() const;
    // The printer's files came through a standard TCP/IP port (m_bNetworkPrinter).
    BOOL IsNetworkPrinter() const;
    // The selected printer files in list order: title and 128-byte header each.
    std::vector<vx::contents::TransferFileItem> GetSelectedPrinterFiles() const;
    int GetItemKeyIndex(int n) const;
    CString GetItemSizeText(int n) const;
    CString GetItemKindText(int n) const;
    CString GetItemTimeText(int n) const;
    CString GetItemKeyName(int n) const;
    // Used by the frame.
    int GetItemCount() const;
    int GetSelectedCount() const;
    BOOL IsEditingLabel() const;
    CString GetFirstSelectedPath() const;
    // The current item goes to the preview pane.
    void FeedPreview();
    // The remembered order (column -1: none; direction 1, -1 or 0) and the sort itself.
    int GetSortColumn() const;
    short GetSortDirection() const;
    void SetSortOrder(int column, short direction);
    void SortItems(int column, short direction);
    // Selects (and focuses) the item; -1 selects nothing.
    void SelectItem(int index);
    // Selects the first item of that path, keeping the other selected items or not; its index
    // or -1.
    int SelectItemByPath(const CString& path, BOOL bKeepOthers);
    void EnsureItemVisible(int index);
    // Used by the folder tree.
    // The folder path of the first selected record ("~FindFolder" lists records of many
    // folders); empty when nothing is selected.
    CString GetFirstSelectedFolderPath() const;
    // The file path of item n, and the item's selection; the last selected item scrolled into
    // view.
    CString GetItemPath(int n) const;
    void SelectItemFocused(int n);
    void EnsureLastSelectedVisible();
    // The file list's clipboard mode: true when the library's files on the clipboard were
    // copied, false when cut.
    bool IsClipboardCopy() const;
    // The selected records' file paths and folder ids, in the list's order.
    void GetSelectedRecords(std::vector<CString>& filePaths, std::vector<int>& folderIds) const;
    // Used by send.
    BOOL IsItemSelected(int n) const;
    CString GetItemName(int n) const;
};
