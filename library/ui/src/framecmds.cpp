// The frame's commands of the library side and of both sides: opening files, the printer
// settings program, help, import, options, search, paste, undo, list styles, sorting, preview
// zoom, and the commands passed on to the folder view and the file list.
#include "vx/archive/folderview.h"
#include "vx/base/pathnames.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/preview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/sheets.h"
#include "vx/archive/shelverview.h"
#include "vx/archive/transfercmd.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/ipc/connection.h"
#include "vx/ipc/editorrequests.h"
#include "vx/ipc/spawn.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/cursor.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QEvent>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <QtGui/QCursor>
#include <QtGui/QDesktopServices>

#include <filesystem>
#include <mutex>
#include <sstream>

using vx::contents::RtlMessageBox;
using vx::contents::RtlMessageBoxId;

namespace {

constexpr UINT kIdpHelpFailed = 61703;
constexpr UINT kIdsWebTarget = 3524;
constexpr UINT kIdpEmptyDeleted = 3530;
constexpr UINT kIdsDeletedName = 3531;
constexpr UINT kIdpDeletePrinterFiles = 10303;
// This text and kIdpUnsuitable are format strings that take one argument, the file's name without
// its folder.
constexpr UINT kIdpNotAccepted = 10308;
constexpr UINT kIdpUnsuitable = 10316;
constexpr UINT kIdsImportFilter = 3570;
constexpr UINT kIdsImportFilter2 = 3571;
constexpr UINT kIdsImportTitle = 10407;
// 1 << 20 is 1,048,576 bytes, the bound handed to ReadWholeFile when LoadHelpPopup reads the popup
// texts.
constexpr size_t kMaxPopupFile = 1 << 20;

// Holds the one opener shared by all frames. As a local static it is created on first use, so
// SetShellOpener may be called at any time; until then it is empty and OpenWithShell goes to the
// desktop services.
CMainFrame::ShellOpener& Opener()
{
    static CMainFrame::ShellOpener opener;
    return opener;
}

// The length is passed along, so the conversion does not depend on a terminating zero.
QString ToQ(const CString& s) { return QString::fromUtf16(s.GetString(), s.GetLength()); }



// The selected folder and its document, both or none.
FolderNode* SelectedFolder(CShelverDoc** docOut)
{
    CFolderView* tree = GetFolderView();
    CShelverDoc* doc = tree ? tree->GetDocument() : nullptr;
    FolderNode* node = doc ? tree->GetSelectedFolder() : nullptr;
    // A given docOut is written in every case, so callers may leave their pointer unset and need
    // to test the node alone.
    if (docOut)
        *docOut = node ? doc : nullptr;
    return node;
}

// Folds a missing view, document or selection into kKindNone, so callers can compare kinds without
// null tests.
int SelectedKind()
{
    CShelverDoc* doc = nullptr;
    FolderNode* node = SelectedFolder(&doc);
    return node ? doc->GetFolderKind(node) : vx::contents::kKindNone;
}

bool LibraryOpen()
{
    CShelverDoc* doc = GetShelverDoc();
    return doc && doc->IsLibraryOpen();
}

} // namespace

// ---- shared services ----------------------------------------------------------------------

void CMainFrame::SetShellOpener(ShellOpener opener) { Opener() = std::move(opener); }

// Opens a file or web target outside the program. An empty target is ignored, and an installed
// opener replaces the desktop services completely.
void CMainFrame::OpenWithShell(const CString& target)
{
    if (target.IsEmpty())
        return;
    if (Opener()) {
        Opener()(target);
        return;
    }
    const QString t = ToQ(target);
    // A leading slash marks a local file. fromLocalFile keeps characters such as # as part of the
    // name, where URL parsing would cut "/a/b#1.htm" at the fragment. Other targets go through
    // fromUserInput, which can complete a bare host name with a scheme.
    const QUrl url = t.startsWith(u'/') ? QUrl::fromLocalFile(t) : QUrl::fromUserInput(t);
    QDesktopServices::openUrl(url);
}


// Returns the popup text of one control. An empty string means either that the file could not be
// read or that it holds no text for this id.
CString LoadHelpPopup(UINT nCtrlId)
{
    // pop.txt holds ".topic <id>" lines, each followed by its text up to the next topic.
    std::string bytes;
    if (!vx::ReadWholeFile(vx::NativePath(GetHelpTopicPath(true).View()), bytes, kMaxPopupFile))
        return CString();
    std::istringstream in(bytes);
    std::string line, text;
    bool inTopic = false;
    while (std::getline(in, line)) {
        // getline removes only the line feed, so files with CR LF line ends would otherwise keep a
        // carriage return in the text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(".topic", 0) == 0) {
            // The next topic line ends the search, so when an id occurs twice the first block is
            // the one used.
            if (inTopic)
                break;
            // The 6 skips the letters of ".topic", and strtoul passes over the blank that follows:
            // ".topic 1203" gives 1203. A line without digits gives 0.
            inTopic = std::strtoul(line.c_str() + 6, nullptr, 10) == nCtrlId;
            continue;
        }
        // The line break goes before each line but the first. Blank lines ahead of the text
        // therefore vanish, while those between paragraphs stay.
        if (inTopic)
            text += (text.empty() ? "" : "\n") + line;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return CString(vx::FromUtf8(text));
}

BOOL CMainFrame::FindEditorWindow() { return vx::ipc::IsRoleRunning(vx::ipc::kEditorRole); }

int CMainFrame::SelectedCount(const CShelverView* list) { return list ? list->GetSelectedCount() : 0; }

// Compares without regard to case, and the given extensions must carry their dot. A null list
// counts as an empty extension, which matches none of the dotted ones.
BOOL CMainFrame::CurrentExtensionIs(const CShelverView* list, std::initializer_list<const char16_t*> extensions)
{
    const CString ext = list ? GetFileExtensionWithDot(list->GetCurrentPath()) : CString();
    for (const char16_t* e : extensions)
        if (ext.CompareNoCase(e) == 0)
            return TRUE;
    return FALSE;
}

// The selection tests are the transfer commands' own, on what the windows show now.
BOOL CMainFrame::IsSettingsFolderSelected(BOOL bNeedItems)
{
    // The leading :: reaches the free function. Without it the member of the same name would hide
    // that function and the call would not compile. The two tests below do the same.
    return ::IsSettingsFolderSelected(GatherTransferSource(), bNeedItems != FALSE) ? TRUE : FALSE;
}

BOOL CMainFrame::IsPrinterSubfolderSelected(BOOL bNeedSelection)
{
    return ::IsPrinterSubfolderSelected(GatherTransferSource(), bNeedSelection != FALSE) ? TRUE : FALSE;
}

BOOL CMainFrame::CanMakePackage(BOOL bCheckSelection)
{
    return ::CanMakePackage(GatherTransferSource(), bCheckSelection != FALSE) ? TRUE : FALSE;
}

// ---- opening ------------------------------------------------------------------------------

void CMainFrame::OnUpdateOpenInEditor(CCmdUI* pCmdUI)
{
    CShelverView* list = GetListPane();
    const CString ext = list ? GetFileExtensionWithDot(list->GetCurrentPath()) : CString();
    // Exactly one selected item is needed, with an extension other than .tdx and .tq3. The editor
    // must be installed, and also either be usable or have a document in m_pEditorDoc.
    pCmdUI->Enable(m_bEditorInstalled && (m_bEditorUsable || m_pEditorDoc) && SelectedCount(list) == 1 &&
                   !ext.IsEmpty() && !CurrentExtensionIs(list, {u".tdx", u".tq3"}));
}

void CMainFrame::OnOpenInEditor()
{
    CShelverView* list = GetListPane();
    OpenItemFile(list ? list->GetFirstSelectedPath() : CString());
}

// Chooses how to open a file, by extension first and by the result of CheckTransferFile second. A
// missing file or a .tq3 does nothing, and .lbl and .lbx go to the editor without the check.
// Results not named in the switch also end in the editor.
void CMainFrame::OpenItemFile(const CString& path)
{
    if (!vx::IsExistingFile(path.View()))
        return;
    const CString ext = GetFileExtensionWithDot(path);
    if (ext.CompareNoCase(u".tq3") == 0)
        return;
    if (ext.CompareNoCase(u".lbl") == 0 || ext.CompareNoCase(u".lbx") == 0) {
        OpenFileInEditor(path);
        return;
    }
    switch (vx::xfer::CheckTransferFile(path)) {
    case 0x100: return;
    case 0x200: OpenWithShell(path); return;
    // The view mode decides here: the same file goes to the shell while the transfer view is up
    // and to the editor otherwise.
    case 0x800:
        if (GetViewMode() & VX_VIEW_TRANSFER)
            OpenWithShell(path);
        else
            OpenFileInEditor(path);
        return;
    case 0x900: RunMessageFileDialog(this, path); return;
    default: OpenFileInEditor(path); return;
    }
}

void CMainFrame::OpenFileInEditor(const CString& path)
{
    // The path is made absolute because the program that receives it may have another current
    // folder, where a relative path would name a different file.
    const CString full(vx::WidePath(std::filesystem::absolute(vx::NativePath(path.View())).string()));
    // Sending is tried only while an editor runs. If the sending fails, control falls through to
    // the start below, so that start also serves an editor that runs but did not take the file.
    if (FindEditorWindow() && vx::ipc::SendFileToRunningEditor(full))
        return;
    // No editor runs: start the installed one with the file.
    if (m_bEditorInstalled)
        vx::ipc::StartProgram(vx::ProgramFolder(), "VxDesigner", {vx::NativePath(full.View())});
}

void CMainFrame::OnUpdatePrinterSettings(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bPrinterSettings); }

void CMainFrame::OnPrinterSettings()
{
    // The selected printer's folders name the model; the current transfer printer (the first
    // of the family, unless one was picked) serves only where no printer folder is selected.
    int id = 0;
    {
        CShelverDoc* doc = nullptr;
        if (FolderNode* node = SelectedFolder(&doc))
            id = doc->GetFolderPrinterId(node);
    }
    // An id of zero or less means that no folder is selected or that the folder names no printer.
    // It is reset to 0 first, so a negative id cannot survive when there is no printers link.
    if (id <= 0) {
        id = 0;
        if (auto* printers = vx::contents::GetShelverLinks().printers)
            id = printers->GetCurrentPrinterId();
    }
    // The settings program stands in the program folder, whatever folder is current.
    std::vector<std::string> args;
    // With no usable id the program starts without arguments; with id 12 it gets the single
    // argument "12".
    if (id > 0)
        args.push_back(std::to_string(id));
    vx::ipc::StartProgram(vx::ProgramFolder(), "VxTuner", args);
}

// ---- help ---------------------------------------------------------------------------------

void CMainFrame::ShowHelpTopic(const CString& topic)
{
    const CString page = GetHelpTopicPath(false) + u"/" + topic;
    // The page is tested first, so a missing one brings a message from this program instead of a
    // failed open elsewhere.
    if (!vx::IsExistingFile(page.View())) {
        RtlMessageBoxId(kIdpHelpFailed, MB_OK);
        return;
    }
    OpenWithShell(page);
}

void CMainFrame::OnHelpFinder() { ShowHelpTopic(u"opening.htm"); }

void CMainFrame::OnHelpTopics()
{
    ShowHelpTopic((GetViewMode() & VX_VIEW_TRANSFER) ? u"midashi01.htm" : u"midashi20.htm");
}

// ---- context help -------------------------------------------------------------------------

namespace {

// Watches the application's input while help mode lasts: the first click names the window.
class HelpModeFilter : public QObject {
public:
    explicit HelpModeFilter(CMainFrame* frame) : m_frame(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Escape leaves help mode, and the key is swallowed so that it does not also close a
        // dialog or cancel an edit.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_frame->EndHelpMode();
            return true;
        }
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        CWnd* wnd = nullptr;
        // Climbs from the clicked widget to the nearest one that has a CWnd. If none is found wnd
        // stays null, and HelpAtPoint then lets the frame answer.
        for (QWidget* w = widget; w && !wnd; w = w->parentWidget())
            wnd = CWnd::FromWidget(w);
        m_frame->HelpAtPoint(wnd, CPoint(global.x(), global.y()));
        // Swallowing the press keeps the clicked button or item from acting on it.
        return true;
    }

private:
    CMainFrame* m_frame;
};

} // namespace

// Starts help mode. The filter pointer doubles as the "mode is on" flag: a second call while it is
// set would install another filter, lose the first and stack a second cursor.
void CMainFrame::OnContextHelp()
{
    if (m_pHelpMode || !qApp)
        return;
    m_pHelpMode = new HelpModeFilter(this);
    qApp->installEventFilter(m_pHelpMode);
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

// Undoes OnContextHelp step by step. The test at the top makes repeated calls harmless and keeps
// restoreOverrideCursor paired with its one setOverrideCursor.
void CMainFrame::EndHelpMode()
{
    if (!m_pHelpMode)
        return;
    qApp->removeEventFilter(m_pHelpMode);
    // This can run from inside the filter's own eventFilter, on Escape or through HelpAtPoint. A
    // plain delete would destroy the object while its method is still running, so the deletion
    // waits for the event loop.
    m_pHelpMode->deleteLater();
    m_pHelpMode = nullptr;
    QApplication::restoreOverrideCursor();
}

void CMainFrame::HelpAtPoint(CWnd* pWnd, CPoint screenPoint)
{
    // The mode ends before anything else, so one click uses it up even when no help follows.
    EndHelpMode();
    // The bar that holds the window, or the frame, answers the hit test in its client
    // coordinates.
    CWnd* target = this;
    // The click may have landed on a child of the toolbar, so the parents are searched too. Any
    // other window leaves the frame as target.
    for (CWnd* w = pWnd; w; w = w->GetParent()) {
        if (w == &m_wndToolBar) {
            target = w;
            break;
        }
    }
    // A click in another top-level window gets no help; a null pWnd passes and is answered by the
    // frame.
    if (pWnd && pWnd->GetTopLevelParent() != this)
        return;
    CPoint pt = screenPoint;
    target->ScreenToClient(&pt);
    // Cleared before the hit test, so that the id of an earlier click cannot be taken for the
    // answer to this one.
    m_nHelpCtrlId = 0;
    // MAKELPARAM puts x in the low and y in the high 16 bits. The point must already be in the
    // target's client coordinates, hence the conversion before it.
    target->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (target == &m_wndToolBar) {
        m_wndToolBar.WinHelp(0, 1);
        return;
    }
    WinHelp(0, 1);
}

// ---- import and options -------------------------------------------------------------------

void CMainFrame::OnUpdateImportFiles(CCmdUI* pCmdUI)
{
    const int kind = SelectedKind();
    pCmdUI->Enable(kind == vx::contents::kKindUnclassified || kind == vx::contents::kKindPrinterConfig);
}

// Imports the chosen files into the selected folder, then selects them in the list. A refused file
// is reported and skipped while the rest go on, and imported collects the accepted ones for the
// selection at the end.
void CMainFrame::OnImportFiles()
{
    CShelverDoc* doc = nullptr;
    FolderNode* node = SelectedFolder(&doc);
    CShelverView* list = GetListPane();
    if (!node)
        return;
    // The filter string separates its parts with | and must end in a double ||.
    const CString filter = vx::LoadStringOrEmpty(kIdsImportFilter) + u"|" + vx::LoadStringOrEmpty(kIdsImportFilter2) + u"||";
    CFileDialog dlg(TRUE, nullptr, u"*.*", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                    filter, this);
    const CString title = vx::LoadStringOrEmpty(kIdsImportTitle);
    // lpstrTitle keeps only a pointer, so title has to live until DoModal has returned.
    dlg.m_ofn.lpstrTitle = title;
    if (dlg.DoModal() != IDOK)
        return;
    std::vector<CString> chosen;
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        chosen.push_back(dlg.GetNextPathName(pos));
    const int side = doc->GetFolderSide(node);
    const CString folderPath = doc->GetFolderPath(node);
    auto* converter = vx::contents::GetShelverLinks().converter;
    const int printerId = doc->GetFolderPrinterId(node);
    std::vector<CString> imported;
    for (const CString& file : chosen) {
        // Takes what follows the last separator of either kind. In "/a/b/x.lbl" the last slash is
        // at 4 and there is no backslash (-1), so the name starts at 5: "x.lbl". Without a
        // separator -1 + 1 gives 0, the whole string.
        CString name = file.Mid(std::max(file.ReverseFind(u'/'), file.ReverseFind(u'\\')) + 1);
        if (!vx::contents::IsAcceptedFileName(name, side)) {
            CString text;
            text.Format(vx::LoadStringOrEmpty(kIdpNotAccepted), name.GetString());
            RtlMessageBox(text, MB_OK | MB_ICONERROR);
            continue;
        }
        if (side == 1) {
            // Only files for side 1 must also suit the folder's printer. The linked converter
            // decides if there is one; otherwise the transfer library's own check does, with the
            // id cut to 16 bits.
            const bool suits = converter ? converter->CheckTemplateFile(printerId, file)
                                         : vx::xfer::CheckTemplateFile(WORD(printerId), file);
            if (!suits) {
                CString text;
                text.Format(vx::LoadStringOrEmpty(kIdpUnsuitable), name.GetString());
                RtlMessageBox(text, MB_OK | MB_ICONERROR);
                continue;
            }
        }
        doc->ImportFileRecord(file, folderPath);
        // Every file of the transfer side is also kept among the unclassified ones.
        if (side == 1)
            doc->ImportFileRecord(file, CString(vx::contents::kUnclassifiedName));
        imported.push_back(file);
    }
    if (!list)
        return;
    // The refresh comes before the selection, so that the paths are looked up in a list that has
    // been reloaded since the import.
    list->RefreshItems(-1, true, true);
    int last = -1;
    for (const CString& file : imported) {
        // A negative index means the list does not show that file. last keeps the position of the
        // last one found, which is then scrolled into view.
        const int i = list->SelectItemByPath(file, TRUE);
        if (i >= 0)
            last = i;
    }
    if (last >= 0)
        list->EnsureItemVisible(last);
}

// Applies the options by closing the library, changing its folders and opening it again.
// Cancelling the sheet changes nothing, and without a document the sheet still runs but its
// folders are not applied here.
void CMainFrame::OnOptions()
{
    CShelverDoc* doc = GetShelverDoc();
    CString base, contents;
    if (!RunOptionsSheet(this, base, contents) || !doc)
        return;
    // The close must come before the new folders are set, or the open library would have its paths
    // changed underneath it.
    if (doc->IsLibraryOpen())
        doc->CloseLibrary();
    doc->SetBaseFolder(base);
    doc->SetContentsFolder(contents);
    doc->SetTransferFolderPath(contents);
    doc->OpenLibrary();
    CShelverView* list = GetListPane();
    CFolderView* tree = GetFolderPane();
    if (list && tree) {
        // The folder is looked up only after OpenLibrary, so the node comes from the newly opened
        // library, and it is set before the views are updated.
        tree->SetSelectedFolderData(doc->GetFolderByPath(CString(vx::contents::kUnclassifiedName)));
        // UpdateAllViews leaves out the view it is given, so it takes both calls to refresh the
        // list and the tree.
        doc->UpdateAllViews(list);
        doc->UpdateAllViews(tree);
    }
}

// ---- search, paste, undo, selection -------------------------------------------------------

void CMainFrame::OnUpdateFind(CCmdUI* pCmdUI)
{
    // The resource menu carries two entries at the third and fourth place after the search
    // item for another use; they go the first time the menu shows.
    if (auto* item = dynamic_cast<CMenuCmdUI*>(pCmdUI); item && !m_bFindMenuTrimmed) {
        const HMENU menu = item->GetMenuHandle();
        const UINT at = item->m_nIndex;
        // Both entries must exist before either is removed. With the search item at 5 in a menu of
        // 10, positions 9 and 8 go, and the higher goes first because removing 8 would move 9
        // down.
        if (int(at + 4) < GetMenuItemCount(menu)) {
            DeleteMenu(menu, at + 4, MF_BYPOSITION);
            DeleteMenu(menu, at + 3, MF_BYPOSITION);
            // The menu is now two entries shorter, so the stored count is renewed for the update
            // pass that is using this object.
            item->m_nIndexMax = UINT(GetMenuItemCount(menu));
        }
        // Set even when the menu was too short, so the trimming is tried only once. Updates that
        // do not come from a menu fail the cast and leave the flag alone.
        m_bFindMenuTrimmed = TRUE;
    }
    pCmdUI->Enable(LibraryOpen());
}

void CMainFrame::OnFind()
{
    ShowFindDialog(this);
    m_bFindDlgCreated = TRUE;
}

void CMainFrame::OnUpdatePaste(CCmdUI* pCmdUI)
{
    CShelverView* list = GetListPane();
    // While an item's name is being edited, paste belongs to that edit. OnPaste makes the same
    // test, and the two must agree, or the command would be enabled for one target and sent to
    // another.
    if (list && list->IsEditingLabel()) {
        pCmdUI->Enable(TRUE);
        return;
    }
    CFolderView* tree = GetFolderPane();
    if (!tree || !tree->OnCmdMsg(ID_EDIT_PASTE, CN_UPDATE_COMMAND_UI, pCmdUI, nullptr))
        pCmdUI->Enable(FALSE);
}

void CMainFrame::OnPaste()
{
    CShelverView* list = GetListPane();
    if (list && list->IsEditingLabel()) {
        list->OnCmdMsg(ID_EDIT_PASTE, CN_COMMAND, nullptr, nullptr);
        return;
    }
    if (CFolderView* tree = GetFolderPane())
        tree->OnCmdMsg(ID_EDIT_PASTE, CN_COMMAND, nullptr, nullptr);
}

void CMainFrame::OnUpdateUndo(CCmdUI* pCmdUI)
{
    CShelverDoc* doc = GetShelverDoc();
    pCmdUI->Enable(doc && doc->GetUndoManager().GetCount() > 0);
}

void CMainFrame::OnUndo()
{
    if (CShelverDoc* doc = GetShelverDoc())
        doc->Undo();
}

void CMainFrame::OnUpdateSelectAll(CCmdUI* pCmdUI)
{
    CShelverView* list = GetListPane();
    pCmdUI->Enable(list && list->GetItemCount() > 0);
}

void CMainFrame::OnSelectAll()
{
    CShelverView* list = GetListPane();
    // During a name edit the command does nothing, so the list's selection stays as it is.
    if (list && !list->IsEditingLabel())
        list->OnCmdMsg(ID_VX_SELECT_ALL, CN_COMMAND, nullptr, nullptr);
}

// ---- list styles, sorting, zoom, preview --------------------------------------------------

void CMainFrame::OnUpdateLibraryOpen(CCmdUI* pCmdUI) { pCmdUI->Enable(LibraryOpen()); }

void CMainFrame::OnListStyle(UINT nID)
{
    CShelverView* list = GetListPane();
    if (!list)
        return;
    // The offset from ID_VX_STYLE_FIRST picks the style, and offsets from 4 up show the details.
    switch (nID - ID_VX_STYLE_FIRST) {
    case 0: list->ShowThumbnails(true); break;
    case 1: list->ShowIcons(true); break;
    case 2: list->ShowSmallIcons(true); break;
    case 3: list->ShowList(true); break;
    default: list->ShowDetails(true); break;
    }
    list->SelectItem(list->GetCurrentItem());
}

void CMainFrame::ShowViewStyleMenu()
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_VX_VIEW_STYLE_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    CShelverView* list = GetListPane();
    const UINT style = list ? UINT(list->GetStyle()) : 0;
    // Marks the present style: style 2 marks ID_VX_STYLE_FIRST + 2, the id that OnListStyle turns
    // back into case 2. Without a list the first entry is marked.
    popup->CheckMenuRadioItem(ID_VX_STYLE_FIRST, ID_VX_STYLE_LAST, ID_VX_STYLE_FIRST + style, MF_BYCOMMAND);
    const QPoint at = QCursor::pos();
    // The frame is passed as owner, so the chosen command arrives at its own handlers.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x(), at.y(), this);
}

// Maps a sort command to a column and a direction. Commands with toggled set reverse the order
// when their column is already the sorted one; the others always sort with direction 1. An unknown
// id leaves the order untouched.
void CMainFrame::OnSort(UINT nID)
{
    CShelverView* list = GetListPane();
    if (!list)
        return;
    CShelverDoc* doc = nullptr;
    FolderNode* node = SelectedFolder(&doc);
    const int kind = node ? doc->GetFolderKind(node) : 0;
    const bool transferSide = node && doc->GetFolderSide(node) == 1;
    int column = 0;
    bool toggled = true;
    switch (nID) {
    // The same command sorts on column 5 when the selected folder is on the transfer side and on
    // column 0 otherwise.
    case 20000: column = transferSide ? 5 : 0; break;
    case 20001: column = 3; toggled = false; break;
    case 20002: column = 5; toggled = false; break;
    case 20003: column = 4; toggled = false; break;
    case 20004: column = 2; break;
    case 20005: column = 2; toggled = false; break;
    case 20006: column = 6; break;
    case 10108: column = 1; break;
    case 10109: column = 2; break;
    case 10110: column = 3; break;
    case 10111: column = 0; break;
    case 10112: column = 4; break;
    default: return;
    }
    short direction = 1;
    // If column 2 is sorted with direction 1, command 20004 turns it to -1 and a further one back
    // to 1. Command 20005, on the same column, gives 1 each time.
    if (toggled && column == list->GetSortColumn())
        direction = list->GetSortDirection() == 1 ? -1 : 1;
    // This gets the command's own column, before the exception below: for 20004 in a printer
    // folder it is given 2, while SortItems gets 3.
    list->SetSortOrder(column, direction);
    int sortColumn = column;
    // The kind column of the printers' folders is their fourth.
    if (nID == 20004 && (kind == vx::contents::kKindPrinterContents || kind == vx::contents::kKindPrinterConfig ||
                         kind == vx::contents::kKindPrinterBackup))
        sortColumn = 3;
    list->SortItems(sortColumn, direction);
}

void CMainFrame::OnZoom(UINT nID)
{
    static constexpr int kPercent[] = {50, 75, 100, 125, 150, 200};
    // The index is the distance from ID_VX_ZOOM_FIRST, so the third id gives 100 percent. The
    // range of commands sent here must not go beyond the table's six entries.
    if (CPreView* preview = GetPreviewPane())
        preview->SetZoom(kPercent[nID - ID_VX_ZOOM_FIRST], TRUE);
}

void CMainFrame::OnUpdateTogglePreview(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bPreviewShown ? 1 : 0); }

void CMainFrame::OnTogglePreview() { ShowPreviewPane(!m_bPreviewShown); }

void CMainFrame::OnRefresh() { OnLibraryChanged(1, 0); }

// ---- commands passed on to the folder view and the file list ------------------------------

void CMainFrame::OnUpdateFolderCommand(CCmdUI* pCmdUI)
{
    CFolderView* tree = GetFolderPane();
    // The tree's own handler sets the state through pCmdUI. A false result means that nothing
    // there handled the command, so it is greyed, as it is when there is no tree.
    if (!tree || !tree->OnCmdMsg(pCmdUI->m_nID, CN_UPDATE_COMMAND_UI, pCmdUI, nullptr))
        pCmdUI->Enable(FALSE);
}

void CMainFrame::OnFolderCommand(UINT nID)
{
    if (CFolderView* tree = GetFolderPane())
        tree->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

void CMainFrame::OnUpdateEmptyDeletedContents(CCmdUI* pCmdUI)
{
    CShelverDoc* doc = GetShelverDoc();
    pCmdUI->Enable(doc && doc->IsLibraryOpen() && !doc->IsDeletedEmpty());
}

void CMainFrame::OnEmptyDeletedContents()
{
    CString text;
    // The temporary holding the folder's name lives to the end of this statement, so the pointer
    // from GetString is still valid while Format reads it.
    text.Format(vx::LoadStringOrEmpty(kIdpEmptyDeleted), vx::LoadStringOrEmpty(kIdsDeletedName).GetString());
    if (RtlMessageBox(text, MB_OKCANCEL) != IDOK)
        return;
    if (CFolderView* tree = GetFolderPane())
        tree->EmptyDeletedContents();
}

void CMainFrame::OnUpdateListCommand(CCmdUI* pCmdUI)
{
    CShelverView* list = GetListPane();
    // The same passing on as for the folder commands, with the file list answering.
    if (!list || !list->OnCmdMsg(pCmdUI->m_nID, CN_UPDATE_COMMAND_UI, pCmdUI, nullptr))
        pCmdUI->Enable(FALSE);
}

void CMainFrame::OnListCommand(UINT nID)
{
    if (CShelverView* list = GetListPane())
        list->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

void CMainFrame::OnWebCommand(UINT nID)
{
    CShelverView* list = GetListPane();
    // With items selected, ID_VX_WEB becomes the list's address command. With none selected, or
    // for another id, the target from the string resource is opened.
    if (nID == ID_VX_WEB && list && list->GetSelectedCount() > 0) {
        list->OnCmdMsg(ID_VX_LIST_ADDRESS, CN_COMMAND, nullptr, nullptr);
        return;
    }
    OpenWithShell(vx::LoadStringOrEmpty(kIdsWebTarget));
}

void CMainFrame::OnUpdateDeleteAllPrinterFiles(CCmdUI* pCmdUI)
{
    CShelverView* list = GetListPane();
    pCmdUI->Enable(list && list->GetItemCount() > 0);
}

// Deletes by the file list asked from the printer at this moment, not by the rows on screen. The
// list pane is reloaded even if there was nothing to delete.
void CMainFrame::OnDeleteAllPrinterFiles()
{
    if (RtlMessageBoxId(kIdpDeletePrinterFiles, MB_OKCANCEL) != IDOK)
        return;
    std::vector<vx::xfer::CTrFileHeader> files;
    if (vx::xfer::GetPrinterFileList(files) > 0)
        vx::xfer::DeletePrinterFiles(files);
    if (CShelverView* list = GetListPane())
        list->RefreshItems(-1, true, false);
}

// ---- enabling rules of the transfer and print commands ------------------------------------

void CMainFrame::OnUpdateTransferPackage(CCmdUI* pCmdUI)
{
    // Either source is enough: a selection that can become a package, or items in the settings
    // folder.
    pCmdUI->Enable(CanMakePackage(TRUE) || IsSettingsFolderSelected(TRUE));
}

void CMainFrame::OnUpdateTransfer(CCmdUI* pCmdUI) { pCmdUI->Enable(IsPrinterSubfolderSelected(TRUE)); }

void CMainFrame::OnUpdatePrint(CCmdUI* pCmdUI)
{
    CShelverView* list = GetListPane();
    // Follows the rule of OnUpdateOpenInEditor, but also bars .csv and .msq and does not ask for
    // an extension.
    pCmdUI->Enable(m_bEditorInstalled && (m_bEditorUsable || m_pEditorDoc) && SelectedCount(list) == 1 &&
                   !CurrentExtensionIs(list, {u".tdx", u".csv", u".msq", u".tq3"}));
}
