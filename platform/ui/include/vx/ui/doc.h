// Documents, document templates and the document manager.
#pragma once
#include "vx/base/collections.h"
#include "vx/base/cstring.h"
#include "vx/ui/cmdids.h"
#include "vx/ui/msg.h"

#include <functional>
#include <vector>

class CView;
class CFrameWnd;
class CDocTemplate;
class CDocument;
class CDocItem;

namespace vx {
// What the user chose when asked to save a modified document.
enum class SaveChoice { Save, Discard, Cancel };
// Asks about a modified document (message boxes install the real question). Without one the
// answer is Cancel, so nothing is closed and nothing is lost.
void SetSaveModifiedPrompt(std::function<SaveChoice(const CString& title)> prompt);
} // namespace vx

// Titles of the save dialogs (the resource library may carry them).
constexpr UINT AFX_IDS_SAVEFILE = 0xF006;
constexpr UINT AFX_IDS_SAVEFILECOPY = 0xF007;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // Also makes the file's name the title.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    const std::vector<CView*>& GetViews() const { return m_views; }
    // OnUpdate of every view but the sender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; a file that fails to read leaves an empty document
    // and FALSE, never a half-read one.
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    // Writes through Serialize into a temporary file renamed over the old one.
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    // TRUE when the document may close: not modified, saved, or the user discarded it.
    virtual BOOL SaveModified();
    // Saves under lpszPathName (null or empty: the application's save dialog, proposing the
    // path or the title with the template's extension); bReplace makes that the document's path.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    // Also numbers the document's frames and updates their titles.
    virtual void OnChangedViewList();
    // Each frame showing the document gets its number (1, 2... in view order; 0 when it is the
    // only one) and shows its title again.
    void UpdateFrameCounts();
    // Own map, then the template's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    BOOL m_bAutoDelete = TRUE;

    // File Close (asks to save, then closes every window of the document), Save, Save As.
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    void OnUpdateFileCommand(CCmdUI* pCmdUI);

protected:
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;
    BOOL m_bModified = FALSE;
    friend class CDocTemplate;
    DECLARE_MESSAGE_MAP()
};

// A document with embedded items kept as opaque data.
class COleDocument : public CDocument {
    DECLARE_DYNAMIC(COleDocument)
public:
    int AddItem(std::vector<BYTE> data);
    int GetItemCount() const { return int(m_items.size()); }
    const std::vector<BYTE>* GetItem(int index) const;
    BOOL RemoveItem(int index);
    void DeleteContents() override { m_items.clear(); }

    // Client items (vx/oleitem.h): the document owns them and destroys those left at its end.
    ~COleDocument() override;
    // Joins the list (once); an item without a number, or with one another item has, gets a new one.
    void AddItem(CDocItem* pItem);
    void RemoveItem(CDocItem* pItem);
    const std::vector<CDocItem*>& GetDocItems() const { return m_docItems; }
    DWORD GetNewItemNumber() const;

protected:
    std::vector<std::vector<BYTE>> m_items;
    std::vector<CDocItem*> m_docItems;
};

struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
    // Destroys the shared menu.
    ~CDocTemplate() override;

    // "title\ndocName\nfileNewName\nfilter\next\ntypeId\ntypeName", as a resource string.
    void SetDocStrings(LPCTSTR lpszDocStrings) { m_strDocStrings = lpszDocStrings ? lpszDocStrings : u""; }
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;

    virtual CDocument* CreateNewDocument();
    // A frame of the template's class showing a new view of pDoc.
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    // Null path: a new untitled document.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    // The menu the main frame shows while a document of this template is active (the
    // resource layer fills it).
    void* m_hMenuShared = nullptr;

protected:
    CString m_strDocStrings;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
    ~CMultiDocTemplate() override;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    // "Label1", "Label2"...: the template's document name and a number.
    void SetDefaultTitle(CDocument* pDocument) override;
    const std::vector<CDocument*>& GetDocuments() const { return m_docs; }

protected:
    std::vector<CDocument*> m_docs;
    UINT m_nUntitledCount = 0;
};

class CDocManager {
public:
    CDocManager() = default;
    virtual ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;
    void AddDocTemplate(CDocTemplate* pTemplate);
    const std::vector<CDocTemplate*>& GetTemplates() const { return m_templates; }
    // A document already open under that path is brought forward instead of read again.
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    int GetOpenDocumentCount() const;
    void OnFileNew();
    // The open or save dialog of the documents; TRUE on OK with the chosen path in fileName
    // (which comes in as the proposal). The framework's asks through the common file dialog
    // with the template's filter (the first template when none is given).
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);

private:
    std::vector<CDocTemplate*> m_templates;
};

