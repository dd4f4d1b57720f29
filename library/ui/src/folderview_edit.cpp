// The folder tree's editing: renames, new folders, deletion, the context menu and properties,
// folder drags, drops and paste, and the command states.
#include "vx/archive/folderview.h"

#include "folderview_internal.h"
#include "vx/archive/folderproptydlg.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/base/datetime.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/libtransfer/transfer.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/ctl.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dragimage.h"
#include "vx/ui/dropblock.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtWidgets/QLineEdit>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ct = vx::contents;
using namespace vx::archive;

// Turns keys, menu commands, label edits, drags and clipboard data into changes of the document's
// folders, and keeps the tree control in step with them. Tree items carry a raw FolderNode pointer
// as their data, so the handlers go from item to node, ask the document for its kind, and then
// change both sides. In a drag, DragDecision picks the effect and stores the keys, OnDrop carries
// the change out, and OnBeginDrag removes the moved folder's old item. m_itemSelected is shared
// state: drops and paste take their source or target from it, while context commands use
// m_itemContext.
BEGIN_MESSAGE_MAP(CFolderView, CTreeView)
    ON_WM_CREATE()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyMessage)
    ON_MESSAGE(WM_VX_PRINTERS_CHANGED, OnPrintersChangedMessage)
    ON_WM_CONTEXTMENU()
    ON_COMMAND(kCmdProperties, OnFolderProperties)
    ON_UPDATE_COMMAND_UI(kCmdProperties, OnUpdateFolderProperties)
    ON_COMMAND(kCmdCtxProperties, OnContextFolderProperties)
    ON_COMMAND(kCmdRename, OnRenameSelected)
    ON_COMMAND(kCmdCtxRename, OnRenameContext)
    ON_UPDATE_COMMAND_UI(kCmdRename, OnUpdateRename)
    ON_UPDATE_COMMAND_UI(kCmdCtxRename, OnUpdateRename)
    ON_COMMAND(kCmdDelete, OnDeleteSelected)
    ON_COMMAND(kCmdCtxDelete, OnDeleteContext)
    ON_UPDATE_COMMAND_UI(kCmdDelete, OnUpdateDelete)
    ON_UPDATE_COMMAND_UI(kCmdCtxDelete, OnUpdateDelete)
    ON_COMMAND(kCmdNewFolder, OnNewSelected)
    ON_COMMAND(kCmdCtxNewFolder, OnNewContext)
    ON_UPDATE_COMMAND_UI(kCmdNewFolder, OnUpdateNewFolder)
    ON_UPDATE_COMMAND_UI(kCmdCtxNewFolder, OnUpdateNewFolder)
    ON_COMMAND(ID_EDIT_PASTE, OnPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
END_MESSAGE_MAP()

namespace {

// Counts UTF-16 units, not bytes. It limits both the path in a folder drag block and each wide
// name in a file entry block.
constexpr int kMaxEntryChars = 1024;
constexpr UINT kVkF2 = 0x71;

// Takes the text after the last dot, so "part.tq3" gives "tq3", and a name without a dot gives an
// empty string. The case is kept, so callers compare with CompareNoCase.
CString Ext(const CString& path)
{
    const int dot = path.ReverseFind(u'.');
    return dot < 0 ? CString() : path.Mid(dot + 1);
}

// An entry "folder\name|file": its three parts; false when it has no bar or no backslash.
bool SplitEntry(const CString& entry, CString& folder, CString& name, CString& file)
{
    const int bar = entry.Find(u'|');
    if (bar < 0)
        return false;
    const CString left = entry.Left(bar);
    file = entry.Mid(bar + 1);
    const int slash = left.ReverseFind(u'\\');
    if (slash < 0)
        return false;
    folder = left.Left(slash);
    name = left.Mid(slash + 1);
    return true;
}

bool CtrlHeld(DWORD keyState) { return (keyState & MK_CONTROL) != 0; }

} // namespace

// The folder drag block --------------------------------------------------------------------------

std::vector<BYTE> MakeFolderDragBlock(const CString& folderPath)
{
    const DWORD pid = DWORD(::getpid());
    const DWORD length = DWORD(folderPath.GetLength());
    // The extra unit is the end mark, which the zero fill supplies. A path of 3 units needs 8 + (3
    // + 1) * 2 = 16 bytes.
    std::vector<BYTE> block(8 + (size_t(length) + 1) * 2, 0);
    std::memcpy(block.data(), &pid, 4);
    std::memcpy(block.data() + 4, &length, 4);
    std::memcpy(block.data() + 8, folderPath.GetString(), size_t(length) * 2);
    return block;
}

// Checks everything before it writes folderPath, so a refused block leaves the caller's string as
// it was. Callers then look the path up in the document, because the block carries no node
// pointer.
bool ReadFolderDragBlock(const BYTE* block, size_t size, CString& folderPath)
{
    // Ten bytes are the two header fields plus the zero unit. A smaller block could not be read
    // for its header and end mark.
    if (!block || size < 10)
        return false;
    DWORD pid = 0, length = 0;
    // memcpy is used because the bytes need not be aligned for a DWORD.
    std::memcpy(&pid, block, 4);
    std::memcpy(&length, block + 4, 4);
    // Only this process's own drags name its folders.
    if (pid != DWORD(::getpid()) || length == 0 || length > DWORD(kMaxEntryChars) || (size - 8) / 2 < size_t(length) + 1)
        return false;
    std::u16string text(length, u'\0');
    std::memcpy(text.data(), block + 8, size_t(length) * 2);
    char16_t end = 0;
    std::memcpy(&end, block + 8 + size_t(length) * 2, 2);
    // A zero inside the path would make the stated length and the zero-ended text disagree, so
    // such a block is refused as well.
    if (end != 0 || text.find(u'\0') != std::u16string::npos)
        return false;
    folderPath = CString(text);
    return true;
}

// Reads a DROPFILES block into "folder\name|file" entries for SplitEntry. For wide names, true
// means at least one entry was found, and every false return from that part leaves the list empty.
bool ParseFileEntryBlock(const BYTE* block, size_t size, std::vector<CString>& entries)
{
    entries.clear();
    DROPFILES header{};
    if (!block || size < sizeof header)
        return false;
    std::memcpy(&header, block, sizeof header);
    // The list's own cut, copy and drag write 8-bit names.
    if (!header.fWide)
        return vx::ReadDropBlock(std::vector<BYTE>(block, block + size), entries);
    // Wide names from an offset inside the block, each ended by a zero, the list by another.
    if (header.pFiles < sizeof header || header.pFiles >= size || (size - header.pFiles) % 2 != 0)
        return false;
    const size_t count = (size - header.pFiles) / 2;
    std::u16string units(count, u'\0');
    std::memcpy(units.data(), block + header.pFiles, count * 2);
    size_t at = 0;
    // Each round takes one name. For the units "ab",0,"c",0,0 the zeros are found at 2 and 4, then
    // at = 5 meets a zero at once, which ends the list with two entries.
    for (;;) {
        if (at >= count)
            break;
        const size_t zero = units.find(u'\0', at);
        if (zero == std::u16string::npos)
            break;
        // An empty name is the end mark of the list. If it comes first, there are no entries and
        // the block counts as unusable.
        if (zero == at)
            return !entries.empty();
        if (zero - at > size_t(kMaxEntryChars))
            break;
        entries.emplace_back(units.substr(at, zero - at));
        at = zero + 1;
    }
    // No end of the list inside the block, or a name past the limit: nothing is taken.
    entries.clear();
    return false;
}

// Node tests -----------------------------------------------------------------------------------

bool CFolderView::IsFilterGroup(FolderNode* node) const
{
    CShelverDoc* doc = GetDocument();
    return doc && node &&
           (node == &doc->FilterRoot() || node == &doc->FilterFolder(0) || node == &doc->FilterFolder(1) ||
            node == &doc->FilterFolder(2));
}

bool CFolderView::IsSettingsFolder(FolderNode* node) const { return GetDocument() && GetDocument()->IsPrinterConfigFolder(node); }
bool CFolderView::IsBackupFolder(FolderNode* node) const { return GetDocument() && GetDocument()->IsPrinterBackupFolder(node); }
bool CFolderView::IsPcFolder(FolderNode* node) const { return GetDocument() && GetDocument()->IsPrinterFolder(node); }

// Gathers the fixed nodes that are not the user's own folders: such a node is neither dragged nor
// moved. A null node gives false, so callers must test for null separately.
bool CFolderView::IsSpecialNode(FolderNode* node) const
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !node)
        return false;
    return node == &doc->LibraryRoot() || node == &doc->UnclassifiedRoot() || IsFilterGroup(node) ||
           node == &doc->DeletedRoot() || node == &doc->FindRoot() || node == &doc->TransferRoot() ||
           node == &doc->PrinterContentsRoot() || IsPcFolder(node) || IsSettingsFolder(node) || IsBackupFolder(node);
}

// Kind alone is not enough, because the top folder of a group can share the kind of the folders
// below it. The top nodes are therefore excluded by address or by their own test. Kinds not named
// here, among them deleted folders, cannot be renamed.
bool CFolderView::CanRename(FolderNode* node) const
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !node)
        return false;
    const int kind = doc->GetFolderKind(node);
    if (kind == ct::kKindUnclassified)
        return node != &doc->UnclassifiedRoot();
    if (kind == ct::kKindPrinterConfig || kind == ct::kKindPrinterBackup)
        return !IsSettingsFolder(node) && !IsBackupFolder(node);
    return false;
}

// Fixed nodes are matched first and everything else, null included, falls through to the plain
// folder image. The property dialogs take their picture from here too.
int CFolderView::GetFolderImage(FolderNode* node) const
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !node)
        return kImgFolder;
    if (node == &doc->LibraryRoot())
        return kImgLibrary;
    if (node == &doc->TransferRoot())
        return kImgTransfer;
    if (node == &doc->DeletedRoot())
        return kImgDeleted;
    if (node == &doc->UnclassifiedRoot())
        return kImgUnclassified;
    if (node == &doc->PrinterContentsRoot())
        return kImgSettings;
    if (node == &doc->FindRoot())
        return kImgFind;
    if (node == &doc->FilterRoot())
        return kImgFilter;
    for (int i = 0; i < 3; ++i)
        if (node == &doc->FilterFolder(i))
            return kImgLbl + i;
    if (IsPcFolder(node))
        return kImgPc;
    if (IsSettingsFolder(node))
        return kImgSettings;
    if (IsBackupFolder(node))
        return kImgBackup;
    return kImgFolder;
}

// Finds the printer whose backup node has this address. The result indexes m_itemPrinterBackup in
// NewBackupFolder, so the search stops at kMaxTreePrinters. Zero stands for the first printer and
// also for no match.
int CFolderView::PrinterIndexOfNode(FolderNode* node) const
{
    CShelverDoc* doc = GetDocument();
    for (int i = 0; doc && i < doc->GetPrinterSetCount() && i < kMaxTreePrinters; ++i)
        if (&doc->PrinterSet(i).backup == node)
            return i;
    return 0;
}

// Notifications and keys -----------------------------------------------------------------------

BOOL CFolderView::OnTreeNotify(NMHDR* hdr, LRESULT* result)
{
    *result = 0;
    switch (hdr->code) {
    case TVN_SELCHANGED:
        OnSelChanged(reinterpret_cast<const NMTREEVIEWW*>(hdr)->itemOld.hItem);
        return TRUE;
    // These are claimed with the result left at 0, which for TVN_SELCHANGING lets the selection
    // change go ahead.
    case TVN_SELCHANGING:
    case TVN_ITEMEXPANDED:
        return TRUE;
    case TVN_BEGINDRAG:
        OnBeginDrag(reinterpret_cast<NMTREEVIEW*>(hdr));
        return TRUE;
    case TVN_BEGINLABELEDIT:
        *result = OnBeginLabelEdit(reinterpret_cast<NMTVDISPINFO*>(hdr));
        return TRUE;
    case TVN_ENDLABELEDIT:
        *result = OnEndLabelEdit(reinterpret_cast<NMTVDISPINFO*>(hdr));
        return TRUE;
    case NM_RCLICK: {
        // The right-click notification carries no position, so the cursor is asked for it.
        // ShowContextMenu expects screen coordinates, which is what GetCursorPos gives.
        POINT pt{};
        GetCursorPos(&pt);
        ShowContextMenu(CPoint(pt.x, pt.y));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CFolderView::OnTreeKey(MSG* pMsg)
{
    // While a label is edited, the clipboard keys go to its edit, not to the tree.
    if (m_bEditingLabel && pMsg->message == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000)) {
        CEdit* edit = m_tree.GetEditControl();
        auto* line = edit ? qobject_cast<QLineEdit*>(edit->GetWidget()) : nullptr;
        const UINT vk = UINT(pMsg->wParam);
        if (line && (vk == 'C' || vk == 'V' || vk == 'X')) {
            if (vk == 'C')
                line->copy();
            else if (vk == 'V')
                line->paste();
            else
                line->cut();
            return TRUE;
        }
    }
    // Other keys are left to the label edit. Passing them on to the base class would let the tree
    // act on them in the middle of typing.
    if (m_bEditingLabel)
        return FALSE;
    return CTreeView::OnTreeKey(pMsg);
}

// Both keys work on the selected item, hence false for the context flag. The commands do their own
// checks, so a key on a fixed node has no effect.
void CFolderView::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_DELETE)
        DeleteFolderCommand(false);
    else if (nChar == kVkF2)
        BeginRename(false);
}

// WM_SYSKEYDOWN comes with Alt held, so this is Alt+Enter. Sending the command keeps the message
// map as the one way into OnFolderProperties.
void CFolderView::OnSysKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_RETURN)
        SendMessage(WM_COMMAND, kCmdProperties);
}

// Unpacks the raw message: the low word of lParam is the repeat count and the high word holds the
// key flags.
LRESULT CFolderView::OnSysKeyMessage(WPARAM wParam, LPARAM lParam)
{
    OnSysKeyDown(UINT(wParam), UINT(LOWORD(DWORD_PTR(lParam))), UINT(HIWORD(DWORD_PTR(lParam))));
    return 0;
}

// The given point is not used. The menu is placed at the selected item's label, at its left edge
// and half its height: a label with top 40 and height 16 puts it at y = 48. Without a selection or
// a visible label there is no menu.
void CFolderView::OnContextMenu(CWnd*, CPoint)
{
    if (m_itemSelected.IsNull())
        return;
    CRect r;
    if (!m_tree.GetItemRect(m_itemSelected.m_hItem, &r, TRUE))
        return;
    m_tree.ClientToScreen(&r);
    ShowContextMenu(CPoint(r.left, r.top + r.Height() / 2));
}

// Renaming -----------------------------------------------------------------------------------

void CFolderView::BeginRename(bool bContext)
{
    const CTreeItemRef item = Target(bContext);
    if (!item.IsNull() && CanRename(NodeOf(item)))
        m_tree.EditLabel(item.m_hItem);
}

LRESULT CFolderView::OnBeginLabelEdit(NMTVDISPINFO* info)
{
    // CanRename is asked again because an edit can start without BeginRename, as it does when
    // InsertFolderItem opens the label. Returning 1 cancels the edit.
    auto* node = reinterpret_cast<FolderNode*>(info->item.lParam);
    if (node && !CanRename(node))
        return 1;
    // Set only after the refusal above, since OnTreeKey holds keys back from the tree for as long
    // as this flag is on.
    m_bEditingLabel = 1;
    if (CEdit* edit = m_tree.GetEditControl())
        edit->LimitText(64);
    return 0;
}

// Returning 1 lets the control show the new text, and 0 keeps the old label. The document is asked
// first, so the label changes only when RenameFolder has succeeded.
LRESULT CFolderView::OnEndLabelEdit(NMTVDISPINFO* info)
{
    // Cleared before any return, so a cancelled or refused edit also gives the keys back to the
    // tree. A null text below means that the edit was cancelled.
    m_bEditingLabel = 0;
    if (!info->item.pszText)
        return 0;
    const CString text(info->item.pszText);
    // The trimmed copy serves only to find names made of blanks. RenameFolder gets the text as
    // typed, leading blanks included.
    CString trimmed = text;
    trimmed.TrimLeft();
    // The control has not applied the edit yet, so this is still the old label. Comparing both
    // labels stops a reserved folder from being renamed and another folder from taking a reserved
    // name.
    const CString current = m_tree.GetItemText(info->item.hItem);
    const CString refused[] = {vx::LoadStringOrEmpty(kIdsLibraryRoot), vx::LoadStringOrEmpty(kIdsUnclassified),
                               ct::kUnclassifiedName, vx::LoadStringOrEmpty(kIdsDeleted), ct::kDeletedName};
    bool bad = trimmed.IsEmpty();
    for (const CString& r : refused)
        bad = bad || (!r.IsEmpty() && (current == r || text == r));
    if (bad) {
        ct::RtlMessageBoxId(kIdpBadName, MB_OK | MB_ICONERROR);
        return 0;
    }
    CShelverDoc* doc = GetDocument();
    auto* node = reinterpret_cast<FolderNode*>(info->item.lParam);
    if (!doc || !node)
        return 0;
    return doc->RenameFolder(node, text, false, true) ? 1 : 0;
}

// New folders, deletion ------------------------------------------------------------------------

void CFolderView::NewFolder(bool bContext)
{
    CShelverDoc* doc = GetDocument();
    const CTreeItemRef item = Target(bContext);
    FolderNode* parent = NodeOf(item);
    if (!doc || !parent)
        return;
    // The root test catches folders at any depth, while the address tests catch only the fixed
    // nodes themselves.
    FolderNode* root = ct::GetRootNode(parent);
    if (parent == &doc->DeletedRoot() || parent == &doc->FindRoot() || IsFilterGroup(parent) ||
        parent == &doc->PrinterContentsRoot() || IsPcFolder(parent) || root == &doc->DeletedRoot() ||
        root == &doc->PrinterContentsRoot())
        return;
    const CString base = vx::LoadStringOrEmpty(kIdsNewFolder);
    CString name = base;
    // Counts up until the parent has no child of that name. With base "New" and both "New" and
    // "New(2)" present, the result is "New(3)".
    for (int n = 2; ct::FindChildFolder(parent, name); ++n)
        name.Format(u"%s(%d)", base.GetString(), n);
    FolderNode* node = doc->NewFolderNode(parent, name);
    if (node)
        InsertFolderItem(node, item, 0, true);
}

// Expects the node to be in its final place already, since node->parent decides where the item
// goes. New, deleted, dropped and backup folders all come through here, and the item ends up
// selected.
CTreeItemRef CFolderView::InsertFolderItem(FolderNode* node, const CTreeItemRef& parent, int, bool edit)
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !node)
        return CTreeItemRef();
    CTreeItemRef item;
    // Folders directly below the library root go right after the Unclassified item, and the parent
    // argument is not used for them.
    if (node->parent == &doc->LibraryRoot())
        item = m_itemLibrary.InsertChildAfter(node->name, m_itemUnclassified, kImgFolder);
    else
        item = parent.InsertChildLast(node->name.Mid(node->name.ReverseFind(u'\\') + 1), kImgFolder);
    if (item.IsNull())
        return item;
    // Must come before EditLabel, because OnBeginLabelEdit and OnEndLabelEdit take the node from
    // the item's data.
    m_tree.SetItemData(item.m_hItem, DWORD_PTR(node));
    AddSubfolders(item, node);
    m_tree.SelectItem(item.m_hItem);
    if (edit)
        m_tree.EditLabel(item.m_hItem);
    return item;
}

// Has two ways to end: a folder outside Deleted moves there without a question, while printer
// folders and folders already in Deleted are removed after the user confirms. OnUpdateDelete
// enables the command by similar kind tests, but the Delete key comes here directly, so the checks
// are made here too.
void CFolderView::DeleteFolderCommand(bool bContext)
{
    CShelverDoc* doc = GetDocument();
    CTreeItemRef item = Target(bContext);
    FolderNode* node = NodeOf(item);
    if (!doc || !node)
        return;
    // Built while the item still exists, because its label is part of the question.
    const CString question = FormatString(kIdpDeleteFolder, item.GetText());
    if (node == &doc->UnclassifiedRoot() || node == &doc->DeletedRoot() || IsSettingsFolder(node) || IsBackupFolder(node))
        return;
    const int kind = doc->GetFolderKind(node);
    if (kind == ct::kKindPrinterConfig || kind == ct::kKindPrinterBackup) {
        if (ct::RtlMessageBox(question, MB_OKCANCEL) != IDOK)
            return;
        // The item goes before its node, so no tree item is left pointing at a folder the document
        // has removed.
        m_tree.DeleteItem(item.m_hItem);
        doc->DeleteFolder(node);
        return;
    }
    if (kind != ct::kKindUnclassified && kind != ct::kKindDeleted)
        return;
    if (ct::GetRootNode(node) != &doc->DeletedRoot()) {
        // The item cannot be moved, so it is deleted and made again under Deleted. The node itself
        // is kept by the move, and InsertFolderItem rebuilds the subfolder items from it.
        m_tree.DeleteItem(item.m_hItem);
        doc->MoveFolderToDeleted(node);
        doc->UpdateDeletedState();
        InsertFolderItem(node, m_itemDeleted, 0, false);
        return;
    }
    if (ct::RtlMessageBox(question, MB_OKCANCEL) != IDOK)
        return;
    m_tree.DeleteItem(item.m_hItem);
    doc->DeleteFolder(node);
    doc->UpdateDeletedState();
}

// Replaces the whole Deleted item instead of removing its children one by one. The root node stays
// the same and only the tree item is new.
void CFolderView::EmptyDeletedContents()
{
    CShelverDoc* doc = GetDocument();
    if (!doc || m_itemDeleted.IsNull())
        return;
    doc->EmptyDeletedContents();
    // The new item is inserted while the old one still exists, because the old one marks the
    // position.
    CTreeItemRef fresh = m_itemLibrary.InsertChildAfter(vx::LoadStringOrEmpty(kIdsDeleted), m_itemDeleted, kImgDeleted);
    m_tree.SetItemData(fresh.m_hItem, DWORD_PTR(&doc->DeletedRoot()));
    // Must be tested before the old item is deleted and m_itemDeleted is replaced; after that the
    // comparison would say nothing about the old selection.
    const bool wasSelected = m_itemSelected == m_itemDeleted;
    m_tree.DeleteItem(m_itemDeleted.m_hItem);
    m_itemDeleted = fresh;
    if (wasSelected) {
        m_itemSelected = fresh;
        m_tree.SelectItem(fresh.m_hItem);
    }
    if (CShelverView* list = GetShelverView())
        list->RefreshItems(0, true, true);
    ct::RtlMessageBoxId(kIdpDeletedEmptied, MB_OK);
}

// Names the folder after the given time and opens its label for editing. Returns null when there
// is no backup folder or the document makes no node, so callers must test the result.
FolderNode* CFolderView::NewBackupFolder(DATE when)
{
    CShelverDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    FolderNode* backup = doc->FindBackupFolder();
    // Without a backup folder of the current printer nothing is made.
    if (!backup)
        return nullptr;
    const COleDateTime t(when);
    const QDateTime at(QDate(t.GetYear(), t.GetMonth(), t.GetDay()), QTime(t.GetHour(), t.GetMinute(), t.GetSecond()));
    // Short date and time texts often contain slashes and colons, so the text is passed through
    // StripInvalidFolderChars before it becomes a folder name.
    const CString name = ct::StripInvalidFolderChars(CString(QLocale().toString(at, QLocale::ShortFormat).toStdU16String()));
    FolderNode* node = doc->NewFolderNode(backup, name);
    if (!node)
        return nullptr;
    const int i = PrinterIndexOfNode(backup);
    InsertFolderItem(node, m_itemPrinterBackup[i], 0, true);
    return node;
}

// Context menu and properties ----------------------------------------------------------------

void CFolderView::ShowContextMenu(CPoint screenPoint)
{
    CShelverDoc* doc = GetDocument();
    m_itemSavedSelection = m_itemSelected;
    CPoint client = screenPoint;
    // HitTest needs client coordinates, while the menu is later placed with the screen point, so
    // both are kept.
    m_tree.ScreenToClient(&client);
    const CTreeItemRef hit(m_tree.HitTest(client), &m_tree);
    if (hit.IsNull() || !doc)
        return;
    m_itemContext = hit;
    m_tree.SelectItem(hit.m_hItem);
    CMenu bar;
    if (!bar.LoadMenu(kIdrFolderMenu))
        return;
    CMenu* menu = bar.GetSubMenu(0);
    if (!menu)
        return;
    FolderNode* node = NodeOf(hit);
    const int kind = doc->GetFolderKind(node);
    std::vector<UINT> keep;
    bool removeFirst = false;
    // The order of these cases matters. A fixed top folder can have the same kind as the folders
    // below it, so it is tested before the general kind; otherwise a settings folder could be
    // offered delete and rename.
    if (node == &doc->DeletedRoot()) {
        keep = {kCmdCtxEmptyDeleted, kCmdCtxProperties};
    } else if (kind == ct::kKindDeleted) {
        keep = {kCmdCtxDelete, kCmdCtxEmptyDeleted, kCmdCtxProperties};
    } else if (node == &doc->LibraryRoot() || node == &doc->TransferRoot() || IsPcFolder(node)) {
        // keep stays empty here, so the loop below removes every command it lists and the entry
        // then at position 0 goes as well.
        removeFirst = true;
    } else if (node == &doc->UnclassifiedRoot()) {
        keep = {kCmdCtxNewFolder, kCmdCtxProperties};
    } else if (node == &doc->FindRoot() || IsFilterGroup(node) || IsBackupFolder(node)) {
        keep = {kCmdCtxProperties};
        removeFirst = true;
    } else if (node == &doc->PrinterContentsRoot()) {
        keep = {kCmdCtxProperties, kCmdCtxDeletePrinterFiles, kCmdCtxPrinterSettings};
    } else if (IsSettingsFolder(node)) {
        keep = {kCmdCtxNewFolder, kCmdCtxProperties, kCmdCtxMessageFile};
    } else if (kind == ct::kKindPrinterConfig) {
        keep = {kCmdCtxDelete, kCmdCtxRename, kCmdCtxProperties, kCmdCtxMessageFile};
    } else if (kind == ct::kKindPrinterBackup) {
        keep = {kCmdCtxDelete, kCmdCtxRename, kCmdCtxProperties};
    } else {
        keep = {kCmdCtxNewFolder, kCmdCtxDelete, kCmdCtxRename, kCmdCtxProperties};
    }
    // The menu resource holds all the commands and those not kept are deleted. A new context
    // command must be added to this list too, or it will show up for every node.
    for (UINT id : {kCmdCtxNewFolder, kCmdCtxDelete, kCmdCtxRename, kCmdCtxEmptyDeleted, kCmdCtxProperties,
                    kCmdCtxMessageFile, kCmdCtxDeletePrinterFiles, kCmdCtxPrinterSettings})
        if (std::find(keep.begin(), keep.end(), id) == keep.end())
            menu->DeleteMenu(id, MF_BYCOMMAND);
    // Done after the loop because position 0 means the first entry that is still left.
    if (removeFirst && menu->GetMenuItemCount() > 0)
        menu->DeleteMenu(0, MF_BYPOSITION);
    // The menu's commands go through the frame to its active view: the tree's own.
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this, FALSE);
    CWnd* owner = AfxGetMainWnd() ? AfxGetMainWnd() : this;
    menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, owner);
    // TrackPopupMenu returns only when the menu has closed. The saved item is assigned directly as
    // well as selected, so the member is right whatever the selection changes did to it.
    m_itemSelected = m_itemSavedSelection;
    m_tree.SelectItem(m_itemSelected.m_hItem);
}

// The label is changed only after OK and only if the dialog let the name be edited. A cancelled
// dialog leaves the tree as it is.
void CFolderView::OnFolderProperties()
{
    FolderNode* node = NodeOf(m_itemSelected);
    if (!node)
        return;
    CFolderProptyDlg dlg(node, GetFolderImage(node), this);
    if (dlg.DoModal() == IDOK && dlg.m_bEditable)
        m_tree.SetItemText(m_itemSelected.m_hItem, dlg.m_strName);
}

void CFolderView::OnContextFolderProperties()
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = NodeOf(m_itemContext);
    if (!doc || !node)
        return;
    if (node == &doc->PrinterContentsRoot()) {
        // The braces end the lock before the dialog opens. Holding it during DoModal would block
        // other users of the transfer lock for as long as the dialog stays open.
        std::lock_guard lock(vx::xfer::TransferLock());
        vx::xfer::GetTransferManager().SetTransferPrinter(m_itemContext.GetText());
    }
    CFolderProptyDlg dlg(node, GetFolderImage(node), this);
    if (dlg.DoModal() == IDOK && dlg.m_bEditable)
        m_tree.SetItemText(m_itemContext.m_hItem, dlg.m_strName);
}

// Command states -----------------------------------------------------------------------------

void CFolderView::OnUpdateFolderProperties(CCmdUI* pCmdUI)
{
    FolderNode* node = NodeOf(m_itemSelected);
    CShelverDoc* doc = GetDocument();
    pCmdUI->Enable(doc && node && node != &doc->LibraryRoot() && node != &doc->TransferRoot() && !IsPcFolder(node));
}

// Serves both rename commands, and the command id tells which item is meant. The state is only a
// first filter: BeginRename still asks CanRename.
void CFolderView::OnUpdateRename(CCmdUI* pCmdUI)
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !doc->IsLibraryOpen()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    FolderNode* node = NodeOf(Target(pCmdUI->m_nID == kCmdCtxRename));
    if (!node)
        return;
    FolderNode* root = ct::GetRootNode(node);
    pCmdUI->Enable(!IsSpecialNode(node) && root != &doc->DeletedRoot() && root != &doc->PrinterContentsRoot());
}

// The kinds here follow those that DeleteFolderCommand acts on, with the top folder of each group
// left out. A kind that becomes deletable must be added in both places.
void CFolderView::OnUpdateDelete(CCmdUI* pCmdUI)
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = NodeOf(Target(pCmdUI->m_nID == kCmdCtxDelete));
    if (!doc || !node) {
        pCmdUI->Enable(FALSE);
        return;
    }
    switch (doc->GetFolderKind(node)) {
    case ct::kKindUnclassified: pCmdUI->Enable(node != &doc->UnclassifiedRoot()); break;
    case ct::kKindDeleted: pCmdUI->Enable(node != &doc->DeletedRoot()); break;
    case ct::kKindPrinterConfig:
    case ct::kKindPrinterBackup: pCmdUI->Enable(!IsSettingsFolder(node) && !IsBackupFolder(node)); break;
    default: pCmdUI->Enable(FALSE); break;
    }
}

// The check is by kind, so a plain folder or a settings folder enables it. NewFolder applies its
// own list of refused parents when the command runs.
void CFolderView::OnUpdateNewFolder(CCmdUI* pCmdUI)
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = NodeOf(Target(pCmdUI->m_nID == kCmdCtxNewFolder));
    pCmdUI->Enable(doc && node && (doc->GetFolderKind(node) == ct::kKindUnclassified || IsSettingsFolder(node)));
}

// Drag source ---------------------------------------------------------------------------------

void CFolderView::OnBeginDrag(NMTREEVIEW* nm)
{
    CShelverDoc* doc = GetDocument();
    auto* node = reinterpret_cast<FolderNode*>(nm->itemNew.lParam);
    if (!doc || !node)
        return;
    const CString path = doc->GetFolderPath(node);
    // A drag can begin on an item that is not selected. DropFolder takes its source from
    // m_itemSelected, so the member is set to the dragged folder first.
    m_itemSelected = FindItemByPath(path);
    if (IsSpecialNode(node))
        return;
    const CTreeItemRef dragged(nm->itemNew.hItem, &m_tree);
    COleDataSource source;
    const std::vector<BYTE> block = MakeFolderDragBlock(path);
    source.CacheData(doc->GetFolderClipFormat(), block.data(), block.size());
    const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    // The target has shown the folder in its new place.
    if (effect == DROPEFFECT_MOVE && m_tree.GetItemData(dragged.m_hItem) == DWORD_PTR(node))
        m_tree.DeleteItem(dragged.m_hItem);
    SetDropHilite(nullptr);
}

// Drop target ---------------------------------------------------------------------------------

void CFolderView::SetDropHilite(HTREEITEM item)
{
    if (item == m_hDropHilite)
        return;
    m_hDropHilite = item;
    m_tree.SelectDropTarget(item);
}

bool CFolderView::ReadFileEntries(COleDataObject* data, std::vector<CString>& entries) const
{
    CShelverDoc* doc = GetDocument();
    entries.clear();
    std::vector<BYTE> bytes;
    // Parsing a null block clears the list and gives false, so a missing format ends like a
    // malformed one.
    if (!doc || !data->GetBytes(doc->GetFileClipFormat(), bytes))
        return ParseFileEntryBlock(nullptr, 0, entries);
    return ParseFileEntryBlock(bytes.data(), bytes.size(), entries);
}

bool CFolderView::CheckFileDrop(FolderNode* source, FolderNode* target, const CString& entry, int wanted)
{
    return GetFileDropEffect(source, target, std::vector<CString>{entry}, wanted) != 0;
}

// Returns 0 to refuse, 1 to move and 2 to copy. The rules look at the target, then at each entry,
// then at the pair of kinds; if none applies, wanted comes back unchanged. The result can differ
// from wanted, so callers must use it and not their own choice.
int CFolderView::GetFileDropEffect(FolderNode* source, FolderNode* target, const std::vector<CString>& entries, int wanted)
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !source || !target)
        return 0;
    if (IsPcFolder(target) || IsBackupFolder(target) || target == &doc->LibraryRoot() || target == &doc->FindRoot() ||
        IsFilterGroup(target) || target == &doc->TransferRoot() || target == &doc->PrinterContentsRoot())
        return 0;
    const int to = doc->GetFolderKind(target);
    const int from = doc->GetFolderKind(source);
    if (to == ct::kKindPrinterConfig) {
        ct::ILibraryConverter* converter = ct::GetShelverLinks().converter;
        const int printerId = doc->GetFolderPrinterId(target);
        // A printer settings folder accepts the entries only together: one malformed entry, or one
        // file the converter rejects, refuses them all. Without a converter only the form of the
        // entry is checked.
        for (const CString& entry : entries) {
            CString folder, name, file;
            if (!SplitEntry(entry, folder, name, file))
                return 0;
            if (converter && !converter->CheckTemplateFile(printerId, file))
                return 0;
        }
    }
    switch (from) {
    case ct::kKindUnclassified:
    case ct::kKindFilter:
    case ct::kKindFind:
        if (target == &doc->UnclassifiedRoot() || to == ct::kKindPrinterBackup)
            return 0;
        // Files from the library side are always copied to a printer settings folder. Even with
        // wanted = 1 the answer is 2, so the original stays.
        if (to == ct::kKindPrinterConfig)
            return 2;
        break;
    case ct::kKindDeleted:
        if (to == ct::kKindPrinterConfig || to == ct::kKindPrinterBackup)
            return 0;
        break;
    case ct::kKindPrinterConfig:
        if (to == ct::kKindUnclassified || to == ct::kKindDeleted || to == ct::kKindPrinterBackup)
            return 0;
        break;
    case ct::kKindPrinterBackup:
        if (to == ct::kKindUnclassified || to == ct::kKindDeleted || to == ct::kKindPrinterConfig)
            return 0;
        // Backup files may move between folders of the same printer only.
        if (to == ct::kKindPrinterBackup && doc->GetFolderPrinterId(source) != doc->GetFolderPrinterId(target))
            return 0;
        break;
    case ct::kKindPrinterContents:
        return 0;
    default:
        break;
    }
    return wanted;
}

// Called for each enter and move, so the effect follows both the item under the mouse and the
// keys. The first format found decides: the program's own files, its folders, then text and
// pictures, then outside files.
DWORD CFolderView::DragDecision(COleDataObject* data, DWORD keyState, CPoint point)
{
    CShelverDoc* doc = GetDocument();
    // Kept for OnDrop, whose own DWORD argument is not used. DropFiles later reads the Ctrl key
    // from this member.
    m_dwDragKeys = keyState;
    const CTreeItemRef item(m_tree.HitTest(point), &m_tree);
    FolderNode* target = NodeOf(item);
    if (!doc || !target) {
        SetDropHilite(nullptr);
        return DROPEFFECT_NONE;
    }
    FolderNode* source = NodeOf(m_itemSelected);
    DWORD effect = DROPEFFECT_NONE;
    const bool refusedHere = IsPcFolder(target) || IsBackupFolder(target) || target == &doc->LibraryRoot() ||
                             target == &doc->FindRoot() || IsFilterGroup(target) || target == &doc->TransferRoot() ||
                             target == &doc->PrinterContentsRoot();
    if (data->IsDataAvailable(doc->GetFileClipFormat())) {
        std::vector<CString> entries;
        if (!refusedHere && ReadFileEntries(data, entries)) {
            const bool deleted = ct::GetRootNode(target) == &doc->DeletedRoot() ||
                                 (source && ct::GetRootNode(source) == &doc->DeletedRoot());
            // Ctrl asks for a copy, but not when either side lies in Deleted. Ctrl with a deleted
            // source therefore gives wanted = 1, a move.
            const int wanted = CtrlHeld(keyState) && !deleted ? 2 : 1;
            const int rule = GetFileDropEffect(source, target, entries, wanted);
            effect = rule == 1 ? DROPEFFECT_MOVE : rule == 2 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        }
    } else if (data->IsDataAvailable(doc->GetFolderClipFormat())) {
        std::vector<BYTE> bytes;
        CString path;
        // Stays null when the block cannot be read or comes from another process, and a null
        // folder is refused below.
        FolderNode* dragged = nullptr;
        if (data->GetBytes(doc->GetFolderClipFormat(), bytes) && ReadFolderDragBlock(bytes.data(), bytes.size(), path))
            dragged = doc->GetFolderByPath(path);
        const int from = doc->GetFolderKind(dragged);
        const int to = doc->GetFolderKind(target);
        const bool refused = !dragged || from == ct::kKindPrinterConfig || from == ct::kKindPrinterBackup ||
                             ((from == ct::kKindUnclassified || from == ct::kKindDeleted) &&
                              (to == ct::kKindPrinterConfig || to == ct::kKindPrinterBackup)) ||
                             refusedHere;
        effect = refused ? DROPEFFECT_NONE : DROPEFFECT_MOVE;
    } else if (data->IsDataAvailable(CF_TEXT) || data->IsDataAvailable(CF_UNICODETEXT) || data->IsDataAvailable(CF_BITMAP) ||
               data->IsDataAvailable(CF_DIB) || data->IsDataAvailable(ct::CF_ENHMETAFILE)) {
        const bool refused = doc->GetFolderSide(target) == 1 || refusedHere || doc->GetFolderKind(target) == ct::kKindDeleted;
        effect = refused ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    } else if (data->IsDataAvailable(CF_HDROP) && doc->CanDropFiles(data, doc->GetFolderSide(target) == 1 ? 2 : 1, target)) {
        effect = DROPEFFECT_LINK;
    }
    // The highlight is shown only where a drop would be accepted, so it also tells the user about
    // a refusal.
    SetDropHilite(effect == DROPEFFECT_NONE ? nullptr : item.m_hItem);
    return effect;
}

// The drag image is touched only when one is active. The null window makes the image list use
// screen coordinates, hence the conversion; the decision below still needs the client point.
DWORD CFolderView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    if (ImageList_GetDragImage(nullptr, nullptr)) {
        CPoint screen = point;
        ClientToScreen(&screen);
        ImageList_DragEnter(nullptr, screen.x, screen.y);
    }
    return DragDecision(pDataObject, dwKeyState, point);
}

DWORD CFolderView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    if (ImageList_GetDragImage(nullptr, nullptr)) {
        CPoint screen = point;
        ClientToScreen(&screen);
        ImageList_DragMove(screen.x, screen.y);
    }
    return DragDecision(pDataObject, dwKeyState, point);
}

void CFolderView::OnDragLeave()
{
    if (ImageList_GetDragImage(nullptr, nullptr))
        ImageList_DragLeave(nullptr);
    SetDropHilite(nullptr);
}

// Looks the target up again from the point and tests the program's own formats in the same order
// as DragDecision, so the drop does what the shown effect promised.
BOOL CFolderView::OnDrop(COleDataObject* pDataObject, DWORD, CPoint point)
{
    CWaitCursor wait;
    SetDropHilite(nullptr);
    CShelverDoc* doc = GetDocument();
    const CTreeItemRef item(m_tree.HitTest(point), &m_tree);
    FolderNode* target = NodeOf(item);
    if (!doc || !target)
        return FALSE;
    if (pDataObject->IsDataAvailable(doc->GetFileClipFormat()))
        return DropFiles(pDataObject, target, item, m_dwDragKeys);
    if (pDataObject->IsDataAvailable(doc->GetFolderClipFormat()))
        return DropFolder(pDataObject, target, item);
    if (target == &doc->LibraryRoot() || ct::GetRootNode(target) == &doc->DeletedRoot())
        return FALSE;
    // Text, pictures and outside files are handled by the document. UpdateAllViews leaves out its
    // sender, so the other views are refreshed but not this tree.
    const bool ok = doc->DropDataObject(pDataObject, CString(), CString(), CString(), 0, false, nullptr, nullptr,
                                        doc->GetFolderPath(target));
    doc->UpdateAllViews(this);
    return ok;
}

// Moves the folder in the document and then adds its new tree item; the old item is left for
// OnBeginDrag. A false result before the move leaves both the document and the tree unchanged.
bool CFolderView::DropFolder(COleDataObject* data, FolderNode* target, const CTreeItemRef& targetItem)
{
    CShelverDoc* doc = GetDocument();
    FolderNode* source = NodeOf(m_itemSelected);
    std::vector<BYTE> bytes;
    CString path;
    if (!source || source == target || !data->GetBytes(doc->GetFolderClipFormat(), bytes) ||
        !ReadFolderDragBlock(bytes.data(), bytes.size(), path))
        return false;
    FolderNode* dragged = doc->GetFolderByPath(path);
    if (!dragged || IsSpecialNode(dragged))
        return false;
    // Mode 2 stands for a folder coming out of Deleted and mode 1 for any other. The root must be
    // read before the move, since afterwards it would be the target's.
    if (!doc->MoveFolder(dragged, target, ct::GetRootNode(dragged) == &doc->DeletedRoot() ? 2 : 1))
        return false;
    // Comes after the move, because InsertFolderItem places the item by the node's current parent.
    InsertFolderItem(dragged, targetItem, 0, false);
    doc->RegisterSubtreePaths(dragged);
    doc->UpdateDeletedState();
    return true;
}

// Transfers the entries one at a time and records undo steps as it goes. Copies share one step and
// moves another, each opened at its first successful transfer.
bool CFolderView::DropFiles(COleDataObject* data, FolderNode* target, const CTreeItemRef& targetItem, DWORD keyState)
{
    CShelverDoc* doc = GetDocument();
    FolderNode* source = NodeOf(m_itemSelected);
    std::vector<CString> entries;
    if (!source || !ReadFileEntries(data, entries))
        return false;
    if (ct::ILibraryConverter* converter = ct::GetShelverLinks().converter)
        converter->CnvInitializeForPrinter(doc->GetFolderPrinterId(target));
    std::vector<CString> recordPaths;
    std::vector<int> recordFolders;
    if (CShelverView* list = GetShelverView())
        list->GetSelectedRecords(recordPaths, recordFolders);
    const CString targetPath = doc->GetFolderPath(target);
    const int toKind = doc->GetFolderKind(target);
    const bool fromUnclassified = source == &doc->UnclassifiedRoot();
    const bool fromDeleted = doc->GetFolderKind(source) == ct::kKindDeleted;
    auto& undo = doc->GetUndoManager();
    bool copyStepOpen = false, moveStepOpen = false, undoDropped = false;
    for (size_t n = 0; n < entries.size(); ++n) {
        CString folder, name, file;
        if (!SplitEntry(entries[n], folder, name, file))
            return false;
        if (folder == targetPath)
            return false;
        const CString recordPath = n < recordPaths.size() ? recordPaths[n] : file;
        // Without the list's record the file is taken as filed in "~UnclassifiedFolder" itself.
        const int recordFolder = n < recordFolders.size() ? recordFolders[n] : ct::kIdUnclassified;
        bool copy = false;
        // Ctrl does not give a copy when Deleted is involved or when the source is the
        // Unclassified root.
        if (CtrlHeld(keyState))
            copy = !(toKind == ct::kKindDeleted || fromDeleted) && !fromUnclassified;
        if (doc->GetFolderSide(target) == 0 && toKind != ct::kKindDeleted && doc->IsFileInFolder(targetPath, recordPath))
            return false;
        // A different folder id means that the file shown under Unclassified is filed in another
        // folder. Dropping it on a folder then adds it there and leaves it in the first one.
        if (fromUnclassified && recordFolder != ct::kIdUnclassified && target != &doc->UnclassifiedRoot() &&
            toKind != ct::kKindDeleted)
            copy = true;
        const int rule = GetFileDropEffect(source, target, std::vector<CString>{entries[n]}, copy ? 2 : 1);
        if (rule == 0)
            return false;
        // The rules have the last word: a move asked for towards a printer settings folder comes
        // back as 2 and is carried out as a copy.
        copy = rule == 2;
        const bool involvesDeleted = toKind == ct::kKindDeleted || fromDeleted;
        // TransferItems works on this variable, and the undo entry uses it afterwards in place of
        // the original name.
        CString moved = name;
        if (copy && !involvesDeleted) {
            if (!doc->TransferItems(moved, folder, targetPath, true, true))
                return false;
            if (!copyStepOpen) {
                undo.BeginStep(1);
                copyStepOpen = true;
            }
            // A copy has no former place, so that field stays empty. Moves below fill it in.
            undo.AddEntry(targetPath + u"\\" + moved, CString(), 1, CString());
            continue;
        }
        if (!doc->TransferItems(moved, folder, targetPath, false, true))
            return false;
        if (fromDeleted) {
            // After a file leaves Deleted, undo entries that name its old path no longer fit, so
            // they are removed along with steps left empty. The restore itself is not recorded.
            undo.RemoveByName(folder + u"\\" + name);
            undo.RemoveEmpty();
            doc->RestoreSharedFileName(recordPath, targetPath, moved);
            continue;
        }
        // The history is dropped once, before the move step is opened. Without the flag, the
        // second file would wipe out the step just begun for the first.
        if (fromUnclassified && !undoDropped) {
            undo.RemoveAll();
            undoDropped = true;
        }
        if (!moveStepOpen) {
            // Kind 2 marks a drop on the item labelled as Deleted, and kind 4 any other move.
            undo.BeginStep(targetItem.GetText() == vx::LoadStringOrEmpty(kIdsDeleted) ? 2 : 4);
            moveStepOpen = true;
        }
        // For a move of "x" from "A" to "B" the entry reads "B\x" with former "A\x". Files from
        // the Unclassified root get its fixed name in place of the entry's folder.
        const CString former = (fromUnclassified ? CString(ct::kUnclassifiedName) : folder) + u"\\" + name;
        undo.AddEntry(targetPath + u"\\" + moved, former, 4, CString());
    }
    doc->UpdateDeletedState();
    return true;
}

// Paste ------------------------------------------------------------------------------------------

bool CFolderView::PasteAllowed(FolderNode* target)
{
    CShelverDoc* doc = GetDocument();
    if (!doc || !doc->IsLibraryOpen() || !target)
        return false;
    FolderNode* root = ct::GetRootNode(target);
    if (target == &doc->DeletedRoot() || target == &doc->LibraryRoot() || target == &doc->FindRoot() ||
        IsFilterGroup(target) || target == &doc->TransferRoot() || target == &doc->PrinterContentsRoot() ||
        IsPcFolder(target) || IsBackupFolder(target) || root == &doc->DeletedRoot() || root == &doc->PrinterContentsRoot())
        return false;
    COleDataObject clip;
    if (!clip.AttachClipboard())
        return false;
    const int to = doc->GetFolderKind(target);
    const int toSide = doc->GetFolderSide(target);
    const CString targetPath = doc->GetFolderPath(target);
    if (clip.IsDataAvailable(doc->GetFileClipFormat())) {
        std::vector<CString> entries;
        if (!ReadFileEntries(&clip, entries))
            return false;
        ct::ILibraryConverter* converter = ct::GetShelverLinks().converter;
        for (const CString& entry : entries) {
            CString folder, name, file;
            if (!SplitEntry(entry, folder, name, file) || folder == targetPath)
                return false;
            FolderNode* from = doc->GetFolderByPath(folder);
            if (!from)
                return false;
            const int fromKind = doc->GetFolderKind(from);
            // The source is looked up from the entry's folder, not from the tree's selection,
            // since the selected item is the paste target here.
            if (doc->GetFolderSide(from) == 1 && toSide == 0)
                return false;
            if (Ext(name).CompareNoCase(u"tq3") == 0 && toSide == 0)
                return false;
            if (fromKind == ct::kKindPrinterConfig && (to == ct::kKindUnclassified || to == ct::kKindPrinterBackup))
                return false;
            if (fromKind == ct::kKindPrinterBackup &&
                (to == ct::kKindUnclassified || to == ct::kKindPrinterConfig ||
                 (to == ct::kKindPrinterBackup && doc->GetFolderPrinterId(from) != doc->GetFolderPrinterId(target))))
                return false;
            if (to == ct::kKindPrinterConfig && converter &&
                !converter->CheckTemplateFile(doc->GetFolderPrinterId(target), file))
                return false;
            // A backup folder takes only "tq3" files, in any letter case, and only from a folder
            // with the same printer id.
            if (to == ct::kKindPrinterBackup &&
                (Ext(name).CompareNoCase(u"tq3") != 0 || doc->GetFolderPrinterId(from) != doc->GetFolderPrinterId(target)))
                return false;
        }
        return true;
    }
    // Reached only when the program's own file format is absent, so entries are never judged as
    // plain text or pictures.
    if (clip.IsDataAvailable(CF_TEXT) || clip.IsDataAvailable(CF_UNICODETEXT) || clip.IsDataAvailable(CF_BITMAP) ||
        clip.IsDataAvailable(CF_DIB) || clip.IsDataAvailable(ct::CF_ENHMETAFILE))
        return toSide == 0 && !IsSpecialNode(target);
    if (clip.IsDataAvailable(CF_HDROP))
        return doc->CanDropFiles(&clip, toSide == 1 ? 2 : 1, target);
    return false;
}

void CFolderView::OnUpdatePaste(CCmdUI* pCmdUI) { pCmdUI->Enable(PasteAllowed(NodeOf(m_itemSelected))); }

// Transfers the clipboard's files into the selected folder, refreshes the list and selects what
// arrived. Unlike DropFiles, it opens a separate undo step for each file it records.
void CFolderView::Paste()
{
    CWaitCursor wait;
    CShelverDoc* doc = GetDocument();
    CShelverView* list = GetShelverView();
    FolderNode* target = NodeOf(m_itemSelected);
    if (!doc || !list || !target)
        return;
    COleDataObject clip;
    if (!clip.AttachClipboard())
        return;
    const CString targetPath = doc->GetFolderPath(target);
    // Anything but the program's own file format is given to the document, which takes the target
    // by path.
    if (!clip.IsDataAvailable(doc->GetFileClipFormat())) {
        doc->DropDataObject(&clip, CString(), CString(), CString(), 0, false, nullptr, nullptr, targetPath);
        doc->UpdateAllViews(this);
        return;
    }
    std::vector<CString> entries;
    if (!ReadFileEntries(&clip, entries))
        return;
    if (ct::ILibraryConverter* converter = ct::GetShelverLinks().converter)
        converter->CnvInitializeForPrinter(doc->GetFolderPrinterId(target));
    const bool copyMode = list->IsClipboardCopy();
    const int toSide = doc->GetFolderSide(target);
    const bool toDeleted = ct::GetRootNode(target) == &doc->DeletedRoot();
    auto& undo = doc->GetUndoManager();
    std::vector<CString> done;
    for (const CString& entry : entries) {
        CString folder, name, file;
        if (!SplitEntry(entry, folder, name, file))
            return;
        FolderNode* from = doc->GetFolderByPath(folder);
        if (folder == targetPath || !from || (copyMode && toDeleted))
            return;
        // A file that is already in the target is skipped and the rest go on, whereas a malformed
        // entry or an unsuitable source folder ends the paste.
        if (toSide == 0 && !toDeleted && doc->IsFileInFolder(targetPath, file))
            continue;
        CString moved = name;
        const bool fromDeleted = ct::GetRootNode(from) == &doc->DeletedRoot();
        // A cut from side 0 to side 1 is carried out as a copy, so the file also stays where it
        // was.
        if (copyMode || (doc->GetFolderSide(from) == 0 && toSide == 1)) {
            if (!doc->TransferItems(moved, folder, targetPath, true, true))
                continue;
            undo.BeginStep(1);
            undo.AddEntry(targetPath + u"\\" + moved, CString(), 1, CString());
        } else {
            if (!doc->TransferItems(moved, folder, targetPath, false, true))
                continue;
            if (fromDeleted) {
                // As with a drop out of Deleted, old undo entries for the path are removed and no
                // new step is opened.
                undo.RemoveByName(folder + u"\\" + name);
                undo.RemoveEmpty();
            } else {
                undo.BeginStep(toDeleted ? 2 : 4);
                undo.AddEntry(targetPath + u"\\" + moved, folder + u"\\" + name, 4, CString());
            }
        }
        // Keeps the file part, because that is what is compared with the list's item paths below.
        // Skipped and failed entries never get here.
        done.push_back(file);
    }
    doc->UpdateDeletedState();
    doc->ClearOwnClipboard(&clip);
    // Must come before the loop, which goes through the refreshed rows to find the pasted files.
    list->RefreshItems(-1, true, false);
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (std::find(done.begin(), done.end(), list->GetItemPath(i)) != done.end())
            list->SelectItemFocused(i);
    if (!done.empty())
        list->EnsureLastSelectedVisible();
}
