#include "vx/doctemplate.h"

#include "vx/frameservices.h"

IMPLEMENT_DYNAMIC(CVxDocTemplate, CMultiDocTemplate)

CVxDocTemplate::CVxDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                               CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

void CVxDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    // A binding whose database the frame can neither show nor attach is dropped here; the
    // database window that answers those questions does not exist yet, so every binding
    // stays as it was read.
    CMultiDocTemplate::InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
}

CDocument* CVxDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    IVxFrameServices* frame = vx::FrameServices();
    if (frame && frame->IsInPrintPreview())
        return nullptr;
    return CMultiDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
}
