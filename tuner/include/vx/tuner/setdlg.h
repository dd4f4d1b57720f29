// The settings dialogs: the main dialog with the printer's settings, the communication dialog,
// the date and time field that stops following the clock once the user touched it, and the
// functions that fill controls from the resource library's list strings.
#pragma once

#include "vx/tuner/settingscmd.h"
#include "vx/ui/checklist.h"
#include "vx/ui/commctl.h"
#include "vx/ui/datetimectrl.h"
#include "vx/ui/dlg.h"

#include <cstdint>
#include <initializer_list>

class CVxDateTimeCtrl : public CDateTimeCtrl {
public:
    bool modified = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnDateTimeChange() override { modified = true; }
    void OnDropDown() override { modified = true; }
};

// List strings "text|number|text|number...": the texts become the items in order, each number
// the item data of the text before it (0 when missing). Never sorted.
void FillComboFromString(CComboBox& box, UINT stringId);
void FillListFromString(CCheckListBox& list, UINT stringId);
// The last item whose data equals the number, else item 0.
void SelectComboByData(CComboBox& box, DWORD number);
// Checks the items whose data shares a bit with the number.
void CheckListByBits(CCheckListBox& list, DWORD number);
DWORD SumCheckedData(const CCheckListBox& list);
DWORD OrCheckedDataLowBytes(const CCheckListBox& list);
// The selected item's data; 0 without a selection.
DWORD GetSelectedItemData(const CComboBox& box);
// Range strings "low|high".
bool ReadRangeString(UINT stringId, int& low, int& high);
void SetSpinRangeFromString(CSpinButtonCtrl& spin, UINT stringId);
void SetDateRangeFromString(CDateTimeCtrl& date, UINT stringId);
// The edit's text checked against the range (see the .cpp); the previous text is shared.
void ValidateEditInt(CEdit& edit, int low, int high);
void ResetEditIntHistory();
// The number in the field; a blank field or a lone "-" gives lastValid.
int ReadEditInt(const CEdit& edit, int lastValid);
// A blank field or a lone "-" shows lastValid again.
void RestoreEditInt(CEdit& edit, int lastValid);
// Two bytes, high byte first, and the number.
uint16_t SwapToNumber16(const uint8_t* bytes);
void PutNumber16(uint16_t number, uint8_t* bytes);

class CVxSetDlg_Com : public CDialog {
public:
    explicit CVxSetDlg_Com(CWnd* pParent = nullptr);

    SettingsStatus m_status;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void ShowValues(bool defaults);
    void StoreControls();
    // b into BaudRate, then x into CommOptions of the record.
    int ReadItemsFromPrinter();
    // fromLists: the lists' choices, else the record's values.
    int WriteItemsToPrinter(bool fromLists);
    int WriteBaudRateItem(bool fromLists);
    int WriteCommOptionsItem(bool fromLists);

    void OnWriteToPrinter();
    void OnDefaults();

    CComboBox m_baudRate, m_bitLength, m_parity, m_busyControl;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()
};

class CVxSetDlg : public CDialog {
public:
    explicit CVxSetDlg(CWnd* pParent = nullptr);
    ~CVxSetDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void ShowValues(bool defaults);
    void StoreControls();
    int ReadItemsFromPrinter(uint32_t timeoutMs);
    int WriteItemsToPrinter(uint32_t timeoutMs);
    int QueryItemAttributes(uint32_t timeoutMs);
    // The printer the read works on: the only one of the program's id, or the one the user
    // chooses among several; empty when none or cancelled.
    CString ChoosePrinterName();

    void OnDefaults();
    void OnCommunication();
    void OnWriteToPrinter();
    void OnReadFromPrinter();
    void OnTimer(UINT_PTR nIDEvent);
    void OnLcdChange();
    void OnLcdKillFocus();
    void OnPaint() override;
    void OnDestroy();

    // The clock record to write: format, year % 100, month, day, hour, minute (0xFF for a
    // part its field cannot give).
    void BuildClockRecord(uint8_t record[6]) const;

    CComboBox m_presetTemplate, m_keyLock, m_language, m_unit, m_commandMode;
    CCheckListBox m_cutOption;
    CVxDateTimeCtrl m_date, m_time;
    CEdit m_lcd;
    CSpinButtonCtrl m_lcdSpin;
    int m_clockFormat = 1;
    int m_lastValidLcd = 0;
    SettingsStatus m_status;
    // Lends its status copy and item steps to the reads and writes of all settings.
    CVxSetDlg_Com m_comHidden;
    // Shown by the Communication button.
    CVxSetDlg_Com m_comShown;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    struct RoleServer;
    std::unique_ptr<RoleServer> m_server;
    std::unique_ptr<CBitmap> m_header;
};

// A key-down of Enter while the focus is on none of the controls that take it: the dialogs
// swallow it.
bool IsSwallowedEnter(const CWnd& dlg, const MSG* pMsg, std::initializer_list<int> takers);
// Shows a message by id with the printer name as its argument.
int ShowPrinterMessage(UINT id, const CString& printerName, UINT icon);
