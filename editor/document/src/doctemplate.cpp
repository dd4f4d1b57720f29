/*
 * Extends the multi-document template with rules for database windows, print preview and printer
 * changes. Opening a document yields null while print preview is on. When a frame gets its first
 * update, a document bound to a database gets a database window there, or loses its binding if
 * none can be attached. A printer change goes first to the documents whose active page uses that
 * printer, then to the property bars.
 */
#include "vx/document/doctemplate.h"

#include "vx/document/layoutsheet.h"
#include "vx/document/propsheetobj.h"
#include "vx/document/vxdoc.h"
#include "vx/printer/vxprinter.h"
#include "vx/document/frameservices.h"

#include <vector>

IMPLEMENT_DYNAMIC(CVxDocTemplate, CMultiDocTemplate)

CVxDocTemplate::CVxDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                               CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

void CVxDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    CMultiDocTemplate::InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    auto* doc = DYNAMIC_DOWNCAST(CVxDoc, pDoc);
    if (!pFrame || !doc)
        return;
    CDBMerge* merge = doc->GetMergeBinding();
    // The order matters: attaching is tried only for a binding that has a database and a frame
    // that has no database view yet. Passing this test means that attaching failed, so the binding
    // is dropped below.
    if (!merge || (!merge->GetDBDoc() && !merge->GetDatabaseDocument()) || GetFrameDBView(pFrame) || merge->AttachDatabaseWindow(pFrame))
        return;
    doc->UnbindAllObjects();
    merge->Clear();
}

CDocument* CVxDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    IVxFrameServices* frame = vx::FrameServices();
    if (frame && frame->IsInPrintPreview())
        return nullptr;
    return CMultiDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
}

void CVxDocTemplate::OnPrinterChanged(LPCTSTR printerName)
{
    CPrinterList& printers = GetPrinterList();
    for (INT_PTR i = 0; i < printers.GetCount(); ++i) {
        CVXPrinter* printer = printers.GetAt(i);
        if (!printer || !printer->RefreshIfNamed(printerName))
            continue;
        // Walked as a copy: the template owns the list.
        const std::vector<CDocument*> documents = GetDocuments();
        for (CDocument* d : documents) {
            auto* doc = DYNAMIC_DOWNCAST(CVxDoc, d);
            CLayoutPage* page = doc ? doc->GetActivePage() : nullptr;
            if (!page || page->m_sheet.GetPrinter() != printer)
                continue;
            if (doc->ApplySheetChange(0))
                doc->SetModifiedFlag(TRUE);
        }
        CLayoutSheet sheet;
        CVxDoc* active = vx::GetActiveVxDoc();
        // The active page's sheet is sent whichever printer it uses; only without such a page is a
        // sheet built from the printer.
        if (active && active->GetActivePage())
            sheet = active->GetActivePage()->m_sheet;
        else
            sheet.UpdateFromPrinter(0);
        if (IVxFrameServices* frame = vx::FrameServices())
            frame->SendToPropertyBars(VXM_PAPER_CHANGED, WPARAM(-2), LPARAM(&sheet));
    }
}
