/*
 * Runs the dialogs that add, rename and delete clip art categories, and builds categories from
 * picture folders named in the profile. The arrangement dialog works directly on the caller's
 * category list, so changes stand as soon as they are made, however it is closed. The list box
 * holds only titles, and m_selectedName links it to the categories: handlers look the category up
 * by that title, change it, set the name again and then call FillList and UpdateButtons to bring
 * the controls in line.
 */
#include "vx/objects/clipartcat.h"

#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/filehelpers.h"
#include "vx/document/vxhelpers.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// When set, this is called in place of the rename dialog and has to follow the same contract:
// change the name and return IDOK to accept.
vx::CategoryRenameRunner g_renameRunner = nullptr;

std::string Native(const CString& path)
{
    return vx::ToUtf8(path.Str());
}

CString Trimmed(CString s)
{
    s.Trim();
    return s;
}

} // namespace

namespace vx {
void SetCategoryRenameRunner(CategoryRenameRunner runner)
{
    g_renameRunner = runner;
}
} // namespace vx

// ---- rename --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCategoryRename, CDialogHelp)

CCategoryRename::CCategoryRename(CWnd* parent) : CDialogHelp(kTemplate, parent) {}

void CCategoryRename::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Text(pDX, kName, m_name);
}

BOOL CCategoryRename::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    // OK needs an edit first.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    return TRUE;
}

BOOL CCategoryRename::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kName && HIWORD(wParam) == EN_UPDATE) {
        CString text;
        GetDlgItemText(kName, text);
        // Blanks alone enable OK here; OnRename trims them away afterwards and IsNameUnique then
        // refuses the empty name.
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(text.IsEmpty() ? FALSE : TRUE);
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

// ---- arrangement ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCategoryArrange, CDialogHelp)

CCategoryArrange::CCategoryArrange(CWnd* parent, CClipArtCategoryList& categories, const CString& selectedName)
    : CDialogHelp(kTemplate, parent), m_selectedName(selectedName), m_categories(categories)
{
}

CListBox* CCategoryArrange::List()
{
    // Null when the control is missing or is no list box, so callers test the result.
    return DYNAMIC_DOWNCAST(CListBox, GetDlgItem(kList));
}

BOOL CCategoryArrange::OnInitDialog()
{
    CDialogHelp::OnInitDialog();
    FillList();
    UpdateButtons();
    return TRUE;
}

BOOL CCategoryArrange::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case kAdd: OnAdd(); return TRUE;
        case kRename: OnRename(); return TRUE;
        case kDelete: OnDelete(); return TRUE;
        case kClose: EndDialog(IDOK); return TRUE;
        default: break;
        }
    }
    if (id == kList && code == LBN_SELCHANGE) {
        OnSelChange();
        return TRUE;
    }
    return CDialogHelp::OnCommand(wParam, lParam);
}

// Rebuilds the rows from the categories, leaving out type 1 and those without a readable index. A
// selected name that is not among the rows is replaced by the first row's text, and an empty list
// empties it.
void CCategoryArrange::FillList()
{
    CListBox* list = List();
    if (!list)
        return;
    list->ResetContent();
    for (const auto& c : m_categories)
        if (c->m_type != 1 && c->IsIndexReadable())
            list->AddString(c->m_title);
    if (list->GetCount() > 0) {
        const int at = list->FindStringExact(-1, m_selectedName);
        list->SetCurSel(at);
        if (at < 0)
            list->GetText(0, m_selectedName);
    } else {
        m_selectedName.Empty();
    }
}

void CCategoryArrange::UpdateButtons()
{
    CListBox* list = List();
    const bool any = list && list->GetCount() > 0;
    if (list)
        list->EnableWindow(any ? TRUE : FALSE);
    if (CWnd* rename = GetDlgItem(kRename))
        rename->EnableWindow(any ? TRUE : FALSE);
    if (!any) {
        if (CWnd* del = GetDlgItem(kDelete))
            del->EnableWindow(FALSE);
        return;
    }
    UpdateDeleteButton(m_selectedName);
}

void CCategoryArrange::UpdateDeleteButton(const CString& name)
{
    if (name.IsEmpty())
        return;
    const CClipArtCategory* c = FindCategoryByTitle(name);
    // Only type 0, the type OnAdd gives, can be deleted. A title that matches no category disables
    // the button too.
    if (CWnd* del = GetDlgItem(kDelete))
        del->EnableWindow(c && c->m_type == 0 ? TRUE : FALSE);
}

void CCategoryArrange::OnSelChange()
{
    if (CListBox* list = List(); list && list->GetCurSel() >= 0)
        list->GetText(list->GetCurSel(), m_selectedName);
    UpdateDeleteButton(m_selectedName);
}

CClipArtCategory* CCategoryArrange::FindCategoryByTitle(const CString& title) const
{
    for (const auto& c : m_categories)
        if (c->m_title == title)
            return c.get();
    return nullptr;
}

// Counts up from 0 until a file name in the clip art folder is free. The result is empty when no
// folder is set, which OnAdd takes as a failure.
CString CCategoryArrange::MakeNewIndexPath() const
{
    const CString folder = vx::ClipArtFolderSetting();
    if (folder.IsEmpty())
        return CString();
    const CString base = vx::LoadStringOrEmpty(19313);
    for (int n = 0;; ++n) {
        CString name;
        name.Format(u"%s%d.xml", base.GetString(), n);
        const CString path = folder + u"/" + name;
        bool taken = false;
        // Paths held by a category count as taken even when their file does not exist yet.
        for (const auto& c : m_categories)
            taken = taken || c->m_indexPath.CompareNoCase(path) == 0;
        if (taken)
            continue;
        const DWORD size = GetFileSizeByPath(path);
        // A missing file or one of zero length is free; only a file with contents is passed over.
        if (size != DWORD(-1) && size > 0)
            continue;
        return path;
    }
}

// Compares without regard to case and with all categories, listed or not. The number is always put
// after the original name: if "Birds" and "birds1" exist, "Birds" becomes "Birds2", not "Birds12".
CString CCategoryArrange::MakeUniqueTitle(const CString& name) const
{
    CString candidate = name;
    for (int k = 1;; ++k) {
        bool taken = false;
        for (const auto& c : m_categories)
            taken = taken || c->m_title.CompareNoCase(candidate) == 0;
        if (!taken)
            return candidate;
        candidate.Format(u"%s%d", name.GetString(), k);
    }
}

BOOL CCategoryArrange::IsNameUnique(const CString& name)
{
    if (name.IsEmpty() || !IsValidClipArtTitle(name))
        return FALSE;
    CListBox* list = List();
    if (!list)
        return TRUE;
    const int selected = list->GetCurSel();
    for (int i = 0; i < list->GetCount(); ++i) {
        // The selected row is the one being renamed, so confirming its old name is not taken for a
        // duplicate.
        if (i == selected)
            continue;
        CString text;
        list->GetText(i, text);
        if (text == name)
            return FALSE;
    }
    return TRUE;
}

void CCategoryArrange::OnAdd()
{
    auto category = std::make_unique<CClipArtCategory>();
    category->m_indexPath = MakeNewIndexPath();
    category->m_title = MakeUniqueTitle(vx::LoadStringOrEmpty(19311));
    category->m_type = 0;
    category->m_count = 0;
    category->m_selection = -1;
    category->m_loaded = 1;
    category->Exchange(3);
    // The category joins the list only after these checks; on a return here the unique_ptr frees
    // it and the dialog stays as it was.
    if (category->m_title.IsEmpty() || category->m_indexPath.IsEmpty() || !category->IsIndexReadable())
        return;
    // Read before the move below, which leaves the pointer null.
    m_selectedName = category->m_title;
    m_categories.push_back(std::move(category));
    if (CListBox* list = List()) {
        list->AddString(m_selectedName);
        list->SelectString(-1, m_selectedName);
    }
    UpdateButtons();
}

INT_PTR CCategoryArrange::RunRename(CString& name)
{
    if (g_renameRunner)
        return g_renameRunner(name);
    CCategoryRename box(this);
    box.m_name = name;
    const INT_PTR result = box.DoModal();
    // The caller's name changes only on IDOK, so a cancelled dialog leaves it as passed in.
    if (result == IDOK)
        name = box.m_name;
    return result;
}

void CCategoryArrange::OnRename()
{
    CClipArtCategory* category = FindCategoryByTitle(m_selectedName);
    if (!category)
        return;
    CString name = category->m_title;
    if (RunRename(name) == IDOK) {
        name = Trimmed(name);
        if (IsNameUnique(name)) {
            category->m_title = name;
            // Set only for an accepted name; after a refusal the category keeps both its title and
            // this mark.
            category->m_modified = 1;
        } else {
            RtlAwareMessageBoxId(19314, MB_OK);
        }
    }
    // Has to hold the new title before FillList, which finds the row to select by it.
    m_selectedName = category->m_title;
    FillList();
    UpdateButtons();
    Invalidate();
}

// Gives the following category, else the one before, else an empty string. It goes by the order in
// m_categories and may name one that is not listed; FillList then falls back to the first row.
CString CCategoryArrange::GetNeighbourTitle(const CClipArtCategory* category) const
{
    for (size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i].get() != category)
            continue;
        if (i + 1 < m_categories.size())
            return m_categories[i + 1]->m_title;
        if (i > 0)
            return m_categories[i - 1]->m_title;
    }
    return CString();
}

void CCategoryArrange::OnDelete()
{
    const CString question = u"\"" + m_selectedName + u"\" " + vx::LoadStringOrEmpty(19304);
    // Cancel is the default button, so a hasty Enter deletes nothing.
    if (RtlAwareMessageBox(question, MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
        return;
    CClipArtCategory* category = FindCategoryByTitle(m_selectedName);
    if (!category)
        return;
    // The paths and the neighbour's title are taken first, because erase frees the category they
    // are read from.
    const CString index = category->m_indexPath, thumbnails = category->m_thumbnailPath;
    m_selectedName = GetNeighbourTitle(category);
    auto it = std::find_if(m_categories.begin(), m_categories.end(), [&](const auto& c) { return c.get() == category; });
    m_categories.erase(it);
    DeleteFileSafe(index);
    std::error_code ec;
    // The error code keeps a failed removal from throwing; the category is gone from the list
    // either way.
    if (!thumbnails.IsEmpty())
        std::filesystem::remove(Native(thumbnails), ec);
    FillList();
    UpdateButtons();
}

// Appends to out without clearing it and returns the number added, or -1 when the folder cannot be
// opened. Files come grouped by extension in the order below and sorted by name within each group:
// "a.gif", "b.bmp" and "c.bmp" give b.bmp, c.bmp, a.gif.
int CCategoryArrange::ListPictureFiles(const CString& folder, std::vector<CString>& out)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(Native(folder), ec);
    if (ec)
        return -1;
    std::vector<std::string> names;
    for (const auto& entry : it)
        if (entry.is_regular_file(ec))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    int added = 0;
    for (const char* ext : {".bmp", ".tif", ".ico", ".gif", ".jpg", ".dib", ".wmf"}) {
        for (const std::string& n : names) {
            std::string lower = n;
            // The parameter is unsigned char because tolower is undefined for the negative values
            // that bytes of non-ASCII names can have as plain char.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            // More than four characters are required, so a file called just ".bmp" is no picture.
            if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ext) == 0) {
                out.push_back(folder + u"/" + CString(vx::FromUtf8(n).c_str()));
                ++added;
            }
        }
    }
    return added;
}

// Reads the entries InstalledCategory0 to count - 1. One that is empty, inaccessible or without
// pictures is skipped and does not stop the others.
BOOL CCategoryArrange::InstallFileBase(int count)
{
    for (int i = 0; i < count; ++i) {
        CString entry;
        entry.Format(u"InstalledCategory%d", i);
        const CString folder(vx::CurrentProfile()
                                 .GetProfileStringW(u"ClipartSection\\FileBaseInstalled", entry.GetString(), u"")
                                 .c_str());
        if (folder.IsEmpty() || !IsFolderAccessible(folder))
            continue;
        std::vector<CString> files;
        // Covers both the -1 of an unreadable folder and the 0 of one without pictures.
        if (ListPictureFiles(folder, files) <= 0)
            continue;
        CClipArtCategory category;
        category.m_title = MakeUniqueTitle(GetLastPathElement(folder));
        category.m_indexPath = MakeNewIndexPath();
        category.Prepare(FALSE);
        category.m_type = 3;
        // The order is the entry's number, so skipped entries leave gaps: with entry 1 missing,
        // the orders are 0 and 2.
        category.m_order = i;
        category.m_modified = category.AddFiles(files, int(files.size())) ? 1 : 0;
    }
    return TRUE;
}
