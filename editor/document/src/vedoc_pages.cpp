// The page commands of the label document: add, copy, import, delete, rename, move, select
// and step through pages, and the command that shows the layout-style folder.
#include "vx/document/vedoc.h"

#include "vx/base/fsutil.h"
#include "vx/base/file.h"
#include "vx/document/doccmd.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/pagedlg.h"
#include "vx/document/docprint.h"
#include "vx/document/docview.h"
#include "vx/ui/view.h"
#include "vx/ui/cmdui.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/oleitem.h"
#include "vx/ui/res.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <filesystem>

namespace {

constexpr UINT kIdsLabelDocStrings = 2001;
constexpr UINT kIdsOldLabelDocStrings = 2008;
constexpr UINT kIdsAllFiles = 61442;
// Numbers passed to GetKnownFolder, so they must stay in step with the folders that service knows.
constexpr int kFolderLabels = 0;
constexpr int kFolderLayoutStyle = 4;

// Line n (from 0) of a document-string resource.
CString DocStringLine(UINT id, int n)
{
    CString all;
    if (!vx::LoadString(all, id))
        return CString();
    std::u16string s(all.GetString());
    std::size_t at = 0;
    // Skips n newlines. For "A\nB\nC" and n = 1 the first newline is at 1, so at becomes 2; the
    // next one is at 3, and one character, "B", is returned. A string with too few lines gives an
    // empty result, just as an empty line does.
    for (int i = 0; i < n; ++i) {
        at = s.find(u'\n', at);
        if (at == std::u16string::npos)
            return CString();
        ++at;
    }
    const std::size_t end = s.find(u'\n', at);
    return CString(s.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at).c_str());
}

// "Name (*.lbx)|*.lbx|Name (*.lbl)|*.lbl|All files (*.*)|*.*||".
CString LabelFileFilter()
{
    CString filter;
    for (UINT id : {kIdsLabelDocStrings, kIdsOldLabelDocStrings}) {
        const CString name = DocStringLine(id, 3);
        const CString ext = DocStringLine(id, 4);
        // Filter entries are name and pattern pairs, so a type with one half missing is left out
        // whole; half a pair would shift all that follow.
        if (name.IsEmpty() || ext.IsEmpty())
            continue;
        // Only the asterisk is added here: the extension brings its own dot.
        filter += name + u"|*" + ext + u"|";
    }
    CString all;
    if (!vx::LoadString(all, kIdsAllFiles) || all.IsEmpty())
        all = u"*.*";
    filter += all + u"|*.*||";
    return filter;
}

} // namespace

BOOL CVeDoc::IsInPlaceActive()
{
    // Only items active in the first label window count, whether or not they also have their user
    // interface up. Without such a window nothing is in place.
    CView* view = GetFirstLabelWindow();
    if (!view)
        return FALSE;
    for (CDocItem* item : GetDocItems()) {
        auto* ole = dynamic_cast<COleClientItem*>(item);
        if (!ole || ole->GetActiveView() != view)
            continue;
        const UINT state = ole->GetItemState();
        if (state == COleClientItem::activeState || state == COleClientItem::activeUIState)
            return TRUE;
    }
    return FALSE;
}

void CVeDoc::NotifyPageChange()
{
    // A changed paper refreshes the views itself; an unchanged one still shows another page.
    if (!ApplySheetChange(VX_SHEET_PARTS_OPENED))
        RefreshViews();
}

void CVeDoc::UpdateFrameCounts()
{
    // The frames show the pages in their page tabs.
    RefreshSplitWindows(nullptr);
}

// OnPageAdd does not test this limit itself; it stops when AddPage returns null.
void CVeDoc::OnUpdatePageAdd(CCmdUI* cmd) { cmd->Enable(GetPageList()->GetCount() < VX_MAX_PAGES); }

void CVeDoc::OnUpdatePageDelete(CCmdUI* cmd) { cmd->Enable(GetPageList()->GetCount() > 1); }

void CVeDoc::OnPageAdd()
{
    if (IsInPlaceActive())
        return;
    if (!GetPageList()->AddPage(nullptr, FALSE))
        return;
    // Reached only once the page exists, so a refused add leaves the selection and the modified
    // flag alone. The selection ends before the views turn to the changed page list.
    EndSelection();
    NotifyPageChange();
    SetModifiedFlag();
}

void CVeDoc::OnPageCopy()
{
    if (IsInPlaceActive())
        return;
    // SendMessage returns after the view has handled the command, so the tool switch is complete
    // before the active page is copied.
    if (CView* view = GetFirstLabelWindow())
        view->SendMessage(WM_COMMAND, VX_ID_SELECT_TOOL, 0);
    if (!GetPageList()->AddPage(GetActivePage(), FALSE))
        return;
    UpdateFrameCounts();
    SetModifiedFlag();
}

void CVeDoc::OnPageImport()
{
    if (IsInPlaceActive())
        return;
    CView* view = GetFirstLabelWindow();
    if (view)
        view->SendMessage(WM_COMMAND, VX_ID_SELECT_TOOL, 0);
    const CString filter = LabelFileFilter();
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER, filter.GetString(),
                     view);
    // The dialog structure keeps only a pointer to this text, so the string must live until
    // DoModal has returned.
    const CString folder = vx::DocCommandServices().GetKnownFolder(kFolderLabels);
    if (!folder.IsEmpty())
        open.m_ofn.lpstrInitialDir = folder.GetString();
    if (open.DoModal() != IDOK)
        return;

    // The chosen page belongs to this dialog's private document, so the dialog must outlive every
    // use of source.
    CLayoutSelectDlg select(view);
    const int count = select.OpenLabel(open.GetPathName().GetString());
    if (count <= 0)
        return;
    // A label with a single page is taken without asking; the dialog appears only when there is a
    // choice.
    if (count > 1 && select.DoModal() != IDOK)
        return;
    CLayoutPage* source = select.GetChosenPage();
    if (!source)
        return;
    // The name is tested before the page is added, so the new page cannot clash with itself. If it
    // is already in use, it is emptied and the added page keeps whatever name AddPage gave it.
    CString name = source->m_name;
    if (GetPageList()->FindPageByName(name))
        name.Empty();
    // The copies are made for this document (its binding takes their fields); the page itself
    // stays with the private document that deletes it.
    source->SetDocument(this);
    CLayoutPage* added = GetPageList()->AddPage(source, TRUE);
    // Bound back before the null test, so a failed add also returns the page to its own document.
    source->SetDocument(select.GetDocument());
    if (!added)
        return;
    EndSelection();
    NotifyPageChange();
    // Set before UpdateFrameCounts, so that the page tabs are refreshed with the final name.
    if (!name.IsEmpty())
        added->m_name = name;
    UpdateFrameCounts();
    SetModifiedFlag();
}

void CVeDoc::OnPageDelete()
{
    if (RtlAwareMessageBoxId(VX_IDP_DELETE_PAGE, MB_OKCANCEL) != IDOK)
        return;
    GetPageList()->DeletePage(GetActivePage());
    NotifyPageChange();
}

void CVeDoc::OnPageMove()
{
    CLayoutMoveDlg dlg(GetFirstLabelWindow());
    // The dialog works on the document's own page list, so after OK only the frames have to follow
    // the new order.
    dlg.m_pageList = GetPageList();
    if (dlg.DoModal() != IDOK)
        return;
    UpdateFrameCounts();
    SetModifiedFlag();
}

void CVeDoc::OnPageRename()
{
    // The page tabs beside the view open their edit box; a parent that hands the command
    // back to the document must not loop.
    static bool busy = false;
    if (busy)
        return;
    // Falls back from the label window to the first document view's window, then to the first view
    // of the document; what matters is finding a parent to receive the command.
    CView* view = GetFirstLabelWindow();
    if (!view)
        if (IVxDocView* any = GetFirstDocView())
            view = any->GetViewWindow();
    if (!view && !GetViews().empty())
        view = GetViews().front();
    CWnd* parent = view ? view->GetParent() : nullptr;
    if (!parent)
        return;
    // The flag covers the whole synchronous SendMessage, so a command coming back during it
    // returns at the top. Being static, it is shared by all documents.
    busy = true;
    parent->SendMessage(WM_COMMAND, VX_ID_PAGE_RENAME, 0);
    busy = false;
}

void CVeDoc::OnPageSelect(UINT id)
{
    CLayoutPageList* pages = GetPageList();
    // Page commands are numbered from VX_ID_PAGE_FIRST: that id plus 2 means index 2, the third
    // page. Showing another page does not mark the document as modified.
    CLayoutPage* page = pages->GetAt(int(id - VX_ID_PAGE_FIRST));
    if (!page || page == GetActivePage())
        return;
    pages->SetCurrentPage(page);
    NotifyPageChange();
}

void CVeDoc::OnPageNextPrev(UINT id)
{
    if (IsInPlaceActive())
        return;
    CLayoutPageList* pages = GetPageList();
    const int at = pages->IndexOf(GetActivePage());
    if (at < 0)
        return;
    // Stepping does not wrap. With three pages, next on index 2 asks for index 3 and previous on
    // index 0 asks for -1; GetAt is relied on to return null for both.
    CLayoutPage* page = pages->GetAt(id == VX_ID_PAGE_NEXT ? at + 1 : at - 1);
    if (!page)
        return;
    pages->SetCurrentPage(page);
    NotifyPageChange();
}

void CVeDoc::OnUpdatePageSelect(CCmdUI* cmd)
{
    CLayoutPageList* pages = GetPageList();
    auto* item = dynamic_cast<CMenuCmdUI*>(cmd);
    CMenu* menu = item ? CMenu::FromHandle(item->GetMenuHandle()) : nullptr;
    if (!menu) {
        // A single item outside a menu: its page, when there is one.
        const int index = int(cmd->m_nID - VX_ID_PAGE_FIRST);
        cmd->Enable(index < pages->GetCount());
        // The page is tested for null first, so a missing page never matches a missing active
        // page.
        cmd->SetRadio(pages->GetAt(index) && pages->GetAt(index) == GetActivePage());
        return;
    }
    // The menu's items as the page list reads and rewrites them.
    VxPageMenu list;
    const UINT count = menu->GetMenuItemCount();
    for (UINT i = 0; i < count; ++i) {
        VxPageMenuItem entry;
        entry.id = menu->GetMenuItemID(int(i));
        menu->GetMenuString(i, entry.text, MF_BYPOSITION);
        const UINT state = menu->GetMenuState(i, MF_BYPOSITION);
        entry.enabled = (state & MF_GRAYED) == 0;
        entry.radio = (state & MF_CHECKED) != 0;
        list.items.push_back(entry);
    }
    // The position is saved before UpdatePageMenu gets the command object. Items in front of it
    // stay in the menu untouched.
    const UINT at = cmd->m_nIndex;
    pages->UpdatePageMenu(cmd, list);
    // Deleting from the end keeps the remaining positions valid. With 5 items and at = 2,
    // positions 4, 3 and 2 go, and the list's entries from index 2 on are then appended in their
    // place.
    for (UINT i = count; i > at; --i)
        menu->DeleteMenu(i - 1, MF_BYPOSITION);
    for (std::size_t i = at; i < list.items.size(); ++i) {
        const VxPageMenuItem& entry = list.items[i];
        UINT flags = MF_STRING | (entry.enabled ? 0 : MF_GRAYED);
        if (entry.radio)
            flags |= MF_CHECKED | MFT_RADIOCHECK;
        menu->AppendMenu(flags, entry.id, entry.text.GetString());
    }
}

void CVeDoc::OnShowLayoutStyleFolder()
{
    const CString folder = vx::DocCommandServices().GetKnownFolder(kFolderLayoutStyle);
    if (folder.IsEmpty() || !vx::IsExistingFolder(folder.View()))
        return;
    const std::string native = vx::NativePath(folder.GetString());
    // fromStdString reads the bytes as UTF-8, so the native path has to be in that encoding.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(native)));
}
