#include "vx/ui/singledoc.h"

#include "vx/ui/app.h"
#include "vx/ui/frame.h"
#include "vx/ui/view.h"

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::~CSingleDocTemplate()
{
    // A document outliving its template forgets it.
    if (m_pOnlyDoc)
        RemoveDocument(m_pOnlyDoc);
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(m_pOnlyDoc) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty())
        name = u"Untitled";
    pDocument->SetTitle(name);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    if (doc) {
        // The one document gives way only when it may close; its frame stays.
        if (!doc->SaveModified())
            return nullptr;
        if (!doc->GetViews().empty())
            frame = doc->GetViews().front()->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        if (!doc)
            return nullptr;
        const BOOL autoDelete = doc->m_bAutoDelete;
        doc->m_bAutoDelete = FALSE; // a failed frame must not take the document with it
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = autoDelete;
        if (!frame) {
            delete doc;
            return nullptr;
        }
        // The first frame of a program without a main window is that window.
        if (CWinThread* thread = CWinThread::GetCurrent(); thread && !thread->m_pMainWnd)
            thread->m_pMainWnd = frame;
        if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
            app->m_pMainWnd = frame;
    }
    if (!lpszPathName) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // Nothing usable came of it: the frame (and with it the document) goes.
            if (frame && frame->GetSafeHwnd()) {
                if (CWinThread* thread = CWinThread::GetCurrent(); thread && thread->m_pMainWnd == frame)
                    thread->m_pMainWnd = nullptr;
                if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == frame)
                    app->m_pMainWnd = nullptr;
                frame->DestroyWindow();
            }
            return nullptr;
        }
    } else if (!doc->OnOpenDocument(lpszPathName)) {
        // The file is refused; the frame shows a new empty document instead, never a half-read one.
        SetDefaultTitle(doc);
        doc->OnNewDocument();
        return nullptr;
    } else {
        doc->SetPathName(lpszPathName);
    }
    if (frame)
        InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
