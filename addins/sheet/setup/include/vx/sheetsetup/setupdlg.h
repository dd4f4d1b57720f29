// The spreadsheet add-in's setup dialog (template 1023 of libVxSheetHookRes.so), run by the
// dialog program VxSheetSetup for the office extension: the layout text with the grid's
// column tags, the preview of the first row, the code column and the two check boxes.
#pragma once
#include "vx/addin/sheetcells.h"
#include "vx/ui/ctl.h"
#include "vx/ui/dlg.h"

namespace vx::sheetsetup {

constexpr UINT IDD_SHEET_SETUP = 1023;
constexpr int IDC_DESIGN = 1010;
constexpr int IDC_COLUMNS = 1011;
constexpr int IDC_INSERT = 1012;
constexpr int IDC_CLEAR = 1013;
constexpr int IDC_PREVIEW = 1014;
constexpr int IDC_REUSE = 1015;
constexpr int IDC_CODECOLUMN = 1016;
constexpr int IDC_TRIM = 1018;

class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(vx::addin::CSheetCells& cells, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void OnChangeLayout();
    void OnSelChangeColumns();
    void OnInsertColumns();
    void OnClearLayout();
    void OnRemoveBlankLines();

    // The layout text the dialog was closed with.
    const CString& GetLayoutText() const { return m_layout; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    CString m_layout;
    BOOL m_lastSetup = FALSE;
    BOOL m_removeBlank = FALSE;
    vx::addin::CSheetCells& m_cells;
};

} // namespace vx::sheetsetup
