// The file list: columns, styles and the fills of each kind of folder.
#include "vx/archive/shelverview.h"
#include "vx/base/pathnames.h"

#include "vx/archive/folderview.h"
#include "vx/archive/mainfrm.h"
#include "vx/archive/preview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/thumbmaker.h"
#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/base/fsutil.h"
#include "vx/base/profile.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/data/libraryschema.h"
#include "vx/gdi/gdiobj.h"
#include "vx/gdi/thumbnail.h"
#include "vx/libtransfer/transfer.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/clipboard.h"
#include "vx/ui/cursor.h"
#include "vx/ui/dropblock.h"
#include "vx/ui/fileicon.h"
#include "vx/ui/menu.h"
#include "vx/ui/mirror.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>


#include <algorithm>
#include <cstdio>
#include <set>

// Shows the files of the folder selected in the tree and passes the selected one to the preview.
// RefreshItems picks a Show method by m_nStyle; that method sets the list type, calls FillItems
// and sorts again. FillItems empties the list, rebuilds the images and chooses a fill by the kind
// of folder, which turns table records or printer headers into FILEOBJECTs for InsertRecord. An
// item carries the 1-based position of its record in m_records, so sorting the items does not
// break the link. RefreshItems does nothing until OnInitialUpdate has set m_bReady.
IMPLEMENT_DYNCREATE(CShelverView, CListView)

namespace {

using vx::contents::GetShelverLinks;
namespace data = vx::data;

constexpr char16_t kLayoutSection[] = u"Layout Settings";
constexpr char16_t kWidthsKey[] = u"ViewColumnWidth";

constexpr UINT kIdsColumnTitles = 10404;
constexpr UINT kIdsLinkedName = 11054;
constexpr UINT kIdsEmptyCell = 3069;
constexpr UINT kIdsSizeKB = 11053;
constexpr UINT kIconTq3 = 182;
constexpr UINT kIconTdx = 186;
constexpr UINT kIconMsq = 187;

// Field n of the comma-separated column titles.
CString TitleField(const CString& titles, int n)
{
    // Fields count from 0, and a list with too few commas gives an empty title. With
    // "Name,Size,Kind" and n = 1 the loop leaves start at 5, the next comma is at 9, and Mid(5, 4)
    // gives "Size".
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const int comma = titles.Find(u',', start);
        if (comma < 0)
            return CString();
        start = comma + 1;
    }
    const int end = titles.Find(u',', start);
    return end < 0 ? titles.Mid(start) : titles.Mid(start, end - start);
}


// Tests the bit rather than comparing the whole mode, so a mode that combines the transfer bit
// with others counts too. With no application object GetViewMode answers VX_VIEW_TRANSFER, which
// counts as the transfer view here.
bool IsTransferView() { return (GetViewMode() & VX_VIEW_TRANSFER) != 0; }

vx::contents::ILibraryConverter* Converter() { return GetShelverLinks().converter; }

WORD ChosenPrinterId()
{
    // Zero stands for "no printer chosen", also when no printer link is installed.
    // PassesPrinterTest then lets files through, and FillPrinterContents does not probe the
    // printer.
    auto* printers = GetShelverLinks().printers;
    return printers ? printers->GetChosenPrinterId() : 0;
}

CString FormatKB(unsigned kb)
{
    CString format = vx::LoadStringOrEmpty(kIdsSizeKB);
    // The resource text is used as a format, so it must hold exactly one int conversion. The
    // built-in text keeps sizes readable when the resource gives nothing: 12 becomes "12KB".
    if (format.IsEmpty())
        format = u"%dKB";
    CString s;
    s.Format(format.GetString(), int(kb));
    return s;
}

} // namespace

// "http://", "file://" and "www." at the start, without case: their 1-based number, else 0.
int IsAddressText(const CString& text)
{
    static const char16_t* const prefixes[] = {u"http://", u"file://", u"www."};
    for (int i = 0; i < 3; ++i) {
        const CString p(prefixes[i]);
        if (text.GetLength() >= p.GetLength() && text.Left(p.GetLength()).CompareNoCase(p.GetString()) == 0)
            return i + 1;
    }
    return 0;
}

// Fills the five library widths first, then the six transfer widths. Reading stops at the first
// bad field: the slots before it keep their new values and the rest stay as the caller had them.
// "120,80,x,50" sets libWidths[0] to 120 and libWidths[1] to 80 and touches nothing else.
void ParseColumnWidths(const CString& text, int (&libWidths)[5], int (&trnWidths)[6])
{
    int* widthSlots[11];
    for (int i = 0; i < 5; ++i)
        widthSlots[i] = &libWidths[i];
    for (int i = 0; i < 6; ++i)
        widthSlots[5 + i] = &trnWidths[i];
    // As a scan of "%d,%d,...": a field that is no number ends the reading. Widths are kept
    // within what a column can show, so a stored value of junk cannot hide a column.
    const std::string s = vx::ToUtf8(text.View());
    size_t pos = 0;
    for (int i = 0; i < 11; ++i) {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        size_t digits = pos;
        if (digits < s.size() && (s[digits] == '-' || s[digits] == '+'))
            ++digits;
        const size_t first = digits;
        long long v = 0;
        // Nine digits at most are taken, so v stays below 1,000,000,000 and cannot overflow. A
        // longer number leaves a digit where the comma is expected, which ends the reading below.
        while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9' && digits - first < 9)
            v = v * 10 + (s[digits++] - '0');
        if (digits == first)
            return;
        // Reading s[pos] is in range here, because at least one digit was found at or after pos.
        if (s[pos] == '-')
            v = -v;
        if (v < 0 || v > 10000)
            return;
        *widthSlots[i] = int(v);
        pos = digits;
        if (pos >= s.size() || s[pos] != ',')
            return;
        ++pos;
    }
}

CString FormatColumnWidths(const int (&l)[5], const int (&t)[6])
{
    CString s;
    // The order must match the slots of ParseColumnWidths, library widths before transfer widths,
    // or a saved layout would come back on the wrong columns.
    s.Format(u"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", l[0], l[1], l[2], l[3], l[4], t[0], t[1], t[2], t[3], t[4], t[5]);
    return s;
}

HANDLE MakeEntryBlock(const CString& lines)
{
    return vx::MakeDropBlock(vx::ToAnsi(lines.View()));
}

CShelverView::CShelverView()
{
    m_strClassName = u"SysListView32";
    m_dwStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;
    // With nothing stored the parse is skipped and the width arrays keep their initial values.
    const CString stored(vx::CurrentProfile().GetProfileStringW(kLayoutSection, kWidthsKey, u""));
    if (!stored.IsEmpty())
        ParseColumnWidths(stored, m_libWidths, m_trnWidths);
}

CShelverView::~CShelverView()
{
    // Each mode has its own style key, chosen by the mode in force at this moment. The widths come
    // from the members, not from the list, so they are as fresh as the last SaveColumnWidths.
    vx::CurrentProfile().WriteProfileInt(kLayoutSection, IsTransferView() ? u"TrnViewStyle" : u"LibViewStyle", m_nStyle);
    vx::CurrentProfile().WriteProfileStringW(kLayoutSection, kWidthsKey, FormatColumnWidths(m_libWidths, m_trnWidths).GetString());
    m_imageList.DeleteImageList();
}

CShelverDoc* CShelverView::GetDocument() const
{
    // A view that is not attached to a CShelverDoc falls back on the frame's active document. The
    // result can still be null, so callers test it.
    if (auto* doc = dynamic_cast<CShelverDoc*>(m_pDocument))
        return doc;
    return GetShelverDoc();
}

// ---- the selected folder ----------------------------------------------------------------------

void CShelverView::SetSelectedFolderOverride(FolderNode* node) { m_pFolderOverride = node; }

bool CShelverView::HasFolderView() const { return m_pFolderOverride || GetFolderView(); }

FolderNode* CShelverView::SelectedFolder() const
{
    // The override goes before the tree's selection, here and in SelectedFolderPath. Both must
    // follow the same rule, or the fills would read the table of one folder with the kind of
    // another.
    if (m_pFolderOverride)
        return m_pFolderOverride;
    CFolderView* fv = GetFolderView();
    return fv ? fv->GetSelectedFolder() : nullptr;
}

CString CShelverView::SelectedFolderPath() const
{
    if (m_pFolderOverride) {
        CShelverDoc* doc = GetDocument();
        return doc ? doc->GetFolderPath(m_pFolderOverride) : CString();
    }
    CFolderView* fv = GetFolderView();
    return fv ? fv->GetSelectedFolderPath(TRUE) : CString();
}

int CShelverView::SelectedKind()
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    // Without a document or a selected folder the answer is -1, so the Is... tests built on it
    // come out false without checks of their own.
    return doc && node ? doc->GetFolderKind(node) : -1;
}

int CShelverView::SelectedSide()
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    return doc && node ? doc->GetFolderSide(node) : -1;
}

bool CShelverView::IsFindFolder()
{
    CShelverDoc* doc = GetDocument();
    return doc && SelectedFolder() == &doc->FindRoot();
}

bool CShelverView::IsLibraryRoot()
{
    CShelverDoc* doc = GetDocument();
    return doc && SelectedFolder() == &doc->LibraryRoot();
}

bool CShelverView::IsPrinterContents() { return SelectedKind() == vx::contents::kKindPrinterContents; }
bool CShelverView::IsTransferRoot() { return SelectedKind() == vx::contents::kKindTransferRoot; }
bool CShelverView::IsPrinterFolder() { return SelectedKind() == vx::contents::kKindPrinterPc; }
bool CShelverView::IsSettingsFolder() { return SelectedKind() == vx::contents::kKindPrinterConfig; }
bool CShelverView::IsBackupFolder() { return SelectedKind() == vx::contents::kKindPrinterBackup; }

bool CShelverView::IsInDeletedContents()
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    return doc && node && vx::contents::GetRootNode(node) == &doc->DeletedRoot();
}

// Gives the case value FillFilteredItems switches on, not the index of the folder: FilterFolder(1)
// gives 3, which lists .csv files. With -1 the folder is no filter, and FillItems goes on to test
// its kind.
int CShelverView::GetFilterType()
{
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    if (!doc || !node)
        return -1;
    if (node == &doc->UnclassifiedRoot())
        return 0;
    if (node == &doc->FilterFolder(0))
        return 1;
    if (node == &doc->FilterFolder(1))
        return 3;
    if (node == &doc->FilterFolder(2))
        return 4;
    return -1;
}

// ---- records and items ------------------------------------------------------------------------

FILEOBJECT* CShelverView::RecordOf(int nItem)
{
    if (nItem < 0 || !m_list.GetSafeHwnd() || nItem >= m_list.GetItemCount())
        return nullptr;
    // Item data is the position InsertRecord stored, counted from 1, so 0 means no record: a value
    // of 3 leads to m_records[2]. The pointer must not be kept across a fill, since FillItems
    // clears m_records.
    const DWORD_PTR pos = m_list.GetItemData(nItem);
    return pos >= 1 && pos <= m_records.size() ? &m_records[pos - 1] : nullptr;
}

const FILEOBJECT* CShelverView::RecordOf(int nItem) const { return const_cast<CShelverView*>(this)->RecordOf(nItem); }

const FILEOBJECT* CShelverView::GetItemRecord(int nItem) const { return RecordOf(nItem); }

// This and the getters below give an empty string for an index without a record, so callers need
// not check the index first.
CString CShelverView::GetItemName(int n) const { auto* r = RecordOf(n); return r ? r->strName : CString(); }
CString CShelverView::GetItemPath(int n) const { auto* r = RecordOf(n); return r ? r->strPath : CString(); }
CString CShelverView::GetItemSizeText(int n) const { auto* r = RecordOf(n); return r ? r->strSize : CString(); }
CString CShelverView::GetItemKindText(int n) const { auto* r = RecordOf(n); return r ? r->strKind : CString(); }
CString CShelverView::GetItemTimeText(int n) const { auto* r = RecordOf(n); return r ? r->strTime : CString(); }
CString CShelverView::GetItemKeyName(int n) const { auto* r = RecordOf(n); return r ? r->strKeyName : CString(); }

void CShelverView::ResetRecord(FILEOBJECT& record) { record = FILEOBJECT{}; }

std::vector<int> CShelverView::SelectedItems() const
{
    std::vector<int> out;
    if (!m_list.GetSafeHwnd())
        return out;
    // The search starts before the first item and goes upwards, so the indexes come out in
    // ascending order. EnsureLastSelectedVisible relies on this when it takes the last one.
    for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
        out.push_back(i);
    return out;
}

// ---- framework ----------------------------------------------------------------------------------

BOOL CShelverView::PreCreateWindow(CREATESTRUCT& cs)
{
    // LVS_SHAREIMAGELISTS leaves the image list in the view's ownership: the control does not
    // destroy it with its window, and the view deletes m_imageList itself. LVS_SHOWSELALWAYS keeps
    // the selection visible while another pane has the focus.
    cs.style |= LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
    return CListView::PreCreateWindow(cs);
}

int CShelverView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CListView::OnCreate(lpcs) == -1)
        return -1;
    // The default depends on the mode: details (4) for transfer, thumbnails (0) for the library.
    // The correction below uses the same two values, so both places must change together.
    if (IsTransferView())
        m_nStyle = short(vx::CurrentProfile().GetProfileIntW(kLayoutSection, u"TrnViewStyle", 4));
    else
        m_nStyle = short(vx::CurrentProfile().GetProfileIntW(kLayoutSection, u"LibViewStyle", 0));
    // A stored style the list does not have falls back to the mode's default.
    if (m_nStyle < 0 || m_nStyle > 4)
        m_nStyle = IsTransferView() ? 4 : 0;
    m_dropTarget = std::make_unique<COleDropTarget>();
    if (!m_dropTarget->Register(this))
        return -1;
    return 0;
}

void CShelverView::OnDestroy()
{
    // Done first, while the window still has the handle under which the thumbnail maker knows it.
    GetThumbnailMaker().Forget(GetSafeHwnd());
    CListView::OnDestroy();
    SaveColumnWidths();
    if (m_dropTarget)
        m_dropTarget->Revoke();
}

void CShelverView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    m_list.ModifyStyle(LVS_TYPEMASK, LVS_EDITLABELS | LVS_SHOWSELALWAYS | LVS_ICON);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // Must be set before the refresh, which returns at once while the flag is off. The refresh
    // selects the first item, and it saves no widths because SetupColumns has not run for this
    // list yet.
    m_bReady = TRUE;
    RefreshItems(0, false, true);
}

void CShelverView::OnUpdate(CView* pSender, LPARAM lHint, CObject*)
{
    // Only an update sent by the folder tree refills the list. The test for null comes first
    // because a missing tree is null too, and a null sender would then match it. A hint of 0 also
    // resets the sort direction; other hints keep it.
    if (pSender && pSender == static_cast<CView*>(GetFolderView()))
        RefreshItems(-1, true, lHint == 0);
}

void CShelverView::OnDraw(CDC*) {}

// ---- refresh and styles -------------------------------------------------------------------------

void CShelverView::RefreshItems(int nSelect, bool bSaveWidths, bool bResetOrder)
{
    // nSelect says what is selected after the fill: 0 or more selects that item, -1 selects
    // nothing and -2 selects the whole list.
    if (!m_bReady)
        return;
    CWaitCursor wait;
    if (bResetOrder)
        m_nSortDir = 0;
    if (!HasFolderView())
        return;
    // One repaint at the end, not one per item.
    QWidget* shown = m_list.GetWidget();
    // Drawing stays off until the matching call near the end. A return added in between would
    // leave the list frozen on the screen.
    if (shown)
        shown->setUpdatesEnabled(false);
    switch (m_nStyle) {
    case 0: ShowThumbnails(bSaveWidths); break;
    case 1: ShowIcons(bSaveWidths); break;
    case 2: ShowSmallIcons(bSaveWidths); break;
    case 3: ShowList(bSaveWidths); break;
    default: ShowDetails(bSaveWidths); break;
    }
    if (CMainFrame* frame = GetMainFrame()) {
        frame->UpdateFileMenu();
        frame->UpdateViewModeCheck();
        frame->UpdateToolsMenu();
        frame->UpdateSortMenu();
    }
    const int count = m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0;
    if (nSelect >= 0) {
        // An index past the end, as happens when the new folder holds fewer files, selects nothing
        // and leaves no current item.
        if (m_list.GetSafeHwnd() && nSelect < count &&
            m_list.SetItemState(nSelect, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
            m_nCurrent = nSelect;
        else
            m_nCurrent = -1;
    } else if (nSelect == -2 && m_list.GetSafeHwnd()) {
        // In the list control's interface the index -1 addresses all items at once.
        m_list.SetItemState(-1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (shown)
        shown->setUpdatesEnabled(true);
    Invalidate(TRUE);
    CPreView* preview = GetPreView();
    // The preview messages match OnItemChanged: 1 for nothing selected, 2 for several. Selecting
    // the whole list (-2) with exactly one item in it skips this block, because that item is then
    // an ordinary single selection.
    if (count == 0 || nSelect == -1 || (count > 1 && nSelect == -2)) {
        ClearCurrentItem();
        if (preview)
            preview->SetMessage(count > 1 && nSelect == -2 ? 2 : 1);
    }
    SetMainTitle();
    // The remembered index belongs to the items just replaced. Kept, it would make the next
    // SelectItemByPath deselect an unrelated item.
    m_nSelectedByPath = -1;
    ScheduleThumbnails(0);
}

void CShelverView::SetMainTitle()
{
    CWnd* main = AfxGetMainWnd();
    CFolderView* fv = GetFolderView();
    if (!main || !fv)
        return;
    CString title = fv->GetSelectedFolderDisplayPath();
    // The separator is added only after a folder path, so with no path the title is the bare
    // application name and does not begin with a dash.
    if (!title.IsEmpty())
        title += u" - ";
    if (CWinApp* app = AfxGetApp())
        title += CString(app->m_pszAppName ? app->m_pszAppName : u"");
    main->SetWindowText(title);
}

void CShelverView::SetListType(DWORD type)
{
    m_list.ModifyStyle(LVS_TYPEMASK, type);
    // Grid lines are taken off for each type set here, so ShowDetails has to add them again after
    // its call.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() & ~LVS_EX_GRIDLINES);
}

namespace {
// The frame's radio check of the style commands.
void CheckStyleCommand(short style)
{
    // The five style commands are numbered in the order of the styles, so style 3 checks command
    // 20013. A new style needs a command number that continues this row.
    if (CWnd* main = AfxGetMainWnd())
        if (CMenu* menu = main->GetMenu())
            menu->CheckMenuRadioItem(20010, 20014, 20010 + UINT(style), MF_BYCOMMAND);
}
} // namespace

void CShelverView::ShowThumbnails(bool bSaveWidths)
{
    CWaitCursor wait;
    // The widths must be saved before the type and m_nStyle change: SaveColumnWidths reads the
    // columns only while m_nStyle is still 4. The other Show methods keep the same order.
    if (bSaveWidths)
        SaveColumnWidths();
    SetListType(LVS_ICON);
    // The style is set ahead of FillItems because the image list, the icon choice and InsertRecord
    // all read m_nStyle while the list is filled.
    m_nStyle = 0;
    CheckStyleCommand(m_nStyle);
    FillItems();
    m_cutItems.clear();
    // The fill adds items in the order they were read, so the stored sort has to be applied again
    // afterwards. The cut marks were dropped just before, along with the items they belonged to.
    SortItems(unsigned(m_nSortColumn), m_nSortDir);
}

void CShelverView::ShowIcons(bool bSaveWidths)
{
    CWaitCursor wait;
    if (bSaveWidths)
        SaveColumnWidths();
    SetListType(LVS_ICON);
    // Icons share LVS_ICON with thumbnails. The difference comes from m_nStyle alone, which makes
    // RebuildImageList create 32-pixel cells and InsertRecord show the text.
    m_nStyle = 1;
    CheckStyleCommand(m_nStyle);
    if (!HasFolderView())
        return;
    FillItems();
    m_cutItems.clear();
    SortItems(unsigned(m_nSortColumn), m_nSortDir);
}

void CShelverView::ShowSmallIcons(bool bSaveWidths)
{
    CWaitCursor wait;
    if (bSaveWidths)
        SaveColumnWidths();
    SetListType(LVS_SMALLICON);
    m_nStyle = 2;
    CheckStyleCommand(m_nStyle);
    FillItems();
    m_cutItems.clear();
    SortItems(unsigned(m_nSortColumn), m_nSortDir);
}

void CShelverView::ShowList(bool bSaveWidths)
{
    CWaitCursor wait;
    if (bSaveWidths)
        SaveColumnWidths();
    SetListType(LVS_LIST);
    m_nStyle = 3;
    CheckStyleCommand(m_nStyle);
    FillItems();
    m_cutItems.clear();
    SortItems(unsigned(m_nSortColumn), m_nSortDir);
}

void CShelverView::ShowDetails(bool bSaveWidths)
{
    CWaitCursor wait;
    if (bSaveWidths)
        SaveColumnWidths();
    SetListType(LVS_REPORT);
    m_nStyle = 4;
    CheckStyleCommand(m_nStyle);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES);
    // The columns have to exist before the fill, since InsertRecord writes texts into columns 1
    // and up. They are also rebuilt at each refresh, because the set depends on the selected
    // folder.
    SetupColumns();
    FillItems();
    m_cutItems.clear();
    SortItems(unsigned(m_nSortColumn), m_nSortDir);
}

void CShelverView::SetupColumns()
{
    if (!m_list.GetSafeHwnd())
        return;
    // Column 0 is deleted repeatedly because the remaining ones move down. Seven rounds cover the
    // six columns of the larger set, and the rounds left over find nothing to delete.
    for (int i = 0; i < 7; ++i)
        m_list.DeleteColumn(0);
    const CString titles = vx::LoadStringOrEmpty(kIdsColumnTitles);
    if (SelectedSide() == 1 || IsPrinterContents()) {
        // Maps each column to its field in the title string: column 0 takes field 5, column 5
        // takes field 0. The order must match the text and sub-texts FillTransferItems and
        // FillPrinterContents pass to InsertRecord: title, size, kind, time, key name, file name.
        static const int fields[6] = {5, 1, 2, 3, 6, 0};
        for (int c = 0; c < 6; ++c) {
            CString title = TitleField(titles, fields[c]);
            if (c == 5 && IsPrinterContents())
                title = vx::LoadStringOrEmpty(kIdsLinkedName);
            m_list.InsertColumn(c, title, c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, m_trnWidths[c]);
        }
    } else {
        // The same mapping for library folders, whose fills pass name, size, time and path.
        static const int fields[4] = {0, 1, 3, 4};
        for (int c = 0; c < 4; ++c)
            m_list.InsertColumn(c, TitleField(titles, fields[c]), c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, m_libWidths[c]);
    }
}

void CShelverView::SaveColumnWidths()
{
    if (m_nStyle != 4 || !m_list.GetSafeHwnd())
        return;
    const int columns = m_list.GetColumnCount();
    if (columns == 0)
        return;
    // The number of columns tells which array the widths belong to, not the selected folder. When
    // the tree asks for a refresh its selection has already moved on, while the columns are still
    // those of the folder shown before.
    if (columns == 6) {
        for (int c = 0; c < 6; ++c)
            m_trnWidths[c] = m_list.GetColumnWidth(c);
        return;
    }
    // With four columns the fifth read fails and keeps the value read before it.
    int last = m_libWidths[0];
    for (int c = 0; c < 5; ++c) {
        if (c < columns)
            last = m_list.GetColumnWidth(c);
        m_libWidths[c] = last;
    }
}

// ---- images -------------------------------------------------------------------------------------

void CShelverView::RebuildImageList()
{
    // The control is detached from the list before the images are deleted, so it never holds a
    // list that is gone.
    m_list.SetImageList(nullptr, LVSIL_NORMAL);
    m_list.SetImageList(nullptr, LVSIL_SMALL);
    m_imageList.DeleteImageList();
    // The cached numbers are positions in the deleted list. Left as they were, they would show
    // wrong images or none from the new one.
    m_nLbxIcon = -1;
    m_nTdxIcon = m_nMsqIcon = m_nTq3Icon = -1;
    m_kindImages.clear();
    if (m_nStyle == 0) {
        m_imageList.Create(vx::kThumbnailSide, vx::kThumbnailSide, ILC_COLORDDB | ILC_MASK, 1, 20);
    } else {
        // In place of a copy of the shell's system list: an empty list of the system sizes
        // that gets each file's desktop icon as the file is listed.
        const int side = m_nStyle == 1 ? 32 : 16;
        m_imageList.Create(side, side, ILC_COLOR32 | ILC_MASK, 8, 8);
        // The fixed icons are added once per rebuild, and FileImage hands out their numbers
        // without adding them again for each file.
        m_nTdxIcon = AddFixedIcon(kIconTdx);
        m_nMsqIcon = AddFixedIcon(kIconMsq);
        m_nTq3Icon = AddFixedIcon(kIconTq3);
    }
}

int CShelverView::AddFixedIcon(UINT id)
{
    HICON icon = LoadIcon(nullptr, id);
    if (!icon)
        return -1;
    if (m_list.GetExStyle() & WS_EX_LAYOUTRTL) {
        HICON mirrored = nullptr;
        // If no mirrored copy can be made, the plain icon is used below. The copy belongs to this
        // method and is destroyed once added, while the icon from LoadIcon is shared and is left
        // alone.
        if (CShelverDoc::MirrorIcon(nullptr, mirrored, icon) && mirrored) {
            const int index = m_imageList.Add(mirrored);
            DestroyIcon(mirrored);
            return index;
        }
    }
    return m_imageList.Add(icon);
}

int CShelverView::KindImage(const CString& path)
{
    // One image serves a whole file kind, found by its lower-case extension, so "A.BMP" and
    // "b.bmp" share an entry.
    const CString ext = GetFileExtensionWithDotLower(path);
    if (auto known = m_kindImages.find(ext); known != m_kindImages.end())
        return known->second;
    int index = -1;
    if (ext == u".tdx") {
        index = AddFixedIcon(kIconTdx);
    } else if (ext == u".msq") {
        index = AddFixedIcon(kIconMsq);
    } else if (ext == u".tq3") {
        index = AddFixedIcon(kIconTq3);
    } else if (HICON icon = vx::LoadFileTypeIcon(path, vx::kThumbnailSide)) {
        // The desktop's icon of the kind, scaled to the cell.
        HICON mirrored = nullptr;
        if ((m_list.GetExStyle() & WS_EX_LAYOUTRTL) && CShelverDoc::MirrorIcon(nullptr, mirrored, icon) && mirrored) {
            // The mirrored copy takes the place of the original, which has to be destroyed first
            // or its handle would be lost. Adding to the image list copies the picture, so the
            // remaining handle can go as well.
            DestroyIcon(icon);
            icon = mirrored;
        }
        index = m_imageList.Add(icon);
        DestroyIcon(icon);
    }
    // A failure is not remembered, so the next file of the same kind tries again.
    if (index >= 0)
        m_kindImages[ext] = index;
    return index;
}

int CShelverView::FileImage(const CString& path)
{
    const CString ext = GetFileExtensionWithDotLower(path);
    if (m_nStyle == 0)
        return KindImage(path);
    if (ext == u".tdx")
        return m_nTdxIcon;
    if (ext == u".msq")
        return m_nMsqIcon;
    if (ext == u".tq3")
        return m_nTq3Icon;
    // The .lbx icon is loaded for the first such file and reused until the next rebuild. Icons of
    // other kinds are asked for per file, as the lookup takes the whole path.
    if (ext == u".lbx" && m_nLbxIcon >= 0)
        return m_nLbxIcon;
    int side = 0, unused = 0;
    m_imageList.GetIconSize(&side, &unused);
    HICON icon = vx::LoadFileTypeIcon(path, side);
    // A file for which the desktop has no icon borrows the .tdx one, so it still gets a row: the
    // fills leave out a file whose image number is negative.
    if (!icon)
        return m_nTdxIcon;
    HICON mirrored = nullptr;
    if ((m_list.GetExStyle() & WS_EX_LAYOUTRTL) && CShelverDoc::MirrorIcon(nullptr, mirrored, icon) && mirrored) {
        DestroyIcon(icon);
        icon = mirrored;
    }
    const int index = m_imageList.Add(icon);
    DestroyIcon(icon);
    if (ext == u".lbx")
        m_nLbxIcon = index;
    return index;
}

// ---- filling ------------------------------------------------------------------------------------

void CShelverView::FillItems()
{
    if (!m_list.GetSafeHwnd())
        return;
    // The items go before the records they point to. Clearing also comes before the checks below,
    // so a missing document or folder leaves an empty list rather than the files of the previous
    // folder.
    m_list.DeleteAllItems();
    m_records.clear();
    m_thumbStates.clear();
    m_madeThumbs.clear();
    m_strThumbTable.Empty();
    ++m_nFillNumber;
    GetThumbnailMaker().Forget(GetSafeHwnd());
    CShelverDoc* doc = GetDocument();
    FolderNode* node = SelectedFolder();
    if (!doc || !node || !HasFolderView())
        return;
    RebuildImageList();
    // The two large styles (0 and 1) draw from the normal image list; small icons, list and
    // details draw from the small one.
    m_list.SetImageList(&m_imageList, m_nStyle <= 1 ? LVSIL_NORMAL : LVSIL_SMALL);
    // Loaded before the fills because InsertRecord puts this text into empty cells.
    m_strEmpty = vx::LoadStringOrEmpty(kIdsEmptyCell);
    const int kind = doc->GetFolderKind(node);
    const bool thumbnails = m_nStyle == 0;
    // The find folder and the filter folders are recognised by their nodes, so they are tested
    // before the folder's kind. Only the table-based branches set m_strThumbTable; for a printer's
    // contents it stays empty, and InsertRecord then asks for no thumbnails.
    if (IsFindFolder()) {
        m_strThumbTable = thumbnails ? CString(data::kContentsLibraryTable) : CString();
        FillFoundItems();
    } else if (int filter = GetFilterType(); filter != -1) {
        m_strThumbTable = thumbnails ? CString(data::kContentsLibraryTable) : CString();
        FillFilteredItems(filter);
    } else if (kind == vx::contents::kKindPrinterContents) {
        FillPrinterContents(vx::xfer::GetTransferPrinterName());
    } else {
        m_strThumbTable = thumbnails ? doc->GetContentCtl().FolderTable(SelectedFolderPath()) : CString();
        // A range test, so it depends on the kinds from kKindTransferRoot to kKindPrinterBackup
        // being numbered in a row. A kind added between them would be filled as a transfer folder.
        if (kind >= vx::contents::kKindTransferRoot && kind <= vx::contents::kKindPrinterBackup)
            FillTransferItems();
        else
            FillFolderItems();
    }
    // Closed here for the fills, which return with the recordset still open.
    doc->GetContentCtl().CloseRecordset();
}

void CShelverView::ReadRecordFields(FILEOBJECT& r, bool withFolderId)
{
    // Reads the record on which the content control stands, so the caller must have a document, an
    // open table and a current record. An absent index or folder number leaves the value the
    // FILEOBJECT started with.
    vx::contents::CContentCtl& c = GetDocument()->GetContentCtl();
    r.strName = c.GetFieldText(data::kContentsVFileName);
    data::Variant v;
    if (c.GetFieldValue(data::kContentsIndex, v) && !v.IsEmptyOrNull())
        r.nIndex = int(v.AsInt64());
    r.strPath = c.GetFieldText(data::kContentsFilePath);
    r.strTitle = c.GetFieldText(data::kContentsTitle);
    r.strUrl = c.GetFieldText(data::kContentsUrl);
    r.strKeyword = c.GetFieldText(data::kContentsKeyword);
    r.strPrinted = c.GetFieldText(data::kContentsPrinted);
    data::Variant id;
    if (withFolderId && c.GetFieldValue(data::kContentsFolderId, id) && !id.IsEmptyOrNull())
        r.nFolderId = int(id.AsInt64());
}

void CShelverView::ReadFileFacts(FILEOBJECT& r)
{
    r.strSize = vx::xfer::FormatFileSizeKB(r.strPath);
    const ULONGLONG bytes = vx::xfer::GetFileSizeBytes(r.strPath);
    // Capped to fit 32 bits: a file of 5 GB is kept as 4294967295 instead of wrapping to a small
    // number and sorting among the small files. This is in bytes, whereas MakePrinterRecord puts
    // kilobytes into the same field.
    r.nSize = bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(bytes);
    r.strKind = vx::xfer::GetFileKindText(r.strPath);
    r.strTime = vx::xfer::GetFileTimeText(r.strPath, &r.dtTime);
}

bool CShelverView::PassesPrinterTest(const CString& path)
{
    const WORD chosen = ChosenPrinterId();
    // With no printer chosen there is nothing to test against, so the file is listed. Otherwise
    // the installed converter decides, or the transfer library when there is no converter.
    if (chosen == 0)
        return true;
    auto* cnv = Converter();
    return cnv ? cnv->CheckTemplateFile(chosen, path) : vx::xfer::CheckTemplateFile(chosen, path);
}

int CShelverView::InsertRecord(FILEOBJECT& record, int image, const CString& text, const std::vector<CString>& subTexts)
{
    // The record is stored before the item is made, so the size of m_records is already its
    // 1-based position: the third record gets lParam 3. m_thumbStates grows in step, and both are
    // taken back if the insertion fails, or later positions would no longer agree.
    m_records.push_back(record);
    // Templates, message files and a printer's files keep their fixed icons.
    const CString ext = GetFileExtensionWithDotLower(record.strPath);
    m_thumbStates.push_back(!m_strThumbTable.IsEmpty() && ext != u".tdx" && ext != u".msq" && ext != u".tq3" ? 1 : 0);
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    it.iItem = m_list.GetItemCount();
    // In the thumbnail style the item gets no text of its own. The string must live until
    // InsertItem returns, because the item structure only points to it.
    const CString shown = m_nStyle == 0 ? CString() : text;
    it.pszText = const_cast<LPWSTR>(shown.GetString());
    it.iImage = image;
    it.lParam = LPARAM(m_records.size());
    it.state = 0;
    it.stateMask = 0;
    const int at = m_list.InsertItem(&it);
    if (at < 0) {
        m_records.pop_back();
        m_thumbStates.pop_back();
        return -1;
    }
    // Sub-texts need columns, which the details style alone sets up. Column 0 holds the item's own
    // text, so sub-text 0 goes into column 1.
    if (m_nStyle == 4)
        for (size_t i = 0; i < subTexts.size(); ++i)
            m_list.SetItemText(at, int(i) + 1, subTexts[i].IsEmpty() ? m_strEmpty : subTexts[i]);
    return at;
}

void CShelverView::FillFolderItems()
{
    CShelverDoc* doc = GetDocument();
    vx::contents::CContentCtl& c = doc->GetContentCtl();
    const CString path = SelectedFolderPath();
    if (!c.OpenFolder(path, false))
        return;
    c.MoveFirst();
    const long count = c.GetRecordCount();
    // Moving on is part of the loop header, so a record skipped with continue still advances. The
    // loop ends at the record count or at the end of the table, whichever comes first.
    for (long i = 0; i < count && !c.IsEOF(); ++i, c.MoveNext()) {
        data::Variant name;
        if (!c.GetFieldValue(data::kContentsVFileName, name) || name.IsEmptyOrNull())
            continue;
        FILEOBJECT r;
        ReadRecordFields(r, true);
        r.strFolder = path;
        // Records whose file is gone from the disk, or does not suit the chosen printer, get no
        // row but stay in the table. These tests come before the file facts and the icon are
        // fetched.
        if (!vx::IsExistingFile(r.strPath.View()) || !PassesPrinterTest(r.strPath))
            continue;
        ReadFileFacts(r);
        const int image = FileImage(r.strPath);
        if (image < 0)
            continue;
        InsertRecord(r, image, r.strName, {r.strSize, r.strTime, r.strPath});
    }
}

void CShelverView::FillFilteredItems(int filterType)
{
    CShelverDoc* doc = GetDocument();
    vx::contents::CContentCtl& c = doc->GetContentCtl();
    if (!c.OpenTable(data::kContentsLibraryTable, false))
        return;
    c.MoveFirst();
    // The whole library table is read, so one file may turn up under several folders. It is listed
    // once, with the first record that passes the tests.
    std::set<CString> listed;
    for (; !c.IsEOF(); c.MoveNext()) {
        data::Variant name;
        if (!c.GetFieldValue(data::kContentsVFileName, name) || name.IsEmptyOrNull())
            continue;
        FILEOBJECT r;
        ReadRecordFields(r, true);
        r.strFolder = doc->GetFolderPathById(r.nFolderId);
        if (!vx::IsExistingFile(r.strPath.View()) || !PassesPrinterTest(r.strPath))
            continue;
        const CString ext = GetFileExtensionWithDotLower(r.strPath);
        bool wanted = false;
        switch (filterType) {
        case 0: wanted = true; break;
        case 1: wanted = ext == u".lbl" || ext == u".lbx" || ext == u".tdx"; break;
        case 3: wanted = ext == u".csv"; break;
        case 4: wanted = ext == u".bmp"; break;
        case 5: wanted = ext == u".msq"; break;
        default: break;
        }
        if (!wanted)
            continue;
        // A match at position 0 means the folder path begins with that name, so files under the
        // deleted, settings and backup folders are left out. This comes before the path is noted
        // as listed; otherwise a deleted copy would hide the same file in a live folder.
        if (r.strFolder.Find(vx::contents::kDeletedName) == 0 || r.strFolder.Find(vx::contents::kConfigPrefix) == 0 ||
            r.strFolder.Find(vx::contents::kBackupPrefix) == 0)
            continue;
        if (!listed.insert(r.strPath).second)
            continue;
        ReadFileFacts(r);
        const int image = FileImage(r.strPath);
        if (image < 0)
            continue;
        InsertRecord(r, image, r.strName, {r.strSize, r.strTime, r.strPath});
    }
}

void CShelverView::FillFoundItems()
{
    CShelverDoc* doc = GetDocument();
    vx::contents::CContentCtl& c = doc->GetContentCtl();
    if (!c.OpenTable(data::kContentsLibraryTable, false))
        return;
    std::set<CString> listed;
    const std::vector<int> found = doc->GetFoundList();
    for (int number : found) {
        // The found numbers need not follow the order of the table, so each search starts again
        // from the first record. A number no longer in the table is skipped.
        c.MoveFirst();
        if (!c.FindNumber(u"INDEX", number))
            continue;
        data::Variant name;
        if (!c.GetFieldValue(data::kContentsVFileName, name) || name.IsEmptyOrNull())
            continue;
        FILEOBJECT r;
        ReadRecordFields(r, true);
        r.nIndex = number;
        r.strFolder = doc->GetFolderPathById(r.nFolderId);
        if (!PassesPrinterTest(r.strPath) || !vx::IsExistingFile(r.strPath.View()))
            continue;
        if (!listed.insert(r.strPath).second)
            continue;
        ReadFileFacts(r);
        const int image = FileImage(r.strPath);
        if (image < 0)
            continue;
        InsertRecord(r, image, r.strName, {r.strSize, r.strTime, r.strPath});
    }
}

void CShelverView::FillTransferItems()
{
    CShelverDoc* doc = GetDocument();
    vx::contents::CContentCtl& c = doc->GetContentCtl();
    const CString path = SelectedFolderPath();
    if (!c.OpenFolder(path, false))
        return;
    auto* cnv = Converter();
    // The converter is set to the folder's printer before the loop, since the key names are asked
    // of it for each record.
    if (cnv)
        cnv->CnvInitializeForPrinter(doc->GetFolderPrinterId(SelectedFolder()));
    c.MoveFirst();
    const long count = c.GetRecordCount();
    for (long i = 0; i < count && !c.IsEOF(); ++i, c.MoveNext()) {
        data::Variant name;
        if (!c.GetFieldValue(data::kContentsVFileName, name) || name.IsEmptyOrNull())
            continue;
        FILEOBJECT r;
        ReadRecordFields(r, false);
        r.strFolder = path;
        data::Variant key;
        // A key of 0 counts as no key: nKey and the name keep their initial values, and the
        // details style shows the empty-cell text there.
        if (c.GetFieldValue(data::kContentsTransAtr, key) && !key.IsEmptyOrNull() && key.AsInt64() != 0) {
            r.nKey = int(key.AsInt64());
            r.strKeyName = cnv ? cnv->CnvGetKeyName(0, r.nKey) : CString();
        }
        if (!vx::IsExistingFile(r.strPath.View()) || !PassesPrinterTest(r.strPath))
            continue;
        ReadFileFacts(r);
        const int image = FileImage(r.strPath);
        if (image < 0)
            continue;
        // Transfer rows are led by the title, with the file name last. The order follows the
        // columns of SetupColumns.
        InsertRecord(r, image, r.strTitle, {r.strSize, r.strKind, r.strTime, r.strKeyName, r.strName});
    }
}

FILEOBJECT CShelverView::MakePrinterRecord(const BYTE* h, const CString& folderPath, const CString& printerName,
                                           bool linkedNames)
{
    auto* cnv = Converter();
    FILEOBJECT r;
    // The header must be at least 128 bytes long; the whole block is kept with the record.
    std::copy(h, h + 128, r.fileHeader.begin());
    // The cut to 15 is made on the bytes, before they are converted to text.
    r.strTitle = CString(vx::FromAnsi(vx::xfer::HeaderTitle(h).substr(0, 15)));
    r.strFolder = folderPath;
    // An item held in the printer has no file on disk, so the path field carries the printer's
    // name instead.
    r.strPath = printerName;
    const DWORD length = vx::xfer::HeaderDword(h, 16);
    // Whole kilobytes rounded down, but never less than 1: lengths 0 and 1500 both give 1, and
    // 2048 gives 2.
    const unsigned kb = length > 1023 ? unsigned(length / 1024) : 1u;
    r.strSize = FormatKB(kb);
    r.nSize = kb;
    r.strKind = vx::LoadStringOrEmpty(vx::xfer::KindNameId(h[7]));
    // The low half is at byte 20 and the high half at byte 24. The high half is widened before the
    // shift, because shifting a 32-bit value by 32 is undefined.
    const ULONGLONG fileTime = ULONGLONG(vx::xfer::HeaderDword(h, 20)) | ULONGLONG(vx::xfer::HeaderDword(h, 24)) << 32;
    if (fileTime == 0) {
        r.strTime = u"-";
        r.dtTime = 0;
    } else {
        const FILETIME ft{DWORD(fileTime), DWORD(fileTime >> 32)};
        FILETIME local{};
        FileTimeToLocalFileTime(&ft, &local);
        r.dtTime = DATE(COleDateTime(local));
        r.strTime = CString(vx::FormatLocalTime(u"%x %H:%M", vx::UnixFromFileTime(ft), 64));
    }
    r.nKey = vx::xfer::HeaderWord(h, 12);
    r.strKeyName = cnv ? cnv->CnvGetKeyName(0, r.nKey) : CString();
    if (linkedNames && vx::xfer::HeaderWord(h, 6) == 0x100) {
        size_t n = 0;
        // The name ends at a zero byte or at the end of the header, so it need not be terminated
        // and has at most 80 bytes (48 to 127).
        while (48 + n < 128 && h[48 + n] != 0)
            ++n;
        r.strName = CString(vx::FromAnsi(std::string_view(reinterpret_cast<const char*>(h + 48), n)));
    } else {
        r.strName = u"-";
    }
    r.nIndex = 0;
    r.nFolderId = 12;
    return r;
}

void CShelverView::FillPrinterContents(const CString& printerName)
{
    const CString path = SelectedFolderPath();
    // The printer is made the current one first, because the port, the printer number and the file
    // list asked for below take no printer name of their own.
    vx::xfer::GetTransferManager().SetTransferPrinter(printerName);
    const CString port = vx::xfer::GetTransferPortName();
    const WORD chosen = ChosenPrinterId();
    // A printer other than the chosen one is probed before its list is read; if the probe fails,
    // the list stays empty. With no choice, or with the chosen printer itself, the probe is
    // skipped.
    if (chosen != 0 && vx::xfer::GetTransferPrinterId() != chosen && !vx::xfer::ProbePrinterStatus(printerName, port))
        return;
    std::vector<vx::xfer::CTrFileHeader> headers;
    const int answer = vx::xfer::GetPrinterFileList(headers);
    // A printer on a standard TCP/IP port is networked whether or not its list could be read:
    // backup and deletion then go the network's way.
    if (vx::xfer::IsStandardTcpIpPort(port)) {
        m_bNetworkPrinter = TRUE;
        if (answer < 0)
            vx::contents::RtlMessageBoxId(vx::xfer::kIdsNoAnswer, MB_OK);
    } else {
        m_bNetworkPrinter = FALSE;
    }
    if (answer < 0)
        return;
    // The last column is filled with linked names only if the chosen printer supports the csv
    // kind; otherwise MakePrinterRecord writes a dash there.
    const bool linkedNames = vx::xfer::IsKindSupportedForPrinter(chosen, u"csv");
    for (const auto& header : headers) {
        FILEOBJECT r = MakePrinterRecord(header.Bytes(), path, printerName, linkedNames);
        // There is no file whose icon could be asked for. The made-up name only supplies the .tq3
        // extension, for which KindImage returns the fixed icon.
        const int image = m_nStyle == 0 ? KindImage(u"printer.tq3") : m_nTq3Icon;
        if (m_nStyle == 0 && image < 0)
            continue;
        InsertRecord(r, image, r.strTitle, {r.strSize, r.strKind, r.strTime, r.strKeyName, r.strName});
    }
}

// ---- current item and preview ------------------------------------------------------------------

void CShelverView::ClearCurrentItem()
{
    m_nCurrent = -1;
    m_bHasAddress = FALSE;
    if (CPreView* preview = GetPreView())
        preview->SetFile(CString(), CString());
}

void CShelverView::ShowCurrentItem(int nItem)
{
    const FILEOBJECT* r = RecordOf(nItem);
    if (!r) {
        ClearCurrentItem();
        return;
    }
    // The current item's fields are set before the checks that may return early, so commands on
    // the item work even while the preview is hidden.
    m_nCurrent = nItem;
    m_bHasAddress = FALSE;
    m_strName = r->strName;
    m_strTitle = r->strTitle;
    m_strPath = r->strPath;
    m_nKey = r->nKey;
    m_bHasAddress = IsAddressText(r->strUrl) != 0;
    CMainFrame* frame = GetMainFrame();
    CPreView* preview = GetPreView();
    // With two or more items selected the preview is not given a file; OnItemChanged shows the
    // message for several instead.
    if (!preview || (frame && !frame->IsPreviewShown()) || m_list.GetSelectedCount() >= 2)
        return;
    const CString ext = GetFileExtensionWithDotLower(r->strPath);
    static const char16_t* const none[] = {u".html", u".htm", u".tdx", u".csv", u".tq3", u".msq"};
    // These kinds, and files without an extension, get message 3 in place of a picture.
    const bool noPreview = ext.IsEmpty() || std::any_of(std::begin(none), std::end(none), [&](const char16_t* e) { return ext == e; });
    if (noPreview)
        preview->SetMessage(3);
    else
        preview->SetFile(r->strPath, r->strName);
}

void CShelverView::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // Setting an item's image can raise this notification as well. Without the guard it would
    // clear the current item and the preview although the selection has not changed.
    if (m_bSettingImage)
        return;
    // Everything is cleared first, so nothing of the previous item remains when none or several
    // are selected. ShowCurrentItem fills it in again for a single one.
    ClearCurrentItem();
    const UINT selected = m_list.GetSelectedCount();
    if (selected == 1) {
        ShowCurrentItem(m_list.GetNextItem(-1, LVNI_SELECTED));
        return;
    }
    if (CPreView* preview = GetPreView())
        preview->SetMessage(selected == 0 ? 1 : 2);
}

void CShelverView::EnableIfAddress(CCmdUI* pCmdUI)
{
    if (pCmdUI)
        pCmdUI->Enable(m_bHasAddress);
}

void CShelverView::SelectItemByPath(const CString& path)
{
    if (!m_list.GetSafeHwnd())
        return;
    // Takes back only the selection made by the previous call; other selected items stay as they
    // are.
    if (m_nSelectedByPath >= 0)
        m_list.SetItemState(m_nSelectedByPath, 0, LVIS_SELECTED);
    const int count = m_list.GetItemCount();
    // Starting at count marks "not found": if no path matches exactly, nothing is selected below.
    int found = count;
    for (int i = 0; i < count; ++i)
        if (const FILEOBJECT* r = RecordOf(i); r && r->strPath == path) {
            found = i;
            break;
        }
    m_nSelectedByPath = found;
    if (found < count)
        m_list.SetItemState(found, LVIS_SELECTED, LVIS_SELECTED);
}

void CShelverView::SelectRequestedItem()
{
    CShelverApp* app = GetShelverApp();
    // Runs once per request and needs both a printer and a label. The application calls
    // ClearRequestDone before a new request is shown, which lets this run again.
    if (m_bRequestDone || !app || app->RequestPrinterName.IsEmpty() || app->RequestLabelPath.IsEmpty() ||
        !m_list.GetSafeHwnd())
        return;
    // Set before the search, so a label that is not in the list is not looked for again at the
    // next call.
    m_bRequestDone = 1;
    m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i)
        if (const FILEOBJECT* r = RecordOf(i); r && r->strPath == app->RequestLabelPath) {
            m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            break;
        }
    EnsureLastSelectedVisible();
}

void CShelverView::EnsureLastSelectedVisible()
{
    const std::vector<int> items = SelectedItems();
    if (!items.empty())
        m_list.EnsureVisible(items.back(), FALSE);
}

void CShelverView::OpenAddress()
{
    // The address of the current item's record, opened by the desktop.
    const FILEOBJECT* r = RecordOf(m_nCurrent);
    // After ClearCurrentItem m_nCurrent is -1, for which RecordOf gives null, so nothing is
    // opened.
    if (!r || !IsAddressText(r->strUrl))
        return;
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromUtf16(r->strUrl.GetString(), r->strUrl.GetLength())));
}
