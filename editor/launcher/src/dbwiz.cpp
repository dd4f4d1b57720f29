/*
 * Implements the database wizard's pages: file choice, text conversion, SQL Server login, table
 * choice and merge-field assignment. Pages find each other by sheet index, and those that do not
 * apply call PassOn, with m_passDirection set by their neighbours to give the direction of travel.
 * The Next handlers open the database and then its table in the document's CDBMerge, which the
 * later pages read; returning to the file page disconnects it. The last page binds layout objects
 * at once and keeps clones of them, so that leaving or cancelling can put the old state back.
 */
#include "vx/launcher/dbwiz.h"

#include "launchstrings.h"
#include "vx/base/fsutil.h"
#include "vx/base/pathnames.h"
#include "vx/document/thumbview.h"
#include "vx/launcher/folders.h"
#include "vx/document/vxdoc.h"
#include "vx/document/vxhelpers.h"
#include "vx/document/vxobj.h"
#include "vx/merge/dbdocument.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/sqlservers.h"
#include "vx/ui/commdlg.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"
#include "vx/document/fieldtypes.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vx::launcher {

namespace {

// File page controls.
constexpr int IDC_FILE_PATH = 10160;
constexpr int IDC_FILE_BROWSE = 10161;
constexpr int IDC_FILE_HEADER = 10162;
constexpr int IDC_FILE_CONVERT = 10163;
constexpr int IDC_MODE_READONLY = 10164;
constexpr int IDC_MODE_COPY = 10165;
constexpr int IDC_MODE_FILE = 10166;
constexpr int IDC_SOURCE_FILE = 10170;
constexpr int IDC_SOURCE_SERVER = 10171;
constexpr int IDC_FILE_LABEL = 10173;
constexpr int IDC_COPY_WARNING = 11443;
// Text-conversion page controls.
constexpr int IDC_CSV_DELIMITER = 11290;
constexpr int IDC_CSV_GRID = 11291;
constexpr int IDC_CSV_NAMES = 11292;
// SQL Server page controls.
constexpr int IDC_SQL_SERVER = 10200;
constexpr int IDC_SQL_INTEGRATED = 10201;
constexpr int IDC_SQL_USER = 10202;
constexpr int IDC_SQL_PASSWORD = 10203;
constexpr int IDC_SQL_DATABASE = 10204;
constexpr int IDC_SQL_KEEP = 10205;
constexpr int IDC_SQL_USER_LABEL = 10206;
constexpr int IDC_SQL_PASSWORD_LABEL = 10207;
// Table page and merge-field page controls.
constexpr int IDC_TABLE_TREE = 10181;
constexpr int IDC_FIELDS_PREVIEW = 10190;
constexpr int IDC_FIELDS_GRID = 10191;
constexpr int IDC_FIELDS_RECORDS = 10192;

constexpr UINT kIdsDelimiters = 11773;
constexpr UINT kIdpBadDriver = 11766;
constexpr UINT kIdpCannotOpen = 602;
constexpr UINT kIdsDatabaseFilter = 10108;
constexpr UINT kIdpReopenAs = 11760;
constexpr UINT kIdpNotFound = 61858;
constexpr UINT kIdsNone = 309;
constexpr UINT kIdsObjectHeader = 2501;
constexpr UINT kIdsFieldHeader = 6005;
constexpr UINT kIdsTables = 11704;
constexpr UINT kIdsQueries = 11705;
constexpr UINT kIdsSheets = 11706;
constexpr UINT kIdsRanges = 11707;
constexpr UINT kIdbTableTree = 11000;

// The part after the first line break of a two-part string.
CString SecondPart(UINT id, const char16_t* fallback)
{
    CString s = StringOr(id, fallback);
    const int nl = s.Find(u'\n');
    // A text without a line break is returned whole, so the plain one-part fallbacks work as well.
    return nl >= 0 ? s.Mid(nl + 1) : s;
}

std::filesystem::path Native(const CString& path) { return std::filesystem::path(vx::NativePath(path.View())); }

CString NamePart(const CString& path)
{
    std::u16string p(path.View());
    // Both kinds of slash count: "C:\data/list.csv" gives "list.csv". A path that ends in a slash
    // gives an empty name.
    const size_t slash = p.find_last_of(u"/\\");
    return CString(slash == std::u16string::npos ? p : p.substr(slash + 1));
}

CString TitlePart(const CString& path)
{
    CString name = NamePart(path);
    const int dot = name.ReverseFind(u'.');
    // Only the last extension goes, so "a.b.csv" becomes "a.b". The test is dot > 0, which keeps a
    // name such as ".csv" whole.
    return dot > 0 ? name.Left(dot) : name;
}

QString ToQ(const CString& s) { return QString::fromUtf16(s.View().data(), qsizetype(s.GetLength())); }
CString FromQ(const QString& s) { return CString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()))); }

// A grid in place of a placeholder control of the page.
QTableWidget* CreateGridFromDlgItem(CWnd* page, int id)
{
    CWnd* placeholder = page->GetDlgItem(id);
    QWidget* parent = page->GetWidget();
    if (!parent)
        return nullptr;
    CRect rect(0, 0, 200, 100);
    if (placeholder) {
        placeholder->GetWindowRect(&rect);
        page->ScreenToClient(&rect);
        // The placeholder is hidden, not destroyed, so it remains a control of the page. The grid
        // takes over its rectangle and belongs to the page's widget.
        placeholder->ShowWindow(SW_HIDE);
    }
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QString::number(id));
    grid->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->hide();
    grid->show();
    return grid;
}

// Accepts a null document, so callers need to test only the result.
CDBMerge* Binding(CVxDoc* doc) { return doc ? doc->GetMergeBinding() : nullptr; }

// The drop-down of the field grid's column 1: the row's entries, entry numbers as data.
class FieldChoiceDelegate : public QStyledItemDelegate {
public:
    FieldChoiceDelegate(CDBSelectMergeFieldDlg* page, QObject* parent) : QStyledItemDelegate(parent), m_page(page) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() != 1)
            return nullptr;
        auto* combo = new QComboBox(parent);
        // The list is built anew each time an editor opens, so it follows the fields and the
        // object's type mask as they are at that moment.
        const CString list = m_page->BuildFieldChoices(index.row());
        // "#n;text|#n;text": the entry number goes with the entry, never an address.
        for (const QString& entry : ToQ(list).split(u'|')) {
            // For "#3;City" the semicolon is at 2: the text is "City" and the number is the one
            // character after '#', 3. Only the first semicolon separates, so a name may hold
            // others.
            const qsizetype semi = entry.indexOf(u';');
            combo->addItem(entry.mid(semi + 1), entry.mid(1, semi - 1).toInt());
        }
        // Picking a field binds the object at once: the choice is written back as soon as it
        // is made, not only when the editor loses the focus (Finish would come first).
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo] {
            // createEditor is const but the delegate's signals are not, hence the cast. The commit
            // comes first, because setModelData reads the combo box that closeEditor then
            // dismisses.
            auto* self = const_cast<FieldChoiceDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
        });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // The entry is looked up by its number, not its text. A number that the list does not hold
        // falls back to the first entry, which is number 0, no field.
        const int at = combo->findData(index.data(Qt::UserRole).toInt());
        combo->setCurrentIndex(at < 0 ? 0 : at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // Both are read first, and the entry goes before the text: writing the text makes the
        // view set the open editor from the cell's entry again.
        const QString text = combo->currentText();
        const int entry = combo->currentData().toInt();
        // Writing the number raises itemChanged, which makes the page bind the object. Once that
        // binding has been made, the change notice of the text below finds the row's choice
        // already equal and does nothing.
        model->setData(index, entry, Qt::UserRole);
        model->setData(index, text, Qt::DisplayRole);
    }

private:
    CDBSelectMergeFieldDlg* m_page;
};

} // namespace

// ---- the binding ----

IVxDatabaseDocument* WizardDatabase(CVxDoc* doc)
{
    // The result is null without a document, without a binding or when the binding has no database
    // document, so callers have to test it.
    CDBMerge* merge = Binding(doc);
    return merge ? merge->GetDatabaseDocument() : nullptr;
}

void DisconnectWizardDatabase(CVxDoc* doc)
{
    if (CDBMerge* merge = Binding(doc))
        merge->Disconnect();
}

bool IsPlainTextPath(const CString& path)
{
    // The extension is compared in lower case and without its dot.
    const CString ext = GetFileExtensionLower(path);
    return ext == u"txt" || ext == u"prn" || ext == u"csv";
}

// Records path, mode and header flag in the binding's store and opens the file. The modes are
// those of the file page: 1 read-only, 2 the file itself, 3 a copy. The store is changed even when
// the open then fails.
BOOL OpenWizardFile(CVxDoc* doc, const CString& path, BOOL headerRow, int editMode)
{
    // The cast gives null both for a missing binding and for one of another class; neither can
    // open a file here.
    auto* merge = dynamic_cast<CDBMergeEx*>(Binding(doc));
    if (!merge)
        return FALSE;
    merge->m_store.m_strDatabasePath = path;
    merge->m_store.m_byOpenMode = BYTE(editMode);
    merge->m_store.m_bContainsFieldName = headerRow;
    merge->m_store.m_bSqlServer = FALSE;
    const bool text = IsPlainTextPath(path);
    if (text) {
        // A text file acts as its own single table, named after the file and cut to 260
        // characters.
        const CString name = NamePart(path).Left(260);
        merge->m_store.m_strMergeTable = name;
        merge->m_store.m_strCurrentTable = name;
    }
    if (!merge->OpenDatabase(path, text ? 1 : 0, 0, u"", u"", u"", FALSE))
        return FALSE;
    // A text file has its one table: it is open once the file is.
    if (text)
        if (IVxDatabaseDocument* db = merge->GetDatabaseDocument(); db && !db->IsTableOpen()) {
            // OpenCurrentTable takes no arguments, so name and mode must be set before it. The
            // function's result remains that of opening the file.
            db->SetTableName(merge->m_store.m_strMergeTable);
            db->SetTableMode(0);
            db->OpenCurrentTable();
        }
    return TRUE;
}

// ---- the table tree ----

bool IsWorksheetName(const CString& name)
{
    // "Sheet1$" and "'My Sheet$'" are worksheets; "Sheet1$Area" is not, because the dollar sign is
    // not at its end, and is listed as a named range.
    const int n = name.GetLength();
    return (n > 0 && name[n - 1] == u'$') || (n > 2 && name[0] == u'\'' && name.Right(2) == u"$'");
}

// Sorts the catalogue into the tree's two groups and skips empty names. For a workbook these are
// sheets and named ranges, both taken from tables; otherwise tables, then queries together with
// views.
TableTreeGroups BuildTableGroups(const CString& kind, const std::vector<CString>& tables,
                                 const std::vector<CString>& queries, const std::vector<CString>& views,
                                 bool hasSourceFileName)
{
    TableTreeGroups g;
    CString k = kind;
    k.MakeLower();
    g.workbook = k == u"xls" || k == u"xlsx";
    for (const CString& name : tables) {
        if (name.IsEmpty() || (g.workbook && !IsWorksheetName(name)))
            continue;
        CString shown = name;
        // Only the shown text is shortened; the catalogue name is kept for opening. "'My Sheet$'"
        // has 11 characters, so Mid(1, 8) gives "My Sheet", and "Sheet1$" becomes "Sheet1".
        if (g.workbook)
            shown = name[0] == u'\'' ? name.Mid(1, name.GetLength() - 3) : name.Left(name.GetLength() - 1);
        g.first.push_back({name, shown, g.workbook ? kTreeSheet : kTreeTable});
    }
    // Without a second group, queries and views are not listed at all, even if the caller passed
    // some.
    g.hasSecond = k == u"mdb" || k == u"accdb" || g.workbook || hasSourceFileName;
    if (!g.hasSecond)
        return g;
    if (g.workbook) {
        for (const CString& name : tables)
            if (!name.IsEmpty() && !IsWorksheetName(name)) {
                CString shown = name;
                // A range is shown in the usual sheet notation: "Sheet1$Area" becomes
                // "Sheet1!Area".
                shown.Replace(u"$", u"!");
                g.second.push_back({name, shown, kTreeSheet});
            }
    } else {
        for (const CString& name : queries)
            if (!name.IsEmpty())
                g.second.push_back({name, name, kTreeQuery});
        for (const CString& name : views)
            if (!name.IsEmpty())
                g.second.push_back({name, name, kTreeSheet});
    }
    return g;
}

// ---- file page ----

IMPLEMENT_DYNAMIC(CDBSelectFileDlg, CLaunchPropertyPage)

CDBSelectFileDlg::CDBSelectFileDlg() : CLaunchPropertyPage(kIddDbFile) {}

void CDBSelectFileDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaunchPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FILE_PATH, m_path);
    DDX_Check(pDX, IDC_FILE_HEADER, m_header);
    DDX_Check(pDX, IDC_FILE_CONVERT, m_convert);
}

BOOL CDBSelectFileDlg::OnInitDialog()
{
    // The path's change notice must not read the boxes before they are written.
    m_updating = true;
    CLaunchPropertyPage::OnInitDialog();
    // The page starts with the read-only mode and the file source selected. A path, header or
    // conversion flag set beforehand survives, because UpdateData below writes those members to
    // the controls.
    m_editMode = 1;
    CheckRadioButton(IDC_MODE_READONLY, IDC_MODE_FILE, IDC_MODE_READONLY);
    CheckRadioButton(IDC_SOURCE_FILE, IDC_SOURCE_SERVER, IDC_SOURCE_FILE);
    UpdateData(FALSE);
    m_updating = false;
    return TRUE;
}

BOOL CDBSelectFileDlg::OnSetActive()
{
    // Coming back here always starts over.
    DisconnectWizardDatabase(GetSheetDocument());
    UpdateControls();
    // UpdateControls enables boxes by the path alone. When the server is the chosen source, its
    // own state has to be applied again afterwards.
    if (IsDlgButtonChecked(IDC_SOURCE_SERVER) == BST_CHECKED)
        OnServerRadio();
    return CLaunchPropertyPage::OnSetActive();
}

// Reads the boxes, enables those that fit the path's extension, sets the wizard buttons and writes
// the boxes back. That writing changes the path box, whose notice calls this method again;
// m_updating stops the inner call.
void CDBSelectFileDlg::UpdateControls()
{
    if (m_updating)
        return;
    m_updating = true;
    UpdateData(TRUE);
    auto enable = [this](int id, bool on) {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    if (m_path.IsEmpty()) {
        for (int id : {IDC_MODE_COPY, IDC_MODE_FILE, IDC_COPY_WARNING, IDC_FILE_HEADER, IDC_FILE_CONVERT})
            enable(id, false);
        // Without a path, no mode makes sense except read-only access to a server.
        enable(IDC_MODE_READONLY, m_serverMode != 0);
    } else {
        const CString ext = GetFileExtensionLower(m_path);
        enable(IDC_MODE_READONLY, true);
        if (ext == u"xls") {
            for (int id : {IDC_MODE_COPY, IDC_MODE_FILE, IDC_COPY_WARNING, IDC_FILE_HEADER})
                enable(id, true);
            enable(IDC_FILE_CONVERT, false);
        } else if (ext == u"mdb" || ext == u"accdb") {
            enable(IDC_MODE_COPY, false);
            // Access files cannot be opened in copy mode here, so a copy choice left from another
            // file falls back to read-only. Mode 2, the file itself, stays as chosen.
            if (m_editMode == 3) {
                m_editMode = 1;
                CheckRadioButton(IDC_MODE_READONLY, IDC_MODE_FILE, IDC_MODE_READONLY);
            }
            enable(IDC_MODE_FILE, true);
            enable(IDC_COPY_WARNING, true);
            enable(IDC_FILE_HEADER, false);
            enable(IDC_FILE_CONVERT, false);
        } else {
            // The remaining kinds, among them text files and xlsx, are limited to read-only. They
            // keep the header option, and conversion is offered for all of them except xlsx.
            m_editMode = 1;
            CheckRadioButton(IDC_MODE_READONLY, IDC_MODE_FILE, IDC_MODE_READONLY);
            enable(IDC_MODE_COPY, false);
            enable(IDC_MODE_FILE, false);
            enable(IDC_COPY_WARNING, false);
            enable(IDC_FILE_HEADER, true);
            enable(IDC_FILE_CONVERT, ext != u"xlsx");
        }
    }
    CPropertySheet* sheet = GetSheet();
    const bool back = sheet && sheet->GetActiveIndex() != 0 && GetIndex() != 0;
    // Next needs either a path or the server source. Whether the file exists is checked later, in
    // OnWizardNext.
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM((back ? PSWIZB_BACK : 0) | (!m_path.IsEmpty() || m_serverMode ? PSWIZB_NEXT : 0)));
    UpdateData(FALSE);
    m_updating = false;
}

void CDBSelectFileDlg::OnFileRadio()
{
    for (int id : {IDC_FILE_PATH, IDC_FILE_BROWSE, IDC_FILE_LABEL, IDC_FILE_HEADER, IDC_FILE_CONVERT})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(TRUE);
    // The mode must be cleared first, because UpdateControls reads it for the buttons and for an
    // empty path. That call then narrows the boxes enabled above to those that fit the file.
    m_serverMode = 0;
    UpdateControls();
}

// Turns off all the file controls and forces read-only mode. The path is kept for a return to the
// file source, and Next is allowed without one because the server page does its own checks.
void CDBSelectFileDlg::OnServerRadio()
{
    for (int id : {IDC_FILE_PATH, IDC_FILE_BROWSE, IDC_FILE_LABEL, IDC_FILE_HEADER, IDC_FILE_CONVERT, IDC_MODE_COPY,
                   IDC_MODE_FILE, IDC_COPY_WARNING})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(FALSE);
    if (CWnd* w = GetDlgItem(IDC_MODE_READONLY))
        w->EnableWindow(TRUE);
    CheckRadioButton(IDC_MODE_READONLY, IDC_MODE_FILE, IDC_MODE_READONLY);
    m_editMode = 1;
    m_serverMode = 1;
    CPropertySheet* sheet = GetSheet();
    const bool back = sheet && sheet->GetActiveIndex() != 0;
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM((back ? PSWIZB_BACK : 0) | PSWIZB_NEXT));
}

void CDBSelectFileDlg::OnBrowse()
{
    // Boxes the user has just changed are read first; otherwise UpdateData(FALSE) below would put
    // their old values back, even after a cancelled dialog.
    UpdateData(TRUE);
    CString filter = StringOr(kIdsDatabaseFilter, u"Adatbázis fájlok (*.mdb;*.accdb;*.xls;*.xlsx;*.csv;*.txt;*.prn)|"
                                                  u"*.mdb;*.accdb;*.xls;*.xlsx;*.csv;*.txt;*.prn|Minden fájl (*.*)|*.*||");
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, filter, this);
    const CString start = GetInitialFileFolder(kFolderDatabase, m_path);
    // The dialog structure keeps only the pointer, so start must live until DoModal has returned.
    dialog.m_ofn.lpstrInitialDir = start.GetString();
    if (dialog.DoModal() == IDOK) {
        m_path = dialog.GetPathName();
        SetLastFileFolder(kFolderDatabase, m_path);
    }
    UpdateData(FALSE);
    UpdateControls();
}

BOOL CDBSelectFileDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_SOURCE_FILE: OnFileRadio(); return TRUE;
        case IDC_SOURCE_SERVER: OnServerRadio(); return TRUE;
        // The mode numbers do not follow the order of the buttons: read-only is 1, copy is 3 and
        // the file itself is 2.
        case IDC_MODE_READONLY: m_editMode = 1; return TRUE;
        case IDC_MODE_COPY: m_editMode = 3; return TRUE;
        case IDC_MODE_FILE: m_editMode = 2; return TRUE;
        case IDC_FILE_BROWSE: OnBrowse(); return TRUE;
        default: break;
        }
    }
    if (id == IDC_FILE_PATH && code == EN_CHANGE) {
        UpdateControls();
        return TRUE;
    }
    return CLaunchPropertyPage::OnCommand(wParam, lParam);
}

// Decides who opens the database. In server mode it is the server page, for a text file to be
// converted it is the conversion page, and in all other cases it happens here. A result of -1
// keeps the wizard on this page.
LRESULT CDBSelectFileDlg::OnWizardNext()
{
    const int index = GetIndex();
    // Whatever happens here, the pages after this one pass in the direction of travel.
    for (int i = 1; i <= 3; ++i)
        if (auto* page = dynamic_cast<CLaunchPropertyPage*>(GetSheetPage(index + i)))
            page->m_passDirection = 1;
    if (m_serverMode)
        return 0;
    UpdateData(TRUE);
    std::error_code ec;
    // The error code overload makes an unreadable path count as "not a file" instead of throwing.
    if (m_path.IsEmpty() || !std::filesystem::is_regular_file(Native(m_path), ec)) {
        CString text = StringOr(kIdpNotFound, u"%1 nem található.");
        text.Replace(u"%1", TitlePart(m_path));
        RtlAwareMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    // The same condition makes the conversion page stay active, so exactly one of the two pages
    // opens a text file.
    if (m_convert && IsPlainTextPath(m_path))
        return 0;
    if (!OpenWizardFile(GetSheetDocument(), m_path, m_header, m_editMode))
        return -1;
    if (m_editMode == 3)
        if (CDBMerge* merge = Binding(GetSheetDocument())) {
            // After opening in copy mode the page takes over the path the binding now reports and
            // changes to mode 2. Coming back and pressing Next then opens that path directly and
            // does not ask for a copy again.
            merge->GetDatabasePath(m_path);
            m_editMode = 2;
            CheckRadioButton(IDC_MODE_READONLY, IDC_MODE_FILE, IDC_MODE_FILE);
            UpdateData(FALSE);
        }
    return 0;
}

// ---- text-conversion page ----

IMPLEMENT_DYNAMIC(CDBCsvConvDlg, CLaunchPropertyPage)

CDBCsvConvDlg::CDBCsvConvDlg() : CLaunchPropertyPage(kIddDbCsv) {}
CDBCsvConvDlg::~CDBCsvConvDlg() = default;

void CDBCsvConvDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaunchPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_CSV_NAMES, m_fieldNamesFirst);
}

BOOL CDBCsvConvDlg::OnInitDialog()
{
    CLaunchPropertyPage::OnInitDialog();
    m_grid = CreateGridFromDlgItem(this, IDC_CSV_GRID);
    if (m_grid)
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UpdateData(FALSE);
    return TRUE;
}

CDBSelectFileDlg* CDBCsvConvDlg::FilePage() const
{
    // The file page is looked for directly before this one. In the import sheet this page comes
    // first, so there is none and the result is null.
    return GetIndex() > 0 ? dynamic_cast<CDBSelectFileDlg*>(GetSheetPage(GetIndex() - 1)) : nullptr;
}

// True when this page has work to do in the open wizard: a file source, a ticked conversion box
// and a text file. Otherwise OnSetActive passes on.
bool CDBCsvConvDlg::FilePageQualifies() const
{
    const CDBSelectFileDlg* file = FilePage();
    return file && !file->m_serverMode && file->m_convert && IsPlainTextPath(file->m_path);
}

// Shows the message and leaves the page: as first page it cancels the sheet, later in a wizard it
// goes back. The cancel command is posted, so it is handled only after the running activation has
// ended.
void CDBCsvConvDlg::LeaveAfterFailure(UINT message)
{
    RtlAwareMessageBoxId(message, MB_OK | MB_ICONEXCLAMATION);
    if (GetIndex() == 0) {
        if (CPropertySheet* sheet = GetSheet())
            sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
    } else {
        PostSheet(PSM_PRESSBUTTON, PSBTN_BACK, 0);
    }
}

void CDBCsvConvDlg::SetButtons(bool next)
{
    const bool back = GetIndex() > 0;
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM((back ? PSWIZB_BACK : 0) | (next ? PSWIZB_NEXT : 0)));
}

// Resets the delimiter choice, loads the source and shows it split at commas. False means that the
// message has been shown and the page is already being left.
bool CDBCsvConvDlg::PrepareSource()
{
    m_typed = false;
    m_sourceOpen = false;
    if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CSV_DELIMITER))) {
        combo->ResetContent();
        const CString list = StringOr(kIdsDelimiters, u"Vessző|Tab|Szóköz|Pontosvessző");
        int start = 0;
        // At most four names are taken from the text. Their order has to match
        // DelimiterOfListPosition, which turns the selected position back into a character.
        for (int i = 0; i < 4; ++i) {
            const int bar = list.Find(u'|', start);
            combo->AddString(bar < 0 ? list.Mid(start) : list.Mid(start, bar - start));
            if (bar < 0)
                break;
            start = bar + 1;
        }
        combo->SetCurSel(0);
    }
    m_driver = MachineTextDriverFormat();
    if (m_driver.kind == 0) {
        LeaveAfterFailure(kIdpBadDriver);
        return false;
    }
    // Zero means success here; any other result is reported as a file that cannot be opened.
    if (LoadTextSource(m_sourcePath, m_source) != 0) {
        LeaveAfterFailure(kIdpCannotOpen);
        return false;
    }
    // This must be set before FillPreview, which returns at once while no source is open.
    m_sourceOpen = true;
    UpdateData(FALSE);
    FillPreview(u',');
    SetButtons(true);
    return true;
}

// Gives the grid's rows as texts, all of the same width: a cell without an item becomes an empty
// text. Names shown in the horizontal header are not included.
std::vector<std::vector<CString>> CDBCsvConvDlg::PreviewCells() const
{
    std::vector<std::vector<CString>> out;
    if (!m_grid)
        return out;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        out.emplace_back();
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            const QTableWidgetItem* item = m_grid->item(r, c);
            out.back().push_back(item ? FromQ(item->text()) : CString());
        }
    }
    return out;
}

void CDBCsvConvDlg::FillPreview(char16_t delimiter)
{
    if (!m_sourceOpen || !m_grid)
        return;
    m_grid->setUpdatesEnabled(false);
    m_grid->clear();
    // One record more than twenty, so that with a name row the preview still shows up to twenty
    // records of data.
    const std::vector<std::u16string> records = PreviewRecords(m_source, 21);
    std::vector<std::vector<std::u16string>> cells;
    // The widest record sets the column count, with at least one column. Shorter records simply
    // leave their last cells without an item.
    size_t columns = 1;
    for (const std::u16string& r : records) {
        cells.push_back(SplitPreviewRecord(r, delimiter));
        columns = std::max(columns, cells.back().size());
    }
    const bool header = m_fieldNamesFirst != 0 && !cells.empty();
    m_grid->setColumnCount(int(columns));
    // A name row moves into the header and is not counted: 21 records fill 20 rows. cells is known
    // not to be empty when header is set, so the count cannot fall below zero.
    m_grid->setRowCount(int(cells.size()) - (header ? 1 : 0));
    if (header) {
        QStringList labels;
        for (const std::u16string& c : cells.front())
            labels << QString::fromStdU16String(c);
        m_grid->setHorizontalHeaderLabels(labels);
        m_grid->horizontalHeader()->show();
    } else {
        m_grid->horizontalHeader()->hide();
    }
    for (size_t r = header ? 1 : 0, row = 0; r < cells.size(); ++r, ++row)
        for (size_t c = 0; c < cells[r].size(); ++c)
            m_grid->setItem(int(row), int(c), new QTableWidgetItem(QString::fromStdU16String(cells[r][c])));
    m_grid->setUpdatesEnabled(true);
}

// Zero means that there is no usable delimiter: the typed text is empty or starts with a double
// quote. m_typed decides whether the edit field or the list position counts, so it must be set
// before this is called.
char16_t CDBCsvConvDlg::ChosenDelimiter() const
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CSV_DELIMITER));
    if (!combo)
        return u',';
    if (m_typed) {
        CString text;
        combo->GetWindowText(text);
        return text.IsEmpty() || text[0] == u'"' ? 0 : text[0];
    }
    return DelimiterOfListPosition(combo->GetCurSel());
}

BOOL CDBCsvConvDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_CSV_DELIMITER && code == CBN_SELCHANGE) {
        // A list choice replaces a typed character. The flag is cleared first, because
        // ChosenDelimiter would otherwise still read the edit field.
        m_typed = false;
        FillPreview(ChosenDelimiter());
        SetButtons(true);
        return TRUE;
    }
    if (id == IDC_CSV_DELIMITER && code == CBN_EDITCHANGE) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CSV_DELIMITER));
        CString text;
        combo->GetWindowText(text);
        // A choice from the list shows its name in the edit field: that is no typed
        // delimiter (its first letter would be taken), the selection change takes it.
        if (const int sel = combo->GetCurSel(); sel >= 0) {
            CString item;
            combo->GetLBText(sel, item);
            if (item == text)
                return TRUE;
        }
        m_typed = true;
        // One character; a double quote cannot delimit.
        if (!text.IsEmpty()) {
            // Typing ";x" leaves ";", and a lone quote leaves nothing. With nothing left, Next is
            // disabled and the preview keeps its last split.
            text = text.Left(1);
            if (text == u"\"")
                text.Empty();
            combo->SetWindowText(text);
        }
        if (!text.IsEmpty())
            FillPreview(text[0]);
        SetButtons(!text.IsEmpty());
        return TRUE;
    }
    if (id == IDC_CSV_NAMES && code == BN_CLICKED) {
        UpdateData(TRUE);
        // Without a usable delimiter the preview stays as it is until one is chosen.
        const char16_t d = ChosenDelimiter();
        if (d)
            FillPreview(d);
        return TRUE;
    }
    return CLaunchPropertyPage::OnCommand(wParam, lParam);
}

BOOL CDBCsvConvDlg::OnSetActive()
{
    const int index = GetIndex();
    if (index == 0) {
        // As first page, in the import sheet, the source path was set before the sheet ran, and
        // the first row is taken as names by default.
        m_fieldNamesFirst = 1;
        m_prepared = PrepareSource() ? 1 : 0;
    } else {
        if (auto* sql = dynamic_cast<CLaunchPropertyPage*>(GetSheetPage(index + 1)))
            sql->m_passDirection = 1;
        SetButtons(true);
        if (FilePageQualifies()) {
            // In the wizard both header flag and path come from the file page. They are copied
            // before PrepareSource, which loads that path and uses the flag for its preview.
            m_fieldNamesFirst = FilePage()->m_header;
            m_sourcePath = FilePage()->m_path;
            m_prepared = PrepareSource() ? 1 : 0;
        } else {
            // A page that is not prepared lets Next through without converting anything, which is
            // what allows PassOn to step over it.
            m_prepared = 0;
            PassOn();
        }
    }
    UpdateData(FALSE);
    return CLaunchPropertyPage::OnSetActive();
}

BOOL CDBCsvConvDlg::OnKillActive()
{
    m_sourceOpen = false;
    // The header choice made here goes back to the file page, so the two pages agree when the user
    // returns. Its boxes are written only if its window exists.
    if (GetIndex() > 0 && FilePageQualifies()) {
        UpdateData(TRUE);
        FilePage()->m_header = m_fieldNamesFirst;
        if (FilePage()->GetSafeHwnd())
            FilePage()->UpdateData(FALSE);
    }
    return CLaunchPropertyPage::OnKillActive();
}

// Leaves in m_convertedPath the file to be used. With the driver's delimiter the source itself
// will do; as first page nothing is written; otherwise a new file is created, confirmed by the
// user and filled. False keeps the wizard on the page.
bool CDBCsvConvDlg::ConvertFile()
{
    if (!m_sourceOpen)
        return false;
    UpdateData(TRUE);
    const char16_t d = ChosenDelimiter();
    const char16_t t = m_driver.delimiter;
    // Stored before any of the early returns, because the import page reads the file with this
    // delimiter.
    m_handedDelimiter = d;
    const CString sourceName = NamePart(m_sourcePath);
    // If the file uses ';' and the driver expects ';' as well, there is nothing to convert.
    if (d == t) {
        m_convertedPath = m_sourcePath;
        m_convertedName = sourceName;
        m_sourceOpen = false;
        return true;
    }
    // In the import sheet the file is read directly with the delimiter handed over, so the
    // driver's format does not matter.
    if (GetIndex() == 0)
        return true;
    // A source folder that takes no new file (a CD, a share read-only) falls back to the layouts folder.
    m_convertedPath = CreateConvertedFile(m_sourcePath, GetKnownFolder(kFolderLayout, nullptr), d, t);
    if (m_convertedPath.IsEmpty()) {
        RtlAwareMessageBoxId(kIdpCannotOpen, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_convertedName = NamePart(m_convertedPath);
    CString question = StringOr(kIdpReopenAs, u"%1 -> %2");
    question.Replace(u"%1", sourceName);
    question.Replace(u"%2", m_convertedName);
    if (RtlAwareMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // The file was requested before the question, because the question names it. On No it is
        // removed again, and the error code keeps a failed removal from throwing.
        std::error_code ec;
        std::filesystem::remove(Native(m_convertedPath), ec);
        return false;
    }
    // On failure m_sourceOpen stays set, so preview and conversion can be tried again with the
    // same loaded source.
    if (!WriteConvertedFile(m_source, d, t, m_convertedPath))
        return false;
    m_sourceOpen = false;
    return true;
}

LRESULT CDBCsvConvDlg::OnWizardNext()
{
    if (!m_prepared)
        return 0;
    m_convertedName.Empty();
    CVxDoc* doc = GetSheetDocument();
    // In the import sheet only the file is prepared; no database is opened through the binding.
    if (GetIndex() == 0)
        return ConvertFile() ? 0 : -1;
    // A database open from an earlier Next is closed before the conversion starts, so that its
    // file is no longer held by the binding.
    DisconnectWizardDatabase(doc);
    if (!ConvertFile())
        return -1;
    // The file page then names the file that is really opened, not the one it was converted from.
    // The converted file is opened in read-only mode.
    if (CDBSelectFileDlg* file = FilePage())
        file->m_path = m_convertedPath;
    return OpenWizardFile(doc, m_convertedPath, m_fieldNamesFirst, 1) ? 0 : -1;
}

LRESULT CDBCsvConvDlg::OnWizardBack()
{
    DisconnectWizardDatabase(GetSheetDocument());
    return 0;
}

// ---- SQL Server page ----

IMPLEMENT_DYNAMIC(CDBSqlServerDlg, CLaunchPropertyPage)

CDBSqlServerDlg::CDBSqlServerDlg() : CLaunchPropertyPage(kIddDbSql) {}

BOOL CDBSqlServerDlg::OnInitDialog()
{
    CLaunchPropertyPage::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CDBSqlServerDlg::DoDataExchange(CDataExchange* pDX)
{
    CLaunchPropertyPage::DoDataExchange(pDX);
    DDX_CBString(pDX, IDC_SQL_SERVER, m_server);
    DDX_CBString(pDX, IDC_SQL_DATABASE, m_database);
    DDX_Text(pDX, IDC_SQL_USER, m_user);
    DDX_Text(pDX, IDC_SQL_PASSWORD, m_password);
    DDX_Check(pDX, IDC_SQL_INTEGRATED, m_integrated);
    DDX_Check(pDX, IDC_SQL_KEEP, m_keepServer);
}

bool CDBSqlServerDlg::FileInServerMode() const
{
    // The wizard's order is file, conversion, server, so the file page is two places back: from
    // index 2 it is page 0. Callers ask only when their index is at least 2.
    auto* file = dynamic_cast<CDBSelectFileDlg*>(GetSheetPage(GetIndex() - 2));
    return file && file->m_serverMode;
}

// Ready means a server and a database, plus a user name unless integrated security is on; an empty
// password is accepted. In the wizard this enables Next, on a sheet of its own it enables Finish.
void CDBSqlServerDlg::UpdateWizardButtons()
{
    const bool ready = !m_database.IsEmpty() && !m_server.IsEmpty() && (m_integrated || !m_user.IsEmpty());
    const bool inWizard = GetIndex() >= 2;
    if (inWizard)
        PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM(PSWIZB_BACK | (ready ? PSWIZB_NEXT : 0)));
    else
        PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM(ready ? PSWIZB_FINISH : 0));
    if (!inWizard && ready)
        SetFinishButtonText();
}

// Reads the boxes, switches the login fields off for integrated security and sets the buttons.
// OnSetActive calls it too, to bring the page into a matching state from the start.
void CDBSqlServerDlg::OnIntegratedSecurity()
{
    UpdateData(TRUE);
    for (int id : {IDC_SQL_USER_LABEL, IDC_SQL_PASSWORD_LABEL, IDC_SQL_USER, IDC_SQL_PASSWORD})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!m_integrated);
    UpdateWizardButtons();
}

void CDBSqlServerDlg::FillServers()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SQL_SERVER));
    // A filled list is kept, so the servers are searched for when the box is first dropped down
    // and again only while the list is empty.
    if (!combo || combo->GetCount() > 0)
        return;
    CStringArray names;
    ListSqlServers(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        combo->AddString(names[i]);
    UpdateData(FALSE);
}

void CDBSqlServerDlg::FillDatabases()
{
    UpdateData(TRUE);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SQL_DATABASE));
    if (!combo)
        return;
    // The databases are asked for again when another server was entered or the list is still
    // empty; otherwise dropping the box down shows the list already there.
    if (m_server != m_listedServer || combo->GetCount() == 0) {
        combo->ResetContent();
        CStringArray names;
        ListServerDatabases(m_server, m_integrated, m_user, m_password, names);
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            combo->AddString(names[i]);
        // A name that is not in the list gives -1, which clears the selection. m_database then
        // keeps what was typed, because it is read back below only for a real selection.
        combo->SetCurSel(combo->FindStringExact(-1, m_database));
        m_listedServer = m_server;
    }
    if (combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), m_database);
    UpdateData(FALSE);
    UpdateWizardButtons();
}

BOOL CDBSqlServerDlg::OnSetActive()
{
    const int index = GetIndex();
    // From index 2 on, the page is part of the open wizard. The table page may then pass forwards
    // and the conversion page backwards, so a step in either direction skips what does not apply.
    if (index > 1) {
        if (auto* next = dynamic_cast<CLaunchPropertyPage*>(GetSheetPage(index + 1)))
            next->m_passDirection = 1;
        if (auto* prev = dynamic_cast<CLaunchPropertyPage*>(GetSheetPage(index - 1)))
            prev->m_passDirection = 0;
        // With a file as source there is nothing to ask here, so the page moves on by itself.
        if (!FileInServerMode()) {
            PassOn();
            return CLaunchPropertyPage::OnSetActive();
        }
        if (m_server.IsEmpty())
            m_server = u"(local)";
        UpdateData(FALSE);
    }
    OnIntegratedSecurity();
    return CLaunchPropertyPage::OnSetActive();
}

BOOL CDBSqlServerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_SQL_SERVER && code == CBN_DROPDOWN) {
        FillServers();
        return TRUE;
    }
    if (id == IDC_SQL_DATABASE && code == CBN_DROPDOWN) {
        FillDatabases();
        return TRUE;
    }
    if ((id == IDC_SQL_SERVER || id == IDC_SQL_DATABASE) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(int(id)));
        // When the selection changes, the edit field still holds the old text, so the new one is
        // taken from the list. Typed changes are read from the boxes as usual.
        if (code == CBN_SELCHANGE && combo && combo->GetCurSel() >= 0)
            combo->GetLBText(combo->GetCurSel(), id == IDC_SQL_SERVER ? m_server : m_database);
        else
            UpdateData(TRUE);
        UpdateWizardButtons();
        return TRUE;
    }
    if (id == IDC_SQL_USER && code == EN_CHANGE) {
        UpdateData(TRUE);
        UpdateWizardButtons();
        return TRUE;
    }
    if (id == IDC_SQL_INTEGRATED && code == BN_CLICKED) {
        OnIntegratedSecurity();
        return TRUE;
    }
    return CLaunchPropertyPage::OnCommand(wParam, lParam);
}

// Opens the named database read-only through the binding, with field names assumed to be present.
// False without server, database or a suitable binding, and the page then stays open.
bool CDBSqlServerDlg::Connect()
{
    UpdateData(TRUE);
    if (m_database.IsEmpty() || m_server.IsEmpty())
        return false;
    auto* merge = dynamic_cast<CDBMergeEx*>(Binding(GetSheetDocument()));
    if (!merge)
        return false;
    merge->m_store.m_byOpenMode = 1;
    merge->m_store.m_bContainsFieldName = TRUE;
    merge->m_store.m_bServerNameSet = m_keepServer;
    return merge->OpenDatabase(m_database, 0, 0, m_server, m_user, m_password, m_integrated) != FALSE;
}

LRESULT CDBSqlServerDlg::OnWizardNext()
{
    // Near the start of a sheet there is no file page to ask; Next then needs only a database
    // name.
    if (GetIndex() <= 1)
        return m_database.IsEmpty() ? -1 : 0;
    if (!FileInServerMode())
        return 0;
    return Connect() ? 0 : -1;
}

// Returning FALSE keeps the sheet open, so a failed login can be corrected.
BOOL CDBSqlServerDlg::OnWizardFinish() { return Connect() ? TRUE : FALSE; }

LRESULT CDBSqlServerDlg::OnWizardBack()
{
    DisconnectWizardDatabase(GetSheetDocument());
    return 0;
}

// ---- table page ----

IMPLEMENT_DYNAMIC(CDBSelectTableDlg, CLaunchPropertyPage)

CDBSelectTableDlg::CDBSelectTableDlg() : CLaunchPropertyPage(kIddDbTable) {}

BOOL CDBSelectTableDlg::OnInitDialog()
{
    CLaunchPropertyPage::OnInitDialog();
    m_tree.SubclassDlgItem(IDC_TABLE_TREE, this);
    // The images are loaded once and kept if the page's window is created again. The flag tells
    // the loader whether the layout runs from right to left.
    if (!m_images.GetSafeHandle())
        LoadImageListFromBitmap(m_images, kIdbTableTree, (GetExStyle() & WS_EX_LAYOUTRTL) != 0, 8);
    return TRUE;
}

BOOL CDBSelectTableDlg::OnSetActive()
{
    const int index = GetIndex();
    if (index <= 1) {
        // At index 0 or 1 the table page opens the sheet and offers no Back. The buttons are set
        // before the tree is filled, because FillTableTree may have to take Next away again.
        PostSheet(PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
    } else {
        if (auto* prev = dynamic_cast<CLaunchPropertyPage*>(GetSheetPage(index - 1)))
            prev->m_passDirection = 0;
        PostSheet(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
    }
    FillTableTree();
    return CLaunchPropertyPage::OnSetActive();
}

void CDBSelectTableDlg::FillTableTree()
{
    CVxDoc* doc = GetSheetDocument();
    IVxDatabaseDocument* db = WizardDatabase(doc);
    CDBMerge* merge = Binding(doc);
    if (!db || !merge)
        return;
    CString path;
    merge->GetDatabasePath(path);
    const CString kind = GetFileExtensionLower(path);
    // These files have one table, already opened along with the file, so there is nothing to
    // choose.
    if (kind == u"csv" || kind == u"txt") {
        PassOn();
        return;
    }
    // All handles and indexes of the previous tree are dropped before its items are deleted, so
    // none of them can be used afterwards.
    m_items.clear();
    m_group1 = m_group2 = nullptr;
    m_rootItem = m_groupItem = m_lastItem = CTreeItemRef();
    if (m_tree.GetSafeHwnd()) {
        m_tree.SetImageList(m_images.GetSafeHandle() ? &m_images : nullptr, TVSIL_NORMAL);
        m_tree.DeleteAllItems();
    }
    CDBCtl* ctl = db->GetDBCtl();
    // Without a connection the tree shows a single notice as its root and Back is the only button
    // offered.
    if (!ctl || !ctl->m_bConnected) {
        if (m_tree.GetSafeHwnd())
            m_rootItem = CTreeItemRef(nullptr, &m_tree).InsertChild(u"No Database loaded!", kTreeDatabase);
        PostSheet(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK);
        return;
    }
    std::vector<CString> tables, queries, views;
    for (long i = 0; i < ctl->GetTableCount(); ++i)
        tables.push_back(ctl->GetTableName(i));
    for (long i = 0; i < ctl->GetQueryCount(); ++i)
        queries.push_back(ctl->GetQueryName(i));
    CStringArray viewNames;
    ctl->GetViewNames(viewNames);
    for (INT_PTR i = 0; i < viewNames.GetSize(); ++i)
        views.push_back(viewNames[i]);
    // Files of type csv and txt have left above, so of the plain text kinds only prn can still set
    // this. It gives the tree a second group.
    const bool hasSourceName = !merge->m_store.m_bSqlServer && IsPlainTextPath(path);
    m_groups = BuildTableGroups(kind, tables, queries, views, hasSourceName);
    if (!m_tree.GetSafeHwnd())
        return;
    m_rootItem = CTreeItemRef(nullptr, &m_tree).InsertChild(path, kTreeDatabase);
    const int image1 = m_groups.workbook ? kTreeSheets : kTreeTables;
    m_groupItem = m_rootItem.AddChild(
        StringOr(m_groups.workbook ? kIdsSheets : kIdsTables, m_groups.workbook ? u"Munkalapok" : u"Táblák"), image1);
    m_group1 = m_groupItem.m_hItem;
    HTREEITEM first = nullptr, preferred = nullptr;
    const CString current = db->GetTableName();
    auto add = [&](int groupNo, const std::vector<TableTreeItem>& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            m_lastItem = m_groupItem.AddChild(items[i].display, items[i].image);
            HTREEITEM h = m_lastItem.m_hItem;
            // An item's data is its index in m_items, so it must be taken before the entry is
            // added. Two tables and one query get 0, 1 and 2, standing for (1,0), (1,1) and (2,0).
            m_tree.SetItemData(h, DWORD_PTR(m_items.size()));
            m_items.emplace_back(groupNo, int(i));
            if (!first)
                first = h;
            // The table that is already current is selected again if it is listed; otherwise the
            // first item of all is.
            if (!preferred && items[i].catalogName == current)
                preferred = h;
        }
        m_tree.Expand(m_groupItem.m_hItem, TVE_EXPAND);
    };
    add(1, m_groups.first);
    if (m_groups.hasSecond) {
        const int image2 = m_groups.workbook ? kTreeSheets : kTreeQueries;
        m_groupItem = m_rootItem.AddChild(StringOr(m_groups.workbook ? kIdsRanges : kIdsQueries,
                                                   m_groups.workbook ? u"Névvel ellátott tartományok" : u"Lekérdezések"),
                                          image2);
        m_group2 = m_groupItem.m_hItem;
        add(2, m_groups.second);
    }
    if (HTREEITEM select = preferred ? preferred : first) {
        m_tree.SetFocus();
        m_tree.SelectItem(select);
    }
    // A single item leaves no choice, so the page passes on with it selected. With no items at
    // all, Next is taken away.
    if (m_items.size() == 1)
        PassOn();
    else if (m_items.empty())
        PostSheet(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK);
}

// Returns the group of the selected item, 1 or 2, and its catalogue name. The result is 0, with
// the name unchanged, when nothing, the root or a group heading is selected.
int CDBSelectTableDlg::SelectedItem(CString& catalogName) const
{
    if (!m_tree.GetSafeHwnd())
        return 0;
    const CTreeItemRef selected = m_tree.GetSelectedItem();
    HTREEITEM h = selected.m_hItem;
    if (!h)
        return 0;
    HTREEITEM parent = selected.GetParent().m_hItem;
    // Only children of the two group nodes carry an index set by FillTableTree. The data of root
    // and group headings must not be read as one.
    if (!parent || (parent != m_group1 && parent != m_group2))
        return 0;
    const size_t at = size_t(m_tree.GetItemData(h));
    if (at >= m_items.size())
        return 0;
    const auto [group, index] = m_items[at];
    const auto& items = group == 1 ? m_groups.first : m_groups.second;
    catalogName = items[size_t(index)].catalogName;
    return group;
}

BOOL CDBSelectTableDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == UINT_PTR(IDC_TABLE_TREE)) {
        CString name;
        // The tree's notices all lead to a fresh look at the selection, so Next is offered only
        // while a real table or query is selected.
        const bool ok = SelectedItem(name) != 0;
        PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM((GetIndex() > 1 ? PSWIZB_BACK : 0) | (ok ? PSWIZB_NEXT : 0)));
    }
    return CLaunchPropertyPage::OnNotify(wParam, lParam, pResult);
}

bool CDBSelectTableDlg::ApplySelectedTable()
{
    CVxDoc* doc = GetSheetDocument();
    CDBMerge* merge = Binding(doc);
    IVxDatabaseDocument* db = WizardDatabase(doc);
    // Nothing can be applied without a database, and Next is not held up for that. A missing
    // selection below does stop it.
    if (!merge || !db)
        return true;
    CString path;
    merge->GetDatabasePath(path);
    const CString kind = GetFileExtensionLower(path);
    if (kind == u"csv" || kind == u"txt")
        return true;
    CString name;
    const int group = SelectedItem(name);
    if (!group)
        return false;
    // Mode and name come before OpenCurrentTable, which takes neither as an argument. The store
    // gets the same name, and items of the second group are recorded there as queries, named
    // ranges of a workbook included.
    db->SetTableMode(TableKindOfGroup(group, m_groups.workbook));
    db->SetTableName(name);
    merge->m_store.m_strMergeTable = name;
    merge->m_store.m_strCurrentTable = name;
    merge->m_store.m_nMergeTableType = group == 1 ? VX_DB_TABLE_TABLE : VX_DB_TABLE_QUERY;
    return db->OpenCurrentTable() != FALSE;
}

LRESULT CDBSelectTableDlg::OnWizardNext() { return ApplySelectedTable() ? 0 : -1; }

LRESULT CDBSelectTableDlg::OnWizardBack()
{
    DisconnectWizardDatabase(GetSheetDocument());
    return 0;
}

// ---- merge-field page ----

IMPLEMENT_DYNAMIC(CDBSelectMergeFieldDlg, CLaunchPropertyPage)

CDBSelectMergeFieldDlg::CDBSelectMergeFieldDlg() : CLaunchPropertyPage(kIddDbFields) {}

// m_preview is owned here. It is null when no preview could be created, which delete accepts.
CDBSelectMergeFieldDlg::~CDBSelectMergeFieldDlg() { delete m_preview; }

BOOL CDBSelectMergeFieldDlg::OnInitDialog()
{
    CLaunchPropertyPage::OnInitDialog();
    m_document = GetSheetDocument();
    m_fieldGrid = CreateGridFromDlgItem(this, IDC_FIELDS_GRID);
    m_recordGrid = CreateGridFromDlgItem(this, IDC_FIELDS_RECORDS);
    if (m_fieldGrid) {
        m_fieldGrid->setColumnCount(2);
        m_fieldGrid->setHorizontalHeaderLabels({ToQ(SecondPart(kIdsObjectHeader, u"Elrendezési objektum")),
                                                 ToQ(SecondPart(kIdsFieldHeader, u"Adatbázismező"))});
        m_fieldGrid->horizontalHeader()->show();
        m_fieldGrid->setItemDelegateForColumn(1, new FieldChoiceDelegate(this, m_fieldGrid));
        m_fieldGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        // Both FillObjectRows and FillRecordGrid block signals while they fill, so this handler
        // sees changes made through the editor. Grid rows count from 0 but OnAfterEditField from
        // 1, hence the + 1.
        QObject::connect(m_fieldGrid, &QTableWidget::itemChanged, m_fieldGrid, [this](QTableWidgetItem* item) {
            if (item && item->column() == 1 && m_fieldGrid->signalsBlocked() == false)
                OnAfterEditField(item->row() + 1, item->data(Qt::UserRole).toInt());
        });
    }
    if (m_recordGrid) {
        m_recordGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_recordGrid->horizontalHeader()->show();
        // When the grid loses its current cell the row is -1. It arrives as 0, which
        // OnRecordRowChange ignores.
        QObject::connect(m_recordGrid, &QTableWidget::currentCellChanged, m_recordGrid,
                         [this](int row, int, int, int) { OnRecordRowChange(row + 1); });
    }
    m_preview = new CLayoutView;
    if (!m_preview->CreateFromDlgItem(this, IDC_FIELDS_PREVIEW, 0)) {
        delete m_preview;
        m_preview = nullptr;
    }
    return TRUE;
}

// Frees the clones that were not put back into the page.
void CDBSelectMergeFieldDlg::DeleteSaved() { m_saved.clear(); }

// Builds the drop-down list of a row. An entry's number is its position in m_fields plus one, and
// unsuitable types are left out without renumbering: if the second of three fields does not fit,
// the list holds 0, 1 and 3.
CString CDBSelectMergeFieldDlg::BuildFieldChoices(int row) const
{
    CString list = u"#0;" + StringOr(kIdsNone, u"(Nincs)");
    if (row < 0 || size_t(row) >= m_rows.size())
        return list;
    const Row& r = m_rows[size_t(row)];
    CDBMerge* merge = Binding(m_document);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const long type = merge ? merge->GetMergeFieldType(m_fields[i].get()) : m_fields[i]->m_type;
        if (!IsFieldTypeAllowed(r.mask, type))
            continue;
        CString entry;
        entry.Format(u"|#%d;%s", int(i + 1), m_fields[i]->m_fieldName.GetString());
        list += entry;
    }
    return list;
}

// Lists the active page's objects that can take a field and fills the field grid from them.
// m_fields must be filled first, since a row's choice is a position in it. False means that there
// is nothing to bind.
bool CDBSelectMergeFieldDlg::FillObjectRows()
{
    m_rows.clear();
    CLayoutPage* page = m_document ? m_document->GetActivePage() : nullptr;
    if (!page)
        return false;
    for (CVxObj* obj = m_document->FindObjectInList(&page->m_objects, VxQuery::FieldTypes, nullptr, TRUE); obj;
         obj = m_document->FindObjectInList(&page->m_objects, VxQuery::FieldTypes, obj, TRUE)) {
        const DWORD mask = DWORD(obj->QueryState(VxQuery::FieldTypes));
        // Left out are objects that accept no field type, those with lock bit 1, and those with
        // lock bit 2 that also have an insert mark.
        if (!mask || (obj->m_lock & 1) || ((obj->m_lock & 3) && obj->m_insertMark))
            continue;
        Row row;
        row.object = obj;
        row.mask = mask;
        if (obj->m_mergeField) {
            CString name;
            obj->m_mergeField->GetName(name);
            row.text = u"[" + name + u"]";
            // The bound field is matched by name to find its number. If it is not among the usable
            // fields, the choice stays 0 although the row's caption still names it.
            for (size_t i = 0; i < m_fields.size(); ++i)
                if (m_fields[i]->m_fieldName == name) {
                    row.choice = int(i + 1);
                    break;
                }
        } else {
            CString text;
            obj->GetText(text);
            // The caption is the first line of the object's text in quotes: "Dear Sir", a line
            // break and "Hello" give "Dear Sir". Without text it is the object's name, and without
            // a name its type.
            const int cut = text.FindOneOf(u"\n\r\t");
            if (cut >= 0)
                text = text.Left(cut);
            if (!text.IsEmpty())
                row.text = u"\"" + text + u"\"";
            else if (!obj->m_objectName.IsEmpty())
                row.text = obj->m_objectName;
            else
                obj->GetTypeName(row.text);
        }
        m_rows.push_back(row);
    }
    if (m_fieldGrid) {
        // Filling must not look like an edit: without this, itemChanged would call
        // OnAfterEditField for the cells being set.
        const QSignalBlocker block(m_fieldGrid);
        m_fieldGrid->setRowCount(int(m_rows.size()));
        for (size_t r = 0; r < m_rows.size(); ++r) {
            auto* object = new QTableWidgetItem(ToQ(m_rows[r].text));
            object->setFlags(object->flags() & ~Qt::ItemIsEditable);
            // The row's object is known by its row number.
            object->setData(Qt::UserRole, int(r + 1));
            m_fieldGrid->setItem(int(r), 0, object);
            const int choice = m_rows[r].choice;
            auto* field = new QTableWidgetItem(
                ToQ(choice ? m_fields[size_t(choice - 1)]->m_fieldName : StringOr(kIdsNone, u"(Nincs)")));
            field->setData(Qt::UserRole, choice);
            m_fieldGrid->setItem(int(r), 1, field);
        }
    }
    return !m_rows.empty();
}

// Shows up to ten records as a sample. Column 0 stays blank and field i stands in column i + 1.
// The records are read through the control's work recordset, which ClearRecordGrid closes again.
void CDBSelectMergeFieldDlg::FillRecordGrid()
{
    IVxDatabaseDocument* db = WizardDatabase(m_document);
    if (!m_recordGrid || !db || !db->IsTableOpen())
        return;
    CDBCtl* ctl = db->GetDBCtl();
    // Blocked so that a change of the current cell during filling does not move the database to
    // another record.
    const QSignalBlocker block(m_recordGrid);
    const long fields = ctl->GetFieldCount();
    m_recordGrid->clear();
    m_recordGrid->setColumnCount(int(fields) + 1);
    QStringList labels{QString()};
    for (long i = 0; i < fields; ++i)
        labels << ToQ(ctl->GetFieldName(i));
    m_recordGrid->setHorizontalHeaderLabels(labels);
    const long count = ctl->GetRecordCount();
    m_recordGrid->setRowCount(0);
    if (count <= 0 || !ctl->OpenWorkRecordset(TRUE))
        return;
    const int rows = int(std::min<long>(count, 10));
    m_recordGrid->setRowCount(rows);
    ctl->MoveFirstWork();
    // The end is tested as well as the count, because the work recordset may hold fewer records
    // than the count promised.
    for (int r = 0; r < rows && !ctl->IsEOFWork(); ++r) {
        for (long i = 0; i < fields; ++i) {
            vx::data::Variant v;
            ctl->GetFieldValue(i, v, TRUE);
            m_recordGrid->setItem(r, int(i) + 1, new QTableWidgetItem(ToQ(ctl->FormatFieldValue(v, 0))));
        }
        ctl->MoveNextWork();
    }
    ctl->MoveFirstWork();
}

BOOL CDBSelectMergeFieldDlg::OnSetActive()
{
    m_document = GetSheetDocument();
    const int index = GetIndex();
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM(index > 0 ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_FINISH));
    SetFinishButtonText();
    // Pages before this one are told to pass backwards, so Back skips those that do not apply. In
    // the full wizard, with this page at index 4, these are pages 3, 2 and 1.
    for (int back = 1; back <= (index > 2 ? 3 : 1); ++back)
        if (auto* page = dynamic_cast<CLaunchPropertyPage*>(GetSheetPage(index - back)))
            page->m_passDirection = 0;
    CDBMerge* merge = Binding(m_document);
    IVxDatabaseDocument* db = WizardDatabase(m_document);
    // Without an open table there are no fields to offer, and FALSE refuses the activation.
    if (!merge || !db || !db->IsTableOpen())
        return FALSE;
    // The binding keeps a field list for its table; the page offers every usable field.
    if (!merge->FindCurrentMergeList()) {
        auto list = std::make_unique<CDBMergeList>();
        merge->GetDatabasePath(list->m_path);
        list->m_table = merge->GetMergeTable();
        merge->m_store.m_lists.push_back(std::move(list));
    }
    m_fields.clear();
    CDBCtl* ctl = db->GetDBCtl();
    for (long i = 0; i < ctl->GetFieldCount(); ++i) {
        const long type = ctl->GetFieldType(i);
        if (IsFieldTypeAllowed(VX_FIELDS_ALL, type))
            m_fields.push_back(std::make_unique<CDBMergeField>(ctl->GetFieldName(i), int(type)));
    }
    m_document->RebindMergeObjects();
    // Old clones go and new ones are made for the objects as they stand after rebinding, keyed by
    // the live object. They hold the state that Back or Cancel returns to.
    DeleteSaved();
    if (CLayoutPage* page = m_document->GetActivePage())
        for (CVxObj* obj = m_document->FindObjectInList(&page->m_objects, VxQuery::FieldTypes, nullptr, TRUE); obj;
             obj = m_document->FindObjectInList(&page->m_objects, VxQuery::FieldTypes, obj, TRUE))
            if (CVxObj* copy = obj->Clone())
                m_saved[obj].reset(copy);
    if (!FillObjectRows()) {
        // No object can take a field, so the page presses Finish itself and the wizard ends with
        // the table opened.
        PostSheet(PSM_PRESSBUTTON, PSBTN_FINISH, 0);
        return CLaunchPropertyPage::OnSetActive();
    }
    FillRecordGrid();
    if (m_preview) {
        m_preview->m_document = m_document;
        m_preview->Invalidate();
    }
    return CLaunchPropertyPage::OnSetActive();
}

// Binds the object of a row to a field, with row counted from 1 and choice 0 for no field. Numbers
// out of range and an unchanged choice are ignored, so repeated notices do no harm.
void CDBSelectMergeFieldDlg::OnAfterEditField(int row, int choice)
{
    if (row < 1 || size_t(row) > m_rows.size())
        return;
    Row& r = m_rows[size_t(row - 1)];
    if (choice < 0 || size_t(choice) > m_fields.size() || choice == r.choice)
        return;
    CDBMerge* merge = Binding(m_document);
    if (!merge)
        return;
    CDBMergeField* field = choice ? m_fields[size_t(choice - 1)].get() : nullptr;
    // If the binding refuses, the row keeps its old choice and the object is left as it was.
    if (!merge->BindObjectToField(r.object, field))
        return;
    r.choice = choice;
    r.object->ClearMergeValue();
    // With the field gone, the object gets back the text it had when the page was opened, taken
    // from its clone.
    if (!choice)
        if (auto it = m_saved.find(r.object); it != m_saved.end()) {
            CString text;
            it->second->GetText(text);
            r.object->SetText(text);
        }
    if (choice)
        r.object->ApplyMergeRecord(merge, m_document->IsFieldNameDisplay());
    if (m_preview)
        m_preview->Invalidate();
}

// Row is the record number counted from 1: the grid's first line is record 1. Zero or less, as
// when no cell is current, is ignored.
void CDBSelectMergeFieldDlg::OnRecordRowChange(int row)
{
    IVxDatabaseDocument* db = WizardDatabase(m_document);
    CDBMerge* merge = Binding(m_document);
    if (!db || !merge || row < 1)
        return;
    // The binding merges from the table's current record: both follow the grid.
    db->GetDBCtl()->MoveToWork(row);
    db->GetDBCtl()->MoveTo(row);
    // Only objects with a field chosen on this page are refreshed; the others do not depend on the
    // record.
    for (const Row& r : m_rows)
        if (r.choice)
            r.object->ApplyMergeRecord(merge, m_document->IsFieldNameDisplay());
    if (m_preview)
        m_preview->Invalidate();
}

// Empties the sample and closes the work recordset if one is open. Both leaving the page and
// destroying the open sheet call it, so it has to work when there is nothing left to close.
void CDBSelectMergeFieldDlg::ClearRecordGrid()
{
    if (m_recordGrid) {
        const QSignalBlocker block(m_recordGrid);
        m_recordGrid->setRowCount(0);
    }
    if (IVxDatabaseDocument* db = WizardDatabase(m_document))
        if (CDBCtl* ctl = db->GetDBCtl(); ctl && ctl->HasWorkRecordset())
            ctl->CloseWorkRecordset();
}

// Undoes what the page did: unbinds each object that can take a field and puts its clone into the
// same place of the page's list.
void CDBSelectMergeFieldDlg::RestoreSavedObjects()
{
    CLayoutPage* page = m_document ? m_document->GetActivePage() : nullptr;
    if (!page)
        return;
    bool any = false;
    for (POSITION pos = page->m_objects.GetHeadPosition(); pos;) {
        // The position is kept because GetNextObj moves pos on, and SetAt needs the place of the
        // current object.
        const POSITION at = pos;
        CVxObj* obj = page->m_objects.GetNextObj(pos);
        if (!obj->QueryState(VxQuery::FieldTypes))
            continue;
        any = true;
        // Unbinding through the binding lets its descriptor go as well.
        if (CDBMerge* merge = Binding(m_document); merge && obj->m_mergeField)
            merge->BindObjectToField(obj, nullptr);
        else
            obj->SetMergeField(nullptr, VX_FIELDS_TEXT);
        auto it = m_saved.find(obj);
        // An object without a clone stays in the page; only its field is removed.
        if (it == m_saved.end())
            continue;
        // Ownership passes from the map to the page, and the empty entry is erased. The clone
        // takes the list position before the old object is deleted, so the list does not point to
        // freed memory.
        CVxObj* copy = it->second.release();
        m_saved.erase(it);
        copy->SetDocument(m_document);
        page->m_objects.SetAt(at, copy);
        delete obj;
    }
    // The rows still point to objects that were deleted above, so they must not be used again.
    m_rows.clear();
    if (any)
        m_document->UpdateAllViews(nullptr);
}

BOOL CDBSelectMergeFieldDlg::OnKillActive()
{
    ClearRecordGrid();
    // Selection and active text may refer to objects that RestoreSavedObjects is about to delete,
    // so both are given up first.
    m_document->EndSelection();
    m_document->SetActiveTextObject(nullptr);
    RestoreSavedObjects();
    return CLaunchPropertyPage::OnKillActive();
}

LRESULT CDBSelectMergeFieldDlg::OnWizardBack()
{
    CString path;
    if (CDBMerge* merge = Binding(m_document))
        merge->GetDatabasePath(path);
    // For text files Back skips the table page and ends where the file itself is opened, so the
    // connection is closed. For other databases the table page still needs it.
    if (IsPlainTextPath(path))
        DisconnectWizardDatabase(m_document);
    return 0;
}

BOOL CDBSelectMergeFieldDlg::OnWizardFinish()
{
    if (m_document)
        m_document->UpdateAllViews(nullptr);
    // The bindings made stay; the copies are no longer needed.
    DeleteSaved();
    return TRUE;
}

BOOL CDBSelectMergeFieldDlg::OnQueryCancel()
{
    // Cancel takes the same steps as leaving the page. Without a binding, nothing was bound here
    // and nothing has to be restored.
    if (m_document && Binding(m_document)) {
        m_document->EndSelection();
        m_document->SetActiveTextObject(nullptr);
        RestoreSavedObjects();
    }
    return TRUE;
}

} // namespace vx::launcher
