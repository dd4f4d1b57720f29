/*
 * Registers labels and selected objects in the label library, and asks the user whether that
 * should happen automatically. Registering finds or writes a file for the item, renders a
 * thumbnail where one is needed, adds the record and then notifies the library. Everything goes
 * through one library pointer that has to be set first; without an available library the
 * registering functions return without doing anything.
 */
#include "vx/document/libreg.h"

#include "vx/base/profile.h"
#include "vx/document/partsfile.h"
#include "vx/document/vedoc.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/thumbnail.h"
#include "vx/ui/msgbox.h"

#include <chrono>
#include <thread>

namespace {
// The pointer is not owned: nothing here deletes it, so it must outlive its use or be set back to
// null.
IVxLabelLibrary* g_library = nullptr;

int RegStacker() { return int(vx::CurrentProfile().GetProfileIntW(u"Settings", u"RegStacker", 0)); }
} // namespace

// Blocks the calling thread for 100 ms between adding a record and the notification.
void IVxLabelLibrary::PauseBeforeNotify() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

namespace vx {

void SetLabelLibrary(IVxLabelLibrary* library) { g_library = library; }
IVxLabelLibrary* LabelLibrary() { return g_library; }

// A null or empty list counts as empty; the first object with content ends the search.
BOOL AreAllObjectsEmpty(CVxObjList* list)
{
    if (!list)
        return TRUE;
    for (POSITION pos = list->GetHeadPosition(); pos;)
        if (!list->GetNextObj(pos)->QueryState(VxQuery::EmptyRect))
            return FALSE;
    return TRUE;
}

BOOL AskAutoRegister(CVxDoc*, DWORD mask)
{
    // The setting is a set of bits and the mask picks the ones asked about. With none of them set,
    // or with the question suppressed, the setting decides alone.
    const int setting = RegStacker();
    if ((DWORD(setting) & mask) == 0 || IsMessageSuppressed(VX_IDP_ASK_AUTO_REGISTER))
        return (DWORD(setting) & mask) != 0 ? TRUE : FALSE;
    const int answer = RtlAwareMessageBoxId(VX_IDP_ASK_AUTO_REGISTER, MB_YESNOCANCEL);
    // No clears the whole setting, so once the question is suppressed the next call returns FALSE.
    // Yes leaves the bits, so later calls return TRUE. Cancel changes nothing and the question
    // comes again.
    if (answer == IDNO)
        CurrentProfile().WriteProfileInt(u"Settings", u"RegStacker", 0);
    if (answer == IDYES || answer == IDNO)
        SuppressMessage(VX_IDP_ASK_AUTO_REGISTER, TRUE);
    return answer == IDYES ? TRUE : FALSE;
}

// The caller owns the returned bitmap and deletes it; null means there was nothing to draw or the
// drawing failed.
CBitmap* CreateLabelBitmap(CVxDoc* doc, CVxObjList* list, int resolution, UINT flags, RECT* outRect)
{
    if (!doc || !doc->GetActivePage())
        return nullptr;
    RECT label{}, drawing{};
    doc->CalcSheetRect(&label, &drawing, TRUE);
    CRect rect;
    // Flag 1 takes the whole label even when a list is given. Without it the area is that of the
    // list, or of the document's objects when there is no list.
    if (list && !(flags & 1)) {
        doc->GetObjectListRect(rect, list);
    } else if (flags & 1) {
        rect = label;
    } else {
        RECT extent{};
        if (!doc->GetObjectsExtent(extent, &drawing))
            return nullptr;
        rect = extent;
    }
    // Flag 0x20 clips the area to the drawing area; if the two don't overlap there is no bitmap.
    if (flags & 0x20) {
        CRect cut;
        if (!cut.IntersectRect(&rect, &drawing))
            return nullptr;
        rect = cut;
    }
    if (outRect)
        *outRect = rect;
    if (resolution <= 0) {
        const CSize printer = doc->GetActivePage()->m_sheet.GetPrinterResolution();
        // The lower of the two printer resolutions serves both axes, so 180 by 360 renders at 180.
        resolution = std::min(printer.cx, printer.cy);
        if (resolution <= 0)
            resolution = 96;
    }
    return doc->RenderToBitmap(rect, list, CSize(resolution, resolution), flags);
}

void RegisterFileInLibrary(LPCTSTR path)
{
    IVxLabelLibrary* library = LabelLibrary();
    if (!library || !library->IsAvailable() || !path || !*path)
        return;
    const CString title = GetFileTitlePart(path).Left(40);
    library->AddLabelToLibrary(path, 1, GetFileNamePart(path), u"", title, u"", 0.0, 0, nullptr);
    library->PauseBeforeNotify();
    library->NotifyLibraryChanged();
}

void RegisterInLabelLibrary(CVxDoc* doc, CVxObjList* list, BOOL saved)
{
    if (!doc || !doc->GetActivePage())
        return;
    // Remembered before list is replaced by the document's own, since after that a whole label
    // would look like a selection.
    const bool parts = list != nullptr;
    if (!list)
        list = doc->GetObjectList();
    if (AreAllObjectsEmpty(list))
        return;
    IVxLabelLibrary* library = LabelLibrary();
    if (!library || !library->IsAvailable())
        return;
    const CString folder = library->GetNewContentsFolder();
    const CString name = MakeLibraryItemName(doc, parts ? list : nullptr);
    CString path;
    bool thumbnail = false;
    if (parts) {
        path = WriteUniqueLibraryFile(doc, folder, name, u"lbp", list);
        thumbnail = !path.IsEmpty();
    } else if (!doc->GetPathName().IsEmpty()) {
        path = doc->GetPathName();
        // A document with its own file is registered in place. The thumbnail is made after a save
        // or when the library has no record of the path yet.
        thumbnail = saved || !library->FindRecordByPath(path);
    } else {
        // A label never saved gets a copy in the library folder. Its path is kept in the document,
        // so registering again rewrites that copy instead of adding another file.
        path = doc->m_libraryFilePath;
        if (path.IsEmpty())
            MakeUniqueFilePath(path, BuildPath(folder, name, nullptr, FALSE), u"lbx", FALSE);
        auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc);
        if (label && label->SaveCopyWithFlags(path, 0)) {
            doc->m_libraryFilePath = path;
            thumbnail = true;
        } else {
            // An empty path marks the failed copy, and the check below then leaves without adding
            // a record.
            path.Empty();
        }
    }
    if (path.IsEmpty())
        return;
    CBitmap* bitmap = thumbnail ? CreateLabelBitmap(doc, parts ? list : nullptr, vx::kThumbnailSide, (parts ? 0 : 3) | 0x200, nullptr)
                                : nullptr;
    CString subject, keywords;
    int printed = 0;
    if (auto* label = DYNAMIC_DOWNCAST(CVeDoc, doc)) {
        if (CSummaryInfo* summary = label->GetSummaryInfo()) {
            subject = summary->GetSubject();
            keywords = summary->GetKeywords();
            COleDateTime date;
            printed = summary->GetPrintDate(date) ? 1 : 0;
        }
    }
    library->AddLabelToLibrary(path, 1, GetFileNamePart(path), subject, name, keywords, 0.0, printed, bitmap);
    library->PauseBeforeNotify();
    library->NotifyLibraryChanged();
    // The bitmap stays owned here and is released after the library has been told; it may be null.
    delete bitmap;
}

} // namespace vx
