/*
 * Property pages for the library folders, for optimising the database, and for one library or
 * transfer file. A file page works on one FilePageItem, set beforehand or taken from the current
 * list and tree selection when the page opens, and fills its controls from it. On apply, the new
 * name goes to the document first, and an undo step is recorded only when the document accepted
 * it. A refused name shows a message and makes OnApply return FALSE.
 */
#include "vx/archive/pages.h"
#include "vx/base/pathnames.h"

#include "vx/archive/folderview.h"
#include "vx/archive/shelverapp.h"
#include "vx/archive/shelverview.h"
#include "vx/contents/helpers.h"
#include "vx/contents/shelverdoc.h"
#include "vx/contents/shelverlinks.h"
#include "vx/contents/undo.h"
#include "vx/libtransfer/trfiles.h"
#include "vx/ui/folderbrowser.h"
#include "vx/ui/res.h"

using namespace vx::contents;

namespace {

// The page's own document wins over the global one. The result can still be null, so callers test
// it.
CShelverDoc* DocOr(CShelverDoc* doc) { return doc ? doc : GetShelverDoc(); }

// Trimming one side is enough: a text of blanks only becomes empty from the left alone, while " a
// " leaves "a ". The caller's text is untouched, so the name is later used with its blanks.
bool BlankAfterTrim(const CString& text)
{
    CString t = text;
    t.TrimLeft();
    return t.IsEmpty();
}

// Call this only after the rename succeeded. The new path goes in first and the former one second:
// renaming a.lbl to b.lbl in C:\Lib records C:\Lib\b.lbl, then C:\Lib\a.lbl.
void RecordRenameStep(CShelverDoc& doc, const CString& folderPath, const CString& newName, const CString& formerName,
                      const CString& key)
{
    CUndoManager& undo = doc.GetUndoManager();
    undo.BeginStep(kUndoFileRenamed);
    undo.AddEntry(folderPath + u"\\" + newName, folderPath + u"\\" + formerName, kUndoFileRenamed, key);
}

} // namespace

// Without both views the item stays as it was. With them all fields are filled, even when the
// result is false for want of a document or folder, so the pages test item.doc themselves.
bool GetCurrentFilePageItem(FilePageItem& item)
{
    CShelverView* list = GetShelverView();
    CFolderView* tree = GetFolderView();
    if (!list || !tree)
        return false;
    item.doc = GetShelverDoc();
    item.folder = tree->GetSelectedFolder();
    item.name = list->GetFileName();
    item.title = list->GetTransferName();
    item.filePath = list->GetCurrentPath();
    // Read once, so that key, size, kind and time all describe the same row.
    const int current = list->GetCurrentItem();
    item.keyIndex = list->GetItemKeyIndex(current);
    item.printerContents = list->IsPrinterContents() != FALSE;
    item.sizeText = list->GetItemSizeText(current);
    item.kindText = list->GetItemKindText(current);
    item.timeText = list->GetItemTimeText(current);
    item.keyName = list->GetItemKeyName(current);
    return item.doc && item.folder;
}

// ---- library folders --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPageFldrSave, CPropertyPage)

BEGIN_MESSAGE_MAP(CPageFldrSave, CPropertyPage)
    ON_BN_CLICKED(IDC_PAGE_BROWSE, OnBrowseFolder)
END_MESSAGE_MAP()

CPageFldrSave::CPageFldrSave() : CPropertyPage(IDD_PAGE_FOLDERS) {}
CPageFldrSave::~CPageFldrSave() = default;

void CPageFldrSave::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PAGE_FOLDER_LIST, m_list);
}

BOOL CPageFldrSave::OnInitDialog()
{
    if (CShelverDoc* doc = DocOr(m_pDoc)) {
        m_strBaseFolder = doc->GetBaseFolder();
        m_strContentsFolder = doc->GetContentsFolderPath();
    }
    // The base call runs DoDataExchange, which attaches m_list to its control. The list has no
    // window to work on before that.
    CPropertyPage::OnInitDialog();
    // Single selection lets OnBrowseFolder take the first selected row as the only one.
    m_list.ModifyStyle(0, LVS_SINGLESEL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, vx::LoadStringOrEmpty(IDS_PAGE_FOLDER_COLUMN), LVCFMT_LEFT, 200);
    m_list.InsertColumn(1, vx::LoadStringOrEmpty(IDS_PAGE_PATH_COLUMN), LVCFMT_LEFT, 500);
    m_list.InsertItem(0, vx::LoadStringOrEmpty(IDS_PAGE_BASE_ROW));
    m_list.SetItemText(0, 1, m_strBaseFolder);
    m_list.InsertItem(1, vx::LoadStringOrEmpty(IDS_PAGE_CONTENTS_ROW));
    m_list.SetItemText(1, 1, m_strContentsFolder);
    // The first row starts selected, so the browse button works before any click.
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

void CPageFldrSave::OnBrowseFolder()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // Row 0 is the base folder and row 1 the contents folder; -1 means that nothing is selected.
    if (row < 0 || row > 1)
        return;
    CFolderBrowser browser(this);
    browser.SetTitle(IDS_PAGE_BROWSE_TITLE);
    browser.SetPath(row == 0 ? m_strBaseFolder : m_strContentsFolder);
    if (browser.DoModal() != IDOK)
        return;
    // Kept in the string as well as in the row, so the next browse starts from this choice.
    const CString chosen = browser.GetPathRef();
    (row == 0 ? m_strBaseFolder : m_strContentsFolder) = chosen;
    m_list.SetItemText(row, 1, chosen);
}

// ---- optimisation -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPageOptimize, CPropertyPage)

BEGIN_MESSAGE_MAP(CPageOptimize, CPropertyPage)
    ON_BN_CLICKED(IDC_PAGE_OPTIMIZE, OnOptimize)
END_MESSAGE_MAP()

CPageOptimize::CPageOptimize() : CPropertyPage(IDD_PAGE_OPTIMIZE) {}
CPageOptimize::~CPageOptimize() = default;

BOOL CPageOptimize::OnInitDialog() { return CPropertyPage::OnInitDialog(); }

void CPageOptimize::OnOptimize()
{
    if (RtlMessageBoxId(IDP_PAGE_OPTIMIZE_ASK, MB_OKCANCEL) != IDOK)
        return;
    CShelverDoc* doc = DocOr(m_pDoc);
    if (!doc)
        return;
    doc->OptimizeDatabase();
    // Refreshed after the optimisation, so the list is rebuilt from the finished database. A
    // missing view is no error.
    if (CShelverView* list = GetShelverView())
        list->RefreshItems(-1, true, false);
}

// ---- library file -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPageFileLib, CPropertyPage)

CPageFileLib::CPageFileLib() : CPropertyPage(IDD_PAGE_FILE_LIB) {}
CPageFileLib::~CPageFileLib() = default;

void CPageFileLib::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    // The edit is bound twice: as a control for its limit and read-only state, and as text for the
    // name.
    DDX_Control(pDX, IDC_PAGE_NAME, m_editName);
    DDX_Text(pDX, IDC_PAGE_NAME, m_strName);
}

BOOL CPageFileLib::OnInitDialog()
{
    if (!m_bItemSet)
        GetCurrentFilePageItem(m_item);
    // Set before the base call, whose data exchange writes it into the edit.
    m_strName = m_item.name;
    CPropertyPage::OnInitDialog();
    m_editName.SetLimitText(260);
    if (m_item.doc && m_item.doc->GetFolderKind(m_item.folder) == kKindDeleted)
        m_editName.SetReadOnly(TRUE);
    SetDlgItemText(IDC_PAGE_SIZE, vx::xfer::FormatFileSizeKB(m_item.filePath));
    SetDlgItemText(IDC_PAGE_TIME, vx::xfer::GetFileTimeText(m_item.filePath));
    SetDlgItemText(IDC_PAGE_PATH, m_item.filePath);
    return TRUE;
}

BOOL CPageFileLib::OnApply()
{
    CShelverDoc* doc = m_item.doc;
    CString newName;
    GetDlgItemText(IDC_PAGE_NAME, newName);
    const CString folderPath = doc ? doc->GetFolderPath(m_item.folder) : CString();
    // The order matters: a null document or a blank name ends the test before RenameFile is
    // called. All three failures share one message, and past this test doc is not null.
    if (!doc || BlankAfterTrim(newName) || !doc->RenameFile(m_item.name, newName, folderPath, m_item.filePath)) {
        RtlMessageBoxId(kIdpBadName, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    RecordRenameStep(*doc, folderPath, newName, m_item.name, m_item.filePath);
    m_strName = newName;
    return TRUE;
}

// ---- transfer file ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPageFileTrn, CPropertyPage)

CPageFileTrn::CPageFileTrn() : CPropertyPage(IDD_PAGE_FILE_TRN) {}
CPageFileTrn::~CPageFileTrn() = default;

void CPageFileTrn::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PAGE_TITLE, m_editName);
    DDX_Control(pDX, IDC_PAGE_KEY, m_keyList);
    DDX_Text(pDX, IDC_PAGE_TITLE, m_strName);
    DDX_CBIndex(pDX, IDC_PAGE_KEY, m_nKey);
}

BOOL CPageFileTrn::OnInitDialog()
{
    if (!m_bItemSet)
        GetCurrentFilePageItem(m_item);
    CShelverDoc* doc = m_item.doc;
    m_nFolderKind = doc ? doc->GetFolderKind(m_item.folder) : 0;
    m_strName = m_item.title;
    m_nKey = m_item.keyIndex;
    CString sizeText = m_item.sizeText, kindText = m_item.kindText, timeText = m_item.timeText;
    // Printer contents keep the texts from the list; for other items they are read from the file
    // itself.
    if (!m_item.printerContents) {
        sizeText = vx::xfer::FormatFileSizeKB(m_item.filePath);
        kindText = vx::xfer::GetFileKindText(m_item.filePath);
        timeText = vx::xfer::GetFileTimeText(m_item.filePath);
    }
    ILibraryConverter* converter = GetShelverLinks().converter;
    const int printerId = doc ? doc->GetFolderPrinterId(m_item.folder) : 0;
    bool dbcs = false;
    const CString extension = GetFileExtensionWithDotLower(m_item.name);
    m_nTitleLimit = 15;
    if (converter) {
        // The converter is set to the folder's printer before its limits and keys are asked for.
        converter->CnvInitializeForPrinter(printerId);
        if (extension == u".lbl" || extension == u".lbx" || extension == u".tdx") {
            const int limit = converter->CnvGetLimit(2);
            // Only a limit from 1 to 15 is taken: 8 stays 8, while 0, -1 and 20 all become 15.
            m_nTitleLimit = limit <= 0 || limit > 15 ? 15 : limit;
        }
        dbcs = converter->CnvSupportsOption(2);
    }
    (void)dbcs; // double-byte input is the limit edit's, which this page does not have

    CPropertyPage::OnInitDialog();
    m_editName.SetLimitText(UINT(m_nTitleLimit));
    SetDlgItemText(IDC_PAGE_SIZE, sizeText);
    SetDlgItemText(IDC_PAGE_KIND, kindText);
    SetDlgItemText(IDC_PAGE_TIME, timeText);
    SetDlgItemText(IDC_PAGE_NAME, m_item.name);

    m_keyList.ResetContent();
    // This entry takes index 0. Keys are counted from 1, so key 3 is added as the fourth entry and
    // list index and key number agree.
    m_keyList.AddString(u"-");
    // Kept in a member because OnApply hands the same kind to SetTransferAttribute.
    m_nDataKind = converter ? converter->CheckTransferFile(m_item.filePath) : 0;
    const bool keyed = (m_nFolderKind == kKindPrinterConfig || m_nFolderKind == kKindPrinterBackup) && converter &&
                       converter->CnvGetKeyInfo(m_nDataKind);
    if (keyed) {
        const int count = converter->CnvGetKeyCount(m_nDataKind);
        for (int i = 1; i <= count; ++i)
            m_keyList.AddString(converter->CnvGetKeyName(m_nDataKind, i));
    } else {
        m_keyList.EnableWindow(FALSE);
    }
    if (extension == u".tq3" && !(doc && doc->GetEditableTq3()))
        m_editName.SetReadOnly(TRUE);
    // The item's key is shown by name as an added entry, and neither title nor key can be edited.
    if (m_nFolderKind == kKindPrinterContents) {
        m_nKey = m_keyList.AddString(m_item.keyName);
        m_editName.SetReadOnly(TRUE);
        m_keyList.EnableWindow(FALSE);
    }
    // An index the list does not hold falls back to "-": with three keys the count is 4, so index
    // 5 becomes 0.
    if (m_nKey < 0 || m_nKey >= m_keyList.GetCount())
        m_nKey = 0;
    // A second exchange is needed: the one in the base call ran before the key list was filled and
    // m_nKey was checked.
    UpdateData(FALSE);
    return TRUE;
}

// Applies the key first and the title second. If the title is refused, the former key is set
// again, so a failed apply does not leave half the change behind.
BOOL CPageFileTrn::OnApply()
{
    if (m_nFolderKind == kKindPrinterContents)
        return TRUE;
    CShelverDoc* doc = m_item.doc;
    if (!doc)
        return FALSE;
    // A combo box without a selection reports -1, which counts as the "-" entry.
    const int selected = m_keyList.GetCurSel() < 0 ? 0 : m_keyList.GetCurSel();
    const CString folderPath = doc->GetFolderPath(m_item.folder);
    const bool keyChanged = selected != m_item.keyIndex;
    if (keyChanged && !doc->SetTransferAttribute(selected, m_item.name, folderPath, m_nDataKind))
        return FALSE;
    CString newTitle;
    GetDlgItemText(IDC_PAGE_TITLE, newTitle);
    // What is renamed here is the title. The file name goes in as the last argument, and into the
    // undo entry as its key, where the library page passes the file path.
    if (!BlankAfterTrim(newTitle) && doc->RenameFile(m_item.title, newTitle, folderPath, m_item.name)) {
        RecordRenameStep(*doc, folderPath, newTitle, m_item.title, m_item.name);
        m_nKey = selected;
        return TRUE;
    }
    RtlMessageBoxId(kIdpBadName, MB_OK | MB_ICONERROR);
    if (keyChanged)
        doc->SetTransferAttribute(m_item.keyIndex, m_item.name, folderPath, m_nDataKind);
    return FALSE;
}
