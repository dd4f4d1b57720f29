// The collector's window: its tree of categories, the detail views and the save loop.
#include "vx/collector/window.h"

#include "vx/base/codepage.h"
#include "vx/base/fsutil.h"
#include "vx/collector/app.h"
#include "vx/collector/archive.h"
#include "vx/collector/helpers.h"
#include "vx/collector/log.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <clocale>

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace vx::collector {

namespace {

// Runs the collector's dialog: it gathers data into the CDataManage singleton, shows it as a tree
// with a detail pane, and packs an export of it into an archive. OnCollect refills the store and
// rebuilds the tree, where AddEntry ties an item to a view object through a number kept as item
// data. OnTreeSelChanged looks that number up and lets the view fill the shared list or text
// control. The views keep plain pointers into the store and to the controls, so they must be
// rebuilt whenever the store is refilled. Saving repeats until it succeeds or the user cancels.
std::u16string Res(UINT id) { return std::u16string(vx::LoadStringOrEmpty(id).View()); }
// The text passes as a zero-terminated string, so anything after an embedded zero character is
// lost.
CString C(const std::u16string& s) { return CString(s.c_str()); }

// ClearList removes the columns at each change of selection, so a list view has to add its own
// before it adds rows.
void AddNameValueColumns(CListCtrlEx& list, int nameWidth = 100, int valueWidth = 200)
{
    list.InsertColumn(0, C(Res(301)), LVCFMT_LEFT, nameWidth);
    list.InsertColumn(1, C(Res(305)), LVCFMT_LEFT, valueWidth);
}

// The row is appended at the current count, and the index the insert returns is the one used for
// the second column.
void AddRow(CListCtrlEx& list, const std::u16string& name, const std::u16string& value)
{
    const int row = list.InsertListItem(list.GetItemCount(), name);
    list.SetItemText(row, 1, C(value));
}

// Shows the seven system facts as name and value rows. Row i pairs string 113 + i with Field(i),
// the same pairing the CSV export uses, so both change together. Field gives null from 7 on, which
// makes the loop bound a condition for the dereference.
class CSystemInfoView : public ITreeItem {
public:
    CSystemInfoView(CListCtrlEx* list, const SystemInfo* info) : list_(list), info_(info) {}
    void Show() override
    {
        if (!list_ || !info_)
            return;
        list_->ShowWindow(SW_SHOW);
        AddNameValueColumns(*list_);
        for (int i = 0; i < 7; ++i)
            AddRow(*list_, Res(UINT(113 + i)), *info_->Field(i));
    }

private:
    CListCtrlEx* list_;
    const SystemInfo* info_;
};

// Shows one product's version, or Unknown when the text is empty. The version pointer leads into
// the product held by the store, so the view must not outlive it.
class CApplicationInfoView : public ITreeItem {
public:
    CApplicationInfoView(CListCtrlEx* list, const std::u16string* version) : list_(list), version_(version) {}
    void Show() override
    {
        if (!list_ || !version_)
            return;
        list_->ShowWindow(SW_SHOW);
        AddNameValueColumns(*list_);
        AddRow(*list_, u"Version", version_->empty() ? u"Unknown" : *version_);
    }

private:
    CListCtrlEx* list_;
    const std::u16string* version_;
};

// Uses the text control where the other views use the list. OnTreeSelChanged has hidden both
// before Show runs, so a view needs to show only the control it fills.
class CPrintVolumeView : public ITreeItem {
public:
    CPrintVolumeView(CEdit* text, const std::u16string* volume) : text_(text), volume_(volume) {}
    void Show() override
    {
        if (!text_ || !volume_)
            return;
        text_->ShowWindow(SW_SHOW);
        text_->SetWindowText(C(*volume_));
    }

private:
    CEdit* text_;
    const std::u16string* volume_;
};

// Lists files in seven columns: the name goes into column 0 and cells[i] into column i + 1, so the
// cell order must follow the columns table. A file that was not found keeps its row, with --- in
// the other six columns.
class CFileInfoView : public ITreeItem {
public:
    CFileInfoView(CListCtrlEx* list, const std::vector<CFileInfo>* files) : list_(list), files_(files) {}
    void Show() override
    {
        if (!list_ || !files_)
            return;
        list_->ShowWindow(SW_SHOW);
        const struct {
            UINT id;
            int format, width;
        } columns[] = {{302, LVCFMT_LEFT, 120}, {303, LVCFMT_RIGHT, 80}, {103, LVCFMT_LEFT, 120}, {104, LVCFMT_LEFT, 120},
                       {105, LVCFMT_LEFT, 100}, {106, LVCFMT_LEFT, 60},   {107, LVCFMT_LEFT, 200}};
        for (int i = 0; i < 7; ++i)
            list_->InsertColumn(i, C(Res(columns[i].id)), columns[i].format, columns[i].width);
        for (const auto& f : *files_) {
            const int row = list_->InsertListItem(list_->GetItemCount(), f.fileName);
            std::u16string cells[6];
            if (f.Found()) {
                std::u16string locales;
                // The comma goes in before each entry but the first, so en and de give en,de.
                for (const auto& l : f.locales)
                    locales += (locales.empty() ? u"" : u",") + l;
                cells[0] = vx::FromUtf8(std::to_string(f.status.size));
                cells[1] = FormatTime(L"%c", f.status.created);
                cells[2] = FormatTime(L"%c", f.status.modified);
                cells[3] = f.version;
                cells[4] = locales.empty() ? u"---" : locales;
                cells[5] = f.folder;
            } else {
                for (auto& c : cells)
                    c = u"---";
            }
            for (int i = 0; i < 6; ++i)
                list_->SetItemText(row, i + 1, C(cells[i]));
        }
    }

private:
    CListCtrlEx* list_;
    const std::vector<CFileInfo>* files_;
};

// Shows one printer's settings, then the values of two DEVMODEW structures, one for the user and
// one for the system. Both blocks use the same labels, and the suffix tells their rows apart.
class CDriverSettingsView : public ITreeItem {
public:
    CDriverSettingsView(CListCtrlEx* list, const DriverSettingsData* data) : list_(list), data_(data) {}
    void Show() override
    {
        if (!list_ || !data_)
            return;
        list_->ShowWindow(SW_SHOW);
        AddNameValueColumns(*list_, 120, 180);
        const DriverSettingsData& d = *data_;
        AddRow(*list_, Res(201), d.printerName);
        AddRow(*list_, Res(202), d.driverName);
        AddRow(*list_, Res(203), d.isDefault ? u"1" : u"0");
        AddRow(*list_, Res(204), d.online ? u"1" : u"0");
        AddRow(*list_, Res(205), d.bidi ? u"1" : u"0");
        AddRow(*list_, Res(206), d.portName);
        AddDevModeRows(d.userDevMode, u"(USER)");
        AddDevModeRows(d.systemDevMode, u"(SYSTEM)");
    }

private:
    void AddDevModeRows(const DEVMODEW& dm, const char16_t* suffix)
    {
        const auto values = DevModeValues(dm);
        // Value i takes string 215 + i as its label, so the order of DevModeValues and the string
        // numbers must stay in step.
        for (size_t i = 0; i < values.size(); ++i)
            AddRow(*list_, Res(UINT(215 + i)) + suffix, values[i]);
    }
    CListCtrlEx* list_;
    const DriverSettingsData* data_;
};

// Lists registry entries with key path, presence, value name and value. An entry that does not
// exist still gets a row, marked No.
class CRegistryInfoView : public ITreeItem {
public:
    CRegistryInfoView(CListCtrlEx* list, const std::vector<CRegistryInfo>* rows) : list_(list), rows_(rows) {}
    void Show() override
    {
        if (!list_ || !rows_)
            return;
        list_->ShowWindow(SW_SHOW);
        list_->InsertColumn(0, C(Res(109)), LVCFMT_LEFT, 150);
        list_->InsertColumn(1, C(Res(110)), LVCFMT_LEFT, 80);
        list_->InsertColumn(2, C(Res(111)), LVCFMT_LEFT, 150);
        list_->InsertColumn(3, C(Res(112)), LVCFMT_LEFT, 150);
        for (const auto& r : *rows_) {
            const int row = list_->InsertListItem(list_->GetItemCount(), r.keyPath);
            list_->SetItemText(row, 1, r.exists ? u"Yes" : u"No");
            list_->SetItemText(row, 2, C(r.valueName));
            list_->SetItemText(row, 3, C(r.value));
        }
    }

private:
    CListCtrlEx* list_;
    const std::vector<CRegistryInfo>* rows_;
};

// Folds only the ASCII letters A to Z, so VX-T12 becomes vx-t12 and a letter such as Ä stays as it
// is. BuildPrinterSettingNodes folds both names with it before comparing.
std::u16string Lower(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return s;
}

} // namespace

// In a right-to-left layout the text gets U+202A, the left-to-right embedding mark, in front, so
// that paths and names keep their reading order. The mark becomes part of the stored item text,
// which matters to code that reads it back.
int CListCtrlEx::InsertListItem(int row, const std::u16string& text)
{
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        return InsertItem(row, C(u"\u202A" + text));
    return InsertItem(row, C(text));
}

BEGIN_MESSAGE_MAP(CvxgatherDlg, CDialog)
    ON_BN_CLICKED(IDC_COLLECT, OnCollect)
    ON_BN_CLICKED(IDC_SAVE, OnSave)
    ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnTreeSelChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, OnListItemChanged)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CvxgatherDlg::CvxgatherDlg() : CDialog(IDD_VXGATHER_DIALOG) {}

CvxgatherDlg::~CvxgatherDlg() = default;

// Ties the three members to their dialog controls. The base OnInitDialog runs this exchange, so
// the members can be used only after that call.
void CvxgatherDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDC_TREE, m_tree);
    DDX_Control(pDX, IDC_TEXT, m_text);
}

BOOL CvxgatherDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (const vx::ResourceLibrary* lib = vx::CurrentResourceLibrary()) {
        // The icon is optional: if the resource, the widget or the image decoding is missing, the
        // window keeps its default one.
        if (const auto* bytes = lib->FindIcon(IDI_VXGATHER); bytes && GetWidget()) {
            QPixmap icon;
            if (icon.loadFromData(bytes->data(), uint(bytes->size())))
                GetWidget()->setWindowIcon(QIcon(icon));
        }
    }
    std::u16string explanation;
    // The five strings are joined with nothing between them, so any space or line break has to be
    // in the strings themselves.
    for (UINT id = 140; id <= 144; ++id)
        explanation += Res(id);
    if (CWnd* text = GetDlgItem(IDC_EXPLANATION))
        text->SetWindowText(C(explanation));
    // A C program starts in the "C" locale; this takes up the user's locale from the environment
    // for the whole process.
    std::setlocale(LC_ALL, "");
    // Saving exports what the store holds, so the button stays off until OnCollect has run once.
    if (CWnd* save = GetDlgItem(IDC_SAVE))
        save->EnableWindow(FALSE);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    EnableDetails(FALSE);
    SetWindowText(C(Res(IDS_APP_TITLE)));
    return TRUE;
}

void CvxgatherDlg::EnableDetails(BOOL enable)
{
    m_tree.EnableWindow(enable);
    m_list.EnableWindow(enable);
    m_text.EnableWindow(enable);
    for (int id : {IDC_LABEL1, IDC_LABEL2})
        if (CWnd* label = GetDlgItem(id))
            label->EnableWindow(enable);
}

// Refills the store first, then drops the old tree items and views, and only then builds new ones,
// since the new views take addresses inside the refilled store. The results of the collect steps
// are not looked at: a category with no data simply gets no node.
void CvxgatherDlg::OnCollect()
{
    CWaitCursor wait;
    CWnd* collect = GetDlgItem(IDC_COLLECT);
    // The button is off while the steps run, so a second click cannot start another collect in the
    // middle of this one.
    if (collect)
        collect->EnableWindow(FALSE);
    CDataManage& store = CDataManage::GetInstance();
    store.ClearAll();
    store.CollectSystemInfo();
    store.CollectApplicationInfo();
    store.CollectDriverSettings();
    store.CollectPVInfo();
    store.CollectDriverFiles();
    EnableDetails(TRUE);
    m_tree.DeleteAllItems();
    DeleteViews();
    BuildSystemNode();
    BuildApplicationNodes();
    BuildDriverNodes();
    BuildPrintVolumeNodes();
    // BuildSystemNode adds its entry without a condition, so there is a first root item to select,
    // and its details appear through OnTreeSelChanged.
    if (HTREEITEM first = m_tree.GetRootItem())
        m_tree.SelectItem(first);
    m_tree.SetFocus();
    if (collect)
        collect->EnableWindow(TRUE);
    if (CWnd* save = GetDlgItem(IDC_SAVE))
        save->EnableWindow(TRUE);
}

// Adds a tree item and takes ownership of its view. The item stores a number, not a pointer: the
// first view gets 1, the next 2, and 0 marks a category heading without a view.
HTREEITEM CvxgatherDlg::AddEntry(const std::u16string& text, HTREEITEM parent, std::unique_ptr<ITreeItem> view)
{
    HTREEITEM item = m_tree.InsertItem(C(text), parent);
    if (view) {
        const int key = m_nextKey++;
        m_views[key] = std::move(view);
        m_tree.SetItemData(item, DWORD_PTR(key));
    } else {
        m_tree.SetItemData(item, 0);
    }
    return item;
}

void CvxgatherDlg::BuildSystemNode()
{
    AddEntry(Res(150), TVI_ROOT,
             std::make_unique<CSystemInfoView>(&m_list, &CDataManage::GetInstance().GetSystemInfo()));
}

void CvxgatherDlg::BuildApplicationNodes()
{
    const auto& products = CDataManage::GetInstance().Products();
    if (products.empty())
        return;
    HTREEITEM category = AddEntry(Res(151), TVI_ROOT, nullptr);
    for (const auto& p : products) {
        HTREEITEM entry = AddEntry(p->ProductName(), category, std::make_unique<CApplicationInfoView>(&m_list, &p->Version()));
        // The File and Registry entries appear only when the product has such data, so no branch
        // opens on an empty list.
        if (!p->FileInfos().empty())
            AddEntry(u"File", entry, std::make_unique<CFileInfoView>(&m_list, &p->FileInfos()));
        if (!p->RegistryInfos().empty())
            AddEntry(u"Registry", entry, std::make_unique<CRegistryInfoView>(&m_list, &p->RegistryInfos()));
    }
}

void CvxgatherDlg::BuildDriverNodes()
{
    const auto& drivers = CDataManage::GetInstance().DriverFiles();
    if (drivers.empty())
        return;
    HTREEITEM category = AddEntry(Res(152), TVI_ROOT, nullptr);
    for (const auto& d : drivers) {
        HTREEITEM entry = AddEntry(d->GetDriverName(), category, std::make_unique<CFileInfoView>(&m_list, &d->FileInfos()));
        BuildPrinterSettingNodes(d->GetDriverName(), entry);
    }
}

// Puts under a driver each printer whose settings name it, ignoring ASCII case. Several printers
// may share a driver; a printer whose driver has no entry does not appear in the tree.
void CvxgatherDlg::BuildPrinterSettingNodes(const std::u16string& driverName, HTREEITEM parent)
{
    for (const auto& s : CDataManage::GetInstance().DriverSettings())
        if (Lower(s->Data().driverName) == Lower(driverName))
            AddEntry(s->Data().printerName, parent, std::make_unique<CDriverSettingsView>(&m_list, &s->Data()));
}

void CvxgatherDlg::BuildPrintVolumeNodes()
{
    const auto& volumes = CDataManage::GetInstance().PrintVolumes();
    if (!volumes.empty()) {
        HTREEITEM category = AddEntry(Res(153), TVI_ROOT, nullptr);
        for (const auto& v : volumes)
            AddEntry(v->PrinterName(), category, std::make_unique<CPrintVolumeView>(&m_text, &v->Text()));
    }
}

// Deletes column 0 again and again because the others move down by one each time: with three
// columns, three deletions at index 0 remove them all.
void CvxgatherDlg::ClearList()
{
    for (int n = m_list.GetColumnCount(); n > 0; --n)
        m_list.DeleteColumn(0);
    m_list.DeleteAllItems();
}

void CvxgatherDlg::OnTreeSelChanged(NMHDR*, LRESULT* pResult)
{
    ClearList();
    HTREEITEM item = m_tree.GetSelectedItem();
    // Both a missing selection and a category heading give 0, which leads to the general hint
    // text, string 304, in place of a view.
    const int key = item ? int(m_tree.GetItemData(item)) : 0;
    if (key) {
        m_text.ShowWindow(SW_HIDE);
        m_list.ShowWindow(SW_HIDE);
        // A number no longer in the map shows nothing; both controls then stay hidden.
        if (auto it = m_views.find(key); it != m_views.end())
            it->second->Show();
    } else {
        m_text.SetWindowText(C(Res(304)));
        m_text.ShowWindow(SW_SHOW);
        m_list.ShowWindow(SW_HIDE);
    }
    if (pResult)
        *pResult = 0;
}

void CvxgatherDlg::OnListItemChanged(NMHDR*, LRESULT* pResult)
{
    // Rows are for reading: the list keeps no selection.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // Clearing the state raises this notification again. The second time no row is selected, so
    // the row test ends the chain.
    if (row >= 0)
        m_list.SetItemState(row, 0, LVIS_SELECTED);
    if (pResult)
        *pResult = 0;
}

// Asks again after a failed save, so the user can choose another place. SaveOnce returns nonzero
// to end the loop, which a cancelled file dialog also does.
void CvxgatherDlg::OnSave()
{
    while (!SaveOnce()) {
    }
}

int CvxgatherDlg::SaveOnce()
{
    const std::u16string name = MakeOutputFolderName();
    const std::u16string filter = Res(108) + Res(120) + u"|";
    // No file-must-exist flag: the archive is usually a new file.
    CFileDialog dialog(FALSE, u"vxc", C(name), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, C(filter), this);
    if (dialog.DoModal() != IDOK)
        return 1;
    // The folder of an earlier save is kept until now or until OnQuit. It must go before the
    // member is overwritten, or its path would be lost and the folder left on disk.
    if (!m_outputFolder.empty())
        RemoveFolderTree(m_outputFolder);
    m_outputFolder = MakeOutputFolder();
    // Without a temporary folder there is nothing to export; control falls through to the same
    // error box as a failed archive and returns 0.
    if (m_outputFolder.empty()) {
        AddLog(u"[ERROR] Collect - No private temporary folder. err=0x%x", errno);
    } else {
        CDataManage::GetInstance().ExportAll(m_outputFolder);
        const std::vector<std::string> files = ListFilesRecursive(m_outputFolder);
        if (files.empty())
            return 1;
        if (CreateArchive(vx::NativePath(dialog.GetPathName().View()), m_outputFolder, files))
            return 1;
    }
    UINT type = MB_ICONERROR | MB_OK;
    // A right-to-left window needs both flags for its message box: one for reading order, one for
    // right alignment.
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        type |= MB_RTLREADING | MB_RIGHT;
    MessageBoxW(GetSafeHwnd(), C(Res(160)), C(Res(IDS_APP_TITLE)), type);
    return 0;
}

// Removes the last export folder before the dialog closes. The member is cleared so that it no
// longer names a deleted folder.
void CvxgatherDlg::OnQuit()
{
    if (!m_outputFolder.empty())
        RemoveFolderTree(m_outputFolder);
    m_outputFolder.clear();
    CDialog::OnCancel();
}

// Numbering restarts at 1, not 0, because 0 means an item without a view. Numbers are reused, so
// items from before this call must be gone from the tree.
void CvxgatherDlg::DeleteViews()
{
    m_views.clear();
    m_nextKey = 1;
}

void CvxgatherDlg::OnDestroy()
{
    CDialog::OnDestroy();
    DeleteViews();
}

} // namespace vx::collector
