// The file list of the label library: the selected folder's records as thumbnails, icons, a
// list or a report; renaming, sorting, deleting, keys, the item menu, the clipboard and drag
// and drop of its items.
#pragma once
#include "vx/base/cstring.h"
#include "vx/base/datetime.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/listview.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace vx::contents {
class CShelverDoc;
struct FolderNode;
struct TransferFileItem;
} // namespace vx::contents
using vx::contents::CShelverDoc;
using vx::contents::FolderNode;
class CCmdUI;
class COleDropTarget;

// One item's record: every text the item shows and the facts it sorts by.
struct FILEOBJECT {
    std::array<BYTE, 128> fileHeader{};
    CString strFolder;
    CString strName;
    CString strPath;
    CString strUrl;
    CString strKeyword;
    CString strTitle;
    CString strSize;
    CString strKind;
    CString strTime;
    CString strKeyName;
    DATE dtTime = 0;
    CString strPrinted;
    int nIndex = 0;
    int nKey = 0;
    unsigned nSize = 0;
    int nFolderId = 1;
};

// Column widths of both sides as "ViewColumnWidth" holds them: the five library widths, then
// the six transfer widths. Fields that do not parse keep the defaults, as do those after them.
void ParseColumnWidths(const CString& text, int (&libWidths)[5], int (&trnWidths)[6]);
CString FormatColumnWidths(const int (&libWidths)[5], const int (&trnWidths)[6]);

// The entries of an item (folder path "\" name "|" file path), each followed by a line feed,
// as one clipboard or drag block (the file-drop layout of 8-bit names).
HANDLE MakeEntryBlock(const CString& lines);
// "http://", "file://" or "www." at the start of the text, without case: 1, 2 or 3; else 0.
int IsAddressText(const CString& text);

class CShelverView : public CListView {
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
    void EnableIfAddress(CCmdUI* pCmdUI);
    void OpenAddress();

    void SelectRequestedItem();
    // The frame clears it before a hand-over's selection.
    void ClearRequestDone() { m_bRequestDone = 0; }
    void SelectItemByPath(const CString& path);
    void EnsureLastSelectedVisible();

    // Sorting (the frame's sort commands set the order first).
    void SortItems(unsigned nColumn, short nDirection);
    int GetSortColumn() const { return m_nSortColumn; }
    short GetSortDirection() const { return m_nSortDir; }
    void SetSortOrder(int nColumn, short nDirection)
    {
        m_nSortColumn = nColumn;
        m_nSortDir = nDirection;
    }
    int GetKeyIndex(const FILEOBJECT& record);
    int GetItemKeyIndex(int nItem);

    // Items.
    CString GetItemName(int nItem) const;
    CString GetItemPath(int nItem) const;
    CString GetItemSizeText(int nItem) const;
    CString GetItemKindText(int nItem) const;
    CString GetItemTimeText(int nItem) const;
    CString GetItemKeyName(int nItem) const;
    // The record of an item; null for none.
    const FILEOBJECT* GetItemRecord(int nItem) const;
    // 1 copy, 0 cut: what the folder view's paste does with the clipboard's entries.
    BOOL GetCopyMode() const { return m_bCopyMode; }
    BOOL IsNetworkPrinter() const { return m_bNetworkPrinter; }
    BOOL IsEditing() const { return m_bEditing; }
    const int* GetLibraryWidths() const { return m_libWidths; }
    const int* GetTransferWidths() const { return m_trnWidths; }

    // Tests on the selected folder (false without a folder view or selection).
    bool IsFindFolder();
    bool IsLibraryRoot();
    bool IsPrinterContents();
    bool IsTransferRoot();
    bool IsPrinterFolder();
    bool IsSettingsFolder();
    bool IsBackupFolder();
    bool IsInDeletedContents();
    int GetFilterType();

    // Commands and the item menu.
    void OnProperties();
    void ShowItemMenu(int x, int y);
    void OnCopy();
    void OnCut();
    void OnDelete();
    void OnRename();
    void OnSelectAll();
    void OnAssignKey(UINT nID);
    void OnUpdateEditCopyCut(CCmdUI* pCmdUI);
    void OnUpdateSelectAll(CCmdUI* pCmdUI);
    void OnUpdateAssignKey(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnUpdateProperties(CCmdUI* pCmdUI);
    void OnUpdateOpen(CCmdUI* pCmdUI);
    void OnUpdatePrint(CCmdUI* pCmdUI);

    // Framework.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnContextMenu(CWnd* pWnd, CPoint point);
    DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point) override;

    // Notifications of the list.
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    // Posted by the begin-edit: the label's edit takes the name limit.
    static constexpr UINT kMsgApplyEditLimit = WM_USER + 0x511;
    LRESULT OnApplyEditLimit(WPARAM, LPARAM);

    // Thumbnails: the list fills with the kinds' icons; the items in view then get their stored
    // thumbnails, and those not stored (or older than their files) are made in the background
    // and stored as they come.
    static constexpr UINT kMsgThumbnailsReady = WM_USER + 0x512;
    LRESULT OnThumbnailsReady(WPARAM, LPARAM);
    // Shows the thumbnails of the items in view now (the list runs it soon after each fill
    // and each scroll).
    void ShowVisibleThumbnails();
    // The items from the first to the last one in view; -1, -1 for none.
    std::pair<int, int> VisibleItems() const;
    // Thumbnails asked of the maker and not yet shown, with a look at the view still to come.
    int GetThumbnailsUnderWay() const;

    // In place of the folder tree: the folder whose files the list shows (null: ask the
    // folder view again). For tests and for windows that show the list without the tree.
    void SetSelectedFolderOverride(FolderNode* node);

    // The record of a file a printer holds, from its 128-byte header.
    static FILEOBJECT MakePrinterRecord(const BYTE* header, const CString& folderPath, const CString& printerName,
                                        bool linkedNames);

    // What the last drag started with: the items its image shows and its hot spot.
    int GetLastDragImageItems() const { return m_nDragImageItems; }
    POINT GetLastDragHotSpot() const { return m_dragHotSpot; }

protected:
    // The selected folder and whether there is a folder view to ask.
    bool HasFolderView() const;
    FolderNode* SelectedFolder() const;
    CString SelectedFolderPath() const;
    int SelectedKind();
    int SelectedSide();
    // The record behind item n; null for none.
    FILEOBJECT* RecordOf(int nItem);
    const FILEOBJECT* RecordOf(int nItem) const;

    void ResetRecord(FILEOBJECT& record);
    void SetListType(DWORD type);
    void SetupColumns();
    void SaveColumnWidths();
    void RebuildImageList();
    void FillItems();
    void FillFolderItems();
    void FillFilteredItems(int filterType);
    void FillFoundItems();
    void FillTransferItems();
    void FillPrinterContents(const CString& printerName);
    // Reads the current record's columns into the record.
    void ReadRecordFields(FILEOBJECT& record, bool withFolderId);
    void ReadFileFacts(FILEOBJECT& record);
    bool PassesPrinterTest(const CString& path);
    // The image of a file, -1 when it has none (the item is then left out).
    int FileImage(const CString& path);
    int AddFixedIcon(UINT id);
    // Style 0: the file's kind icon, one image for each extension.
    int KindImage(const CString& path);
    int AddThumbnailImage(const QImage& picture);
    void SetRecordImage(size_t record, int image);
    void ScheduleThumbnails(int delayMs);
    void StoreMadeThumbnails();
    int InsertRecord(FILEOBJECT& record, int image, const CString& text, const std::vector<CString>& subTexts);
    void ClearCurrentItem();
    void ShowCurrentItem(int nItem);
    int NameLimitOfPrinterFolder(const FILEOBJECT& record);
    CString GetSortText(const FILEOBJECT& record, int field) const;
    static int CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
    // Each selected item's index, from the first.
    std::vector<int> SelectedItems() const;
    CString EntryOf(const FILEOBJECT& record) const;
    // Cut (false) or copy (true) of the selected items' entries; false when nothing went.
    bool PutEntriesOnClipboard(bool copy);
    DWORD AcceptedEffect(COleDataObject* pDataObject);
    void SetMainTitle();
    void DeleteFromPrinter(const std::vector<int>& items);

    int m_nSelectedByPath = -1;
    BOOL m_bCopyMode = TRUE;
    short m_nSortDir = 0;
    int m_nSortColumn = -1;
    BOOL m_bNetworkPrinter = FALSE;
    std::deque<FILEOBJECT> m_records;
    short m_nStyle = 0;
    BOOL m_bReady = FALSE;
    int m_libWidths[5] = {150, 60, 120, 600, 120};
    int m_trnWidths[6] = {150, 60, 120, 120, 120, 240};
    BOOL m_bHasAddress = FALSE;
    UINT m_nCutState = 0;
    std::vector<int> m_cutItems;
    int m_nCurrent = -1;
    CString m_strName;
    CString m_strTitle;
    CString m_strPath;
    int m_nKey = 0;
    std::unique_ptr<COleDropTarget> m_dropTarget;
    CImageList m_imageList;
    int m_nLbxIcon = -1;
    int m_nTdxIcon = -1;
    int m_nMsqIcon = -1;
    int m_nTq3Icon = -1;
    BOOL m_bEditing = FALSE;
    int m_bRequestDone = 0;

    FolderNode* m_pFolderOverride = nullptr;
    int m_nEditLimit = 260;
    int m_nDragImageItems = 0;
    POINT m_dragHotSpot{0, 0};
    // The placeholder of empty report cells, loaded at each fill.
    CString m_strEmpty;
    // Style 0, by record: 0 no thumbnail to make, 1 one to show, 2 asked of the maker, 3 shown.
    std::vector<char> m_thumbStates;
    std::map<CString, int> m_kindImages;
    // The table the fill's records are in; empty when they have no thumbnails.
    CString m_strThumbTable;
    std::uint32_t m_nFillNumber = 0;
    bool m_bThumbsScheduled = false;
    bool m_bThumbHooks = false;
    bool m_bSettingImage = false;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const QImage>>> m_madeThumbs;
    DECLARE_MESSAGE_MAP()

public:
    // What the other windows read and do in the list.
    // The selected printer files in list order: title and 128-byte header each.
    std::vector<vx::contents::TransferFileItem> GetSelectedPrinterFiles() const;
    int GetItemCount() const;
    int GetSelectedCount() const;
    BOOL IsItemSelected(int n) const;
    BOOL IsEditingLabel() const { return m_bEditing; }
    CString GetFirstSelectedPath() const;
    // The folder path of the first selected record ("~FindFolder" lists records of many
    // folders); empty when nothing is selected.
    CString GetFirstSelectedFolderPath() const;
    // The selected records' file paths and folder ids, in the list's order.
    void GetSelectedRecords(std::vector<CString>& filePaths, std::vector<int>& folderIds) const;
    // The current item goes to the preview pane.
    void FeedPreview();
    // Selects (and focuses) the item alone; -1 selects nothing.
    void SelectItem(int index);
    // Selects and focuses the item, keeping the others' selection.
    void SelectItemFocused(int n);
    // Selects the first item of that path, keeping the other selected items or not; its index
    // or -1.
    int SelectItemByPath(const CString& path, BOOL bKeepOthers);
    void EnsureItemVisible(int index);
    // The list's clipboard mode: true when the library's files on the clipboard were copied,
    // false when cut.
    bool IsClipboardCopy() const { return m_bCopyMode != FALSE; }
};

// The file's property sheet (one page by side, 0 library, 1 transfer) over the list; IDOK
// when the user accepted it.
int RunFilePropertySheet(CWnd* pParent, int nSide, const CString& title);
