/*
 * Passes automation calls on to the document behind m_pDoc, which has to be set before the methods
 * here are used. Most calls go straight through, while data objects are converted on the way:
 * ToSource turns one from the wire into a COleDataSource before the call, and VxSourceToDataObject
 * turns the picture of GetImage back after it.
 */
#include "vx/frame/automation.h"

#include "vx/document/tdxexport.h"
#include "vx/document/vedoc.h"
#include "vx/ui/clipboard.h"

#include <cstring>
#include <memory>

using vx::ipc::DataObject;

void VxDataObjectToSource(const DataObject& object, COleDataSource& source)
{
    for (const auto& f : object.formats) {
        // Registered formats are numbered per program: only their names mean the same here.
        const UINT cf = f.name.IsEmpty() ? UINT(f.number) : RegisterClipboardFormatW(f.name);
        // 0 is no clipboard format: it comes from an entry with neither name nor number, or from a
        // name that could not be registered.
        if (cf != 0)
            source.CacheData(cf, f.bytes.data(), f.bytes.size());
    }
}

// Replaces whatever object held. Each entry gets either a name or a number, which is how
// VxDataObjectToSource decides between them on the other side.
void VxSourceToDataObject(const COleDataSource& source, DataObject& object)
{
    object.formats.clear();
    for (const auto& [cf, block] : source.Formats()) {
        DataObject::Format f;
        WCHAR name[256] = {};
        // Predefined formats have no registered name, so CF_TEXT, for example, travels as number
        // 1.
        if (GetClipboardFormatNameW(cf, name, 256) > 0)
            f.name = name;
        else
            f.number = cf;
        const size_t size = GlobalSize(block);
        // The size is tested first, so an empty block is not locked; its format is still listed,
        // with no bytes.
        if (const void* p = size ? GlobalLock(block) : nullptr) {
            const auto* bytes = static_cast<const std::uint8_t*>(p);
            // The bytes are copied while the block is locked, because the pointer is not to be
            // used after GlobalUnlock.
            f.bytes.assign(bytes, bytes + size);
            GlobalUnlock(block);
        }
        object.formats.push_back(std::move(f));
    }
}

namespace {

// A data object of the wire as the document's data source (null stays null).
std::unique_ptr<COleDataSource> ToSource(const DataObject* object)
{
    if (!object)
        return nullptr;
    auto source = std::make_unique<COleDataSource>();
    VxDataObjectToSource(*object, *source);
    return source;
}

} // namespace

void CVxAutomationDoc::ShowFrame(BOOL bShow)
{
    m_pDoc->ShowFrame(bShow);
}

BOOL CVxAutomationDoc::OpenDocument(const CString& szFilePath, BOOL bOpenDB)
{
    return m_pDoc->OpenDocument(szFilePath, bOpenDB);
}

BOOL CVxAutomationDoc::ImportDataObject(const DataObject* pObject)
{
    // The source belongs to this call and is destroyed when it returns; the document just borrows
    // the pointer.
    auto source = ToSource(pObject);
    return m_pDoc->ImportDataObject(source.get());
}

void CVxAutomationDoc::Paste()
{
    m_pDoc->Paste();
}

BOOL CVxAutomationDoc::DoPrint(DWORD dwOption, const CString& lpszOption)
{
    return m_pDoc->DoPrint(dwOption, lpszOption);
}

BOOL CVxAutomationDoc::InitStorage()
{
    return m_pDoc->InitStorage();
}

void CVxAutomationDoc::SetModifiedFlag(BOOL bModified)
{
    m_pDoc->SetModifiedFlag(bModified);
}

void CVxAutomationDoc::QuitApp(BOOL bSaveDoc)
{
    m_pDoc->QuitApp(bSaveDoc);
}

BOOL CVxAutomationDoc::Close()
{
    return m_pDoc->Close();
}

BOOL CVxAutomationDoc::Export(DWORD FileType, const CString& szFilePath, DWORD dpi)
{
    // A template written for another program names the label's database file even when the
    // label was opened without it.
    const bool was = vx::IsTdxAutomationRun();
    vx::SetTdxAutomationRun(true);
    const BOOL ok = m_pDoc->Export(FileType, szFilePath, dpi);
    // The former value is put back instead of false, so an export inside a run that had already
    // set the flag does not end it.
    vx::SetTdxAutomationRun(was);
    return ok;
}

BOOL CVxAutomationDoc::ImportFile(const CString& szFilePath)
{
    return m_pDoc->ImportFile(szFilePath);
}

BOOL CVxAutomationDoc::ImportDataObject2(const DataObject* pObject, DWORD dwOption)
{
    auto source = ToSource(pObject);
    return m_pDoc->ImportDataObject2(source.get(), dwOption);
}

BOOL CVxAutomationDoc::GetImage(LONG nType, DataObject* pPicture, LONG dpi, LONG xSize, LONG ySize)
{
    COleDataSource* picture = nullptr;
    const BOOL ok = m_pDoc->GetImage(nType, &picture, dpi, xSize, ySize);
    // Ownership is taken before the result is tested, so a picture that comes with a failed call
    // is freed too.
    std::unique_ptr<COleDataSource> owned(picture);
    if (!ok || !owned)
        return FALSE;
    // Without a place for the picture the caller still learns whether one could be made.
    if (pPicture)
        VxSourceToDataObject(*owned, *pPicture);
    return TRUE;
}

BOOL CVxAutomationDoc::IsSingleImageHtml(const DataObject* pObject, CString* lpszURL)
{
    auto source = ToSource(pObject);
    return m_pDoc->IsSingleImageHtml(source.get(), lpszURL);
}

BOOL CVxAutomationDoc::Save()
{
    return m_pDoc->Save();
}

CString CVxAutomationDoc::GetUrlFromHtml(const DataObject* pObject)
{
    auto source = ToSource(pObject);
    return m_pDoc->GetUrlFromHtml(source.get());
}
