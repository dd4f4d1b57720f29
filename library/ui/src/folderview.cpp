// The folder tree: building the library and transfer trees, the partial updates of the view
// modes and printer choices, path lookups and the selection.
#include "vx/archive/folderview.h"

#include "folderview_internal.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/contents/shelverdoc.h"
#include "vx/libtransfer/transfer.h"
#include "vx/gdi/gdiobj.h"
#include "vx/printer/vxprinter.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/menu.h"
#include "vx/ui/res.h"

#include <mutex>

namespace ct = vx::contents;
using namespace vx::archive;

IMPLEMENT_DYNCREATE(CFolderView, CTreeView)

namespace vx::archive {

// A text without "%s" is returned unformatted and the argument is dropped, so a resource string
// lacking the placeholder is still shown.
CString FormatString(UINT id, const CString& arg)
{
    CString out;
    const CString format = vx::LoadStringOrEmpty(id);
    if (format.Find(u"%s") >= 0)
        out.Format(format.GetString(), arg.GetString());
    else
        out = format;
    return out;
}

} // namespace vx::archive

namespace {

// A text shorter than the prefix is simply unequal, as substr stops at its end.
bool StartsWith(const CString& text, const char16_t* prefix)
{
    return text.View().substr(0, std::char_traits<char16_t>::length(prefix)) == prefix;
}

int PrefixLength(const char16_t* prefix) { return int(std::char_traits<char16_t>::length(prefix)); }

// "A\B\C" gives "A"; a path without a backslash is its own first component.
CString FirstComponent(const CString& path)
{
    const int k = path.Find(u'\\');
    return k < 0 ? path : path.Left(k);
}

CString LastComponent(const CString& name)
{
    const int k = name.ReverseFind(u'\\');
    return k < 0 ? name : name.Mid(k + 1);
}

// The printer name "PrtFolder" stands for: the one process-wide printer access object, which
// nothing opens, so it is empty (at most 259 characters when something does).
CString PrinterContentsName()
{
    static CVXPrinterEx printer;
    char16_t text[260] = {};
    return printer.CopyPrinterName(text, 260) ? CString(text).Left(259) : CString();
}

// Whether the chosen printer of the combo box narrows the transfer side; its driver name.
bool OnePrinterChosen(CString* name)
{
    // Having no printer link counts as no choice, and so does an empty name. The caller's string
    // is set in both cases, so it never keeps an old value.
    ct::ITransferPrinters* printers = ct::GetShelverLinks().printers;
    const CString chosen = printers ? printers->GetChosenPrinterName() : CString();
    if (name)
        *name = chosen;
    return !chosen.IsEmpty();
}

// Clears a reference that pointed at a deleted item.
void Clear(CTreeItemRef& ref) { ref = CTreeItemRef(); }

// Quietens the selection notifications while the view itself changes the tree.
struct Quiet {
    // A counter rather than a flag, because these nest: RefreshTree holds one while BuildTree
    // takes another. Notifications come back when the outermost one is gone.
    explicit Quiet(int& n) : count(n) { ++count; }
    ~Quiet() { --count; }
    int& count;
};

// While this is above zero, OnSelChanged records the new caret but leaves the file list and the
// menu alone.
int g_quiet = 0;

} // namespace

// Display names ------------------------------------------------------------------------------

CString GetFolderDisplayName(const CString& name)
{
    // Fixed internal names map to resource texts. The printer folders are recognised by prefix,
    // and for the PC folder the rest of the name, the printer, is put into the text.
    CString text;
    if (name == ct::kUnclassifiedName)
        text = vx::LoadStringOrEmpty(kIdsUnclassified);
    else if (name == ct::kDeletedName)
        text = vx::LoadStringOrEmpty(kIdsDeleted);
    else if (name == ct::kFilterName)
        text = vx::LoadStringOrEmpty(kIdsFilter);
    else if (name == ct::kLblName)
        text = vx::LoadStringOrEmpty(kIdsLbl);
    else if (name == ct::kCsvName)
        text = vx::LoadStringOrEmpty(kIdsCsv);
    else if (name == ct::kBmpName)
        text = vx::LoadStringOrEmpty(kIdsBmp);
    else if (name == u"~MsqFolder")
        text = vx::LoadStringOrEmpty(kIdsMsq);
    else if (name == ct::kFindName)
        text = vx::LoadStringOrEmpty(kIdsFind);
    else if (StartsWith(name, ct::kPcPrefix))
        text = FormatString(kIdsPcFolder, name.Mid(PrefixLength(ct::kPcPrefix)));
    else if (StartsWith(name, ct::kConfigPrefix))
        text = vx::LoadStringOrEmpty(kIdsSettingsFolder);
    else if (StartsWith(name, ct::kBackupPrefix))
        text = vx::LoadStringOrEmpty(kIdsBackupFolder);
    else if (name == ct::kPrinterContentsName)
        text = PrinterContentsName();
    // Reached with an empty text for an ordinary folder name and for a resource that did not load;
    // both show the name itself.
    return text.IsEmpty() ? name : text;
}

// Turns a document path into what the user reads: the tree's root is cut off and the internal
// marker at the front is replaced, while ordinary subfolder names pass through unchanged. A path
// that is just a root gives an empty string.
CString GetFolderDisplayPath(const CString& internalPath)
{
    const CString library = vx::LoadStringOrEmpty(kIdsLibraryRoot);
    const CString transfer = ct::kTransferRootName;
    CString path = internalPath;
    if (path == library || path == transfer)
        return CString();
    // The backslash is part of the comparison, so a folder whose name merely begins like the
    // root's is not cut. An empty library text is excluded, since it would otherwise match any
    // path starting with a backslash.
    if (!library.IsEmpty() && path.Left(library.GetLength() + 1) == library + u"\\")
        path = path.Mid(library.GetLength() + 1);
    if (path.Left(transfer.GetLength() + 1) == transfer + u"\\")
        path = path.Mid(transfer.GetLength() + 1);
    // Relies on the path beginning with the component passed in, as only its length is used for
    // the cut.
    auto replaceFirst = [&path](const CString& first, const CString& shown) {
        path = shown + path.Mid(first.GetLength());
    };
    const CString first = FirstComponent(path);
    if (first == ct::kUnclassifiedName) {
        replaceFirst(first, vx::LoadStringOrEmpty(kIdsUnclassified));
    } else if (first == ct::kDeletedName) {
        replaceFirst(first, vx::LoadStringOrEmpty(kIdsDeleted));
    } else if (path == ct::kFindName) {
        path = vx::LoadStringOrEmpty(kIdsFind);
    } else if (first == ct::kFilterName) {
        CString rest = path.Mid(first.GetLength());
        // Under the filter folder the second component is a marker as well, so both are replaced.
        // Anything after them is kept.
        const std::pair<const char16_t*, UINT> inner[] = {{ct::kLblName, kIdsLbl}, {ct::kCsvName, kIdsCsv}, {ct::kBmpName, kIdsBmp}};
        for (const auto& [name, id] : inner)
            if (rest.Left(PrefixLength(name) + 1) == CString(u"\\") + name)
                rest = CString(u"\\") + vx::LoadStringOrEmpty(id) + rest.Mid(PrefixLength(name) + 1);
        path = vx::LoadStringOrEmpty(kIdsFilter) + rest;
    } else if (StartsWith(path, ct::kPcPrefix)) {
        replaceFirst(first, FormatString(kIdsPcFolder, first.Mid(PrefixLength(ct::kPcPrefix))));
    } else if (StartsWith(path, ct::kConfigPrefix)) {
        // One internal component becomes two shown ones, the printer and then the settings folder,
        // because the tree puts that folder beneath the printer's item. Backups are handled alike.
        replaceFirst(first, FormatString(kIdsPcFolder, first.Mid(PrefixLength(ct::kConfigPrefix))) + u"\\" +
                                vx::LoadStringOrEmpty(kIdsSettingsFolder));
    } else if (StartsWith(path, ct::kBackupPrefix)) {
        replaceFirst(first, FormatString(kIdsPcFolder, first.Mid(PrefixLength(ct::kBackupPrefix))) + u"\\" +
                                vx::LoadStringOrEmpty(kIdsBackupFolder));
    } else if (first == ct::kPrinterContentsName) {
        replaceFirst(first, PrinterContentsName());
    }
    return path;
}

// Construction -------------------------------------------------------------------------------

CFolderView::CFolderView() : m_dropTarget(std::make_unique<COleDropTarget>())
{
    m_imageList.Create(16, 16, ILC_COLOR16 | ILC_MASK, 15, 0);
    CBitmap strip;
    if (vx::LoadBitmapResource(strip, kIdbTreeImages))
        m_imageList.Add(&strip, RGB(255, 0, 255));
}

CFolderView::~CFolderView() = default;

// Null when the view has no document or one of another class; most methods here test for that
// before working.
CShelverDoc* CFolderView::GetDocument() const { return dynamic_cast<CShelverDoc*>(m_pDocument); }

BOOL CFolderView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
    return CTreeView::PreCreateWindow(cs);
}

int CFolderView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CTreeView::OnCreate(lpcs) == -1)
        return -1;
    // Returning -1 makes the creation of the window fail, so the view does not open without its
    // drop target.
    if (!m_dropTarget->Register(this))
        return -1;
    return 0;
}

void CFolderView::OnInitialUpdate()
{
    // The library is opened before the base call, because that call triggers OnUpdate, which
    // builds the tree from the document's folders.
    if (CShelverDoc* doc = GetDocument())
        doc->OpenLibrary();
    CTreeView::OnInitialUpdate();
    ModifyTreeStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS);
}

void CFolderView::OnDraw(CDC*) {}

// Each item's data is the address of a node that belongs to the document. The tree never frees it,
// so a node must not go away while an item still points to it.
FolderNode* CFolderView::NodeOf(const CTreeItemRef& item) const
{
    return item.IsNull() ? nullptr : reinterpret_cast<FolderNode*>(item.GetData());
}

void CFolderView::OnUpdate(CView*, LPARAM, CObject* pHint)
{
    {
        // The quiet block ends before the SelectItem calls below, so those are reported as real
        // changes and the file list follows them.
        Quiet quiet(g_quiet);
        BuildTree();
        // No rebuild is asked for, as the tree is fresh. This call takes out the groups that the
        // view mode or the chosen printer hides and adds the printer entries.
        RefreshTree(FALSE);
        CTreeItemRef caret = m_tree.GetSelectedItem();
        if (!caret.IsNull())
            m_itemSelected = caret;
        m_tree.SetImageList(&m_imageList, TVSIL_NORMAL);
    }
    CShelverDoc* doc = GetDocument();
    const auto* folder = dynamic_cast<const vx::contents::CFolderHint*>(pHint);
    // A label passed at program start goes before the folder named in the hint. Without either,
    // the selection found above stands.
    if (HandleStartRequest())
        m_tree.SelectItem(m_itemSelected.m_hItem);
    else if (folder && folder->node && doc)
        SelectFolderByPath(doc->GetFolderPath(folder->node));
    FolderNode* selected = NodeOf(m_itemSelected);
    // An update does not leave the view on the deleted folder or on nothing; the unclassified
    // folder takes over.
    if (m_itemSelected.IsNull() || (doc && selected == &doc->DeletedRoot()))
        m_itemSelected = m_itemUnclassified;
    m_tree.SelectItem(m_itemSelected.m_hItem);
}

// Building ------------------------------------------------------------------------------------

bool CFolderView::BuildTree()
{
    // Builds the whole tree, with both the filter group and the transfer side, whatever the mode.
    // RefreshTree then removes what is not wanted. With no document, or a library root without a
    // name, the tree stays empty and the result is false.
    Quiet quiet(g_quiet);
    CShelverDoc* doc = GetDocument();
    m_tree.DeleteAllItems();
    m_nPrinterEntries = 0;
    // DeleteAllItems made every stored handle stale, so all of them are cleared together with
    // their shown flags. An item reference added to the class belongs in this list too.
    for (CTreeItemRef* r : {&m_itemDeleted, &m_itemUnclassified, &m_itemLibrary, &m_itemFind, &m_itemSelected,
                            &m_itemContext, &m_itemSavedSelection, &m_itemFilter, &m_itemLbl, &m_itemCsv, &m_itemBmp,
                            &m_itemTransfer, &m_itemPrinterEntry})
        Clear(*r);
    for (int i = 0; i < kMaxTreePrinters; ++i) {
        Clear(m_itemPrinter[i]);
        Clear(m_itemPrinterSettings[i]);
        Clear(m_itemPrinterBackup[i]);
        m_bPrinterShown[i] = 0;
    }
    m_bTransferShown = 0;
    m_bFilterShown = 0;
    if (!doc || doc->LibraryRoot().name.IsEmpty())
        return false;
    // A reference with a null item stands for the top level of the tree.
    const CTreeItemRef top(nullptr, &m_tree);
    m_itemLibrary = top.InsertChildLast(vx::LoadStringOrEmpty(kIdsLibraryRoot), kImgLibrary);
    m_tree.SetItemData(m_itemLibrary.m_hItem, DWORD_PTR(&doc->LibraryRoot()));
    m_itemUnclassified = m_itemLibrary.InsertChildFirst(vx::LoadStringOrEmpty(kIdsUnclassified), kImgUnclassified);
    m_tree.SetItemData(m_itemUnclassified.m_hItem, DWORD_PTR(&doc->UnclassifiedRoot()));
    AddSubfolders(m_itemUnclassified, &doc->UnclassifiedRoot());
    m_itemFilter = InsertFilterGroup(TVI_LAST);
    m_itemDeleted = m_itemLibrary.InsertChildLast(vx::LoadStringOrEmpty(kIdsDeleted), kImgDeleted);
    m_tree.SetItemData(m_itemDeleted.m_hItem, DWORD_PTR(&doc->DeletedRoot()));
    AddSubfolders(m_itemDeleted, &doc->DeletedRoot());
    m_itemFind = m_itemLibrary.InsertChildLast(vx::LoadStringOrEmpty(kIdsFind), kImgFind);
    m_tree.SetItemData(m_itemFind.m_hItem, DWORD_PTR(&doc->FindRoot()));
    // Expanded only now, since an item without children has nothing to open.
    m_tree.Expand(m_itemLibrary.m_hItem, TVE_EXPAND);

    m_itemTransfer = top.InsertChildLast(vx::LoadStringOrEmpty(kIdsTransferRoot), kImgTransfer);
    m_tree.SetItemData(m_itemTransfer.m_hItem, DWORD_PTR(&doc->TransferRoot()));
    AddSubfolders(m_itemTransfer, &doc->TransferRoot());
    // Sorted before the printer groups are appended, so those stay below the plain folders and
    // keep the document's order.
    m_tree.SortChildren(m_itemTransfer.m_hItem);
    m_bTransferShown = 1;
    // The first set with a missing name ends the loop, so later sets are not shown.
    for (int i = 0; i < doc->GetPrinterSetCount() && i < kMaxTreePrinters; ++i)
        if (!BuildPrinterGroup(i, false))
            break;
    m_tree.Expand(m_itemTransfer.m_hItem, TVE_EXPAND);
    m_itemSelected = m_itemUnclassified;
    return true;
}

// Needs a document and a valid library item, and the position must be a child of that item or a
// TVI_ constant. The caller stores the returned item in m_itemFilter; the three inner items are
// stored here.
CTreeItemRef CFolderView::InsertFilterGroup(HTREEITEM after)
{
    CShelverDoc* doc = GetDocument();
    CTreeItemRef filter = m_itemLibrary.InsertChild(vx::LoadStringOrEmpty(kIdsFilter), kImgFilter, after);
    m_tree.SetItemData(filter.m_hItem, DWORD_PTR(&doc->FilterRoot()));
    m_itemLbl = filter.InsertChildLast(vx::LoadStringOrEmpty(kIdsLbl), kImgLbl);
    m_itemCsv = filter.InsertChildLast(vx::LoadStringOrEmpty(kIdsCsv), kImgCsv);
    m_itemBmp = filter.InsertChildLast(vx::LoadStringOrEmpty(kIdsBmp), kImgBmp);
    // The indexes 0, 1 and 2 of FilterFolder stand for labels, CSV files and bitmaps, in the order
    // of the items above.
    m_tree.SetItemData(m_itemLbl.m_hItem, DWORD_PTR(&doc->FilterFolder(0)));
    m_tree.SetItemData(m_itemCsv.m_hItem, DWORD_PTR(&doc->FilterFolder(1)));
    m_tree.SetItemData(m_itemBmp.m_hItem, DWORD_PTR(&doc->FilterFolder(2)));
    m_bFilterShown = 1;
    return filter;
}

// The PC, settings and backup items of printer i; false when a node has no name.
bool CFolderView::BuildPrinterGroup(int i, bool expandChildren)
{
    CShelverDoc* doc = GetDocument();
    ct::PrinterFolderSet& set = doc->PrinterSet(i);
    if (set.pc.name.IsEmpty())
        return false;
    const CString printer = set.pc.name.Mid(PrefixLength(ct::kPcPrefix));
    m_itemPrinter[i] = m_itemTransfer.InsertChildLast(FormatString(kIdsPcFolder, printer), kImgPc);
    m_tree.SetItemData(m_itemPrinter[i].m_hItem, DWORD_PTR(&set.pc));
    AddSubfolders(m_itemPrinter[i], &set.pc);
    // AddSubfolders sorts below each item it adds but not the level it adds to, so that is done
    // here. The settings and backup items come afterwards and therefore stay at the end.
    m_tree.SortChildren(m_itemPrinter[i].m_hItem);
    bool ok = true;
    // A missing settings name also skips the backup folder. The PC item stays in the tree even
    // though the result is false.
    if (set.config.name.IsEmpty()) {
        ok = false;
    } else {
        m_itemPrinterSettings[i] = m_itemPrinter[i].InsertChildLast(vx::LoadStringOrEmpty(kIdsSettingsFolder), kImgSettings);
        m_tree.SetItemData(m_itemPrinterSettings[i].m_hItem, DWORD_PTR(&set.config));
        AddSubfolders(m_itemPrinterSettings[i], &set.config);
        if (expandChildren)
            m_tree.Expand(m_itemPrinterSettings[i].m_hItem, TVE_EXPAND);
        else
            m_tree.SortChildren(m_itemPrinterSettings[i].m_hItem);
        if (set.backup.name.IsEmpty()) {
            ok = false;
        } else {
            m_itemPrinterBackup[i] = m_itemPrinter[i].InsertChildLast(vx::LoadStringOrEmpty(kIdsBackupFolder), kImgBackup);
            m_tree.SetItemData(m_itemPrinterBackup[i].m_hItem, DWORD_PTR(&set.backup));
            AddSubfolders(m_itemPrinterBackup[i], &set.backup);
            if (expandChildren)
                m_tree.Expand(m_itemPrinterBackup[i].m_hItem, TVE_EXPAND);
            else
                m_tree.SortChildren(m_itemPrinterBackup[i].m_hItem);
        }
    }
    m_tree.Expand(m_itemPrinter[i].m_hItem, TVE_EXPAND);
    // Set for an incomplete group too, so UpdatePrinterFolders knows there is an item to delete.
    m_bPrinterShown[i] = 1;
    return ok;
}

// Works depth first: each child gets an item with its node as data, then its own subfolders, and
// is sorted once they are all there.
void CFolderView::AddSubfolders(const CTreeItemRef& item, FolderNode* node)
{
    if (!node || item.IsNull())
        return;
    for (FolderNode* child : node->children) {
        // A child that is the node itself or its parent would make the recursion endless. The loop
        // stops there, so the siblings after it are not added either.
        if (!child || child == node || child == node->parent)
            break;
        CTreeItemRef sub = item.InsertChildLast(LastComponent(child->name), kImgFolder);
        m_tree.SetItemData(sub.m_hItem, DWORD_PTR(child));
        AddSubfolders(sub, child);
        m_tree.SortChildren(sub.m_hItem);
    }
}

// Deleting an item takes its descendants along, but only the reference passed in is cleared. The
// caller has to clear those that pointed below it.
void CFolderView::DeleteItem(CTreeItemRef& item)
{
    if (!item.IsNull())
        m_tree.DeleteItem(item.m_hItem);
    Clear(item);
}

// The filter group is shown in transfer mode and removed otherwise. m_bFilterShown makes a
// repeated call do nothing.
void CFolderView::UpdateFilterFolders()
{
    CShelverDoc* doc = GetDocument();
    if (!doc || m_itemLibrary.IsNull())
        return;
    if (ct::IsTransferMode()) {
        // Placed right after the unclassified folder, where BuildTree puts it as well, so
        // switching modes does not change the order.
        if (!m_bFilterShown)
            m_itemFilter = InsertFilterGroup(m_itemUnclassified.m_hItem ? m_itemUnclassified.m_hItem : TVI_FIRST);
        return;
    }
    if (!m_bFilterShown)
        return;
    // Asked before the deletion, because the node is read from the selected item, which may be one
    // of those about to go.
    const bool inside = doc->GetFolderKind(NodeOf(m_itemSelected)) == ct::kKindFilter;
    DeleteItem(m_itemFilter);
    Clear(m_itemLbl);
    Clear(m_itemCsv);
    Clear(m_itemBmp);
    m_bFilterShown = 0;
    // Only the reference moves here; RefreshTree sees that it differs from the caret and makes the
    // selection.
    if (inside)
        m_itemSelected = m_itemUnclassified;
}

// Brings the transfer side in line with the mode and the chosen printer, adding or deleting just
// the groups whose state differs. False means there is no document or a printer set lacks a name.
bool CFolderView::UpdatePrinterFolders()
{
    CShelverDoc* doc = GetDocument();
    if (!doc)
        return false;
    const bool transfer = ct::IsTransferMode();
    bool moveSelection = false;
    if (transfer && !m_bTransferShown) {
        m_itemTransfer = CTreeItemRef(nullptr, &m_tree).InsertChildLast(vx::LoadStringOrEmpty(kIdsTransferRoot), kImgTransfer);
        m_tree.SetItemData(m_itemTransfer.m_hItem, DWORD_PTR(&doc->TransferRoot()));
        AddSubfolders(m_itemTransfer, &doc->TransferRoot());
        m_tree.SortChildren(m_itemTransfer.m_hItem);
        m_bTransferShown = 1;
    } else if (!transfer && m_bTransferShown) {
        // Has to be known before the item goes, as the side is worked out from the selected item's
        // node.
        moveSelection = doc->GetFolderSide(NodeOf(m_itemSelected)) == 1;
        DeleteItem(m_itemTransfer);
        // Everything below the transfer item went with it, so all these references are dead. The
        // entry count is reset too, or UpdateTransferPrinters would look for entries that no
        // longer exist.
        Clear(m_itemPrinterEntry);
        for (int i = 0; i < kMaxTreePrinters; ++i) {
            Clear(m_itemPrinter[i]);
            Clear(m_itemPrinterSettings[i]);
            Clear(m_itemPrinterBackup[i]);
            m_bPrinterShown[i] = 0;
        }
        m_bTransferShown = 0;
        m_nPrinterEntries = 0;
    }
    CString chosen;
    const bool one = OnePrinterChosen(&chosen);
    const CString selectedFirst = FirstComponent(doc->GetFolderPath(NodeOf(m_itemSelected)));
    bool ok = true;
    for (int i = 0; i < doc->GetPrinterSetCount() && i < kMaxTreePrinters; ++i) {
        ct::PrinterFolderSet& set = doc->PrinterSet(i);
        const CString printer = set.pc.name.Mid(PrefixLength(ct::kPcPrefix));
        // With no printer chosen every set is wanted; with one chosen, only the set of that name.
        // Outside transfer mode none is.
        const bool wanted = transfer && (!one || printer == chosen);
        if (!wanted && m_bPrinterShown[i]) {
            // The PC, settings and backup names all consist of a prefix and the printer's name, so
            // looking for that name in the first path component catches a selection in any of the
            // three.
            if (!printer.IsEmpty() && selectedFirst.Find(printer) >= 0 && doc->GetFolderSide(NodeOf(m_itemSelected)) == 1)
                moveSelection = true;
            DeleteItem(m_itemPrinter[i]);
            Clear(m_itemPrinterSettings[i]);
            Clear(m_itemPrinterBackup[i]);
            m_bPrinterShown[i] = 0;
        } else if (wanted && !m_bPrinterShown[i]) {
            if (!BuildPrinterGroup(i, true)) {
                // The remaining sets are left as they are.
                ok = false;
                break;
            }
        }
        if (transfer && !m_itemTransfer.IsNull())
            m_tree.Expand(m_itemTransfer.m_hItem, TVE_EXPAND);
    }
    if (moveSelection)
        m_itemSelected = m_itemUnclassified;
    return ok;
}

// Replaces the printer entries at the end of the transfer side. They all carry the same node, so
// only the item text tells one printer from another. TRUE does not mean that entries were added:
// it is also returned outside transfer mode.
BOOL CFolderView::UpdateTransferPrinters(FolderNode* node, const std::vector<vx::xfer::TransferPrinterEntry>& printers)
{
    // The tree is the UI thread's: a call from another thread (the printer poll) is handed to
    // it, which rebuilds from the transfer manager's list.
    if (GetSafeHwnd() && GetWindowThreadProcessId(GetSafeHwnd(), nullptr) != GetCurrentThreadId()) {
        // Posted, not sent, so the calling thread does not wait for the UI and may hold the
        // transfer lock that RebuildTransferPrinters takes. The arguments are dropped; the handler
        // fetches the list anew.
        PostMessage(WM_VX_PRINTERS_CHANGED);
        return TRUE;
    }
    // The first call of the process finds no entries of an earlier one.
    static bool firstCall = true;
    const bool first = firstCall;
    firstCall = false;
    Quiet quiet(g_quiet);
    if (!first && m_nPrinterEntries > 0 && !m_itemPrinterEntry.IsNull()) {
        CTreeItemRef last = m_itemPrinterEntry;
        for (int n = 0; n < m_nPrinterEntries && !last.IsNull(); ++n) {
            // Fetched before the deletion, since a deleted item can no longer be asked for its
            // neighbour.
            CTreeItemRef previous = last.GetPrevSibling();
            // The walk goes back from the last entry by the stored count. An item carrying another
            // node is passed over, so a folder standing among the entries survives.
            if (NodeOf(last) == node || (GetDocument() && NodeOf(last) == &GetDocument()->PrinterContentsRoot()))
                m_tree.DeleteItem(last.m_hItem);
            last = previous;
        }
    }
    Clear(m_itemPrinterEntry);
    m_nPrinterEntries = 0;
    if (!ct::IsTransferMode() || m_itemTransfer.IsNull())
        return TRUE;
    CString chosen;
    const bool one = OnePrinterChosen(&chosen);
    int count = 0;
    for (const auto& printer : printers) {
        const CString name = printer.name.Left(256);
        // The choice is compared by driver, with the queue name standing in when no driver is
        // known. Two queues using the chosen driver are both shown.
        const CString driver = printer.driver.IsEmpty() ? name : printer.driver;
        if (one && chosen != driver)
            continue;
        if (m_itemLibrary.IsNull())
            return FALSE;
        const int image = vx::xfer::IsStandardTcpIpPort(printer.port) ? kImgSettings : kImgPrinterEntry;
        // After the loop this refers to the last entry. Together with the count it is what the
        // next call starts its walk from.
        m_itemPrinterEntry = m_itemTransfer.InsertChildLast(name, image);
        m_tree.SetItemData(m_itemPrinterEntry.m_hItem, DWORD_PTR(node));
        AddSubfolders(m_itemPrinterEntry, node);
        ++count;
    }
    m_nPrinterEntries = count;
    return TRUE;
}

LRESULT CFolderView::OnPrintersChangedMessage(WPARAM, LPARAM)
{
    RebuildTransferPrinters();
    return 1;
}

void CFolderView::RebuildTransferPrinters()
{
    CShelverDoc* doc = GetDocument();
    if (!doc)
        return;
    // A selected entry is chosen again by its printer's name (the old item goes).
    const bool onEntry = NodeOf(m_itemSelected) == &doc->PrinterContentsRoot();
    // Read now, because the rebuild deletes the item and its text with it.
    const CString selectedName = onEntry ? m_itemSelected.GetText() : CString();
    {
        Quiet quiet(g_quiet);
        std::vector<vx::xfer::TransferPrinterEntry> list;
        {
            // The list is copied under the lock, which is released before the tree is touched.
            std::lock_guard lock(vx::xfer::TransferLock());
            list = vx::xfer::GetTransferManager().TransferPrinters();
        }
        UpdateTransferPrinters(&doc->PrinterContentsRoot(), list);
        if (onEntry) {
            CTreeItemRef again;
            // The text decides, as the entries share one node. If two have the same text, the last
            // one is taken.
            for (CTreeItemRef c = m_itemTransfer.GetChild(); !c.IsNull(); c = c.GetNextSibling())
                if (NodeOf(c) == &doc->PrinterContentsRoot() && c.GetText() == selectedName)
                    again = c;
            // A printer that is gone leaves the unclassified folder selected. This still happens
            // quietly, so the file list is not refreshed from here.
            m_itemSelected = again.IsNull() ? m_itemUnclassified : again;
            m_tree.SelectItem(m_itemSelected.m_hItem);
        }
    }
}

// Applies mode and printer choice to the tree, after a full rebuild if asked. The steps keep their
// order because the printer entries are appended after the printer groups.
BOOL CFolderView::RefreshTree(BOOL bRebuild)
{
    CShelverDoc* doc = GetDocument();
    {
        // Held while the manager's list is read in place. The block ends before the selection
        // below, because OnSelChanged takes the same lock for a printer entry.
        std::lock_guard lock(vx::xfer::TransferLock());
        Quiet quiet(g_quiet);
        if (bRebuild)
            BuildTree();
        UpdateFilterFolders();
        UpdatePrinterFolders();
        if (doc)
            UpdateTransferPrinters(&doc->PrinterContentsRoot(), vx::xfer::GetTransferManager().TransferPrinters());
        m_tree.Invalidate(TRUE);
    }
    // A selection that went with its group (or the rebuild) is made again, told as a change,
    // so the file list shows the folder now selected.
    TVITEM probe{};
    // Asks for nothing but the handle, so the call only tells whether the tree still knows the
    // item.
    probe.mask = TVIF_HANDLE;
    probe.hItem = m_itemSelected.m_hItem;
    if (m_itemSelected.IsNull() || !m_tree.GetItem(&probe))
        m_itemSelected = m_itemUnclassified;
    const CTreeItemRef caret = m_tree.GetSelectedItem();
    if (!m_itemSelected.IsNull() && caret != m_itemSelected) {
        const CTreeItemRef target = m_itemSelected;
        // Put back to the caret, so that the notification for the new item is what moves the
        // member on.
        m_itemSelected = caret;
        m_tree.SelectItem(target.m_hItem);
    }
    if (HandleStartRequest())
        m_tree.SelectItem(m_itemSelected.m_hItem);
    return TRUE;
}

// Lookups -------------------------------------------------------------------------------------

CTreeItemRef CFolderView::FindTopItemByPath(const CString& path) const
{
    // Only the first component is compared. The filter and printer items count as starting points
    // although they lie deeper in the tree, because internal paths begin with their node names and
    // not with the folder above them.
    const CString first = FirstComponent(path);
    auto matches = [&](const CTreeItemRef& item) {
        FolderNode* node = NodeOf(item);
        return node && node->name == first;
    };
    for (const CTreeItemRef* item : {&m_itemDeleted, &m_itemUnclassified, &m_itemLibrary, &m_itemFind})
        if (matches(*item))
            return *item;
    for (const CTreeItemRef* item : {&m_itemFilter, &m_itemLbl, &m_itemCsv, &m_itemBmp})
        if (matches(*item))
            return *item;
    CShelverDoc* doc = GetDocument();
    if (doc && ct::IsTransferMode()) {
        CString chosen;
        const bool one = OnePrinterChosen(&chosen);
        for (int i = 0; i < doc->GetPrinterSetCount() && i < kMaxTreePrinters; ++i) {
            // A printer hidden by the current choice has no items to offer, so its set is skipped.
            if (one && doc->PrinterSet(i).pc.name.Mid(PrefixLength(ct::kPcPrefix)) != chosen)
                continue;
            for (const CTreeItemRef* item : {&m_itemPrinter[i], &m_itemPrinterSettings[i], &m_itemPrinterBackup[i]})
                if (matches(*item))
                    return *item;
        }
    }
    return CTreeItemRef();
}

// Goes down one level per round. For "A\B\C" it starts at item A, finds child B by "A\B", goes on
// with the prefix "A\B\" and returns C when the lengths agree. A path that leads nowhere gives the
// unclassified folder.
CTreeItemRef CFolderView::FindItemByPath(const CString& path) const
{
    CTreeItemRef item = FindTopItemByPath(path);
    if (item.IsNull())
        return m_itemUnclassified;
    CString prefix = NodeOf(item)->name;
    if (path == prefix)
        return item;
    prefix += u"\\";
    for (;;) {
        bool descended = false;
        for (CTreeItemRef child = item.GetChild(); !child.IsNull(); child = child.GetNextSibling()) {
            FolderNode* node = NodeOf(child);
            if (!node)
                continue;
            const CString candidate = prefix + LastComponent(node->name);
            if (path.Left(candidate.GetLength()) != candidate)
                continue;
            if (path.GetLength() == candidate.GetLength())
                return child;
            // The separator is checked because a name can begin like another: for "A\Blue" the
            // child B passes the first test with "A\B" but fails here, and the search goes on to
            // its siblings.
            if (path.Left(candidate.GetLength() + 1) == candidate + u"\\") {
                item = child;
                prefix = candidate + u"\\";
                descended = true;
                break;
            }
        }
        if (!descended)
            return m_itemUnclassified;
    }
}

FolderNode* CFolderView::GetSelectedFolder() const { return NodeOf(m_itemSelected); }
FolderNode* CFolderView::GetContextFolder() const { return NodeOf(m_itemContext); }

CString CFolderView::GetSelectedFolderPath(BOOL bForList) const
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = NodeOf(m_itemSelected);
    CShelverView* list = GetShelverView();
    if (!doc || !list || !node)
        return CString();
    // The search results come from several folders, so for the list the path is that of the first
    // selected row instead of the results folder.
    if (bForList && node == &doc->FindRoot())
        return list->GetFirstSelectedFolderPath();
    return doc->GetFolderPath(node);
}

CString CFolderView::GetSelectedFolderDisplayPath() const { return GetFolderDisplayPath(GetSelectedFolderPath(FALSE)); }

// An empty path selects the item m_itemSelected already names. An unknown one selects the
// unclassified folder, through FindItemByPath.
void CFolderView::SelectFolderByPath(const CString& path)
{
    if (!path.IsEmpty())
        m_itemSelected = FindItemByPath(path);
    m_tree.SelectItem(m_itemSelected.m_hItem);
}

// Changes only what the item points to, not its text. The node has to stay alive as long as the
// item does.
void CFolderView::SetSelectedFolderData(FolderNode* node)
{
    if (!m_itemSelected.IsNull())
        m_tree.SetItemData(m_itemSelected.m_hItem, DWORD_PTR(node));
}

// Imports the label the program was started with. True tells the caller to select m_itemSelected,
// which then names the printer's settings folder, or the unclassified folder if the tree has no
// such item.
bool CFolderView::HandleStartRequest()
{
    CShelverApp* app = GetShelverApp();
    CShelverDoc* doc = GetDocument();
    if (m_bRequestHandled || !app || !doc || app->RequestPrinterName.IsEmpty() || app->RequestLabelPath.IsEmpty())
        return false;
    // "Tag.LBX" gives "LBX", which passes because case is ignored. Another extension leaves the
    // request unhandled.
    const CString ext = app->RequestLabelPath.Mid(app->RequestLabelPath.ReverseFind(u'.') + 1);
    if (ext.CompareNoCase(u"lbl") != 0 && ext.CompareNoCase(u"lbx") != 0)
        return false;
    // Set before the printer is opened, so a printer lacking the capability bit or a failed import
    // is not tried again at the next update.
    m_bRequestHandled = 1;
    CVXPrinterEx printer;
    printer.OpenByName(app->RequestPrinterName, 0);
    if (!(printer.GetCapabilityWord() & 0x4000))
        return false;
    // The printer folders bear the driver's name (a queue is named by its user), so the
    // settings folder of the queue's model is found by that name.
    const CString target = CString(ct::kConfigPrefix) + CString(printer.DriverName());
    m_itemSelected = FindItemByPath(target);
    // Each import depends on the one before: the label goes to the settings folder, then to the
    // unclassified folder, and the CSV file follows only if both worked. The result speaks for the
    // label alone, so a failed CSV import does not change it.
    const bool inTarget = doc->ImportFileRecord(app->RequestLabelPath, target) != 0;
    const bool inLibrary = inTarget && doc->ImportFileRecord(app->RequestLabelPath, ct::kUnclassifiedName) != 0;
    if (inLibrary && !app->RequestCsvPath.IsEmpty() && doc->ImportFileRecord(app->RequestCsvPath, target))
        doc->ImportFileRecord(app->RequestCsvPath, ct::kUnclassifiedName);
    return inLibrary;
}

// Selection ----------------------------------------------------------------------------------

void CFolderView::OnSelChanged(HTREEITEM previous)
{
    const CTreeItemRef caret = m_tree.GetSelectedItem();
    // The view is changing the tree itself: the selection is kept in step, but nobody is told.
    if (g_quiet) {
        if (!caret.IsNull())
            m_itemSelected = caret;
        return;
    }
    // The item the tree left, not m_itemSelected: SelectFolderByPath sets that to the new item
    // first, and the list must still follow (the search results chosen after a search).
    if (caret.m_hItem == previous)
        return;
    m_itemSelected = caret;
    // Sent, not posted, so the main window has dealt with it before the node is read and the list
    // refreshed.
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_VX_PRINTERS_CHANGED);
    CShelverDoc* doc = GetDocument();
    CShelverView* list = GetShelverView();
    FolderNode* node = NodeOf(m_itemSelected);
    if (list && doc && node) {
        if (node == &doc->PrinterContentsRoot()) {
            // The lock covers just this call and is free again before the list is refreshed. The
            // item text is used because it alone names the printer.
            std::lock_guard lock(vx::xfer::TransferLock());
            vx::xfer::GetTransferManager().SetTransferPrinter(m_itemSelected.GetText());
        }
        const int kind = doc->GetFolderKind(node);
        const bool transferKinds = kind == ct::kKindPrinterConfig || kind == ct::kKindPrinterBackup ||
                                   kind == ct::kKindPrinterContents;
        list->RefreshItems(transferKinds ? -2 : 0, true, true);
    }
    AdjustFindMenu();
}

// Sorting by folder is offered only while the search results are selected, the one view that mixes
// folders. The command is inserted or deleted as the selection changes.
void CFolderView::AdjustFindMenu()
{
    CWnd* main = AfxGetMainWnd();
    CMenu* menu = main ? main->GetMenu() : nullptr;
    CShelverDoc* doc = GetDocument();
    if (!menu || !doc)
        return;
    HMENU owner = nullptr;
    UINT position = 0;
    const bool has = vx::FindMenuCommand(menu->GetSafeHmenu(), kCmdSortByFolder, &owner, &position);
    if (NodeOf(m_itemSelected) == &doc->FindRoot()) {
        // The text is known only after the command has been removed once, so an empty one means
        // there is nothing to put back. It goes in before kCmdSortFirst.
        if (!has && !m_strSortByFolderText.IsEmpty())
            menu->InsertMenu(kCmdSortFirst, MF_BYCOMMAND | MF_STRING, kCmdSortByFolder, m_strSortByFolderText);
    } else if (has) {
        // The menu's own text is saved before the first removal; it could not be read once the
        // command is gone.
        if (m_strSortByFolderText.IsEmpty())
            menu->GetMenuString(kCmdSortByFolder, m_strSortByFolderText, MF_BYCOMMAND);
        menu->DeleteMenu(kCmdSortByFolder, MF_BYCOMMAND);
    }
}
