// The template of a program that shows one document in its main frame: a new or opened file
// replaces the document's contents in the same frame, which the first opening makes.
#pragma once
#include "vx/ui/doc.h"

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    // The first call makes the document and its frame, which becomes the main window when
    // there is none; later calls reuse both once the document may close. A file that cannot
    // be read leaves a new empty document (the first time no frame at all) and null.
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    // The template's document name, else "Untitled".
    void SetDefaultTitle(CDocument* pDocument) override;

protected:
    CDocument* m_pOnlyDoc = nullptr;
};
