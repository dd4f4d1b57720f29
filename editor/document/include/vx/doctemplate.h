// The editor's document template: the framework's multi-document template, except that no
// label is opened while the main frame shows the print preview.
#pragma once
#include "vx/doc.h"

class CVxDocTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CVxDocTemplate)
public:
    CVxDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                   CRuntimeClass* pViewClass);

    void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE) override;
    // Null while the print preview is shown; otherwise the framework's.
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
};
