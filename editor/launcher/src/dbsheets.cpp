/*
 * Builds and runs three database wizards: opening a database, connecting to a SQL Server, and
 * importing a file into an open database document. Each sheet adds its pages only when DoModal
 * runs, so values set on the sheet beforehand reach them. In the import sheet the text-conversion
 * page settles file, delimiter and header flag; the import page copies these on activation, offers
 * the file's columns for each updatable field and on Finish writes the pairs into the document's
 * m_importFieldMap. InstallDBSheets registers the runner functions through which the database
 * window and merge code start the wizards.
 */
#include "vx/launcher/dbsheets.h"
#include "vx/launcher/folders.h"

#include "vx/dbwindow/dbdoc.h"
#include "vx/dbwindow/dbimport.h"
#include "vx/dbwindow/dbsheets.h"
#include "vx/dbwindow/textimport.h"
#include "vx/frame/sidebarextras.h"
#include "vx/merge/dbctl.h"
#include "vx/merge/dbmerge.h"
#include "vx/merge/sqlsheet.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/propsheet.h"
#include "vx/ui/res.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>

namespace vx::launcher {

namespace {

constexpr UINT kIdsOpenTitle = 11703;
constexpr UINT kIdsTableTitle = 11791;
constexpr UINT kIdsFieldTitle = 11792;
constexpr UINT kIdsImportHeaders = 11790;
constexpr UINT kIdsNone = 309;
constexpr UINT kIddImport = 11118;
constexpr UINT kIdcImportIcon = 11420;
constexpr UINT kIdcImportCaption = 11422;
constexpr UINT kIdiImport = 11050;
constexpr DWORD kImportCaptionColor = 0xFF5967C8;
constexpr int IDC_IMPORT_GRID = 11421;
// At 15 twips a pixel.
constexpr int kImportColumnPixels = 2000 / 15;

CString Title(UINT id) { return vx::LoadStringOrEmpty(id); }

// Each page of a database window wizard shows the sheet's title as its caption.
void ShowTitle(CPropertyPage& page, const CString& title, CString& storage)
{
    // The page header stores only the pointer, so the text must stay in the caller's storage,
    // unchanged, for as long as the page is used.
    storage = title;
    page.m_psp.dwFlags |= PSP_USETITLE;
    page.m_psp.pszTitle = storage.GetString();
}

QString ToQ(const CString& s) { return QString::fromUtf16(s.View().data(), qsizetype(s.GetLength())); }
CString FromQ(const QString& s)
{
    return CString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}

// Cuts at each separator and keeps empty parts: "a||b" at '|' gives "a", "" and "b". An empty text
// gives one empty part, so the result has at least one element.
std::vector<CString> SplitAt(const CString& text, char16_t separator)
{
    std::vector<CString> parts;
    int start = 0;
    for (;;) {
        const int at = text.Find(separator, start);
        parts.push_back(at < 0 ? text.Mid(start) : text.Mid(start, at - start));
        if (at < 0)
            return parts;
        start = at + 1;
    }
}

// Column 1 of the import grid: a list of the row's choices; column 0 is never edited.
class ImportChoiceDelegate : public QStyledItemDelegate {
public:
    ImportChoiceDelegate(CDBImportPage* page, QObject* parent) : QStyledItemDelegate(parent), m_page(page) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // This check also guards the index below: grid row 0 is the heading, so the list of row 1
        // is m_choices[0]. Returning no editor leaves a cell read-only.
        if (!m_page->OnBeforeEdit(index.row(), index.column()))
            return nullptr;
        auto* combo = new QComboBox(parent);
        for (const CString& choice : SplitAt(m_page->m_choices[size_t(index.row() - 1)], u'|'))
            combo->addItem(ToQ(choice));
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        const int at = combo->findText(index.data(Qt::DisplayRole).toString());
        combo->setCurrentIndex(at < 0 ? 0 : at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // The text goes through the page and not straight into the model, so SetChoice can refuse
        // one that is not in the row's list.
        m_page->SetChoice(index.row(), FromQ(static_cast<QComboBox*>(editor)->currentText()));
    }

private:
    CDBImportPage* m_page;
};

} // namespace

// ---- open sheet ----

IMPLEMENT_DYNAMIC(CDBOpenSheet, CVxWizardSheet)

CDBOpenSheet::CDBOpenSheet(CVxDoc* doc, int mode) : CVxWizardSheet(u""), m_mode(mode), m_document(doc) {}

CDBOpenSheet::~CDBOpenSheet()
{
    // The window has to go here, while the page members still exist: this class's DestroyWindow
    // uses m_fieldPage, which is gone by the time the base destructor runs.
    if (GetSafeHwnd())
        DestroyWindow();
}

// The modes build on each other: 0 adds the field page alone, 1 puts the table page before it, 2
// and above put the file, conversion and server pages before both. The pages look each other up by
// index, so this order must not change.
void CDBOpenSheet::AddModePages()
{
    // A second DoModal on the same sheet must not add the pages again.
    if (m_pagesAdded)
        return;
    m_pagesAdded = true;
    m_title = Title(m_mode >= 2 ? kIdsOpenTitle : m_mode == 1 ? kIdsTableTitle : kIdsFieldTitle);
    std::vector<CPropertyPage*> pages;
    if (m_mode >= 2) {
        pages = {&m_filePage, &m_csvPage, &m_sqlPage};
        // A server database is named on the server page, a file on the file page.
        if (!m_presetServer.IsEmpty() && !m_presetPath.IsEmpty())
            m_sqlPage.m_database = m_presetPath;
        else if (!m_presetPath.IsEmpty())
            m_filePage.m_path = m_presetPath;
        m_filePage.m_header = m_firstRowHoldsNames;
    }
    if (m_mode >= 1)
        pages.push_back(&m_tablePage);
    pages.push_back(&m_fieldPage);
    // All pages point to the one m_title string, so it must not be reassigned after this loop.
    for (CPropertyPage* page : pages) {
        page->m_psp.dwFlags |= PSP_USETITLE;
        page->m_psp.pszTitle = m_title.GetString();
        AddPage(page);
    }
    SetTitle(m_title);
    SetWizardMode();
}

// An empty server leaves the server page's own name alone, but the keep flag is set either way.
// AddModePages reads m_presetServer, so call this before DoModal.
void CDBOpenSheet::SetPresetServer(const CString& server, int keepServerName)
{
    m_presetServer = server;
    if (!server.IsEmpty())
        m_sqlPage.m_server = server;
    m_sqlPage.m_keepServer = keepServerName;
}

INT_PTR CDBOpenSheet::DoModal()
{
    AddModePages();
    const INT_PTR result = CVxWizardSheet::DoModal();
    // Finish and OK are merged into IDOK and all other results become IDCANCEL, so callers have
    // one value to test.
    return result == ID_WIZFINISH || result == IDOK ? IDOK : IDCANCEL;
}

BOOL CDBOpenSheet::DestroyWindow()
{
    // The field page's preview document goes before the pages' windows.
    m_fieldPage.ClearRecordGrid();
    return CVxWizardSheet::DestroyWindow();
}

// ---- SQL Server sheet ----

IMPLEMENT_DYNAMIC(CDBSqlSheet, CVxWizardSheet)

CDBSqlSheet::CDBSqlSheet(CVxDoc* doc) : CVxWizardSheet(u""), m_document(doc) {}

CDBSqlSheet::~CDBSqlSheet()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

// The server page is the sheet's sole page and so has index 0. Its index tests then choose the
// stand-alone behaviour: a Finish button in place of Back and Next, and no look at a file page.
void CDBSqlSheet::AddSheetPage()
{
    if (m_pageAdded)
        return;
    m_pageAdded = true;
    ShowTitle(m_sqlPage, Title(kIdsOpenTitle), m_title);
    AddPage(&m_sqlPage);
    SetTitle(m_title);
    SetWizardMode();
}

INT_PTR CDBSqlSheet::DoModal()
{
    AddSheetPage();
    const INT_PTR result = CVxWizardSheet::DoModal();
    return result == ID_WIZFINISH || result == IDOK ? IDOK : IDCANCEL;
}

// ---- import page ----

IMPLEMENT_DYNAMIC(CDBImportPage, CLaunchPropertyPage)

CDBImportPage::CDBImportPage() : CLaunchPropertyPage(kIddImport) {}
CDBImportPage::~CDBImportPage() = default;

BOOL CDBImportPage::OnInitDialog()
{
    CLaunchPropertyPage::OnInitDialog();
    if (auto* icon = dynamic_cast<CStatic*>(GetDlgItem(int(kIdcImportIcon))))
        icon->SetIcon(LoadIcon(nullptr, kIdiImport));
    m_caption = std::make_unique<CHeadSignStaticText>();
    if (m_caption->SubclassOwnerDraw(kIdcImportCaption, this))
        m_caption->SetColor(kImportCaptionColor);
    CWnd* placeholder = GetDlgItem(IDC_IMPORT_GRID);
    QWidget* parent = GetWidget();
    if (!parent)
        return TRUE;
    CRect rect(0, 0, 380, 160);
    if (placeholder) {
        // The placeholder's position must be read before it is destroyed; the grid then takes its
        // place in the page's coordinates.
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        placeholder->DestroyWindow();
    }
    m_grid = new QTableWidget(parent);
    m_grid->setObjectName(QString::number(IDC_IMPORT_GRID));
    m_grid->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->hide();
    // A view does not take ownership of its delegate, so the grid is made its parent and deletes
    // it. The grid itself belongs to the page's widget.
    m_grid->setItemDelegate(new ImportChoiceDelegate(this, m_grid));
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->show();
    return TRUE;
}

CString CDBImportPage::CellText(int row, int column) const
{
    const QTableWidgetItem* item = m_grid ? m_grid->item(row, column) : nullptr;
    return item ? FromQ(item->text()) : CString();
}

bool CDBImportPage::OnBeforeEdit(int row, int column)
{
    // With three choice lists, rows 1 to 3 of column 1 can be edited. The test row >= 1 comes
    // first because row - 1 would otherwise wrap to a huge size_t.
    return column == 1 && row >= 1 && size_t(row - 1) < m_choices.size();
}

void CDBImportPage::SetChoice(int row, const CString& text)
{
    if (!m_grid || !OnBeforeEdit(row, 1))
        return;
    // Only a text of the row's list.
    for (const CString& choice : SplitAt(m_choices[size_t(row - 1)], u'|'))
        if (choice == text) {
            m_grid->setItem(row, 1, new QTableWidgetItem(ToQ(text)));
            return;
        }
}

// Rebuilds the grid from nothing at each activation, so earlier picks are dropped. False means
// there is no grid, document, control or readable record, and the page then refuses to open.
bool CDBImportPage::FillRows()
{
    if (!m_grid || !m_document)
        return false;
    CDBCtl* ctl = m_document->GetDBCtl();
    if (!ctl)
        return false;
    const std::vector<CString> headers = SplitAt(vx::LoadStringOrEmpty(kIdsImportHeaders), u',');
    const CString none = vx::LoadStringOrEmpty(kIdsNone);
    m_grid->clear();
    m_grid->setColumnCount(2);
    m_grid->setRowCount(1);
    for (int c = 0; c < 2; ++c) {
        auto* head = new QTableWidgetItem(size_t(c) < headers.size() ? ToQ(headers[size_t(c)]) : QString());
        head->setFlags(head->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(0, c, head);
        m_grid->setColumnWidth(c, kImportColumnPixels);
    }
    // The fields with their types; the label list's working columns are not offered.
    struct Field {
        CString name;
        long type = 0;
        bool updatable = false;
    };
    std::vector<Field> fields;
    const long count = ctl->GetFieldCount();
    if (m_document->IsLabelListMode()) {
        CStringArray names;
        GetLabelListFieldNames(names);
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            fields.push_back({names[i], ctl->GetFieldTypeByName(names[i]), true});
    } else {
        for (long i = 0; i < count; ++i)
            fields.push_back({ctl->GetFieldNameText(i), ctl->GetFieldType(i), ctl->IsFieldUpdatable(i) != 0});
    }
    // The old pairs and lists go before the file is read, so a failed read leaves none from an
    // earlier file behind.
    m_document->m_importFieldMap.RemoveAll();
    m_choices.clear();

    CStringList records;
    if (m_convertedPath.IsEmpty() || !ReadDelimitedTextFile(m_convertedPath, &records, m_delimiter) ||
        records.IsEmpty())
        return false;
    std::vector<std::vector<CString>> lines;
    for (POSITION pos = records.GetHeadPosition(); pos;)
        lines.push_back(SplitAt(records.GetNext(pos), u'\t'));
    // This refers into lines, which must not grow or be reassigned while columns is in use.
    const std::vector<CString>& columns = lines.front();

    int row = 1;
    for (const Field& f : fields) {
        if (!f.updatable)
            continue;
        const CString list = vx::dbwindow::ImportChoiceList(f.type, columns, lines, m_hasNames != 0, none);
        // Lists are added for updatable fields only, in step with the rows. With fields ID (not
        // updatable), Name and City, Name gets row 1 and m_choices[0], City row 2 and
        // m_choices[1].
        m_choices.push_back(list);
        // A field starts with the file column of exactly the same name, otherwise with the "none"
        // entry.
        CString shown = none;
        for (const CString& choice : SplitAt(list, u'|'))
            if (choice == f.name) {
                shown = choice;
                break;
            }
        m_grid->setRowCount(row + 1);
        auto* name = new QTableWidgetItem(ToQ(f.name));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(row, 0, name);
        m_grid->setItem(row, 1, new QTableWidgetItem(ToQ(shown)));
        ++row;
    }
    return true;
}

BOOL CDBImportPage::OnSetActive()
{
    // The text conversion settles the file, its separator and its header row.
    if (auto* sheet = dynamic_cast<CDBImportSheet*>(GetSheet())) {
        m_document = sheet->m_document;
        CDBCsvConvDlg& csv = sheet->m_csvPage;
        // As first page of its sheet, the conversion page writes no new file; when the delimiter
        // differs from the driver's, m_convertedPath is not set. The source file is then read
        // directly with the delimiter handed over.
        m_convertedPath = csv.m_convertedPath.IsEmpty() ? csv.m_sourcePath : csv.m_convertedPath;
        m_delimiter = csv.m_handedDelimiter ? csv.m_handedDelimiter : csv.ChosenDelimiter();
        m_hasNames = csv.m_fieldNamesFirst;
    }
    if (!FillRows())
        return FALSE;
    PostSheet(PSM_SETWIZBUTTONS, 0, LPARAM(PSWIZB_BACK | PSWIZB_FINISH));
    SetFinishButtonText();
    return CLaunchPropertyPage::OnSetActive();
}

// Writes one map entry for each field row, skipping the heading in row 0. A field left at "none"
// is stored with an empty column name, not left out.
BOOL CDBImportPage::OnWizardFinish()
{
    if (!m_document || !m_grid)
        return TRUE;
    const CString none = vx::LoadStringOrEmpty(kIdsNone);
    for (int r = 1; r < m_grid->rowCount(); ++r) {
        const CString column = CellText(r, 1);
        m_document->m_importFieldMap.SetAt(CellText(r, 0), column == none ? CString() : column);
    }
    return TRUE;
}

// ---- import sheet ----

IMPLEMENT_DYNAMIC(CDBImportSheet, CVxWizardSheet)

CDBImportSheet::CDBImportSheet(CDBDocEx* doc, const CString& path) : CVxWizardSheet(u""), m_path(path), m_document(doc)
{
}

CDBImportSheet::~CDBImportSheet()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CDBImportSheet::AddSheetPages()
{
    if (m_pagesAdded)
        return;
    m_pagesAdded = true;
    // The conversion page loads m_sourcePath as soon as it is activated at index 0, so the path
    // must be set before the sheet runs.
    m_csvPage.m_sourcePath = m_path;
    m_importPage.SetDBDocument(m_document);
    AddPage(&m_csvPage);
    AddPage(&m_importPage);
    SetWizardMode();
}

INT_PTR CDBImportSheet::DoModal()
{
    AddSheetPages();
    const INT_PTR result = CVxWizardSheet::DoModal();
    return result == ID_WIZFINISH || result == IDOK ? IDOK : IDCANCEL;
}

// On cancel, out is left untouched. The page members can still be read after DoModal because the
// sheet object is alive.
bool RunDBImportWizard(CDBDocEx* doc, const CString& path, vx::dbwindow::ImportChoice& out)
{
    CDBImportSheet sheet(doc, path);
    if (sheet.DoModal() != IDOK)
        return false;
    out.path = sheet.m_importPage.m_convertedPath;
    out.separator = sheet.m_importPage.m_delimiter;
    out.firstRowHoldsNames = sheet.m_importPage.m_hasNames;
    return true;
}

INT_PTR RunDBOpenSheet(CDBDocEx* doc, int mode)
{
    CDBMerge* merge = doc ? doc->GetMergeBinding() : nullptr;
    if (!merge || !merge->m_document)
        return IDCANCEL;
    CDBOpenSheet sheet(merge->m_document, mode);
    return sheet.DoModal();
}

// The keep-server choice is written back whatever the result, so a cancelled sheet also returns
// its current value.
INT_PTR RunDBSqlSheet(CVxDoc* label, VxSqlSheetRequest& request)
{
    CDBSqlSheet sheet(label);
    sheet.SetServerName(request.serverName);
    sheet.SetUseIntegratedSecurity(request.integratedSecurity ? 1 : 0);
    sheet.SetDatabaseName(request.databaseName);
    if (request.presetKeepServerName)
        sheet.SetSaveServerName(request.keepServerName);
    const INT_PTR result = sheet.DoModal();
    request.keepServerName = sheet.GetSaveServerName();
    return result;
}

void InstallDBSheets()
{
    vx::dbwindow::SetImportWizardRunner(&RunDBImportWizard);
    vx::dbwindow::SetOpenSheetRunner(&RunDBOpenSheet);
    SetSqlSheetRunner(&RunDBSqlSheet);
    vx::dbwindow::SetFileFolderMemory(
        [](int kind, const CString& path) { return GetInitialFileFolder(kind, path.GetString()); },
        [](int kind, const CString& path) { SetLastFileFolder(kind, path.GetString()); });
}

} // namespace vx::launcher
