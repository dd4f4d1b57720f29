// The dialogs opened from the option pages: the priority of the import formats (button 1088)
// and the registration in the label library (button 1029). Both change only the page's copy.
#pragma once
#include "vx/document/vxdlg.h"
#include "vx/launcher/optionpages.h"
#include "vx/ui/ctl.h"

class QWidget;

namespace vx::launcher {

constexpr UINT kIddOptionImport2 = 1007;
constexpr UINT kIddOptionStacker = 1008;

// The parent's notification (WM_COMMAND code) when the user changes a row's check.
constexpr UINT kCheckListChanged = 40;

// A list box whose rows carry a check box (every row added is unchecked).
class COptionCheckList : public CListBox {
    DECLARE_DYNAMIC(COptionCheckList)
public:
    int GetCheck(int row) const;
    // Changing a check from here does not notify the parent.
    void SetCheck(int row, int check);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    bool m_bSetting = false;
};

// Check list 1160: one row per format in priority order, checked when it is used.
class COptionImport2 : public CDialogHelp {
public:
    explicit COptionImport2(FormatOrder& order, CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnUp();
    void OnDown();
    void OnDefault();
    void OnCheckChanged();

    COptionCheckList m_list;

private:
    void Fill(const FormatOrder& order);
    // Moves the row to the place, keeping its text, data and check, and selects it.
    void MoveRow(int from, int to);
    FormatOrder& m_order;
    DECLARE_MESSAGE_MAP()
};

// Check list 1180: when printing (bit 0), saving (bit 1) and closing (bit 2).
class COptionStacker : public CDialogHelp {
public:
    explicit COptionStacker(DWORD value, CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnReset();

    DWORD m_value;
    COptionCheckList m_list;

private:
    void Fill();
    DECLARE_MESSAGE_MAP()
};

// The first line of the string naming the import format (1..7); empty for any other number.
CString ImportFormatName(int format);

} // namespace vx::launcher
