// The file list's renaming, sorting, item menu, commands and keys.
#include "vx/archive/shelverview.h"

#include "vx/archive/devicewait.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/shelverapp.h"
#include "vx/base/codepage.h"
#include "vx/base/collate.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryschema.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/cursor.h"
#include "vx/ui/frame.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace {

using vx::contents::GetShelverLinks;
using vx::contents::RtlMessageBoxId;

constexpr UINT kIdpBadName = 3014;
constexpr UINT kIdsPropertiesTitle = 3073;
constexpr UINT kIdsNoKey = 1040;
constexpr UINT kIdmItemMenu = 140;
constexpr UINT kIdpDeleteOne = 3530;
constexpr UINT kIdpDeleteSeveral = 3572;
constexpr UINT kIdpPrinterDeleteOne = 10304;
constexpr UINT kIdpPrinterDeleteSeveral = 10320;
constexpr UINT kIdNameLimit = 260;

// The view whose items the list's sort is comparing now.
CShelverView* g_sortingView = nullptr;

// This can be null, so each caller tests it before use and has its own fallback.
vx::contents::ILibraryConverter* Converter() { return GetShelverLinks().converter; }
bool IsTransferView() { return (GetViewMode() & VX_VIEW_TRANSFER) != 0; }


// Accepts 1 to 15 and turns anything else into 15: 8 stays 8, while 0 and 16 both become 15. A
// caller without a converter passes 0 to get the default.
int LimitOf(int answer) { return answer >= 1 && answer <= 15 ? answer : 15; }

void BadName() { RtlMessageBoxId(kIdpBadName, MB_OK | MB_ICONERROR); }

CString FormatId(UINT id, const CString& arg)
{
    // The loaded text is itself the format string, so it must take exactly one string argument.
    CString s;
    s.Format(vx::LoadStringOrEmpty(id).GetString(), arg.GetString());
    return s;
}

} // namespace

// The plain command numbers are shared with PreTranslateMessage, which sends 20030 to 20032, and
// with ShowItemMenu, which builds key commands from 40000 upward. Change them together.
BEGIN_MESSAGE_MAP(CShelverView, CListView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_EDIT_CUT, OnCut)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCopyCut)
    ON_COMMAND(ID_EDIT_COPY, OnCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopyCut)
    ON_COMMAND(10107, OnSelectAll)
    ON_UPDATE_COMMAND_UI(10107, OnUpdateSelectAll)
    ON_COMMAND_RANGE(40000, 40099, OnAssignKey)
    ON_UPDATE_COMMAND_UI_RANGE(40000, 40099, OnUpdateAssignKey)
    ON_NOTIFY(NM_CLICK, CListView::kListId, OnClick)
    ON_NOTIFY(NM_RCLICK, CListView::kListId, OnRClick)
    ON_NOTIFY(LVN_ITEMCHANGED, CListView::kListId, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, CListView::kListId, OnDblClk)
    ON_NOTIFY(LVN_COLUMNCLICK, CListView::kListId, OnColumnClick)
    ON_NOTIFY(LVN_BEGINDRAG, CListView::kListId, OnBeginDrag)
    ON_NOTIFY(LVN_ENDLABELEDIT, CListView::kListId, OnEndLabelEdit)
    ON_NOTIFY(LVN_BEGINLABELEDIT, CListView::kListId, OnBeginLabelEdit)
    ON_COMMAND(20030, OnDelete)
    ON_UPDATE_COMMAND_UI(20030, OnUpdateDelete)
    ON_COMMAND(20031, OnRename)
    ON_UPDATE_COMMAND_UI(20031, OnUpdateRename)
    ON_COMMAND(20032, OnProperties)
    ON_UPDATE_COMMAND_UI(20032, OnUpdateProperties)
    ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateOpen)
    ON_UPDATE_COMMAND_UI(10102, OnUpdateOpen)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, OnUpdatePrint)
    ON_MESSAGE(CShelverView::kMsgApplyEditLimit, OnApplyEditLimit)
    ON_MESSAGE(CShelverView::kMsgThumbnailsReady, OnThumbnailsReady)
END_MESSAGE_MAP()

// ---- sorting ------------------------------------------------------------------------------------

void CShelverView::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* nm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    // A new column starts from 0 and so becomes ascending; clicking the same column again flips
    // between 1 and -1.
    if (nm->iSubItem != m_nSortColumn) {
        m_nSortColumn = nm->iSubItem;
        m_nSortDir = 0;
    }
    m_nSortDir = m_nSortDir == 0 ? 1 : short(-m_nSortDir);
    SortItems(unsigned(m_nSortColumn), m_nSortDir);
}

void CShelverView::SortItems(unsigned nColumn, short nDirection)
{
    if (!m_list.GetSafeHwnd())
        return;
    const int kind = SelectedKind();
    const bool transfer = kind == vx::contents::kKindPrinterContents || kind == vx::contents::kKindPrinterConfig ||
                          kind == vx::contents::kKindPrinterBackup;
    // These tables turn a visible column into a field number of GetSortText. Column 0 is field 5,
    // the title, in printer folders but field 0, the name, in the library; library column 2 is
    // field 3, the time.
    static const int transferFields[6] = {5, 1, 2, 3, 6, 0};
    static const int libraryFields[4] = {0, 1, 3, 4};
    int field;
    if (transfer) {
        if (nColumn >= 6)
            return;
        field = transferFields[nColumn];
    } else {
        if (nColumn >= 4)
            return;
        field = libraryFields[nColumn];
    }
    // The comparison callback gets no view pointer, so the view is passed through this global. The
    // former value is restored afterwards, so a sort begun inside another does not lose the outer
    // view.
    CShelverView* previous = g_sortingView;
    g_sortingView = this;
    // Direction and field travel in one number. The field is raised by one so that field 0 can
    // carry a sign: name descending is -1, path descending is -5, and 0 is left to mean no order.
    m_list.SortItems(&CShelverView::CompareItems, DWORD_PTR(LPARAM(nDirection) * (field + 1)));
    g_sortingView = previous;
}

// Field numbers here must agree with the tables in SortItems and with the special cases in
// CompareItems, which use the same numbers plus one.
CString CShelverView::GetSortText(const FILEOBJECT& r, int field) const
{
    switch (field) {
    case 0: return r.strName;
    case 1: return r.strSize;
    case 2: return r.strKind;
    case 3: return r.strTime;
    case 4: return r.strPath;
    case 5: return r.strTitle;
    case 6: return r.strKeyName;
    default: return CString();
    }
}

int CShelverView::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    CShelverView* view = g_sortingView;
    const int k = int(lParamSort);
    if (k == 0)
        return 0;
    if (!view)
        return 0;
    // An item's parameter is its record's position plus one, so 1 means m_records[0]. A value
    // outside the records gives null, and the two items then compare as equal.
    auto record = [view](LPARAM pos) -> const FILEOBJECT* {
        return pos >= 1 && size_t(pos) <= view->m_records.size() ? &view->m_records[size_t(pos) - 1] : nullptr;
    };
    const FILEOBJECT* a = record(lParam1);
    const FILEOBJECT* b = record(lParam2);
    if (!a || !b)
        return 0;
    const int sign = k < 0 ? -1 : 1;
    // The sign reverses the result for a descending sort: with sign -1, a smaller x gives 1 and
    // goes after y.
    auto order = [sign](auto x, auto y) { return x < y ? -sign : (y < x ? sign : 0); };
    // Cases 2, 4 and 7 are fields 1, 3 and 6: size, time and key. They compare the stored values,
    // not the displayed text, so a size of 9 sorts before 10. All other fields are compared as
    // text by locale.
    switch (k < 0 ? -k : k) {
    case 2: return order(a->nSize, b->nSize);
    case 4: return order(a->dtTime, b->dtTime);
    case 7: return order(view->GetKeyIndex(*a), view->GetKeyIndex(*b));
    default: {
        const int field = (k < 0 ? -k : k) - 1;
        const int r = vx::CompareLocaleText(view->GetSortText(*a, field).View(), view->GetSortText(*b, field).View());
        // The text comparison is reduced to -1, 0 or 1 before the direction is applied.
        return sign * (r < 0 ? -1 : (r > 0 ? 1 : 0));
    }
    }
}

// Gives a key number counted from 1, or 0 for no key. A sort by key calls this twice for each
// comparison, so any work added here is repeated many times.
int CShelverView::GetKeyIndex(const FILEOBJECT& record)
{
    // Records of the printer's contents already hold their key number; other folders have to look
    // it up by name.
    if (SelectedKind() == vx::contents::kKindPrinterContents)
        return record.nKey;
    auto* cnv = Converter();
    CShelverDoc* doc = GetDocument();
    if (!cnv || !doc || !SelectedFolder())
        return 0;
    // The converter answers for one printer at a time, so it is set to the folder's printer before
    // the file kind, key count and key names are asked for.
    cnv->CnvInitializeForPrinter(doc->GetFolderPrinterId(SelectedFolder()));
    const int kind = cnv->CheckTransferFile(record.strPath);
    const int count = cnv->CnvGetKeyCount(kind);
    for (int i = 1; i <= count; ++i)
        if (cnv->CnvGetKeyName(0, i) == record.strKeyName)
            return i;
    // No name matched. ShowItemMenu adds this 0 to 40000, which selects the entry for no key.
    return 0;
}

int CShelverView::GetItemKeyIndex(int nItem)
{
    const FILEOBJECT* r = nItem < 0 ? nullptr : RecordOf(nItem);
    return r ? GetKeyIndex(*r) : 0;
}

// ---- label editing ------------------------------------------------------------------------------

int CShelverView::NameLimitOfPrinterFolder(const FILEOBJECT& record)
{
    // The converter must be set to the folder's printer before its limit is read below. Without a
    // converter, a document or a folder this step is skipped.
    auto* cnv = Converter();
    CShelverDoc* doc = GetDocument();
    if (cnv && doc && SelectedFolder())
        cnv->CnvInitializeForPrinter(doc->GetFolderPrinterId(SelectedFolder()));
    const CString ext = vx::contents::GetFileExtensionLower(record.strPath);
    // For these file types the converter gives the name limit, and LimitOf brings a missing or
    // out-of-range answer to 15.
    if (ext == u".lbl" || ext == u".lbx" || ext == u".tdx" || ext == u".csv")
        return LimitOf(cnv ? cnv->CnvGetLimit(2) : 0);
    if (ext == u".tq3") {
        WORD kind = 0;
        try {
            vx::xfer::CTq3File file(record.strPath, CFile::modeRead | CFile::shareDenyNone);
            kind = file.Kind();
        } catch (const CException&) {
            return 15;
        }
        // Only the high byte of the kind matters: 0x0102 gives 1 and asks the converter, 0x0201
        // gives 2 and keeps 15. A file that cannot be opened or read also has the limit 15.
        return (kind >> 8) == 1 ? LimitOf(cnv ? cnv->CnvGetLimit(2) : 0) : 15;
    }
    return 15;
}

void CShelverView::OnBeginLabelEdit(NMHDR*, LRESULT* pResult)
{
    *pResult = 1;
    // The result is already set to refuse the edit, so each early return below blocks it. Only
    // reaching the end of the method allows it.
    if (m_nStyle == 0 || IsInDeletedContents())
        return;
    const FILEOBJECT* r = RecordOf(m_nCurrent);
    if (!r)
        return;
    const int kind = SelectedKind();
    if (kind == vx::contents::kKindPrinterContents)
        return;
    CShelverDoc* doc = GetDocument();
    // These files can be renamed only while the document says they are editable; OnUpdateRename
    // applies the same test to the command.
    if (vx::contents::GetFileExtensionLower(r->strPath) == u".tq3" && (!doc || doc->GetEditableTq3() == 0))
        return;
    // The general limit holds for library folders; printer configuration and backup folders
    // replace it with their shorter one.
    m_nEditLimit = kIdNameLimit;
    if (kind == vx::contents::kKindPrinterConfig || kind == vx::contents::kKindPrinterBackup)
        m_nEditLimit = NameLimitOfPrinterFolder(*r);
    // The edit appears once the list has the answer; the limit is set on it then.
    PostMessage(kMsgApplyEditLimit);
    // From here until OnEndLabelEdit, copy and cut act on the edit's text and Select All does
    // nothing.
    m_bEditing = TRUE;
    *pResult = 0;
}

LRESULT CShelverView::OnApplyEditLimit(WPARAM, LPARAM)
{
    // The message was posted, so the edit may already be closed when it arrives; then there is
    // nothing to limit.
    if (CEdit* edit = m_list.GetEditControl())
        edit->LimitText(m_nEditLimit);
    return 0;
}

void CShelverView::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // Cleared before any check, so that no early return leaves the view in editing mode.
    m_bEditing = FALSE;
    const auto* info = reinterpret_cast<const NMLVDISPINFO*>(pNMHDR);
    // A null text means the edit was cancelled, and the old name stays without a message.
    if (!info->item.pszText)
        return;
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    if (!HasFolderView() || !node || !doc)
        return;
    const CString text(info->item.pszText);
    CString trimmed = text;
    trimmed.TrimLeft();
    // A name of blanks alone is refused. The trimmed copy serves only this test; the rename uses
    // the text as typed.
    if (trimmed.IsEmpty()) {
        BadName();
        return;
    }
    const int kind = doc->GetFolderKind(node);
    if (IsTransferView() && (kind == vx::contents::kKindPrinterConfig || kind == vx::contents::kKindPrinterBackup)) {
        const FILEOBJECT* r = RecordOf(m_nCurrent);
        const int limit = r ? NameLimitOfPrinterFolder(*r) : 15;
        // The printer limit is checked in bytes here, while the edit's limit counts characters.
        // With a double-byte code page, eight two-byte characters pass a limit of 15 in the edit
        // but make 16 bytes and are refused.
        const std::string ansi = vx::ToAnsi(text.View());
        if (int(ansi.size()) > limit) {
            BadName();
            return;
        }
        auto* cnv = Converter();
        // Double-byte characters are accepted only if the converter reports option 2; without a
        // converter they are refused too.
        if (!(cnv && cnv->CnvSupportsOption(2)) &&
            std::any_of(ansi.begin(), ansi.end(), [](char c) { return vx::IsLeadByte(vx::GetAnsiCodePage(), BYTE(c)); })) {
            BadName();
            return;
        }
    }
    const CString folderPath = SelectedFolderPath();
    const int side = doc->GetFolderSide(node);
    const bool transferSide = side == 1;
    // On side 1 the user edits the title and the stored name identifies the file. On other sides
    // the name itself is edited and the path identifies the file.
    const CString oldName = transferSide ? m_strTitle : m_strName;
    const CString key = transferSide ? m_strName : m_strPath;
    const bool renamed = doc->RenameFile(oldName, text, folderPath, key);
    *pResult = renamed ? 1 : 0;
    if (!renamed) {
        BadName();
        return;
    }
    vx::contents::CUndoManager& undo = doc->GetUndoManager();
    undo.BeginStep(3);
    // The new location comes first and the former one second, the same order OnDelete uses. The
    // key lets the undo step find the file again.
    undo.AddEntry(folderPath + u"\\" + text, folderPath + u"\\" + oldName, vx::contents::kUndoFileRenamed, key);
    FILEOBJECT* r = RecordOf(m_nCurrent);
    if (m_nCurrent < 0 || !r) {
        BadName();
        return;
    }
    // The record and the view's copy of the current item are both updated. The next rename takes
    // its old name from that copy, so the two must stay equal.
    if (transferSide) {
        r->strTitle = text;
        m_strTitle = text;
    } else {
        r->strName = text;
        m_strName = text;
    }
}

void CShelverView::OnRename()
{
    if (m_nStyle == 0 || !m_list.GetSafeHwnd())
        return;
    const int first = m_list.GetNextItem(-1, LVNI_SELECTED);
    const FILEOBJECT* r = RecordOf(first);
    if (!r || r->strFolder == vx::contents::kDeletedName)
        return;
    // The list control needs the focus before it can start a label edit. Starting it sends the
    // begin notification, where OnBeginLabelEdit can still refuse.
    m_list.SetFocus();
    m_list.EditLabel(first);
}

void CShelverView::OnUpdateRename(CCmdUI* pCmdUI)
{
    if (!HasFolderView())
        return;
    // The same folders and style that OnBeginLabelEdit refuses, so the command is not offered
    // where the edit would not open.
    if (m_nStyle == 0 || SelectedKind() == vx::contents::kKindPrinterContents || IsInDeletedContents()) {
        pCmdUI->Enable(FALSE);
        return;
    }
    bool enable = m_list.GetSafeHwnd() && m_list.GetSelectedCount() == 1;
    if (enable) {
        CShelverDoc* doc = GetDocument();
        if (vx::contents::GetFileExtensionLower(m_strPath) == u".tq3" && (!doc || doc->GetEditableTq3() == 0))
            enable = false;
    }
    pCmdUI->Enable(enable);
}

// ---- commands -----------------------------------------------------------------------------------

void CShelverView::OnSelectAll()
{
    if (m_bEditing || !m_list.GetSafeHwnd())
        return;
    // Index -1 applies the state to every item in one call.
    m_list.SetItemState(-1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CShelverView::OnUpdateSelectAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_list.GetSafeHwnd() && m_list.GetItemCount() > 0);
}

void CShelverView::OnAssignKey(UINT nID)
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    const FILEOBJECT* r = RecordOf(m_nCurrent);
    if (!HasFolderView() || !doc || !node || !r)
        return;
    auto* cnv = Converter();
    // Without a converter the file kind comes from the transfer library's own check.
    const int kind = cnv ? cnv->CheckTransferFile(r->strPath) : int(vx::xfer::CheckTransferFile(r->strPath));
    // The command number carries the key: 40000 is key 0, meaning none, and 40003 is key 3. The
    // list is refreshed only if the document accepted the change.
    if (!doc->SetTransferAttribute(int(nID - 40000), r->strName, doc->GetFolderPath(node), kind))
        return;
    RefreshItems(m_nCurrent, true, false);
    EnsureLastSelectedVisible();
}

void CShelverView::OnUpdateAssignKey(CCmdUI* pCmdUI)
{
    if (m_list.GetSafeHwnd() && m_list.GetSelectedCount() == 1)
        pCmdUI->Enable(TRUE);
}

void CShelverView::OnProperties()
{
    const int side = SelectedSide();
    // Only sides 0 and 1 have a property sheet. Its caption shows the title on side 1 and the name
    // on side 0.
    if (side != 0 && side != 1)
        return;
    CString title;
    title.Format(vx::LoadStringOrEmpty(kIdsPropertiesTitle).GetString(), (side == 1 ? m_strTitle : m_strName).GetString());
    if (RunFilePropertySheet(this, side, title) == IDOK)
        RefreshItems(m_nCurrent, true, false);
}

void CShelverView::OnUpdateProperties(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_list.GetSafeHwnd() && m_list.GetSelectedCount() == 1);
}

void CShelverView::OnUpdateOpen(CCmdUI* pCmdUI)
{
    const CString ext = vx::contents::GetFileExtensionLower(m_strPath);
    // Opening needs a linked editor, exactly one selected file and an extension that is present
    // and not one of the two excluded types. The map uses this test for both open commands.
    pCmdUI->Enable(GetShelverLinks().editor && m_list.GetSafeHwnd() && m_list.GetSelectedCount() == 1 && !ext.IsEmpty() &&
                   ext != u".tdx" && ext != u".tq3");
}

void CShelverView::OnUpdatePrint(CCmdUI* pCmdUI)
{
    const CString ext = vx::contents::GetFileExtensionLower(m_strPath);
    // Unlike opening, printing does not ask for a linked editor, but it excludes two more file
    // types.
    pCmdUI->Enable(m_list.GetSafeHwnd() && m_list.GetSelectedCount() == 1 && ext != u".tdx" && ext != u".csv" &&
                   ext != u".msq" && ext != u".tq3");
}

void CShelverView::OnUpdateDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_list.GetSafeHwnd() && m_list.GetSelectedCount() > 0);
}

// The list must not be empty, since its first element is read without a test; OnDelete makes sure
// of that.
void CShelverView::DeleteFromPrinter(const std::vector<int>& items)
{
    namespace xf = vx::xfer;
    const bool network = xf::IsNetworkTransport();
    bool locked = false;
    if (network) {
        // On a network the port stays locked through the question, the deletion and the wait. Each
        // way out after this point has to unlock it.
        if (!xf::IsPrinterReady() || !xf::LockNetworkPort()) {
            RtlMessageBoxId(xf::kIdsNoAnswer, MB_OK);
            return;
        }
        locked = true;
    }
    const FILEOBJECT* first = RecordOf(items.front());
    // Cancel is the starting answer, so a single item without a record is never deleted. One file
    // is named in the question by the title in its header; several get a general question.
    int answer = IDCANCEL;
    if (items.size() > 1)
        answer = RtlMessageBoxId(kIdpPrinterDeleteSeveral, MB_OKCANCEL);
    else if (first)
        answer = vx::contents::RtlMessageBox(
            FormatId(kIdpPrinterDeleteOne, CString(vx::FromAnsi(xf::HeaderTitle(first->fileHeader.data())))), MB_OKCANCEL);
    if (answer == IDOK) {
        for (int item : items) {
            const FILEOBJECT* r = RecordOf(item);
            if (!r)
                continue;
            // The first failure ends the whole run. Files deleted before it stay deleted, and the
            // port is unlocked before returning.
            if (!xf::DeletePrinterFile(r->fileHeader.data())) {
                RtlMessageBoxId(xf::kIdsNoAnswer, MB_OK);
                if (locked)
                    xf::UnlockNetworkPort();
                return;
            }
        }
    }
    if (locked) {
        // The printer takes its time to reorganise its memory: wait until it is ready again.
        const auto& hooks = xf::GetTransferHooks();
        vx::archive::CDeviceWaitWindow window;
        // The loop ends early once the printer is ready and its status check succeeds. After 400
        // rounds it gives up, and the port is unlocked either way.
        for (int round = 0; round < 400; ++round) {
            if (xf::IsPrinterReady() && xf::CheckTransferStatus())
                break;
            // Messages are handled in each round so that the windows stay alive; the hooks, when
            // set, replace the built-in pump and pause.
            if (hooks.pump)
                hooks.pump();
            else
                vx::PumpMessages();
            if (hooks.sleep)
                hooks.sleep(4000);
            else
                vx::archive::WaitKeepingWindows(4000);
        }
        xf::UnlockNetworkPort();
    }
    RefreshItems(std::max(0, items.front() - 1), true, false);
    if (CShelverDoc* doc = GetDocument())
        doc->UpdateDeletedState();
}

void CShelverView::OnDelete()
{
    CWaitCursor wait;
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    const std::vector<int> items = SelectedItems();
    if (!doc || !node || items.empty())
        return;
    const int kind = doc->GetFolderKind(node);
    // Files inside the printer go through the transfer library and leave no undo step, so they are
    // handled apart.
    if (kind == vx::contents::kKindPrinterContents) {
        DeleteFromPrinter(items);
        return;
    }
    const CString folderPath = SelectedFolderPath();
    const bool printerFolder = kind == vx::contents::kKindPrinterConfig || kind == vx::contents::kKindPrinterBackup;
    const bool inDeleted = IsInDeletedContents();
    const bool unclassified = node == &doc->UnclassifiedRoot();
    vx::contents::CUndoManager& undo = doc->GetUndoManager();
    bool stepStarted = false, historyCleared = false;
    std::vector<int> handled;
    for (size_t i = 0; i < items.size(); ++i) {
        FILEOBJECT* r = RecordOf(items[i]);
        if (!r)
            continue;
        // Deleting here is final, so the user is asked once, before the first item. Elsewhere the
        // file only moves to the deleted folder and no question is needed.
        if (i == 0 && (printerFolder || inDeleted)) {
            int answer;
            if (items.size() > 1)
                answer = RtlMessageBoxId(kIdpDeleteSeveral, MB_OKCANCEL);
            else
                answer = vx::contents::RtlMessageBox(FormatId(kIdpDeleteOne, printerFolder ? r->strTitle : r->strName), MB_OKCANCEL);
            // A refusal leaves handled empty, so the method ends below without refreshing the
            // list.
            if (answer != IDOK)
                break;
        }
        handled.push_back(items[i]);
        const CString name = r->strName;
        if (printerFolder) {
            doc->DeleteFileEntry(name, folderPath, true);
            // The file is gone for good, so undo entries that name it are removed, and then any
            // steps left empty by that.
            undo.RemoveByName(folderPath + u"\\" + name);
            undo.RemoveEmpty();
            continue;
        }
        if (inDeleted) {
            doc->DeleteFileEntry(name, folderPath, true);
        } else {
            CString moved = name;
            const CString itemFolder = r->strFolder;
            // A file that could not be moved gets no undo entry, and the loop goes on with the
            // next one.
            if (!doc->TransferItems(moved, itemFolder, vx::contents::kDeletedName, false, false))
                continue;
            if (unclassified) {
                // The list of every library file: the file's other records go with it.
                vx::contents::CContentCtl& c = doc->GetContentCtl();
                if (c.OpenTable(vx::data::kContentsLibraryTable, false)) {
                    c.MoveFirst();
                    while (!c.IsEOF()) {
                        vx::data::Variant folderId;
                        c.GetFieldValue(vx::data::kContentsFolderId, folderId);
                        const int id = folderId.IsEmptyOrNull() ? -1 : int(folderId.AsInt64());
                        // Removes each record with this path that lies outside the deleted
                        // folders, so the copy just moved there survives. A record without a
                        // folder id counts as -1.
                        if (c.GetFieldText(vx::data::kContentsFilePath) == r->strPath && !doc->IsDeletedFolderId(id)) {
                            c.DeleteCurrent();
                            // The scan starts again after each deletion and ends when a full pass
                            // finds no more matches.
                            c.MoveFirst();
                            continue;
                        }
                        c.MoveNext();
                    }
                }
                c.CloseRecordset();
            }
        }
        // Files already among the deleted ones have no move to record; the undo entries that name
        // them are dropped instead.
        if (doc->GetFolderKindByPath(r->strFolder) == vx::contents::kKindDeleted) {
            undo.RemoveByName(r->strFolder + u"\\" + name);
            undo.RemoveEmpty();
            continue;
        }
        // The step begins with the first recorded move, so a deletion without any leaves no empty
        // step. Later items join the same step and are undone together.
        if (!stepStarted) {
            // From the unclassified list the whole history is cleared first, because the other
            // records removed above are not part of the new undo entry.
            if (unclassified && !historyCleared) {
                undo.RemoveAll();
                historyCleared = true;
            }
            undo.BeginStep(2);
            stepStarted = true;
        }
        // Files taken from the unclassified list are recorded as coming from there, not from their
        // own folder.
        const CString former = (unclassified ? CString(vx::contents::kUnclassifiedName) : r->strFolder) + u"\\" + name;
        undo.AddEntry(CString(vx::contents::kDeletedName) + u"\\" + name, former, vx::contents::kUndoFileMoved, CString());
    }
    if (handled.empty())
        return;
    // With items 3 and 4 handled the refresh is given 2; with item 0 it is given 0, not -1.
    RefreshItems(std::max(0, handled.front() - 1), true, false);
    doc->UpdateDeletedState();
}

// ---- keys and the item menu ---------------------------------------------------------------------

BOOL CShelverView::PreTranslateMessage(MSG* pMsg)
{
    // Keys of the list itself, not of its label edit.
    if (pMsg->hwnd == m_list.GetSafeHwnd()) {
        // Delete, F2 and Alt+Enter become the commands for delete, rename and properties.
        // Alt+Enter arrives as a system key message, so it has its own test.
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE)
            SendMessage(WM_COMMAND, 20030);
        else if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 + 1)
            SendMessage(WM_COMMAND, 20031);
        else if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_RETURN)
            SendMessage(WM_COMMAND, 20032);
    }
    return CListView::PreTranslateMessage(pMsg);
}

void CShelverView::OnClick(NMHDR*, LRESULT* pResult) { *pResult = 0; }

void CShelverView::OnDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // Opening is sent to the main window, since this view's map only updates the state of that
    // command.
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, ID_FILE_OPEN);
}

void CShelverView::OnRClick(NMHDR*, LRESULT* pResult)
{
    POINT pt{0, 0};
    GetCursorPos(&pt);
    ShowItemMenu(pt.x, pt.y);
    *pResult = 1;
}

void CShelverView::OnContextMenu(CWnd*, CPoint)
{
    POINT pt{0, 0};
    // The item's position is relative to the list, so the list's screen origin is added below.
    // Without a current item the menu opens at the list's top left corner.
    if (m_nCurrent >= 0)
        m_list.GetItemPosition(m_nCurrent, &pt);
    CRect rc;
    m_list.GetWindowRect(&rc);
    ShowItemMenu(pt.x + rc.left, pt.y + rc.top);
}

void CShelverView::ShowItemMenu(int x, int y)
{
    CMenu menu;
    if (!menu.LoadMenu(kIdmItemMenu))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    if (!popup || !HasFolderView() || !doc || !node)
        return;
    const int kind = doc->GetFolderKind(node);
    if (CMenu* keys = popup->GetSubMenu(1)) {
        // The entry for no key is removed and added again with its text from the resources; the
        // numbered keys are appended after it.
        keys->DeleteMenu(40000, MF_BYCOMMAND);
        keys->AppendMenu(MF_STRING | MF_ENABLED, 40000, vx::LoadStringOrEmpty(kIdsNoKey).GetString());
    }
    if (kind == vx::contents::kKindPrinterConfig || kind == vx::contents::kKindPrinterBackup) {
        // Positions are removed from the highest down. Taking 9 first would move the old 10 to 9,
        // and the next call would miss it.
        popup->DeleteMenu(10, MF_BYPOSITION);
        popup->DeleteMenu(9, MF_BYPOSITION);
        auto* cnv = Converter();
        int dataKind = 0;
        bool keyed = false;
        if (cnv) {
            cnv->CnvInitializeForPrinter(doc->GetFolderPrinterId(node));
            dataKind = cnv->CheckTransferFile(m_strPath);
            keyed = cnv->CnvGetKeyInfo(dataKind);
        }
        const bool held = node->parent || doc->IsPrinterConfigFolder(node);
        // The key menu stays only for one selected file whose kind takes keys, in a folder that
        // has a parent or is a printer's configuration folder.
        if (cnv && m_list.GetSelectedCount() == 1 && held && keyed) {
            CMenu* keys = popup->GetSubMenu(1);
            const int count = cnv->CnvGetKeyCount(dataKind);
            // The loop stops at 99 because the message map handles key commands only up to 40099.
            for (int i = 1; keys && i <= count && i < 100; ++i)
                keys->AppendMenu(MF_STRING | MF_ENABLED, UINT(40000 + i), cnv->CnvGetKeyName(0, i).GetString());
            if (keys) {
                // The file's present key is marked: index 3 marks 40003, and 0 marks the entry for
                // no key. One file kind then loses that entry, as the next lines show.
                keys->CheckMenuRadioItem(40000, UINT(40000 + count), UINT(40000 + GetItemKeyIndex(m_nCurrent)), MF_BYCOMMAND);
                if (dataKind == vx::xfer::kKindMsq)
                    keys->DeleteMenu(40000, MF_BYCOMMAND);
            }
        } else {
            popup->DeleteMenu(1, MF_BYPOSITION);
        }
    } else if (kind == vx::contents::kKindPrinterContents) {
        for (UINT pos : {10u, 9u, 8u, 2u, 1u})
            popup->DeleteMenu(pos, MF_BYPOSITION);
        // These entries go by command number, so the positions shifted by the loop above do not
        // matter. 20031 is the rename command, which this folder does not allow.
        for (UINT id : {57601u, 57635u, 57634u, 57637u, 20031u})
            popup->DeleteMenu(id, MF_BYCOMMAND);
    } else {
        if (IsTransferView()) {
            popup->DeleteMenu(10, MF_BYPOSITION);
            popup->DeleteMenu(9, MF_BYPOSITION);
        }
        popup->DeleteMenu(1, MF_BYPOSITION);
    }
    // The view style is the offset of its menu command: style 0 marks 20010 and style 4 marks
    // 20014.
    popup->CheckMenuRadioItem(20010, 20014, 20010 + UINT(m_nStyle), MF_BYCOMMAND);
    // The menu's commands go through the frame to its active view: the list's own.
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this, FALSE);
    CWnd* owner = AfxGetMainWnd();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner ? owner : this);
}
