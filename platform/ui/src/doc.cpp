/*
 * Ties documents to their views, to the templates that build them and to the application's open,
 * save and close commands. A template creates the document first, then a frame that learns of it
 * through the create context, then loads or starts the contents, and updates the views last.
 * Saving goes from DoSave to OnSaveDocument, which serializes into memory before the disk is
 * touched. Closing runs through OnCloseDocument, and a document with m_bAutoDelete set deletes
 * itself there, also when its last view leaves. Code that destroys frames but still needs the
 * document has to clear that flag first.
 */
#include "vx/ui/doc.h"
#include "vx/base/crt.h"
#include "vx/base/exceptions.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/object/archive.h"
#include "vx/object/memfile.h"
#include "vx/ui/app.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"
#include "vx/ui/view.h"

#include <algorithm>
#include <memory>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDocument, CDocument)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

namespace {

// The function-local static is built on first use, so a prompt can be installed during static
// initialization of another module without depending on the order.
std::function<vx::SaveChoice(const CString&)>& SavePrompt()
{
    static std::function<vx::SaveChoice(const CString&)> prompt;
    return prompt;
}

// A POSITION is the index plus one, since index 0 would otherwise read as the null that ends a
// walk: index 0 becomes 1, index 2 becomes 3. Callers test for null before FromPos, where 0 - 1
// would wrap to the largest size_t.
POSITION ToPos(size_t index) { return reinterpret_cast<POSITION>(index + 1); }
size_t FromPos(POSITION p) { return reinterpret_cast<size_t>(p) - 1; }

} // namespace

void vx::SetSaveModifiedPrompt(std::function<SaveChoice(const CString&)> prompt) { SavePrompt() = std::move(prompt); }

// ---- CDocument ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
    ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE, OnUpdateFileCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileCommand)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileCommand)
END_MESSAGE_MAP()

CDocument::~CDocument()
{
    // The views are not deleted here; clearing their back pointers keeps a view that outlives the
    // document from holding a dangling one.
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
    // For a CMultiDocTemplate this also takes the document out of its list, which
    // CloseAllDocuments relies on to make progress.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle ? lpszTitle : u"";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName ? lpszPathName : u"";
    std::u16string_view p = m_strPathName.View();
    // Both separators count: "dir/a.txt" and "dir\a.txt" give the title "a.txt", and a path
    // without a separator is used whole.
    size_t slash = p.find_last_of(u"/\\");
    SetTitle(CString(p.substr(slash == std::u16string_view::npos ? 0 : slash + 1)));
    if (bAddToMRU && !m_strPathName.IsEmpty())
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    // A view is held once and null is refused, so loops over m_views can use the pointers without
    // a check.
    if (!pView || std::find(m_views.begin(), m_views.end(), pView) != m_views.end())
        return;
    m_views.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    pView->m_pDocument = nullptr;
    // The view is already out of the list, so this may find the list empty and end in delete this.
    // No member may be touched after the call.
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    // The last view gone closes the document.
    if (m_views.empty() && m_bAutoDelete) {
        // OnCloseDocument ends in delete this when the flag is set, hence the immediate return
        // without a title update.
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    std::vector<CFrameWnd*> frames;
    for (CView* v : m_views) {
        CFrameWnd* f = v->GetParentFrame();
        // Split panes share one frame, so a frame already collected is not counted again. A frame
        // without a live window is left out.
        if (f && f->GetSafeHwnd() && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    }
    int n = 0;
    for (CFrameWnd* f : frames) {
        // Frames are numbered from 1 in the order of their first view, and a lone frame gets 0:
        // two frames become 1 and 2, and when one closes the other goes back to 0.
        f->m_nWindow = frames.size() > 1 ? ++n : 0;
        f->OnUpdateFrameTitle(TRUE);
    }
}

POSITION CDocument::GetFirstViewPosition() const { return m_views.empty() ? nullptr : ToPos(0); }

// Returns the view at the position and moves the position on; it turns null together with the last
// view. Positions are plain indexes, so a position past a list that has since shrunk yields null
// instead of a stale pointer.
CView* CDocument::GetNextView(POSITION& rPosition) const
{
    if (!rPosition)
        return nullptr;
    size_t i = FromPos(rPosition);
    if (i >= m_views.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    rPosition = i + 1 < m_views.size() ? ToPos(i + 1) : nullptr;
    return m_views[i];
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A view may close while being updated: go over a copy, skipping views that left.
    std::vector<CView*> views = m_views;
    for (CView* v : views) {
        // Membership is tested against the live list before the pointer is used, since a view that
        // left may already be destroyed. A null pSender excludes no view.
        if (v != pSender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    // Without a path the next save has to ask for a name, see DoFileSave. The title is left as it
    // is, so one set before this call survives.
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    CFile file;
    // The file is opened before DeleteContents, so a missing or locked file leaves the current
    // contents in place.
    if (!lpszPathName || !file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return FALSE;
    DeleteContents();
    try {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
        ar.Close();
    } catch (CException&) {
        // Nothing half-read stays behind.
        DeleteContents();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName)
        return FALSE;
    // Serializing into memory first means that an exception halfway leaves the existing file
    // untouched.
    CMemFile mem;
    try {
        CArchive ar(&mem, CArchive::store);
        Serialize(ar);
        // Close flushes what the archive still buffers, so it has to come before the length is
        // read, and inside the try so that a failure there also counts as a failed save.
        ar.Close();
    } catch (CException&) {
        return FALSE;
    }
    // The length is read before Detach, which takes the buffer away from mem. From then on the
    // buffer belongs to this function and the unique_ptr frees it on either return.
    ULONGLONG size = mem.GetLength();
    std::unique_ptr<BYTE[], void (*)(BYTE*)> bytes(mem.Detach(), [](BYTE* p) { std::free(p); });
    std::string_view data(reinterpret_cast<const char*>(bytes.get()), size_t(size));
    if (!vx::WriteFileAtomically(vx::NativePath(std::u16string_view(lpszPathName)), data))
        return FALSE;
    // Cleared after the write has succeeded, so a failed save still counts as modified and the
    // user is asked again on closing.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE; // closing the frames must not close the document twice
    // Destroying a frame takes views out of m_views, so the loop runs over a copy and checks the
    // live list before it uses a pointer.
    std::vector<CView*> views = m_views;
    for (CView* v : views) {
        // A frame holding several views (split panes) takes them all with it.
        if (std::find(m_views.begin(), m_views.end(), v) == m_views.end())
            continue;
        // Destroying the frame brings its views down with it; a view that has no live frame is
        // destroyed by itself.
        if (CFrameWnd* f = v->GetParentFrame(); f && f->GetSafeHwnd())
            f->DestroyWindow();
        else if (v->GetSafeHwnd())
            v->DestroyWindow();
    }
    DeleteContents();
    // The flag presumes a document allocated with new. Callers must treat the pointer as gone once
    // this function returns for such a document.
    if (autoDelete)
        delete this;
    else
        m_bAutoDelete = autoDelete;
}

// TRUE means that the caller may go on and drop the contents: nothing was modified, the user
// discarded the changes, or the save succeeded. Cancelling and a failed save both give FALSE.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // With no prompt installed the answer is Cancel, so unsaved changes are not lost silently.
    vx::SaveChoice choice = SavePrompt() ? SavePrompt()(m_strTitle) : vx::SaveChoice::Cancel;
    switch (choice) {
    case vx::SaveChoice::Discard:
        return TRUE;
    case vx::SaveChoice::Save:
        return DoFileSave();
    default:
        return FALSE;
    }
}

// A given path is written without asking. A null or empty one brings up the dialog, which starts
// from the current path or, failing that, from a name made of the title. With bReplace false the
// document keeps its own path and title, as for saving a copy.
BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CString path = lpszPathName ? lpszPathName : u"";
    if (path.IsEmpty()) {
        path = m_strPathName;
        if (path.IsEmpty()) {
            // The title up to the first character a file name cannot hold, with the
            // template's extension.
            path = m_strTitle;
            // The title "Plan: draft" gives "Plan", and with the extension "txt" or ".txt" it
            // becomes "Plan.txt". A title that starts with such a character leaves the name empty,
            // and then no extension is added either.
            const int bad = path.FindOneOf(u"/\\:*?\"<>|");
            if (bad >= 0)
                path = path.Left(bad);
            CString ext;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty() &&
                !path.IsEmpty()) {
                if (ext[0] != u'.')
                    path += u".";
                path += ext;
            }
        }
        const UINT title = bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY;
        const DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
        CWinApp* app = AfxGetApp();
        // Without an application object a temporary manager shows the dialog. Its template list is
        // empty, so the filter comes from m_pDocTemplate alone.
        const BOOL chosen = app ? app->DoPromptFileName(path, title, flags, FALSE, m_pDocTemplate)
                                : CDocManager().DoPromptFileName(path, title, flags, FALSE, m_pDocTemplate);
        if (!chosen || path.IsEmpty())
            return FALSE; // cancelled: nothing changed
    }
    if (!OnSaveDocument(path))
        return FALSE;
    // The path and title change after the write has succeeded, so a failed Save As leaves the
    // document tied to its old file.
    if (bReplace)
        SetPathName(path);
    return TRUE;
}

// Null stands for a document that has no file yet and makes DoSave ask for a name.
BOOL CDocument::DoFileSave() { return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString()); }

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return; // cancelled, or the save failed: the windows stay
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(nullptr); }

void CDocument::OnUpdateFileCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    // Another frame still shows the document: closing this one loses nothing.
    for (CView* v : m_views) {
        if (v->GetParentFrame() != pFrame)
            return TRUE;
    }
    // No other frame shows the document, so closing this one would lose its changes: the user is
    // asked, and FALSE keeps the frame open.
    return SaveModified();
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands that the document does not handle go on to its template, if it has one.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int COleDocument::AddItem(std::vector<BYTE> data)
{
    m_items.push_back(std::move(data));
    return int(m_items.size()) - 1;
}

// The pointer refers into the vector and is good until the next AddItem or RemoveItem.
const std::vector<BYTE>* COleDocument::GetItem(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? &m_items[size_t(index)] : nullptr;
}

BOOL COleDocument::RemoveItem(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return FALSE;
    // Later items move down by one: after removing 1 from 0, 1, 2 the old item 2 answers to index
    // 1. Indexes kept from AddItem have to be adjusted.
    m_items.erase(m_items.begin() + index);
    return TRUE;
}

// ---- templates ----------------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

// The strings lie in one text separated by newlines. For "A\nB\nC" and index 1 the loop cuts off
// "A\n" and the rest up to the next newline is "B". A field that does not exist gives FALSE, while
// one that is present but empty gives TRUE, so callers test for an empty string as well.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    std::u16string_view s = m_strDocStrings.View();
    for (int i = 0; i < int(index); ++i) {
        size_t nl = s.find(u'\n');
        if (nl == std::u16string_view::npos) {
            rString.Empty();
            return FALSE;
        }
        s.remove_prefix(nl + 1);
    }
    rString = CString(s.substr(0, s.find(u'\n')));
    return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* obj = m_pDocClass->CreateObject();
    auto* doc = vx::DynamicDowncast<CDocument>(obj);
    // The cast gives null both when nothing was created and when the class is not a document;
    // deleting a null obj does no harm.
    if (!doc) {
        delete obj;
        return nullptr;
    }
    // The virtual call links the document to this template and lets a CMultiDocTemplate list it.
    // The document's destructor undoes both.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    if (!m_pFrameClass)
        return nullptr;
    CObject* obj = m_pFrameClass->CreateObject();
    auto* frame = vx::DynamicDowncast<CFrameWnd>(obj);
    if (!frame) {
        delete obj;
        return nullptr;
    }
    // The context carries the view class and the document down to the code that builds the frame's
    // contents. It lives on the stack and is valid during LoadFrame, so its address must not be
    // kept.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CWnd* parent = AfxGetMainWnd();
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, parent, &context))
        return nullptr; // the frame deleted itself
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

BOOL CDocTemplate::SaveAllModified()
{
    // The walk stops at the first refusal. Documents saved before it stay saved.
    for (POSITION pos = GetFirstDocPosition(); pos;) {
        if (!GetNextDoc(pos)->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Starts again from the front on every pass, because closing a document shortens the list and
    // would make a kept position stale.
    while (POSITION pos = GetFirstDocPosition()) {
        CDocument* doc = GetNextDoc(pos);
        BOOL autoDelete = doc->m_bAutoDelete;
        // Forces OnCloseDocument to delete the document, whose destructor takes it off the list.
        // Otherwise the next pass would meet the same document again.
        doc->m_bAutoDelete = TRUE;
        doc->OnCloseDocument();
        if (!autoDelete)
            break; // cannot happen after forcing auto-delete; guards the loop
    }
}

CDocTemplate::~CDocTemplate()
{
    // The handle is tested with IsMenu because the menu may have been destroyed elsewhere by now.
    if (m_hMenuShared && IsMenu(static_cast<HMENU>(m_hMenuShared)))
        DestroyMenu(static_cast<HMENU>(m_hMenuShared));
    m_hMenuShared = nullptr;
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Documents outliving their template forget it.
    std::vector<CDocument*> docs = m_docs;
    for (CDocument* d : docs)
        RemoveDocument(d);
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_docs.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), pDoc), m_docs.end());
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const { return m_docs.empty() ? nullptr : ToPos(0); }

// Walks like CDocument::GetNextView: the position holds an index plus one and turns null together
// with the last document.
CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const
{
    if (!rPos)
        return nullptr;
    size_t i = FromPos(rPos);
    if (i >= m_docs.size()) {
        rPos = nullptr;
        return nullptr;
    }
    rPos = i + 1 < m_docs.size() ? ToPos(i + 1) : nullptr;
    return m_docs[i];
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = u"Untitled";
    CString title;
    // With the name "Note" and a count of 0 the title is "Note1". OpenDocumentFile raises the
    // count after OnNewDocument succeeds, so a failed attempt uses up no number.
    title.Format(u"%s%u", name.GetString(), m_nUntitledCount + 1);
    pDocument->SetTitle(title);
}

// A null path makes a new untitled document, any other path is loaded. The frame exists before the
// contents do, so the views are not initialized until the end.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    BOOL autoDelete = doc->m_bAutoDelete;
    // If the frame fails after its view was attached, the view's leaving would run
    // OnChangedViewList and delete the document, and the delete below would then be a second one.
    doc->m_bAutoDelete = FALSE; // a failed frame must not take the document with it
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
        delete doc;
        return nullptr;
    }
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // There is no delete here: the flag is restored, so the document goes through
            // OnChangedViewList once its last view leaves with the frame.
            frame->DestroyWindow();
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        if (!doc->OnOpenDocument(lpszPathName)) {
            // A file that cannot be read is refused, never opened empty.
            frame->DestroyWindow();
            return nullptr;
        }
        doc->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

// ---- the document manager -----------------------------------------------------------------------

CDocManager::~CDocManager()
{
    for (CDocTemplate* t : m_templates)
        delete t;
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate)
{
    // The manager owns its templates and deletes them in its destructor, so a template listed
    // twice would be deleted twice.
    if (pTemplate && std::find(m_templates.begin(), m_templates.end(), pTemplate) == m_templates.end())
        m_templates.push_back(pTemplate);
}

CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName)
{
    if (m_templates.empty() || !lpszFileName || !*lpszFileName)
        return nullptr;
    // Both paths are compared in native form. A file that is already open is not loaded again: its
    // first view's frame is activated and the existing document returned.
    const std::string wanted = vx::NativePath(std::u16string_view(lpszFileName));
    for (CDocTemplate* t : m_templates) {
        for (POSITION pos = t->GetFirstDocPosition(); pos;) {
            CDocument* doc = t->GetNextDoc(pos);
            if (!doc->GetPathName().IsEmpty() && vx::NativePath(doc->GetPathName().View()) == wanted) {
                if (!doc->GetViews().empty())
                    if (CFrameWnd* f = doc->GetViews().front()->GetParentFrame())
                        f->ActivateFrame();
                return doc;
            }
        }
    }
    // The template whose extension matches, else the first.
    CDocTemplate* chosen = m_templates.front();
    std::u16string_view name(lpszFileName);
    for (CDocTemplate* t : m_templates) {
        CString ext;
        // Compares the end of the name without regard to case: for ".txt" the last four characters
        // of "report.TXT" match. The length test keeps the subtraction from wrapping when the name
        // is shorter than the extension.
        if (t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty() && name.size() >= size_t(ext.GetLength()) &&
            vx::CompareNoCase(name.substr(name.size() - size_t(ext.GetLength())), ext.View()) == 0) {
            chosen = t;
            break;
        }
    }
    return chosen->OpenDocumentFile(lpszFileName);
}

BOOL CDocManager::SaveAllModified()
{
    for (CDocTemplate* t : m_templates) {
        if (!t->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* t : m_templates)
        t->CloseAllDocuments(bEndSession);
}

int CDocManager::GetOpenDocumentCount() const
{
    int n = 0;
    // GetNextDoc is called just to advance the position; its result is not needed.
    for (CDocTemplate* t : m_templates)
        for (POSITION pos = t->GetFirstDocPosition(); pos; t->GetNextDoc(pos))
            ++n;
    return n;
}

void CDocManager::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate)
{
    if (!pTemplate && !m_templates.empty())
        pTemplate = m_templates.front();
    CString filter, ext, name;
    if (pTemplate && pTemplate->GetDocString(name, CDocTemplate::filterName) && !name.IsEmpty() &&
        pTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
        // The pattern and the default extension both want the bare letters. The name "Text" with
        // ".txt" gives "Text|*.txt|*.*|*.*||", where the double bar ends the list.
        if (ext[0] == u'.')
            ext = ext.Mid(1);
        filter = name + u"|*." + ext + u"|";
    }
    filter += u"*.*|*.*||";
    CFileDialog dlg(bOpenFileDialog, ext.IsEmpty() ? nullptr : ext.GetString(), fileName,
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | lFlags, filter, AfxGetMainWnd());
    // Declared outside the if because the dialog structure keeps a bare pointer to its text, which
    // has to live until DoModal returns.
    CString title;
    if (nIDSTitle && vx::LoadString(title, nIDSTitle))
        dlg.m_ofn.lpstrTitle = title.GetString();
    if (dlg.DoModal() != IDOK)
        return FALSE;
    // Written after OK alone, so a cancelled dialog leaves the caller's name unchanged.
    fileName = dlg.GetPathName();
    return TRUE;
}

// ---- the application's document functions -------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    // The manager comes into being with the first template; the other functions here accept that
    // there is none.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

// Without a manager there is nothing to save, so the answer is TRUE and closing may go on.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    if (m_pDocManager)
        return m_pDocManager->DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate);
    // The template is passed along but not added, so this temporary manager does not delete it.
    CDocManager plain;
    return plain.DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate);
}
