/*
 * Runs the modal dialog that picks a layout style file, with a tree of folders beside a grid of
 * thumbnails. FillCategories builds the tree from the user and shared folders, and each folder
 * item carries a pointer to its path string. Selecting an item makes FillView load that folder
 * into the grid and set the OK button. OnOK joins the folder and the selected name into m_path,
 * which RunLayoutStyleDialog hands to the caller.
 */
#include "vx/document/layoutstyledlg.h"

#include "vx/base/fsutil.h"
#include "vx/document/layoutpage.h"
#include "vx/document/layoutstyle.h"
#include "vx/document/thumb.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/ui/res.h"

#include <filesystem>
#include <system_error>

namespace {

// Thumbnails in three columns and two visible rows.
constexpr int kColumns = 3;
// FillView divides the grid's client area by these counts, so a 300 by 200 area gives cells of 100
// by 100.
constexpr int kRows = 2;

CString WithoutTrailingSeparator(CString folder)
{
    // The length test keeps a lone "/" intact, while "a/b//" becomes "a/b". FillCategories strips
    // its base folders this way before building paths from them.
    while (folder.GetLength() > 1 && (folder.Right(1) == u"/" || folder.Right(1) == u"\\"))
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// The sub-folder names of a folder (none when it cannot be read).
void ListSubFolders(const CString& folder, CStringArray& names)
{
    names.RemoveAll();
    if (folder.IsEmpty())
        return;
    std::error_code ec;
    // Passing the error code makes a missing or unreadable folder set ec instead of throwing, and
    // the list then stays empty.
    std::filesystem::directory_iterator it(vx::NativePath(std::u16string_view(folder.GetString(), size_t(folder.GetLength()))), ec);
    if (ec)
        return;
    for (const std::filesystem::directory_entry& entry : it) {
        std::error_code typeError;
        // An entry whose type cannot be read reports false here and is skipped like a plain file.
        if (!entry.is_directory(typeError))
            continue;
        const std::u16string name = vx::WidePath(entry.path().filename().string());
        if (name != u"." && name != u"..")
            names.Add(CString(name.c_str()));
    }
}

CString RootTitle()
{
    // The display name of the user's layout-style folder kind: the fifth folder-kind name.
    CString names;
    if (vx::LoadString(names, 601)) {
        int start = 0;
        // Each pass moves start past one bar. For "a|b|c|d|e|f" it goes 2, 4, 6, 8, and the item
        // cut out is "e". With fewer than four bars start becomes -1 and the fixed title is used.
        for (int i = 0; i < 4 && start >= 0; ++i) {
            const int bar = names.Find(u'|', start);
            start = bar < 0 ? -1 : bar + 1;
        }
        if (start >= 0) {
            const int end = names.Find(u'|', start);
            const CString item = end < 0 ? names.Mid(start) : names.Mid(start, end - start);
            if (!item.IsEmpty())
                return item;
        }
    }
    return CString(u"LayoutStyle");
}

} // namespace

IMPLEMENT_DYNAMIC(CLayoutStyleDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CLayoutStyleDlg, CDialogHelp)
    ON_MESSAGE(VXM_DRAWITEM, OnDrawItem)
    ON_NOTIFY(TVN_SELCHANGED, VX_IDC_STYLE_TREE, OnTreeSelChanged)
    ON_LBN_SELCHANGE(VX_IDC_STYLE_VIEW, OnViewSelChange)
    ON_LBN_DBLCLK(VX_IDC_STYLE_VIEW, OnViewDblClk)
END_MESSAGE_MAP()

CLayoutStyleDlg::CLayoutStyleDlg(CWnd* parent) : CDialogHelp(VX_IDD_LAYOUT_STYLE, parent)
{
    m_view.m_mode = VX_THUMB_STYLES;
}

CLayoutStyleDlg::~CLayoutStyleDlg()
{
    // The dialog owns these strings; the tree items hold only raw pointers to them.
    for (CString* folder : m_folders)
        delete folder;
    m_folders.clear();
}

void CLayoutStyleDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Control(pDX, VX_IDC_STYLE_TREE, m_tree);
}

BOOL CLayoutStyleDlg::OnInitDialog()
{
    if (!m_view.m_hWnd)
        m_view.CreateFromDlgItem(this, VX_IDC_STYLE_VIEW);
    CDialogHelp::OnInitDialog();
    if (m_document)
        if (CLayoutPage* page = m_document->GetActivePage())
            GetLayoutStyleFileForSheet(m_path, page->m_sheet);
    FillCategories();
    const CString folder = m_path.IsEmpty() ? CString() : GetFolderPart(m_path);
    const CTreeItemRef root = m_tree.GetRootItem();
    // The root stays chosen unless a child's folder equals the folder of m_path exactly, character
    // for character.
    CTreeItemRef chosen = root;
    for (HTREEITEM item = m_tree.GetChildItem(root.m_hItem); item; item = m_tree.GetNextSiblingItem(item))
        if (!folder.IsEmpty() && FolderOf(CTreeItemRef(item, &m_tree)) == folder) {
            chosen.m_hItem = item;
            break;
        }
    m_tree.SelectItem(chosen.m_hItem);
    // Selecting the root again sends no notification: the grid is filled either way.
    FillView();
    if (m_view.m_hWnd)
        GotoDlgCtrl(&m_view);
    // FALSE tells the dialog manager to leave the focus where it was just put.
    return FALSE;
}

void CLayoutStyleDlg::FillCategories()
{
    // The items go first, so none is left pointing at a path string that the loop below deletes.
    m_tree.DeleteAllItems();
    for (CString* folder : m_folders)
        delete folder;
    m_folders.clear();
    const CTreeItemRef root = CTreeItemRef(nullptr, &m_tree).InsertChild(RootTitle());
    const CString passes[2] = {WithoutTrailingSeparator(LayoutStyleEnv().userFolder),
                               WithoutTrailingSeparator(LayoutStyleEnv().sharedFolder)};
    // Adds a folder item under the root. The path is copied to the heap, owned by m_folders and
    // attached as item data, which FolderOf reads back. A failed insert allocates nothing.
    auto add = [&](const CString& title, const CString& path) {
        const CTreeItemRef item = m_tree.AddChildItem(root.m_hItem, title);
        if (!item.m_hItem)
            return;
        auto* data = new CString(path);
        m_folders.push_back(data);
        m_tree.SetItemData(item.m_hItem, reinterpret_cast<DWORD_PTR>(data));
    };
    for (int pass = 0; pass < 2; ++pass) {
        const CString& folder = passes[pass];
        if (folder.IsEmpty())
            continue;
        CStringArray subFolders;
        ListSubFolders(folder, subFolders);
        // Only the user folder can appear as an item itself, and only if it directly holds style
        // files. The shared folder contributes just its sub-folders.
        if (pass == 0 && CountLabelFiles(folder, VX_THUMB_STYLES) > 0) {
            CString title;
            if (!vx::LoadString(title, 323) || title.IsEmpty())
                title = u"My Templates";
            add(title, folder);
        }
        SortStringArrayNoCase(subFolders);
        for (INT_PTR i = 0; i < subFolders.GetSize(); ++i)
            add(subFolders[i], BuildPath(folder, subFolders[i], nullptr, FALSE));
    }
    m_tree.Expand(root.m_hItem, TVE_EXPAND);
}

CString CLayoutStyleDlg::FolderOf(const CTreeItemRef& item) const
{
    // The root gets no path in FillCategories, so it yields an empty folder here, as does a null
    // item.
    const auto* data = item.m_hItem && item.m_pTree
                           ? reinterpret_cast<const CString*>(item.m_pTree->GetItemData(item.m_hItem))
                           : nullptr;
    return data ? *data : CString();
}

void CLayoutStyleDlg::FillView()
{
    if (!m_view.m_hWnd)
        return;
    CRect client;
    m_view.GetClientRect(&client);
    CString name;
    if (!m_path.IsEmpty()) {
        // The later of the two separator kinds wins: "a/b\c" has them at 1 and 3, so the name is
        // "c". With neither present both searches give -1 and the whole path is kept as the name.
        const int sep = std::max(m_path.ReverseFind(u'/'), m_path.ReverseFind(u'\\'));
        name = m_path.Mid(sep + 1);
    }
    const int files = m_view.SetFolder(FolderOf(m_tree.GetSelectedItem()), client.Width() / kColumns,
                                       client.Height() / kRows, name.IsEmpty() ? nullptr : name.GetString());
    // OK is enabled only when SetFolder reports at least one file.
    EnableDlgItemSafe(this, IDOK, files > 0, IDCANCEL);
}

void CLayoutStyleDlg::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
    FillView();
    if (result)
        *result = 0;
}

LRESULT CLayoutStyleDlg::OnDrawItem(WPARAM id, LPARAM item)
{
    // Draw requests from other controls, or without item data, go on to the default handling.
    if (int(id) != VX_IDC_STYLE_VIEW || !item)
        return Default();
    m_view.DrawItem(reinterpret_cast<VXDRAWITEM*>(item));
    return TRUE;
}

void CLayoutStyleDlg::OnViewSelChange()
{
    CString name;
    // A negative result from GetSelectedName means nothing is selected, and OK is then disabled.
    EnableDlgItemSafe(this, IDOK, m_view.GetSelectedName(name) >= 0, IDCANCEL);
}

void CLayoutStyleDlg::OnViewDblClk()
{
    OnOK();
}

void CLayoutStyleDlg::OnOK()
{
    CString name;
    // A double click calls this directly, whatever the state of the OK button, so the selection is
    // checked again and the dialog stays open without one.
    if (m_view.GetSelectedName(name) < 0)
        return;
    // m_path has to be complete before the choice is saved for the sheet and before the base class
    // closes the dialog.
    m_path = BuildPath(FolderOf(m_tree.GetSelectedItem()), name, nullptr, FALSE);
    if (m_document)
        if (CLayoutPage* page = m_document->GetActivePage())
            SaveLayoutStyleChoice(page->m_sheet, m_path);
    CDialogHelp::OnOK();
}

BOOL RunLayoutStyleDialog(CVxDoc* doc, CString& path)
{
    CLayoutStyleDlg dlg(nullptr);
    dlg.m_document = doc;
    // OnInitDialog may already have put a path in m_path, so on cancel it is ignored and the
    // caller's path stays unchanged.
    if (dlg.DoModal() != IDOK)
        return FALSE;
    path = dlg.m_path;
    return TRUE;
}
