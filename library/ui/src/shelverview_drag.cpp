// The file list's clipboard, drag source and drop target.
#include "vx/archive/shelverview.h"

#include "vx/archive/folderview.h"
#include "vx/archive/shelverapp.h"
#include "vx/contents/shelverdoc.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/mirror.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace {

// The label edit's own clipboard work while a name is edited.
void EditClipboard(CEdit* edit, bool cut)
{
    if (!edit)
        return;
    // The cast yields null for a widget that is not a line edit, and the command then does
    // nothing.
    if (auto* line = qobject_cast<QLineEdit*>(edit->GetWidget()))
        cut ? line->cut() : line->copy();
}

} // namespace

CString CShelverView::EntryOf(const FILEOBJECT& r) const { return r.strFolder + u"\\" + r.strName + u"|" + r.strPath; }

bool CShelverView::PutEntriesOnClipboard(bool copy)
{
    // During a label edit the command belongs to the text being typed. Returning false also keeps
    // OnCut from marking list items as cut.
    if (m_bEditing) {
        EditClipboard(m_list.GetEditControl(), !copy);
        return false;
    }
    CShelverDoc* doc = GetDocument();
    if (!HasFolderView() || !doc)
        return false;
    doc->ClearOwnClipboard(nullptr);
    const std::vector<int> items = SelectedItems();
    if (items.empty())
        return false;
    CString lines;
    for (int i : items)
        if (const FILEOBJECT* r = RecordOf(i))
            lines += EntryOf(*r) + u"\n";
    COleDataSource source;
    if (HANDLE block = MakeEntryBlock(lines))
        source.CacheGlobalData(doc->GetFileClipFormat(), block);
    // The flag is set only once there are items to offer; the early returns above leave the former
    // mode in place.
    m_bCopyMode = copy ? TRUE : FALSE;
    source.SetClipboard();
    return true;
}

void CShelverView::OnCopy() { PutEntriesOnClipboard(true); }

void CShelverView::OnCut()
{
    // False covers a label edit, no folder view and an empty selection. The marks of an earlier
    // cut stay in those cases.
    if (!PutEntriesOnClipboard(false))
        return;
    // The previous cut's items look as before; the new ones look cut.
    for (int i : m_cutItems)
        m_list.SetItemState(i, m_nCutState, LVIS_CUT);
    m_cutItems.clear();
    for (int i : SelectedItems()) {
        m_nCutState = m_list.GetItemState(i, LVIS_CUT);
        m_list.SetItemState(i, LVIS_CUT, LVIS_CUT);
        m_cutItems.push_back(i);
    }
}

void CShelverView::OnUpdateEditCopyCut(CCmdUI* pCmdUI)
{
    if (!HasFolderView())
        return;
    // Files in the deleted contents and in the printer's own contents can be neither copied nor
    // cut.
    pCmdUI->Enable(!IsInDeletedContents() && SelectedKind() != vx::contents::kKindPrinterContents &&
                   m_list.GetSafeHwnd() && m_list.GetSelectedCount() > 0);
}

// ---- drag source --------------------------------------------------------------------------------

void CShelverView::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    CShelverDoc* doc = GetDocument();
    const std::vector<int> items = SelectedItems();
    if (!HasFolderView() || !doc || items.empty())
        return;
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    HIMAGELIST image = nullptr;
    POINT firstAt{0, 0};
    int merged = 0;
    CString entries, paths;
    for (size_t n = 0; n < items.size(); ++n) {
        const int i = items[n];
        POINT at{0, 0};
        // The first item that yields an image is the base; firstAt keeps its position, and later
        // images are placed relative to it.
        if (!image) {
            image = m_list.CreateDragImage(i, &at);
            if (image) {
                firstAt = at;
                merged = 1;
            }
        } else if ((m_nStyle != 0 && n < 32) || (m_nStyle == 0 && n < 4)) {
            if (HIMAGELIST one = m_list.CreateDragImage(i, &at)) {
                const int dx = m_nStyle == 0 ? -16 * int(n) : at.x - firstAt.x;
                const int dy = m_nStyle == 0 ? -16 * int(n) : at.y - firstAt.y;
                // A merge makes a new list, so the old base is destroyed and replaced. The single
                // image is destroyed whether or not the merge worked.
                if (HIMAGELIST both = ImageList_Merge(image, 0, one, 0, dx, dy)) {
                    ImageList_Destroy(image);
                    image = both;
                    ++merged;
                }
                ImageList_Destroy(one);
            }
        }
        // Every selected record goes into the data, including those beyond the limit of drawn
        // images.
        if (const FILEOBJECT* r = RecordOf(i)) {
            entries += EntryOf(*r) + u"\n";
            paths += r->strPath + u"\n";
        }
    }
    // The hot spot is the pointer's place inside the first image: a drag begun at 120,80 on an
    // image at 100,70 gives 20,10. A merged stack in style 0 uses a fixed spot instead.
    POINT hot{nm->ptAction.x - firstAt.x, nm->ptAction.y - firstAt.y};
    if (m_nStyle == 0 && merged > 1)
        hot = POINT{48, 48};
    m_nDragImageItems = merged;
    if (image) {
        if (m_list.GetExStyle() & WS_EX_LAYOUTRTL) {
            CImageList source, mirrored;
            source.Attach(image);
            int cx = 0, cy = 0;
            source.GetIconSize(&cx, &cy);
            if (CShelverDoc::MakeMirroredImageList(nullptr, mirrored, source)) {
                // The mirrored image needs the hot spot measured from its other edge: width 96 and
                // x 20 give 76.
                hot.x = cx - hot.x;
                ImageList_BeginDrag(mirrored, 0, hot.x, hot.y);
            } else {
                ImageList_BeginDrag(source, 0, hot.x, hot.y);
            }
            // Both lists go with their holders; the drag keeps its own copy.
        } else {
            ImageList_BeginDrag(image, 0, hot.x, hot.y);
            ImageList_Destroy(image);
        }
    }
    m_dragHotSpot = hot;
    // The same selection is offered twice: full entries in the document's file format, and bare
    // paths, one per line, in its export format.
    COleDataSource source;
    if (HANDLE block = MakeEntryBlock(entries))
        source.CacheGlobalData(doc->GetFileClipFormat(), block);
    if (HANDLE block = MakeEntryBlock(paths))
        source.CacheGlobalData(doc->GetExportClipFormat(), block);
    // This call returns only when the drag is over, so the result below is final and the image can
    // be ended.
    const DWORD effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // Only a move takes files out of this list. The refresh is given the item before the first
    // dragged one, with 0 as the lowest value.
    if (effect == DROPEFFECT_MOVE)
        RefreshItems(std::max(0, items.front() - 1), true, false);
    ImageList_EndDrag();
    if (CFolderView* fv = GetFolderView())
        fv->Invalidate();
    Invalidate();
}

// ---- drop target --------------------------------------------------------------------------------

DWORD CShelverView::AcceptedEffect(COleDataObject* pDataObject)
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !pDataObject)
        return DROPEFFECT_NONE;
    const std::vector<UINT> formats = pDataObject->GetFormats();
    const bool unclassifiedKind = SelectedKind() == vx::contents::kKindUnclassified;
    // Formats are tested in the order the source offers them and the first match decides. The
    // list's own file format is refused; text, pictures and metafiles are accepted only in the
    // unclassified folder.
    for (UINT f : formats) {
        if (f == doc->GetFileClipFormat())
            return DROPEFFECT_NONE;
        if (unclassifiedKind && (f == CF_TEXT || f == CF_BITMAP || f == CF_DIB || f == vx::contents::CF_ENHMETAFILE))
            return DROPEFFECT_COPY;
    }
    // Dropped files are considered only when no format matched above, and the document has the
    // last word for the selected side and folder.
    for (UINT f : formats)
        if (f == CF_HDROP && doc->CanDropFiles(pDataObject, SelectedSide(), SelectedFolder()))
            return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

DWORD CShelverView::OnDragEnter(COleDataObject* pDataObject, DWORD, CPoint point)
{
    POINT screen = point;
    ClientToScreen(&screen);
    // With a null window the image list works in screen coordinates, hence the conversion here and
    // in OnDragOver.
    ImageList_DragEnter(nullptr, screen.x, screen.y);
    return AcceptedEffect(pDataObject);
}

DWORD CShelverView::OnDragOver(COleDataObject* pDataObject, DWORD, CPoint point)
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    // These folders take no drop whatever the data holds: search results, deleted contents, the
    // library root and the three filter folders.
    if (doc && node &&
        (IsFindFolder() || IsInDeletedContents() || IsLibraryRoot() || node == &doc->FilterFolder(0) ||
         node == &doc->FilterFolder(1) || node == &doc->FilterFolder(2)))
        return DROPEFFECT_NONE;
    POINT screen = point;
    ClientToScreen(&screen);
    ImageList_DragMove(screen.x, screen.y);
    return AcceptedEffect(pDataObject);
}

void CShelverView::OnDragLeave()
{
    ImageList_DragLeave(nullptr);
    CListView::OnDragLeave();
}

BOOL CShelverView::OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point)
{
    CShelverDoc* doc = GetDocument();
    if (!HasFolderView() || !doc || !pDataObject)
        return FALSE;
    std::vector<CString> added;
    // Data in the list's own format is not imported here. For other data the document fills added
    // with the paths it took in.
    if (!pDataObject->IsDataAvailable(doc->GetFileClipFormat()))
        doc->DropDataObject(pDataObject, CString(), CString(), CString(), 0, false, nullptr, &added, SelectedFolderPath());
    // The refresh must come before the search below, which looks for the new paths among the
    // list's records.
    RefreshItems(-1, true, true);
    for (const CString& path : added) {
        const int count = m_list.GetItemCount();
        for (int i = 0; i < count; ++i)
            if (const FILEOBJECT* r = RecordOf(i); r && r->strPath == path) {
                m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                break;
            }
    }
    EnsureLastSelectedVisible();
    // The base class is called in every case; the drop also counts as done when at least one file
    // was added.
    return CListView::OnDrop(pDataObject, dropEffect, point) || !added.empty();
}
