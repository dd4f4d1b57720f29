/*
 * Runs the property page on which the user picks, adds, deletes and rearranges clip art, grouped
 * in categories that are each read from an .xml index. Refresh drops the loaded categories, reads
 * them again from disk, sorts them and shows the one named by m_selectedName. That name, not a
 * pointer, ties the combo box, the grid and the handlers together, because category objects are
 * destroyed and rebuilt. ApplyToObject works both ways: with init set it records a pending
 * selection for the next Refresh, otherwise it puts the chosen entry into the image object.
 */
#include "vx/objects/clipartdlg.h"

#include "celldraw.h"
#include "vx/base/codepage.h"
#include "vx/base/profile.h"
#include "vx/document/filehelpers.h"
#include "vx/document/vxhelpers.h"
#include "vx/gdi/dc.h"
#include "vx/objects/bitmapobj.h"
#include "vx/objects/clipartcat.h"
#include "vx/objects/clipartobj.h"
#include "vx/objects/imgimport.h"
#include "vx/objects/shapeset.h"
#include "vx/ui/app.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/ctl.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <QtCore/QStorageInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Both hooks are shared by every instance of the page; while one is empty, the matching standard
// dialog is shown instead.
vx::ClipArtFolderBrowser g_browser;
vx::ClipArtPictureChooser g_chooser;

std::string Native(const CString& path)
{
    return vx::ToUtf8(path.Str());
}

} // namespace

namespace vx {

// Refuses a folder whose volume is not mounted and ready, lies on a listed network file system or
// sits on a removable block device. A device whose removable state cannot be found counts as
// fixed.
bool IsFixedDrive(const CString& folder)
{
    if (folder.IsEmpty())
        return false;
    const QStorageInfo info(QString::fromStdString(Native(folder)));
    if (!info.isValid() || !info.isReady())
        return false;
    const QByteArray device = info.device(), type = info.fileSystemType();
    // Network file systems and removable media are refused.
    static const char* const network[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p", "afs", "ceph"};
    for (const char* n : network)
        if (type == n)
            return false;
    const QString dev = QString::fromLocal8Bit(device);
    if (dev.startsWith(QStringLiteral("/dev/"))) {
        // Only the part after the last slash is kept, since that is the name looked up under
        // /sys/class/block.
        const QString name = dev.mid(5).section(QLatin1Char('/'), -1);
        QString base = name;
        // Reduces a partition to its disk: sda1 becomes sda, and nvme0n1p2 first becomes nvme0n1p
        // and then, by the p rule below, nvme0n1.
        while (!base.isEmpty() && base.back().isDigit())
            base.chop(1);
        if (base.endsWith(QLatin1Char('p')) && base.startsWith(QStringLiteral("nvme")))
            base.chop(1);
        // The name is tried as it stands before the shortened one, because a partition has no
        // removable file of its own while a whole disk does.
        for (const QString& candidate : {name, base}) {
            std::error_code ec;
            const std::filesystem::path removable = "/sys/class/block/" + candidate.toStdString() + "/removable";
            if (std::filesystem::exists(removable, ec)) {
                FILE* f = std::fopen(removable.c_str(), "rb");
                // Starting from '0' makes a file that cannot be opened or read count as a fixed
                // disk.
                char c = '0';
                if (f) {
                    if (std::fread(&c, 1, 1, f) != 1)
                        c = '0';
                    std::fclose(f);
                }
                return c != '1';
            }
        }
    }
    return true;
}

void SetClipArtFolderBrowser(ClipArtFolderBrowser browser)
{
    g_browser = std::move(browser);
}

void SetClipArtPictureChooser(ClipArtPictureChooser chooser)
{
    g_chooser = std::move(chooser);
}

} // namespace vx

IMPLEMENT_DYNAMIC(CClipArtDialog, CPropertyPageHelp)

CClipArtDialog::CClipArtDialog(int flags, CImageObj* object)
    : CPropertyPageHelp(kTemplate), m_flags(flags), m_object(object)
{
    m_clipArtFolder = vx::ClipArtFolderSetting();
    m_selectedName =
        CString(vx::CurrentProfile().GetProfileStringW(vx::kClipartSection, u"SelectedCategoryName", u"").c_str());
    // OnCancel goes back to this name when no category was modified.
    m_initialName = m_selectedName;
}

CClipArtDialog::~CClipArtDialog()
{
    // Runs whichever button closed the page; OnCancel has by then restored the initial name where
    // the choice is to be dropped.
    vx::CurrentProfile().WriteProfileStringW(vx::kClipartSection, u"SelectedCategoryName", m_selectedName.GetString());
    DeleteCategories();
}

BOOL CClipArtDialog::OnInitDialog()
{
    CPropertyPageHelp::OnInitDialog();
    // The grid needs its window before Refresh, as ShowCategory fills only a grid that has a
    // handle.
    m_grid.CreateFromDlgItem(this, kGrid);
    Refresh();
    if (m_flags & kAddMode)
        if (CWnd* label = GetDlgItem(kGridLabel))
            label->EnableWindow(FALSE);
    return TRUE;
}

// Returns TRUE only for a folder that passes IsFixedDrive, which is also stored in the machine
// profile. Cancelling and choosing a refused folder end alike: m_clipArtFolder is emptied in
// memory and the stored setting is left as it was.
BOOL CClipArtDialog::BrowseClipArtFolder()
{
    CString folder;
    if (g_browser)
        folder = g_browser();
    else if (vx::BrowseForFolder(AfxGetMainWnd(), vx::LoadStringOrEmpty(19308), folder) != IDOK)
        folder.Empty();
    if (!folder.IsEmpty() && vx::IsFixedDrive(folder)) {
        m_clipArtFolder = folder;
        WriteMachineProfileString(vx::kClipartSection, u"ClipArtFolderPath", folder);
        return TRUE;
    }
    m_clipArtFolder.Empty();
    return FALSE;
}

// Fills m_categories, or returns FALSE when there is no usable folder or a waiting installation
// fails. Loading appends, so a caller that already holds categories has to delete them first, as
// Refresh does.
BOOL CClipArtDialog::PrepareCategories()
{
    if (!IsFolderAccessible(m_clipArtFolder)) {
        // The remembered category and the installed folder are dropped together with the folder
        // before the user is asked for another one.
        m_clipArtFolder.Empty();
        m_selectedName.Empty();
        m_installedFolder.Empty();
        RtlAwareMessageBoxId(19312, MB_OK);
        if (!BrowseClipArtFolder())
            return FALSE;
    }
    LoadAllCategories();
    // A value below 1, including the default of -1, means that no installation is waiting.
    const int installed = int(vx::CurrentProfile().GetProfileIntW(vx::kClipartSection, u"FileBaseInstalledFlag", -1));
    if (installed < 1)
        return TRUE;
    CCategoryArrange arrange(this, m_categories, m_selectedName);
    const BOOL ok = arrange.InstallFileBase(installed);
    // The flag is reset before the result is looked at, so a failed installation is not started
    // again the next time.
    vx::CurrentProfile().WriteProfileInt(vx::kClipartSection, u"FileBaseInstalledFlag", -1);
    if (!ok)
        return FALSE;
    // The installation may have changed what is on disk, so everything is read again. Without the
    // delete, the second load would add the same indexes once more under numbered titles.
    DeleteCategories();
    LoadAllCategories();
    return TRUE;
}

// The order of the folders matters: where two indexes share a title, the one loaded first keeps it
// and the later one gets a number.
void CClipArtDialog::LoadAllCategories()
{
    LoadCategoryFolder(m_clipArtFolder);
    if (!m_installedFolder.IsEmpty()) {
        LoadCategoryFolder(m_installedFolder);
        std::error_code ec;
        std::vector<std::string> subs;
        for (const auto& e : std::filesystem::directory_iterator(Native(m_installedFolder), ec))
            if (e.is_directory(ec))
                subs.push_back(e.path().string());
        // Directory iteration has no defined order; sorting makes the load order, and with it the
        // numbering of equal titles, repeatable.
        std::sort(subs.begin(), subs.end());
        for (const auto& s : subs)
            LoadCategoryFolder(CString(vx::FromUtf8(s).c_str()));
    }
    CString flag, cdrom;
    GetMachineProfileString(flag, vx::kClipartSection, u"InstallFlag", u"NO");
    // The CD-ROM folder is looked at only while InstallFlag is not YES; a missing flag reads as
    // NO.
    if (flag != u"YES") {
        GetMachineProfileString(cdrom, vx::kClipartSection, u"CDROM_Folder", u"");
        if (!cdrom.IsEmpty() && IsFolderAccessible(cdrom))
            LoadCategoryFolder(cdrom);
    }
}

// Adds one category for each regular file whose extension is exactly .xml. A folder that cannot be
// opened gives an end iterator through ec and so adds nothing.
void CClipArtDialog::LoadCategoryFolder(const CString& folder)
{
    if (folder.IsEmpty())
        return;
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Native(folder), ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".xml")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        auto category = std::make_unique<CClipArtCategory>();
        category->Open(CString(vx::FromUtf8(f).c_str()));
        const CString title = category->m_title;
        // Titles are the lookup key, so each must be unique in the list. With "Flowers" and
        // "Flowers1" already loaded, another "Flowers" is tried as "Flowers1" and ends as
        // "Flowers2". The new category joins the list only afterwards, so it cannot match itself.
        for (int k = 1; FindCategory(category->m_title, FALSE); ++k)
            category->m_title.Format(u"%s%d", title.GetString(), k);
        m_categories.push_back(std::move(category));
    }
}

// Puts categories with an order from 0 to 9998 first, ascending, and the rest behind them in load
// order: orders 5, -1, 2, 9999 become 2, 5, -1, 9999. The strict comparison keeps load order
// between equal values.
void CClipArtDialog::SortCategories()
{
    CClipArtCategoryList sorted;
    for (;;) {
        auto best = m_categories.end();
        for (auto it = m_categories.begin(); it != m_categories.end(); ++it)
            if ((*it)->m_order >= 0 && (*it)->m_order < 9999 && (best == m_categories.end() || (*it)->m_order < (*best)->m_order))
                best = it;
        if (best == m_categories.end())
            break;
        sorted.push_back(std::move(*best));
        // The moved-from slot now holds a null pointer and must go before the next pass
        // dereferences it.
        m_categories.erase(best);
    }
    for (auto& rest : m_categories)
        sorted.push_back(std::move(rest));
    m_categories = std::move(sorted);
}

// Returns a pointer that m_categories still owns; it is dead after the next Refresh or
// DeleteCategories. With prepare set, the entries and thumbnails are loaded as well, which a
// category does only once.
CClipArtCategory* CClipArtDialog::FindCategory(const CString& title, BOOL prepare)
{
    for (const auto& c : m_categories)
        if (c->m_title == title) {
            if (prepare)
                c->Prepare((m_flags & kBuiltInOnly) ? TRUE : FALSE);
            return c.get();
        }
    return nullptr;
}

BOOL CClipArtDialog::Refresh()
{
    // Destroying a modified category writes its index, so the reload below sees the changes made
    // so far.
    DeleteCategories();
    if (!PrepareCategories()) {
        // Without categories the page has nothing to offer, so the whole sheet is closed as if the
        // user had cancelled.
        if (auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, GetParent()))
            sheet->PressButton(PSBTN_CANCEL);
        return FALSE;
    }
    SortCategories();
    // Uses the selection left by SelectFromObject once. The lookup prepares the category first
    // because Prepare can reset m_selection, which would overwrite an index set earlier.
    if (m_pending) {
        if (CClipArtCategory* c = FindCategory(m_selectedName, TRUE))
            c->m_selection = m_pendingIndex;
        m_pending = 0;
    }
    // Must come before ShowCategory, since it may change m_selectedName to a category that is
    // really listed.
    FillCategoryCombo();
    ShowCategory(FindCategory(m_selectedName, TRUE));
    UpdateButtons();
    return TRUE;
}

void CClipArtDialog::FillCategoryCombo()
{
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kCombo));
    if (combo) {
        combo->ResetContent();
        // Categories of type 1 take no additions, so they are left out while the page is in add
        // mode.
        for (const auto& c : m_categories)
            if (!((m_flags & kAddMode) && c->m_type == 1))
                combo->AddString(c->m_title);
    }
    CClipArtCategory* c = FindCategory(m_selectedName, TRUE);
    // If the remembered category is gone, or is one that add mode leaves out, the first listed one
    // takes its place.
    if ((!c || ((m_flags & kAddMode) && c->m_type == 1)) && combo && combo->GetCount() > 0) {
        combo->GetLBText(0, m_selectedName);
        c = FindCategory(m_selectedName, TRUE);
    }
    if (c && combo)
        combo->SelectString(-1, c->m_title);
}

// A null category leaves the grid as it was, but the item label is still brought up to date.
void CClipArtDialog::ShowCategory(CClipArtCategory* category)
{
    if (m_grid.GetSafeHwnd() && category) {
        m_grid.SetCellCount(category->m_count, 4, 3, TRUE);
        m_grid.SelectCell(category->m_selection);
        for (int i = 0; i < category->m_count; ++i)
            m_grid.SetCellText(i, GetClipArtEntryName(category->GetEntry(i)));
        m_grid.Invalidate();
    }
    UpdateItemLabel();
}

void CClipArtDialog::UpdateItemLabel()
{
    CString text;
    if (m_flags & kAddMode) {
        text = vx::LoadStringOrEmpty(19307);
    } else if (CClipArtCategory* c = FindCategory(m_selectedName, FALSE); c && c->m_selection >= 0) {
        const CString entry = c->GetEntry(c->m_selection);
        // A built-in entry is a coded string, so its name field is shown; a picture file is shown
        // by its full path.
        text = IsBuiltInClipArtEntry(entry) ? GetClipArtEntryName(entry) : entry;
    }
    if (GetSafeHwnd())
        SetDlgItemText(kItemLabel, text);
}

void CClipArtDialog::UpdateButtons()
{
    CClipArtCategory* c = FindCategory(m_selectedName, FALSE);
    const bool readable = c && c->IsIndexReadable();
    auto enable = [&](int id, bool on) {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on ? TRUE : FALSE);
    };
    enable(kArrange, readable);
    // readable already implies that c is not null, so the tests after it may dereference c.
    enable(kAddPictures, !(m_flags & (kAddMode | kBuiltInOnly)) && readable && c->m_type != 1);
    // Built-in entries cannot be deleted: they have no image in the thumbnail list, which is where
    // DeleteEntry starts.
    enable(kDelete, !(m_flags & kAddMode) && readable && c->m_selection >= 0 && c->m_count > 0 &&
                        !IsBuiltInClipArtEntry(c->GetEntry(c->m_selection)));
}

// An empty string means that nothing is selected, and ApplyToObject then leaves the object alone.
CString CClipArtDialog::GetSelectedEntry()
{
    CClipArtCategory* c = FindCategory(m_selectedName, FALSE);
    if (!c || c->m_selection < 0)
        return CString();
    return c->GetEntry(c->m_selection);
}

BOOL CClipArtDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = int(LOWORD(wParam));
    const UINT code = HIWORD(wParam);
    if (id == kCombo && code == CBN_SELCHANGE) {
        if (auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kCombo)); combo && combo->GetCurSel() >= 0) {
            combo->GetLBText(combo->GetCurSel(), m_selectedName);
            if (CClipArtCategory* c = FindCategory(m_selectedName, TRUE))
                ShowCategory(c);
            UpdateButtons();
        }
        return TRUE;
    }
    if (id == kGrid && code == 1) {
        if (!(m_flags & kAddMode))
            if (CClipArtCategory* c = FindCategory(m_selectedName, FALSE)) {
                // A selected cell beyond the cell count is stored as -1, which stands for no
                // selection throughout this class.
                const int cell = m_grid.GetSelectedCell() < m_grid.GetCellCount() ? m_grid.GetSelectedCell() : -1;
                if (cell != c->m_selection) {
                    c->m_selection = cell;
                    UpdateItemLabel();
                    UpdateButtons();
                }
            }
        return TRUE;
    }
    // Accepts the sheet straight from the grid, but only with a selection and outside add mode,
    // where the grid just displays.
    if (id == kGrid && code == 2) {
        CClipArtCategory* c = FindCategory(m_selectedName, FALSE);
        if (c && c->m_selection >= 0 && !(m_flags & kAddMode))
            if (auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, GetParent()))
                sheet->PressButton(PSBTN_OK);
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case kArrange: OnArrange(); return TRUE;
        case kAddPictures: AddPictures(); return TRUE;
        case kDelete: DeleteEntry(); return TRUE;
        default: break;
        }
    }
    return CPropertyPageHelp::OnCommand(wParam, lParam);
}

// The selected name is taken over whatever DoModal returned. Refresh then rebuilds the list, so
// category pointers fetched earlier no longer hold.
void CClipArtDialog::OnArrange()
{
    CCategoryArrange arrange(this, m_categories, m_selectedName);
    arrange.DoModal();
    m_selectedName = arrange.m_selectedName;
    Refresh();
}

// Takes paths from the object's own picture in add mode, otherwise from the chooser hook or a file
// dialog, and hands them to the selected category. The path from StoreObjectPicture may be empty;
// AddFiles passes over it without a message.
void CClipArtDialog::AddPictures()
{
    std::vector<CString> paths;
    if (m_flags & kAddMode) {
        paths.push_back(StoreObjectPicture());
    } else if (g_chooser) {
        paths = g_chooser();
    } else {
        CString filter;
        BuildImageFileFilter(filter);
        CFileDialog dlg(TRUE, nullptr, nullptr, 0x81206, filter, this);
        if (dlg.DoModal() == IDOK) {
            POSITION pos = dlg.GetStartPosition();
            while (pos) {
                const CString p = dlg.GetNextPathName(pos);
                if (!p.IsEmpty())
                    paths.push_back(p);
            }
        }
    }
    if (paths.empty())
        return;
    CClipArtCategory* c = FindCategory(m_selectedName, TRUE);
    if (!c)
        return;
    // AddFiles empties the vector, so paths holds nothing after this call.
    c->AddFiles(paths, int(paths.size()));
    c->m_selection = c->m_count - 1;
    // Marks the category so that its destructor writes the index, and so that OnCancel keeps its
    // selection.
    c->m_modified = 1;
    UpdateButtons();
    ShowCategory(c);
}

// Writes the image data of the object into the Extend folder below the clip art folder and returns
// the new path. An empty string means no bitmap object, no data, an unlisted format or a failed
// write.
CString CClipArtDialog::StoreObjectPicture()
{
    auto* bitmap = dynamic_cast<CBitmapObj*>(m_object);
    if (!bitmap || bitmap->m_image.empty())
        return CString();
    const char16_t* prefix = nullptr;
    const char16_t* ext = nullptr;
    switch (bitmap->GetImageDataType()) {
    case VX_PICTURE_BITMAP: prefix = u"Bmp"; ext = u".bmp"; break;
    case VX_PICTURE_PLACEABLE: prefix = u"Wmf"; ext = u".wmf"; break;
    case VX_PICTURE_ENHANCED: prefix = u"Emf"; ext = u".emf"; break;
    default: return CString();
    }
    const CString folder = m_clipArtFolder + u"/Extend";
    if (!IsFolderAccessible(folder)) {
        std::error_code ec;
        if (!std::filesystem::create_directory(Native(folder), ec))
            return CString();
    }
    // Looks for the first free number: with Bmp0.bmp and Bmp1.bmp holding data, the picture
    // becomes Bmp2.bmp. A zero-length file counts as free and is overwritten.
    for (int k = 0;; ++k) {
        CString path;
        path.Format(u"%s/%s%d%s", folder.GetString(), prefix, k, ext);
        const DWORD size = GetFileSizeByPath(path);
        if (size != DWORD(-1) && size > 0)
            continue;
        const std::size_t n = CBitmapObj::GetImageDataSize(bitmap->m_image.data(), bitmap->m_image.size());
        // When no size can be told from the data, n is 0 and the whole buffer is written.
        if (!WriteFileData(path, bitmap->m_image.data(), DWORD(n ? n : bitmap->m_image.size())))
            return CString();
        return path;
    }
}

// Takes the selected picture out of the thumbnail list and out of the index, which is saved at
// once and not on OK. The picture file itself stays on disk.
void CClipArtDialog::DeleteEntry()
{
    CClipArtCategory* c = FindCategory(m_selectedName, TRUE);
    if (!c || c->m_selection < 0)
        return;
    const int sel = c->m_selection;
    const CString question = u"\"" + GetClipArtEntryName(c->GetEntry(sel)) + u"\" " + vx::LoadStringOrEmpty(19304);
    if (RtlAwareMessageBox(question, MB_OKCANCEL) != IDOK)
        return;
    // The image list holds picture files only, so it is not indexed by cell: in the sequence
    // built-in, A, built-in, B, the picture B is cell 3 but image 1.
    const int picture = c->GetPictureIndex(sel);
    if (!c->m_thumbnails || !c->m_thumbnails->Remove(picture))
        return;
    if (!c->ResizeThumbnails(c->GetPictureCount() - 1))
        return;
    c->RemoveEntry(sel);
    --c->m_count;
    // Deleting the last of three entries moves the selection from 2 to 1; deleting the only one
    // leaves -1.
    if (c->m_selection >= c->m_count)
        c->m_selection = c->m_count - 1;
    c->m_modified = 1;
    UpdateButtons();
    ShowCategory(c);
}

// Finds where an object's entry lives and notes it for the next Refresh. An exact match, in the
// named category if one is given, ends the search. A built-in entry of the same group is only a
// fallback, and a later fallback replaces an earlier one.
void CClipArtDialog::SelectFromObject(const CString& entry, const CString& categoryName)
{
    if (!PrepareCategories())
        return;
    for (const auto& c : m_categories) {
        if (c->m_count < 1)
            continue;
        // Mode 2 reads the entries without building thumbnails, which this search does not need.
        c->Exchange(2);
        for (INT_PTR i = 0; i < c->m_entries.GetSize(); ++i) {
            const CString& e = c->m_entries[i];
            if (e == entry) {
                if (categoryName.IsEmpty() || categoryName == c->m_title) {
                    m_selectedName = c->m_title;
                    m_pending = 1;
                    m_pendingIndex = int(i);
                    DeleteCategories();
                    return;
                }
            } else if (IsSameBuiltInGroup(e, entry)) {
                m_selectedName = c->m_title;
                m_pending = 1;
                m_pendingIndex = int(i);
            }
        }
    }
    // The list was loaded for the search alone; only the name and the pending index live on.
    DeleteCategories();
}

void CClipArtDialog::ApplyToObject(CImageObj* object, BOOL init, BOOL keepSize)
{
    if (!object)
        return;
    auto* clipart = dynamic_cast<CClipartObj*>(object);
    if (init) {
        SelectFromObject(object->m_originalName, clipart ? clipart->m_categoryName : CString());
        return;
    }
    const CString entry = GetSelectedEntry();
    if (entry.IsEmpty())
        return;
    object->m_originalName = entry;
    auto* bitmap = dynamic_cast<CBitmapObj*>(object);
    // A picture file is loaded into the object itself, which only a CBitmapObj can hold; built-in
    // entries are passed on by name below.
    if (!IsBuiltInClipArtEntry(entry) && bitmap && PathExists(entry)) {
        CImageImportJob job(entry, true);
        std::size_t size = 0;
        std::unique_ptr<BYTE[]> data(job.Load(true, &size));
        if (data) {
            bitmap->m_image.assign(data.get(), data.get() + size);
            bitmap->FinishImageLoad(keepSize);
            if (!keepSize)
                bitmap->m_orgRect = bitmap->m_rect;
        }
        return;
    }
    // A file entry gets here only if the object is no bitmap object or PathExists failed; its name
    // is then not kept.
    if (!IsBuiltInClipArtEntry(entry))
        object->m_originalName.Empty();
    if (clipart) {
        clipart->m_categoryName = m_selectedName;
        clipart->m_category = -1;
    }
}

void CClipArtDialog::OnOK()
{
    // In add mode nothing is stored until OK, so the picture is added here, while the page still
    // exists.
    if (m_flags & kAddMode)
        AddPictures();
    CPropertyPageHelp::OnOK();
}

void CClipArtDialog::OnCancel()
{
    bool anyModified = false;
    for (const auto& c : m_categories) {
        if (c->m_modified)
            anyModified = true;
        else
            c->RestoreSelection();
    }
    if (!anyModified)
        m_selectedName = m_initialName;
    CPropertyPageHelp::OnCancel();
}

BOOL CClipArtDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (vx::objdraw::DrawGridCell(message, wParam, lParam, pResult, kGrid, [this](VXDRAWITEM* item) { DrawCell(item); }))
        return TRUE;
    return CPropertyPageHelp::OnWndMsg(message, wParam, lParam, pResult);
}

// Paints one cell: a shape or thumbnail in the upper four fifths and a caption below. For an item
// of 100 by 120 at the origin, the inner rectangle is 2,2,98,118 and split is 95. The 96 by 93
// picture area is then narrowed to the centred square 3,2,96,95.
void CClipArtDialog::DrawCell(VXDRAWITEM* item)
{
    if (!item || !item->pDC)
        return;
    CDC* dc = item->pDC;
    const bool addMode = (m_flags & kAddMode) != 0;
    dc->FillSolidRect(&item->rcItem, MultiCellSysColor(MultiCellColor::kWindow));
    CClipArtCategory* c = FindCategory(m_selectedName, TRUE);
    const int cell = int(item->itemID);
    // Cells beyond the last entry keep just the background painted above.
    if (!c || c->m_entries.GetSize() == 0 || cell >= c->m_entries.GetSize())
        return;
    CRect r(item->rcItem);
    r.DeflateRect(2, 2);
    const int split = r.bottom - r.Height() / 5;
    CRect square(r.left, r.top, r.right, split);
    if (square.Width() > square.Height()) {
        const int d = square.Width() - square.Height();
        square.left += d / 2;
        square.right = square.left + square.Height();
    } else if (square.Height() > square.Width()) {
        const int d = square.Height() - square.Width();
        square.top += d / 2;
        square.bottom = square.top + square.Width();
    }
    const CRect caption(r.left, split, r.right, r.bottom);
    // Saved so that whatever state the shape or thumbnail drawing changes is undone before the
    // caption is painted.
    const int saved = dc->SaveDC();
    const CString entry = c->GetEntry(cell);
    if (IsBuiltInClipArtEntry(entry)) {
        CShapeSet set(LookUpBuiltInClipArt(entry));
        set.DrawTwoTone(dc, GetBuiltInShapeParam(entry), square, 1, 0, 0, 0xFFFFFF);
    } else if (c->m_thumbnails) {
        c->m_thumbnails->Draw(dc, c->GetPictureIndex(cell), square.TopLeft(), ILD_NORMAL);
    }
    dc->RestoreDC(saved);
    const bool selected = (item->itemState & VX_ODS_SELECTED) != 0, focus = (item->itemState & VX_ODS_FOCUS) != 0;
    COLORREF text = MultiCellSysColor(addMode ? 17 : MultiCellColor::kWindowText);
    COLORREF back = MultiCellSysColor(MultiCellColor::kWindow);
    // The highlight colours go to the focused cell outside add mode. A cell that is selected
    // without focus, or focused in add mode, gets the inactive caption colours.
    if (!addMode && focus) {
        text = MultiCellSysColor(MultiCellColor::kHighlightText);
        back = MultiCellSysColor(MultiCellColor::kHighlight);
    } else if (focus || (!addMode && selected)) {
        text = MultiCellSysColor(MultiCellColor::kInactiveCaptionText);
        back = MultiCellSysColor(MultiCellColor::kInactiveCaption);
    }
    dc->FillSolidRect(&caption, back);
    const COLORREF oldText = dc->SetTextColor(text);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CString name;
    m_grid.GetCellText(cell, name);
    CRect textRect(caption);
    dc->DrawText(name, name.GetLength(), &textRect, 0x8025);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
}
