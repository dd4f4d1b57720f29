// The editor's concrete label document: the label document with its summary record, opened
// and saved through the label file life cycle, and driven by other programs through its
// automation interface.
#pragma once
#include "vx/document/lifecyclelock.h"
#include "vx/document/summaryinfo.h"
#include "vx/document/vedocauto.h"
#include "vx/document/vxdoc.h"
#include "vx/storage/compound.h"
#include "vx/ui/cmdids.h"

#include <memory>

// Open flags of OpenDocumentEx.
constexpr DWORD VX_OPEN_NO_DATABASE = 4;
constexpr DWORD VX_OPEN_REMEMBER = 8;

// Texts and prompts of the life cycle.
constexpr UINT VX_IDS_UNTITLED = 61443;
constexpr UINT VX_IDP_ASK_TO_SAVE = 61699;
constexpr UINT VX_IDP_BAD_FORMAT = 61877;
constexpr UINT VX_IDP_UNEXPECTED_OBJECT = 61878;

// Commands the life cycle posts to the main frame for a new label.
constexpr UINT VX_ID_FIT_NEW_LABEL = 992;
constexpr UINT VX_ID_INSERT_TEXT_FRAME = 6017;
// Posted to the property bars after a database was reconnected.
constexpr WPARAM VX_DB_RECONNECTED = 0x8000;

// Page commands of the label window, its page tabs and the page menu (the page entries are
// VX_ID_PAGE_FIRST and on), and the command that shows the layout-style folder.
constexpr UINT VX_ID_PAGE_DELETE = 2364;
constexpr UINT VX_ID_PAGE_RENAME = 2365;
constexpr UINT VX_ID_PAGE_ADD = 2366;
constexpr UINT VX_ID_PAGE_COPY = 2367;
constexpr UINT VX_ID_PAGE_NEXT = 2368;
constexpr UINT VX_ID_PAGE_PREVIOUS = 2369;
constexpr UINT VX_ID_PAGE_MOVE = 2370;
constexpr UINT VX_ID_PAGE_IMPORT = 2371;
constexpr UINT VX_ID_SHOW_LAYOUT_STYLE_FOLDER = 910;
constexpr UINT VX_IDP_DELETE_PAGE = 2302;

class CVeDoc : public CVxDoc, public IVxDesigner5 {
    DECLARE_DYNCREATE(CVeDoc)
public:
    CVeDoc();
    ~CVeDoc() override;

    // ---- life cycle ----
    // A new label: one page, a fresh summary with its creation date, page count 1 and the
    // application's title; the commands for a new label go to the main frame.
    BOOL OnNewDocument() override;
    // The same set-up without the posted commands; the text direction only with the flag.
    BOOL InitNewDocument(BOOL applyDirection);
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    // The reader is chosen by the file's content; a fresh summary whose editing starts now.
    // An lbx label is locked while it is open. flags: VX_OPEN_NO_DATABASE, VX_OPEN_REMEMBER.
    BOOL OpenDocumentEx(LPCTSTR lpszPathName, DWORD flags);
    // The writer by the extension; the summary counts only saves that succeeded. A label
    // that another editor holds open is never written over.
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    // A copy: flag 2 a compound file of the active page, else an lbx file; the document keeps
    // its path, title, modified flag, summary and lock.
    BOOL SaveCopyWithFlags(LPCTSTR lpszPathName, DWORD flags);
    // Saves as a compound file into a new private temporary file (the temporary file path);
    // a title given becomes the summary's template.
    BOOL SaveToTempFile(LPCTSTR summaryTitle);
    BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override;
    // Asks message 61699 for a modified label: Yes saves, No discards, Cancel keeps it open.
    BOOL SaveModified() override;
    // Nothing while the path flags hold 1 (an imported old label gets no path).
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    void SetModifiedFlag(BOOL bModified = TRUE) override { CVxDoc::SetModifiedFlag(bModified); }
    // Closing gives up the label's lock, whether or not the document is deleted.
    void OnCloseDocument() override;
    // Shown only while the main window is visible: 61877 / 61878 with the path, else the
    // default prompt.
    void ReportSaveLoadException(LPCTSTR path, UINT messageId, BOOL saving, UINT defaultId);
    void GetLabelTitle(CString& out, CVxObjList* list);
    void GetDefaultFileName(CString& name);
    void SetDefaultSummaryTitle();
    void ReleaseClientItems();
    // After an open: with field lists gone but a database still attached, message 11762 asks
    // whether to close the database (Yes detaches it and leaves the label unmodified). The
    // answer, 0 when nothing was asked.
    int ConfirmCloseDatabase();

    // ---- database binding ----
    // The editor's binding (file, SQL Server and label-list sources).
    CDBMerge* CreateMergeBinding() override;
    // Opens the binding's database again after an open; without it the objects are unbound
    // and the binding cleared.
    void ReconnectDatabase(LPCTSTR databasePath, LPCTSTR labelPath) override;

    CSummaryInfo* GetSummaryInfo() const { return m_summary.get(); }
    // The message id of the last failed open or save (0 after a success).
    UINT GetLastFileMessage() const { return m_lastMessage; }
    const CVxLabelLock& GetLabelLock() const { return m_lock; }
    // The temporary root storage made by InitStorage; null when none.
    vx::CompoundStorage* GetRootStorage() const { return m_rootStorage.get(); }
    // The run-wide fact that a label was already made or opened (tests start a new run).
    static BOOL WasDocumentMade();
    static void ResetRunForTesting();

    // ---- automation ----
    void ShowFrame(BOOL bShow) override;
    BOOL OpenDocument(const CString& szFilePath, BOOL bOpenDB) override;
    BOOL ImportDataObject(const COleDataSource* pObject) override;
    void Paste() override;
    BOOL DoPrint(DWORD dwOption, const CString& lpszOption) override;
    BOOL InitStorage() override;
    void QuitApp(BOOL bSaveDoc) override;
    BOOL Close() override;
    BOOL Export(DWORD FileType, const CString& szFilePath, DWORD dpi) override;
    BOOL ImportFile(const CString& szFilePath) override;
    BOOL ImportDataObject2(const COleDataSource* pObject, DWORD dwOption) override;
    BOOL GetImage(LONG nType, COleDataSource** pPicture, LONG dpi, LONG xSize, LONG ySize) override;
    BOOL IsSingleImageHtml(const COleDataSource* pObject, CString* lpszURL) override;
    BOOL Save() override;
    CString GetUrlFromHtml(const COleDataSource* pObject) override;

    // Inserts a file into the active page through the first label view by its extension.
    BOOL ImportFileIntoLabel(LPCTSTR path);
    // Binds the active page's paper to the named printer; always TRUE.
    BOOL ApplyPrinterByName(LPCTSTR name, DWORD printerId);
    int GetPageCount() const;
    int GetActivePageIndex() const;
    CString GetActivePageName() const;

    // ---- page commands (vedoc_pages.cpp) ----
    void OnPageAdd();
    void OnPageCopy();
    void OnPageImport();
    void OnPageDelete();
    void OnPageMove();
    void OnPageRename();
    void OnPageSelect(UINT id);
    void OnPageNextPrev(UINT id);
    void OnUpdatePageAdd(CCmdUI* cmd);
    void OnUpdatePageDelete(CCmdUI* cmd);
    void OnUpdatePageSelect(CCmdUI* cmd);
    void OnShowLayoutStyleFolder();

private:
    // After a page command: the new active page's paper is checked against its printer and
    // the views and page tabs show it.
    void NotifyPageChange();
    void UpdateFrameCounts();
    BOOL IsInPlaceActive();
    BOOL WriteLabel(LPCTSTR path, DWORD flags, BOOL updateSummary, BOOL keepLock);
    BOOL AskAutoRegister(DWORD mask);

    std::unique_ptr<CSummaryInfo> m_summary;
    UINT m_lastMessage = 0;
    CVxLabelLock m_lock;
    // Off while a copy is written: the document then keeps its modified flag.
    BOOL m_remember = TRUE;
    std::unique_ptr<vx::CompoundStorage> m_rootStorage;
    DECLARE_MESSAGE_MAP()
};
