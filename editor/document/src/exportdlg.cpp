/*
 * Offers the export formats of one static table in a list box and remembers the one confirmed.
 * OnInitDialog stores each item's table row as item data, because formats can be left out and list
 * positions then differ from table rows. Later steps go through GetSelectedRow to get back to the
 * table: OnSelChange for the description and check boxes, OnOK for the string id to remember. That
 * id lives in a process-wide variable, so the next dialog can open on the same format.
 */
#include "vx/document/exportdlg.h"

#include "vx/document/filehelpers.h"
#include "vx/ui/res.h"

const VxExportFormat ExportFormatTable[VX_EXPORT_FORMAT_COUNT] = {
    {VX_EXPORT_FORM_IMAGE, 2, u"bmp", true, true},
    {VX_EXPORT_FORM_PARTS, 3, u"lbp", true, false},
    {VX_EXPORT_FORM_STYLE_TEMPLATE, 4, u"lbx", false, false},
    {VX_EXPORT_FORM_TEMPLATE, 5, u"lbx", false, false},
    {VX_EXPORT_FORM_IMAGE_LAYOUT, 0, u"lbi", false, false},
    {VX_EXPORT_FORM_TDX, 0, u"tdx", false, false},
    {VX_EXPORT_FORM_CSV, 1, u"csv", false, false},
};

const VxExportFormat* FindExportFormat(UINT stringId)
{
    for (const VxExportFormat& row : ExportFormatTable)
        if (row.stringId == stringId)
            return &row;
    return nullptr;
}

namespace {

UINT g_rememberedForm = 0;

// The line of a form's string: 0 the description, 1 the short name.
bool FormText(UINT stringId, int line, CString& out)
{
    CString text;
    if (!vx::LoadString(text, stringId))
        return false;
    const int lf = text.Find(u'\n');
    if (line == 0)
        out = lf < 0 ? text : text.Left(lf);
    else
        out = lf < 0 ? CString() : text.Mid(lf + 1);
    return true;
}

} // namespace

namespace vx {
UINT GetRememberedExportForm() { return g_rememberedForm; }
void SetRememberedExportForm(UINT stringId) { g_rememberedForm = stringId; }
} // namespace vx

IMPLEMENT_DYNAMIC(CFileExportDlg, CDialogHelp)

BEGIN_MESSAGE_MAP(CFileExportDlg, CDialogHelp)
    ON_LBN_SELCHANGE(VX_IDC_EXPORT_LIST, OnSelChange)
END_MESSAGE_MAP()

CFileExportDlg::CFileExportDlg(CWnd* parent) : CDialogHelp(VX_IDD_FILE_EXPORT, parent)
{
    m_libraryInstalled = IsLibraryProgramInstalled();
    m_printerTemplates = m_libraryInstalled;
}

void CFileExportDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogHelp::DoDataExchange(pDX);
    DDX_Control(pDX, VX_IDC_EXPORT_LIST, m_list);
    DDX_Check(pDX, VX_IDC_EXPORT_PRINTER_RES, m_printerResolution);
    DDX_Check(pDX, VX_IDC_EXPORT_SELECTED, m_selectedOnly);
}

BOOL CFileExportDlg::OnInitDialog()
{
    // Must be set before the base call, which copies the members into the check boxes through
    // DoDataExchange.
    m_selectedOnly = m_objectsSelected ? BST_CHECKED : BST_UNCHECKED;
    CDialogHelp::OnInitDialog();
    UINT wanted = vx::GetRememberedExportForm();
    if (wanted == 0)
        wanted = (m_libraryInstalled && m_printerTemplates) ? VX_EXPORT_FORM_TDX : VX_EXPORT_FORM_IMAGE;
    int selected = -1;
    for (int row = 0; row < VX_EXPORT_FORMAT_COUNT; ++row) {
        const UINT id = ExportFormatTable[row].stringId;
        const bool csv = id == VX_EXPORT_FORM_CSV;
        // CSV and the other formats are switched on separately; TDX also needs the library
        // program.
        if ((!csv && !m_offerNonCsv) || (csv && !m_offerCsv) || (id == VX_EXPORT_FORM_TDX && !m_libraryInstalled))
            continue;
        CString name;
        if (!FormText(id, 1, name))
            continue;
        const int item = m_list.AddString(name);
        if (item < 0)
            continue;
        m_list.SetItemData(item, DWORD_PTR(row));
        if (id == wanted)
            selected = item;
    }
    // A form that is not offered this time gives way to the first one listed.
    if (selected < 0 && m_list.GetCount() > 0)
        selected = 0;
    // SetCurSel sends no LBN_SELCHANGE, so OnSelChange is called by hand to bring the description
    // and the boxes in line.
    m_list.SetCurSel(selected);
    OnSelChange();
    return TRUE;
}

int CFileExportDlg::GetSelectedRow() const
{
    const int item = m_list.GetSafeHwnd() ? m_list.GetCurSel() : -1;
    if (item < 0)
        return -1;
    // An error from GetItemData is LB_ERR, which becomes a huge unsigned number and fails the
    // range check.
    const DWORD_PTR row = m_list.GetItemData(item);
    return row < DWORD_PTR(VX_EXPORT_FORMAT_COUNT) ? int(row) : -1;
}

void CFileExportDlg::OnSelChange()
{
    const int row = GetSelectedRow();
    const VxExportFormat* format = row >= 0 ? &ExportFormatTable[row] : nullptr;
    CString description;
    if (format)
        FormText(format->stringId, 0, description);
    SetDlgItemText(VX_IDC_EXPORT_DESCRIPTION, description);
    if (CWnd* box = GetDlgItem(VX_IDC_EXPORT_SELECTED))
        box->EnableWindow(m_objectsSelected && format && format->selectionBox);
    if (CWnd* box = GetDlgItem(VX_IDC_EXPORT_PRINTER_RES))
        box->EnableWindow(format && format->printerResolutionBox);
}

void CFileExportDlg::OnOK()
{
    // With nothing selected the dialog stays open and nothing is remembered.
    const int row = GetSelectedRow();
    if (row < 0)
        return;
    if (!UpdateData(TRUE))
        return;
    vx::SetRememberedExportForm(ExportFormatTable[row].stringId);
    EndDialog(IDOK);
}
