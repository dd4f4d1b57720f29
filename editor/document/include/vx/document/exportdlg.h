// The export dialog: the user picks one of the seven other forms the active page can be saved
// in; the label's Export command (CVxView::OnFileExport, vx/view) asks for the file and hands the
// work to that form's writer.
#pragma once
#include "vx/document/vxdlg.h"

// Dialog template and controls.
constexpr UINT VX_IDD_FILE_EXPORT = 2600;
constexpr int VX_IDC_EXPORT_LIST = 2610;
constexpr int VX_IDC_EXPORT_DESCRIPTION = 2611;
constexpr int VX_IDC_EXPORT_PRINTER_RES = 2612;
constexpr int VX_IDC_EXPORT_SELECTED = 2613;
// The file dialog's title.
constexpr UINT VX_IDS_EXPORT_TITLE = 2700;

// The forms' string ids (a description, a line feed, the short name).
constexpr UINT VX_EXPORT_FORM_IMAGE = 2701;
constexpr UINT VX_EXPORT_FORM_PARTS = 2702;
constexpr UINT VX_EXPORT_FORM_TEMPLATE = 2703;
constexpr UINT VX_EXPORT_FORM_STYLE_TEMPLATE = 2704;
constexpr UINT VX_EXPORT_FORM_IMAGE_LAYOUT = 2705;
constexpr UINT VX_EXPORT_FORM_TDX = 2706;
constexpr UINT VX_EXPORT_FORM_CSV = 2707;

struct VxExportFormat {
    UINT stringId;
    int folderKind; // of the known-folder lookup
    const char16_t* extension;
    bool selectionBox;
    bool printerResolutionBox;
};
constexpr int VX_EXPORT_FORMAT_COUNT = 7;
// The rows in the order the dialog lists them.
extern const VxExportFormat ExportFormatTable[VX_EXPORT_FORMAT_COUNT];
// The row of a string id, or null.
const VxExportFormat* FindExportFormat(UINT stringId);

namespace vx {
// The form chosen last (its string id; 0 before the first OK), shared by every document.
UINT GetRememberedExportForm();
void SetRememberedExportForm(UINT stringId);
} // namespace vx

class CFileExportDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CFileExportDlg)
public:
    explicit CFileExportDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The selected row's index in the table, or -1.
    int GetSelectedRow() const;

    // Options, set by the caller before DoModal.
    BOOL m_offerNonCsv = TRUE;
    BOOL m_objectsSelected = FALSE;
    BOOL m_offerCsv = FALSE;
    BOOL m_libraryInstalled = FALSE;
    BOOL m_printerTemplates = FALSE;

    CListBox m_list;
    // Check boxes 2612 (the printer's resolution) and 2613 (only the selected objects).
    int m_printerResolution = BST_UNCHECKED;
    int m_selectedOnly = BST_UNCHECKED;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSelChange();
    DECLARE_MESSAGE_MAP()
};
