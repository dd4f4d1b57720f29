// The editor's automation object over the wire: IVxDesigner5 requests from another program
// run on a label document. Data objects arrive as their formats and become data sources.
#pragma once
#include "vx/ipc/designer5.h"

class CVeDoc;
class COleDataSource;

class CVxAutomationDoc : public vx::ipc::IDesigner5Server {
public:
    // The document is not owned; calls run on the thread that owns it.
    explicit CVxAutomationDoc(CVeDoc* doc) : m_pDoc(doc) {}

    CVeDoc* GetDocument() const { return m_pDoc; }

    void ShowFrame(BOOL bShow) override;
    BOOL OpenDocument(const CString& szFilePath, BOOL bOpenDB) override;
    BOOL ImportDataObject(const vx::ipc::DataObject* pObject) override;
    void Paste() override;
    BOOL DoPrint(DWORD dwOption, const CString& lpszOption) override;
    BOOL InitStorage() override;
    void SetModifiedFlag(BOOL bModified) override;
    void QuitApp(BOOL bSaveDoc) override;
    BOOL Close() override;
    BOOL Export(DWORD FileType, const CString& szFilePath, DWORD dpi) override;
    BOOL ImportFile(const CString& szFilePath) override;
    BOOL ImportDataObject2(const vx::ipc::DataObject* pObject, DWORD dwOption) override;
    BOOL GetImage(LONG nType, vx::ipc::DataObject* pPicture, LONG dpi, LONG xSize, LONG ySize) override;
    BOOL IsSingleImageHtml(const vx::ipc::DataObject* pObject, CString* lpszURL) override;
    BOOL Save() override;
    CString GetUrlFromHtml(const vx::ipc::DataObject* pObject) override;

private:
    CVeDoc* m_pDoc;
};

// A data object's formats as a data source: standard formats by number, the others
// registered by name in this program.
void VxDataObjectToSource(const vx::ipc::DataObject& object, COleDataSource& source);
// A data source's formats, named when they are registered formats.
void VxSourceToDataObject(const COleDataSource& source, vx::ipc::DataObject& object);
