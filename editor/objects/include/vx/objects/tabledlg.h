// The table page of the property sheet and the two cell size dialogs (templates in
// editor/resources/table.vxrc).
#pragma once
#include "vx/document/unitconv.h"
#include "vx/document/vxdlg.h"
#include "vx/objects/tableobj.h"
#include "vx/ui/commctl.h"

// Row and column counts and the two size switches of a table.
class CTableDlg : public CPropertyPageHelp {
    DECLARE_DYNAMIC(CTableDlg)
public:
    CTableDlg();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CSpinButtonCtrl m_rowSpin;
    CSpinButtonCtrl m_columnSpin;
    // Carries the page's values: its counts and switches are what the controls edit.
    CTableObj m_table{RECT{}};
};

// A cell length between a minimum and a maximum (tenths of a point), typed in the display
// unit: a typed value is taken 1.5 s after the last key while the edit has the focus, or when
// the edit loses it.
class CTableCellSizeDlg : public CDialogHelp {
    DECLARE_DYNAMIC(CTableCellSizeDlg)
public:
    CTableCellSizeDlg(UINT templateId, int editId, int spinId, int minimum, int maximum, int value, CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnTimer(UINT_PTR id);
    // The edit's text taken as the value (clamped), the edit and the up-down shown again.
    void CommitEdit();
    // Whether the typed entry still has the focus when the wait is over.
    virtual BOOL EditHasFocus() const;

    CSpinButtonCtrl m_spin;
    CWnd* m_edit = nullptr;
    int m_editId;
    int m_spinId;
    UINT_PTR m_timer = 0;
    int m_maximum;
    int m_minimum;
    int m_value;
    CUnitConv m_unit;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Show(BOOL spin);
    BOOL m_showing = FALSE;
};

class CTableCellWidthDlg : public CTableCellSizeDlg {
public:
    CTableCellWidthDlg(int minimum, int maximum, int value, CWnd* parent = nullptr)
        : CTableCellSizeDlg(22052, 22110, 22111, minimum, maximum, value, parent)
    {
    }
};

class CTableCellHeightDlg : public CTableCellSizeDlg {
public:
    CTableCellHeightDlg(int minimum, int maximum, int value, CWnd* parent = nullptr)
        : CTableCellSizeDlg(22051, 22090, 22091, minimum, maximum, value, parent)
    {
    }
};

// The dialogs the table runs unless others are installed (vx::SetTableCellSizeDialog,
// vx::SetTablePropertiesDialog).
int VxRunTableCellSizeDialog(BOOL height, int minimum, int maximum, int value);
BOOL VxRunTablePropertySheet(CTableObj& table);
