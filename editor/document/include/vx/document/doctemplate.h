// The editor's document template: the framework's multi-document template, except that no
// label is opened while the main frame shows the print preview.
#pragma once
#include "vx/ui/doc.h"

class CVxDocTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CVxDocTemplate)
public:
    CVxDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                   CRuntimeClass* pViewClass);

    // The framework's; then a binding whose database the frame can neither show nor attach is
    // dropped (its objects unbound).
    void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE) override;
    // Null while the print preview is shown; otherwise the framework's.
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    // A printer's settings changed: each opened printer of that name is read again, the
    // documents whose active page uses it follow its paper (modified when it changed), and the
    // property bars get the paper of the active label (1145 with -2).
    void OnPrinterChanged(LPCTSTR printerName);
};
