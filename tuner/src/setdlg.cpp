// The settings dialog and the communication dialog.
#include "vx/tuner/setdlg.h"

#include "vx/base/codepage.h"
#include "vx/gdi/dc.h"
#include "vx/gdi/gdiobj.h"
#include "vx/ipc/server.h"
#include "vx/transfer/portclient.h"
#include "vx/tuner/settingsfile.h"
#include "vx/tuner/tunerapp.h"
#include "vx/tuner/tunerres.h"
#include "vx/ui/imagelist.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <charconv>
#include <cstring>

using vx::port::kPortDone;

namespace {

// The entries of a list string, split at '|'.
std::vector<CString> SplitList(UINT stringId)
{
    // The text alternates caption and number, so "A|1|B|2" gives the four entries A, 1, B, 2. An
    // empty or missing string gives no entries at all, while a bar at the very end adds one empty
    // last entry.
    std::vector<CString> parts;
    const CString s = vx::LoadStringOrEmpty(stringId);
    if (s.IsEmpty())
        return parts;
    int start = 0;
    for (;;) {
        const int bar = s.Find(u'|', start);
        if (bar < 0) {
            parts.push_back(s.Mid(start));
            break;
        }
        parts.push_back(s.Mid(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

// A decimal number as the list strings hold it; 0 for anything else.
long Decimal(const CString& text)
{
    // Trim changes its string in place, so it works on a copy of the argument.
    const std::string s = vx::ToUtf8(CString(text).Trim().GetString());
    long v = 0;
    const char* b = s.c_str();
    // from_chars takes a minus but no plus sign, so a leading plus is skipped by hand. When there
    // are no digits or the number overflows, v keeps its 0. Parsing stops at the first other
    // character, so "12x" gives 12.
    if (*b == '+')
        ++b;
    std::from_chars(b, s.c_str() + s.size(), v);
    return v;
}

// Fills a combo box or a check list from a list string: entries at even positions become lines,
// and the number after each one becomes that line's item data. The selection helpers below find
// and combine lines by this data, so the captions can be translated freely.
template <typename Box>
void FillFromString(Box& box, UINT stringId)
{
    const std::vector<CString> parts = SplitList(stringId);
    int item = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i % 2 == 0) {
            // The number goes to the index AddString returns, which need not be the end of the
            // list if the box sorts. A caption with no number after it keeps 0, and a number whose
            // caption could not be added is dropped.
            item = box.AddString(parts[i]);
            if (item >= 0)
                box.SetItemData(item, 0);
        } else if (item >= 0) {
            // Going through DWORD gives negative numbers their 32-bit pattern, the form
            // SelectComboByData compares: -1 is kept as 0xFFFFFFFF.
            box.SetItemData(item, DWORD_PTR(DWORD(Decimal(parts[i]))));
        }
    }
}

// The last text ValidateEditInt accepted, which it puts back when a change is refused. One value
// is shared by all callers, so it fits one validated edit field at a time.
CString g_previousEditText;
// Set while ValidateEditInt puts the old text back, because that change can raise the edit's
// change notification and lead into the same function again.
bool g_validating = false;

bool IsBlankOrMinus(const CString& t) { return t.IsEmpty() || t == CString(u"-"); }

CString FormatInt(long long v)
{
    CString s;
    s.Format(u"%lld", v);
    return s;
}

} // namespace

// ---- control functions

bool IsSwallowedEnter(const CWnd& dlg, const MSG* pMsg, std::initializer_list<int> takers)
{
    if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_RETURN)
        return false;
    // Enter is let through when the focus is on one of the takers, typically buttons that it
    // should press. Anywhere else, or with no focus at all, the key is reported as swallowed, so
    // that Enter in a field does not set off the dialog's default action, which in the
    // communication dialog would write to the printers.
    CWnd* focus = CWnd::GetFocus();
    for (int id : takers)
        if (CWnd* item = dlg.GetDlgItem(id); focus && item == focus)
            return false;
    return true;
}

void FillComboFromString(CComboBox& box, UINT stringId) { FillFromString(box, stringId); }

void FillListFromString(CCheckListBox& list, UINT stringId) { FillFromString(list, stringId); }

void SelectComboByData(CComboBox& box, DWORD number)
{
    // Searching from the end means that the last of several lines with the same number wins. A
    // number that no line carries selects the first line, so the list then shows a value other
    // than the one asked for. Callers that may meet an empty list check GetCount first.
    for (int i = box.GetCount() - 1; i >= 0; --i) {
        if (DWORD(box.GetItemData(i)) == number) {
            box.SetCurSel(i);
            return;
        }
    }
    box.SetCurSel(0);
}

void CheckListByBits(CCheckListBox& list, DWORD number)
{
    // A line is checked when it shares at least one bit with the number: for number 5, lines with
    // data 1 and 4 are checked and a line with data 2 is not. A line whose data is 0 is never
    // checked.
    for (int i = 0; i < list.GetCount(); ++i)
        list.SetCheck(i, (DWORD(list.GetItemData(i)) & number) ? BST_CHECKED : BST_UNCHECKED);
}

DWORD SumCheckedData(const CCheckListBox& list)
{
    DWORD sum = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetCheck(i) == BST_CHECKED)
            sum += DWORD(list.GetItemData(i));
    return sum;
}

DWORD OrCheckedDataLowBytes(const CCheckListBox& list)
{
    DWORD bits = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetCheck(i) == BST_CHECKED)
            bits |= DWORD(list.GetItemData(i)) & 0xFF;
    return bits;
}

DWORD GetSelectedItemData(const CComboBox& box)
{
    // With nothing selected the index is negative and the result is 0, which callers cannot tell
    // from a line whose number is 0.
    const int sel = box.GetCurSel();
    return sel < 0 ? 0 : DWORD(box.GetItemData(sel));
}

bool ReadRangeString(UINT stringId, int& low, int& high)
{
    const std::vector<CString> parts = SplitList(stringId);
    // On failure low and high are left untouched, so callers can keep their own values or skip
    // setting a range.
    if (parts.size() < 2)
        return false;
    low = int(Decimal(parts[0]));
    high = int(Decimal(parts[1]));
    return true;
}

void SetSpinRangeFromString(CSpinButtonCtrl& spin, UINT stringId)
{
    int low = 0, high = 0;
    if (ReadRangeString(stringId, low, high))
        spin.SetRange32(low, high);
}

void SetDateRangeFromString(CDateTimeCtrl& date, UINT stringId)
{
    int first = 0, last = 0;
    if (!ReadRangeString(stringId, first, last))
        return;
    // The fields are year, month, day of week, day, then the time. The range runs from 1 January
    // of the first year to the last second of 31 December of the last year.
    SYSTEMTIME lo{WORD(first), 1, 0, 1, 0, 0, 0, 0};
    SYSTEMTIME hi{WORD(last), 12, 0, 31, 23, 59, 59, 0};
    date.SetRange(&lo, &hi);
}

// Called when the settings dialog opens, so that a refused first entry cannot bring back text from
// an earlier dialog.
void ResetEditIntHistory() { g_previousEditText.Empty(); }

// A text other than blank and "-" must be exactly the decimal form of its number within the
// range; a lone "-" only when the range reaches below 0. Anything else gets the previous text
// back.
void ValidateEditInt(CEdit& edit, int low, int high)
{
    if (g_validating)
        return;
    CString text;
    edit.GetWindowText(text);
    bool ok = true;
    if (text == CString(u"-")) {
        ok = low < 0;
    } else if (!text.IsEmpty()) {
        const std::string s = vx::ToUtf8(text.GetString());
        long long v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // Four things must hold: the number parses, nothing follows it, writing it out again gives
        // the same text, and it lies in the range. The comparison with the written form refuses
        // "007" and "-0", which parse but would be written as "7" and "0".
        ok = r.ec == std::errc() && r.ptr == s.data() + s.size() && FormatInt(v) == text && v >= low && v <= high;
    }
    if (!ok) {
        g_validating = true;
        edit.SetWindowText(g_previousEditText);
        g_validating = false;
        // The text is read again so that the history holds what the field really shows after the
        // restore.
        edit.GetWindowText(text);
    }
    g_previousEditText = text;
}

int ReadEditInt(const CEdit& edit, int lastValid)
{
    // While the field is blank or holds a lone minus there is no number yet, so the caller's last
    // valid one stands in. This lets a write started in the middle of typing still send a usable
    // value.
    CString text;
    edit.GetWindowText(text);
    if (IsBlankOrMinus(text))
        return lastValid;
    return int(Decimal(text));
}

void RestoreEditInt(CEdit& edit, int lastValid)
{
    // Completes an unfinished entry when the user leaves the field. A text that already holds a
    // number is not touched.
    CString text;
    edit.GetWindowText(text);
    if (IsBlankOrMinus(text))
        edit.SetWindowText(FormatInt(lastValid));
}

// Joins two bytes, high byte first, as the printer sends them: 0x01 0x38 gives 312. PutNumber16 is
// the inverse.
uint16_t SwapToNumber16(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }

void PutNumber16(uint16_t number, uint8_t* bytes)
{
    bytes[0] = uint8_t(number >> 8);
    bytes[1] = uint8_t(number & 0xFF);
}

int ShowPrinterMessage(UINT id, const CString& printerName, UINT icon)
{
    // The string resource itself is the format and gets the printer name as its one argument, so a
    // translated text must not contain further placeholders.
    CString text;
    text.Format(vx::LoadStringOrEmpty(id).GetString(), printerName.GetString());
    return AfxMessageBox(text, MB_OK | icon);
}

// ---- the date and time field

LRESULT CVxDateTimeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A digit typed (the number pad's too) means the user takes the field over.
    if (message == WM_KEYDOWN && ((wParam >= '0' && wParam <= '9') || (wParam >= 0x60 && wParam <= 0x69)))
        modified = true;
    return CDateTimeCtrl::WindowProc(message, wParam, lParam);
}

// ---- the communication dialog

BEGIN_MESSAGE_MAP(CVxSetDlg_Com, CDialog)
    ON_BN_CLICKED(IDOK, OnWriteToPrinter)
    ON_BN_CLICKED(IDC_WRITE, OnWriteToPrinter)
    ON_BN_CLICKED(IDC_DEFAULTS, OnDefaults)
END_MESSAGE_MAP()

CVxSetDlg_Com::CVxSetDlg_Com(CWnd* pParent) : CDialog(IDD_COMMUNICATION, pParent) {}

// Binds the list members to their controls. CDialog::OnInitDialog runs this exchange, so the lists
// can be filled only after that call.
void CVxSetDlg_Com::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BAUDRATE, m_baudRate);
    DDX_Control(pDX, IDC_BITLENGTH, m_bitLength);
    DDX_Control(pDX, IDC_PARITY, m_parity);
    DDX_Control(pDX, IDC_BUSYCONTROL, m_busyControl);
}

BOOL CVxSetDlg_Com::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillComboFromString(m_baudRate, IDS_LIST_BAUDRATE);
    FillComboFromString(m_bitLength, IDS_LIST_BITLENGTH);
    FillComboFromString(m_parity, IDS_LIST_PARITY);
    FillComboFromString(m_busyControl, IDS_LIST_BUSYCONTROL);
    // The lists must be filled by now, because showing a value means finding the line that carries
    // its number.
    ShowValues(false);
    return TRUE;
}

// Selects the lines for the defaults or for the shared record. The record itself is not changed,
// so defaults that are shown but never written are gone when the dialog closes.
void CVxSetDlg_Com::ShowValues(bool defaults)
{
    const PrinterSettingValues& v = GetPrinterSettingValues();
    // The default resource holds the full baud rate, while the record and the list numbers count
    // hundreds: 9600 becomes 96. Integer division turns 31250 into 312, the form the record uses.
    if (m_baudRate.GetCount() > 0)
        SelectComboByData(m_baudRate, DWORD(defaults ? LoadResourceInt(IDS_DEF_BAUDRATE) / 100 : v.BaudRate));
    if (m_bitLength.GetCount() > 0)
        SelectComboByData(m_bitLength, defaults ? (LoadResourceInt(IDS_DEF_BITLENGTH) != 0 ? 1 : 0) : (v.CommOptions & 1));
    if (m_parity.GetCount() > 0) {
        // The resource numbers the parity 0, 1 or other, and the list uses the option bits 0, 2
        // and 4. For a record value with both parity bits set, bit 2 wins, so 6 selects the line
        // with 4.
        const int p = LoadResourceInt(IDS_DEF_PARITY);
        SelectComboByData(m_parity, defaults ? DWORD(p == 0 ? 0 : p == 1 ? 2 : 4)
                                             : DWORD((v.CommOptions & 4) ? 4 : (v.CommOptions & 2)));
    }
    if (m_busyControl.GetCount() > 0)
        SelectComboByData(m_busyControl,
                          defaults ? (LoadResourceInt(IDS_DEF_BUSYCONTROL) != 0 ? 8 : 0) : DWORD(v.CommOptions & 8));
}

void CVxSetDlg_Com::StoreControls()
{
    PrinterSettingValues& v = GetPrinterSettingValues();
    // The three option lists carry separate bits of one byte, so OR joins them: bit length 1,
    // parity 2 and busy control 8 give 11.
    v.BaudRate = int(GetSelectedItemData(m_baudRate));
    v.CommOptions = int(GetSelectedItemData(m_bitLength) | GetSelectedItemData(m_parity) |
                        GetSelectedItemData(m_busyControl));
}

int CVxSetDlg_Com::ReadItemsFromPrinter()
{
    // The time-out comes from m_status, so the caller must have put the printer's current status
    // there first. The values go straight into the shared record and not through the lists, which
    // lets this run on a dialog object that has no window.
    const uint32_t t = m_status.ItemTimeout();
    PrinterSettingValues& v = GetPrinterSettingValues();
    uint8_t baud[2] = {};
    if (const int rc = ReadBaudRate(baud, t, 0); rc != kPortDone)
        return rc;
    // Stored before the options are asked for, so the record keeps the new baud rate even when the
    // next read fails.
    v.BaudRate = SwapToNumber16(baud);
    uint8_t options = 0;
    if (const int rc = ReadCommOptions(&options, t, 0); rc != kPortDone)
        return rc;
    v.CommOptions = options;
    return kPortDone;
}

int CVxSetDlg_Com::WriteBaudRateItem(bool fromLists)
{
    // With fromLists the value comes from the open dialog's lists, otherwise from the shared
    // record. The settings dialog uses the second form on its hidden communication dialog, whose
    // list controls do not exist.
    const DWORD baud = fromLists ? GetSelectedItemData(m_baudRate) : DWORD(GetPrinterSettingValues().BaudRate);
    uint8_t bytes[2] = {};
    PutNumber16(uint16_t(baud), bytes);
    return WriteBaudRate(bytes, m_status.ItemTimeout());
}

int CVxSetDlg_Com::WriteCommOptionsItem(bool fromLists)
{
    const DWORD options = fromLists ? (GetSelectedItemData(m_bitLength) | GetSelectedItemData(m_parity) |
                                       GetSelectedItemData(m_busyControl))
                                    : DWORD(GetPrinterSettingValues().CommOptions);
    return WriteCommOptions(uint8_t(options), m_status.ItemTimeout());
}

int CVxSetDlg_Com::WriteItemsToPrinter(bool fromLists)
{
    // The options are sent only after the baud rate was written and confirmed, and the first
    // failing code is what the caller gets.
    if (const int rc = WriteBaudRateItem(fromLists); rc != kPortDone)
        return rc;
    return WriteCommOptionsItem(fromLists);
}

void CVxSetDlg_Com::OnWriteToPrinter()
{
    std::vector<std::string> names;
    // Without the application object the program's one supported id is used, so the dialog still
    // finds its printers.
    const DWORD id = GetTunerApp() ? GetTunerApp()->GetPrinterId() : kSupportedPrinterId;
    for (const CString& n : PrinterNamesForId(id))
        names.push_back(vx::ToAnsi(n.GetString()));
    SettingsSteps steps;
    // m_status is handed to WriteAllSettings below, which fills it for the printer in turn, so the
    // item writes can take their time-out from it. No mainItems step is set, as this sequence
    // leaves the printer part out.
    steps.commItems = [this](uint32_t, const SettingsStatus&) { return WriteItemsToPrinter(true); };
    // The record takes over the lists' values only after a successful write. The flag makes
    // SaveSettingsFile include the communication part.
    steps.done = [this] {
        StoreControls();
        GetPrinterSettingValues().CommunicationPartWritten = true;
    };
    WriteAllSettings(names, m_status, steps, true, [](const std::string& name, SettingsOutcome outcome, int code) {
        const CString printer(vx::FromAnsi(name).c_str());
        switch (outcome) {
        case SettingsOutcome::NoAnswer: ShowPrinterMessage(IDS_NO_ANSWER, printer, MB_ICONSTOP); break;
        case SettingsOutcome::WriteFailed: ShowPrinterMessage(IDS_WRITE_FAILED, printer, MB_ICONSTOP); break;
        case SettingsOutcome::WriteDone: ShowPrinterMessage(IDS_WRITE_DONE, printer, MB_ICONINFORMATION); break;
        default: ShowPrinterMessage(IDS_NOT_REACHABLE, printer, MB_ICONSTOP); break;
        }
        (void)code;
    });
}

void CVxSetDlg_Com::OnDefaults() { ShowValues(true); }

BOOL CVxSetDlg_Com::PreTranslateMessage(MSG* pMsg)
{
    if (IsSwallowedEnter(*this, pMsg, {IDC_WRITE, IDCANCEL, IDC_DEFAULTS}))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// ---- the settings dialog

// The role a second start finds this dialog by, served while the dialog lives.
struct CVxSetDlg::RoleServer {
    // Wrapped in a struct defined here so that the header needs only a forward declaration and not
    // the request server's own header.
    vx::ipc::RequestServer server;
};

BEGIN_MESSAGE_MAP(CVxSetDlg, CDialog)
    ON_BN_CLICKED(IDC_DEFAULTS, OnDefaults)
    ON_BN_CLICKED(IDC_COMMUNICATION, OnCommunication)
    ON_BN_CLICKED(IDC_WRITE, OnWriteToPrinter)
    ON_BN_CLICKED(IDC_READ, OnReadFromPrinter)
    ON_WM_TIMER()
    ON_EN_CHANGE(IDC_LCD, OnLcdChange)
    ON_EN_KILLFOCUS(IDC_LCD, OnLcdKillFocus)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CVxSetDlg::CVxSetDlg(CWnd* pParent) : CDialog(IDD_SETTINGS, pParent), m_comHidden(this), m_comShown(this) {}

// Stops the server also when the window went away without OnDestroy. Without OnInitDialog there is
// no server, hence the test.
CVxSetDlg::~CVxSetDlg()
{
    if (m_server)
        m_server->server.Stop();
}

void CVxSetDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PRESETTEMPLATE, m_presetTemplate);
    DDX_Control(pDX, IDC_CUTOPTION, m_cutOption);
    DDX_Control(pDX, IDC_DATE, m_date);
    DDX_Control(pDX, IDC_TIME, m_time);
    DDX_Control(pDX, IDC_KEYLOCK, m_keyLock);
    DDX_Control(pDX, IDC_LANGUAGE, m_language);
    DDX_Control(pDX, IDC_UNIT, m_unit);
    DDX_Control(pDX, IDC_LCD, m_lcd);
    DDX_Control(pDX, IDC_LCD_SPIN, m_lcdSpin);
    DDX_Control(pDX, IDC_COMMANDMODE, m_commandMode);
}

BOOL CVxSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWinApp* app = AfxGetApp())
        if (HICON icon = app->LoadIcon(IDI_TUNER); icon && GetWidget())
            GetWidget()->window()->setWindowIcon(QIcon(QPixmap::fromImage(vx::IconImage(icon))));
    CString title;
    GetWindowText(title);
    const DWORD id = GetTunerApp() ? GetTunerApp()->GetPrinterId() : kSupportedPrinterId;
    // The driver name is added to the title from the dialog resource, which shows the user which
    // model the settings are for.
    SetWindowText(title + u" - " + GetDriverNameForId(id));

    ResetEditIntHistory();
    FillComboFromString(m_presetTemplate, IDS_LIST_PRESETTEMPLATE);
    FillListFromString(m_cutOption, IDS_LIST_CUTOPTION);
    SetDateRangeFromString(m_date, IDS_RANGE_DATE);
    m_time.SetFormat(m_clockFormat == 1 ? u"HH:mm:ss" : u"hh:mm:ss");
    FillComboFromString(m_keyLock, IDS_LIST_KEYLOCK);
    FillComboFromString(m_language, IDS_LIST_LANGUAGE);
    FillComboFromString(m_unit, IDS_LIST_UNIT);
    // This range has to be in place before ShowValues fills the LCD field, because OnLcdChange
    // checks the field's text against it.
    SetSpinRangeFromString(m_lcdSpin, IDS_RANGE_LCD);
    FillComboFromString(m_commandMode, IDS_LIST_COMMANDMODE);
    ShowValues(false);
    // Once a second OnTimer moves the date and time fields to the current time, until one of them
    // is marked as modified.
    SetTimer(kClockTimer, 1000);

    SetProp(u"PrinterSettingWindow", HANDLE(1));
    // A second start reaches this dialog through the role; the raise runs on this thread.
    m_server = std::make_unique<RoleServer>();
    // The handler captures the window handle by value and not the dialog object. A queued raise
    // may run after the dialog is gone, and the handle can then still be tested with IsWindow.
    HWND self = m_hWnd;
    m_server->server.Start(kTunerRole, [self](vx::ipc::Session&, vx::ipc::Request& request) {
        vx::ipc::Reply reply;
        if (request.code != kTunerRaiseRequest) {
            reply.status = vx::ipc::kStatusUnknownRequest;
            return reply;
        }
        // Answered at once; the raise itself waits for the UI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (!IsWindow(self))
                    return;
                CWnd* dlg = CWnd::FromHandle(self);
                if (!dlg || !dlg->GetWidget())
                    return;
                if (dlg->IsIconic())
                    dlg->ShowWindow(SW_RESTORE);
                // The last active popup: a dialog it has open in front of it.
                QWidget* top = QApplication::activeModalWidget();
                if (!top)
                    top = dlg->GetWidget()->window();
                // When a modal dialog such as the communication dialog is open, it is the one
                // raised, since the settings dialog behind it would not take input.
                top->raise();
                top->activateWindow();
            },
            Qt::QueuedConnection);
        return reply;
    });
    return TRUE;
}

void CVxSetDlg::OnDestroy()
{
    // The timer and the server both lead back to this window, so they are stopped before the base
    // class finishes the destruction.
    KillTimer(kClockTimer);
    if (m_server)
        m_server->server.Stop();
    RemoveProp(u"PrinterSettingWindow");
    CDialog::OnDestroy();
}

void CVxSetDlg::ShowValues(bool defaults)
{
    const PrinterSettingValues& v = GetPrinterSettingValues();
    // Chooses between the default resource and the record's value. Both are read as decimal
    // numbers in the same coding as the list data, so no conversion is needed here, unlike for the
    // communication values.
    auto pick = [defaults](UINT id, int value) { return DWORD(defaults ? LoadResourceInt(id) : value); };
    if (m_presetTemplate.GetCount() > 0)
        SelectComboByData(m_presetTemplate, pick(IDS_DEF_PRESETTEMPLATE, v.PresetTemplate));
    if (m_cutOption.GetCount() > 0)
        CheckListByBits(m_cutOption, pick(IDS_DEF_CUTOPTION, v.CutOption));
    if (m_keyLock.GetCount() > 0)
        SelectComboByData(m_keyLock, pick(IDS_DEF_KEYLOCK, v.KeyLock));
    if (m_language.GetCount() > 0)
        SelectComboByData(m_language, pick(IDS_DEF_LANGUAGE, v.Language));
    if (m_unit.GetCount() > 0)
        SelectComboByData(m_unit, pick(IDS_DEF_UNIT, v.Unit));
    // The default is shown as the resource's own text, and the record's number is formatted first.
    // Either way the text must be a plain decimal number to pass ValidateEditInt.
    if (defaults)
        m_lcd.SetWindowText(vx::LoadStringOrEmpty(IDS_DEF_LCD));
    else
        m_lcd.SetWindowText(FormatInt(v.Lcd));
    if (m_commandMode.GetCount() > 0)
        SelectComboByData(m_commandMode, pick(IDS_DEF_COMMANDMODE, v.DefaultCommandMode));
}

void CVxSetDlg::StoreControls()
{
    // Copies the controls of the printer part and leaves the communication fields alone. After a
    // read or a full write those already hold the right values, because the hidden dialog works on
    // the record directly.
    PrinterSettingValues& v = GetPrinterSettingValues();
    v.PresetTemplate = int(GetSelectedItemData(m_presetTemplate));
    v.KeyLock = int(GetSelectedItemData(m_keyLock));
    v.Language = int(GetSelectedItemData(m_language));
    v.Unit = int(GetSelectedItemData(m_unit));
    v.DefaultCommandMode = int(GetSelectedItemData(m_commandMode));
    // What is stored is what goes to the printer: the checked items' bits.
    v.CutOption = int(OrCheckedDataLowBytes(m_cutOption));
    v.Lcd = ReadEditInt(m_lcd, m_lastValidLcd);
}

void CVxSetDlg::BuildClockRecord(uint8_t record[6]) const
{
    // The record is the clock format, the two-digit year, month, day, hour and minute. 14:30 on 5
    // March 2024 with format 1 gives 1, 24, 3, 5, 14, 30. Seconds are not sent.
    record[0] = uint8_t(m_clockFormat);
    SYSTEMTIME date{}, time{};
    if (const_cast<CVxDateTimeCtrl&>(m_date).GetTime(&date) == DWORD(GDT_VALID)) {
        record[1] = uint8_t(date.wYear % 100);
        record[2] = uint8_t(date.wMonth);
        record[3] = uint8_t(date.wDay);
    } else {
        // A field without a valid date fills its bytes with 0xFF, which cannot be mistaken for a
        // real year, month or day. The time below is handled separately, so one part can be valid
        // without the other.
        record[1] = record[2] = record[3] = 0xFF;
    }
    if (const_cast<CVxDateTimeCtrl&>(m_time).GetTime(&time) == DWORD(GDT_VALID)) {
        record[4] = uint8_t(time.wHour);
        record[5] = uint8_t(time.wMinute);
    } else {
        record[4] = record[5] = 0xFF;
    }
}

int CVxSetDlg::WriteItemsToPrinter(uint32_t t)
{
    // Each step runs only while rc is still kPortDone, so the first failure ends the chain and its
    // code is returned. Items written before that stay changed in the printer.
    int rc = WritePresetTemplate(uint8_t(GetSelectedItemData(m_presetTemplate) & 0xFF), t);
    if (rc == kPortDone)
        rc = WriteCutOption(uint8_t(OrCheckedDataLowBytes(m_cutOption)), t);
    if (rc == kPortDone) {
        // The record is built right before it is sent, so the minute is as fresh as the field,
        // which follows the current time unless the user took it over.
        uint8_t clock[6] = {};
        BuildClockRecord(clock);
        rc = WriteClock(clock, t);
    }
    if (rc == kPortDone)
        rc = WriteKeyLock(uint8_t(GetSelectedItemData(m_keyLock) & 0xFF), t);
    if (rc == kPortDone) {
        uint8_t language[2] = {};
        // The language number takes two bytes, high byte first, where the other list values fit in
        // one.
        PutNumber16(uint16_t(GetSelectedItemData(m_language)), language);
        rc = WriteLanguage(language, t);
    }
    if (rc == kPortDone)
        rc = WriteUnit(uint8_t(GetSelectedItemData(m_unit) & 0xFF), t);
    // A negative value travels as its two's complement byte: -10 is sent as 0xF6, and
    // ReadItemsFromPrinter turns it back through int8_t.
    if (rc == kPortDone)
        rc = WriteLcd(uint8_t(ReadEditInt(m_lcd, m_lastValidLcd) & 0xFF), t);
    if (rc == kPortDone)
        rc = WriteCommandMode(uint8_t(GetSelectedItemData(m_commandMode) & 0xFF), t);
    return rc;
}

int CVxSetDlg::ReadItemsFromPrinter(uint32_t t)
{
    uint8_t b = 0;
    // Each value goes into its control as soon as it arrives. When a later read fails, the
    // controls already show the values read so far, but the record is unchanged, because
    // StoreControls runs only after the whole sequence succeeds.
    if (const int rc = ReadPresetTemplate(&b, t, 0); rc != kPortDone)
        return rc;
    SelectComboByData(m_presetTemplate, b);
    if (const int rc = ReadCutOption(&b, t, 0); rc != kPortDone)
        return rc;
    CheckListByBits(m_cutOption, b);
    uint8_t clock[7] = {};
    if (const int rc = ReadClock(clock, t, 0); rc != kPortDone)
        return rc;
    SYSTEMTIME st{};
    // The printer's year has two digits, so 24 becomes 2024. Byte 0, the clock format, and the
    // seventh byte are not used here.
    st.wYear = WORD(2000 + clock[1]);
    st.wMonth = clock[2];
    st.wDay = clock[3];
    st.wHour = clock[4];
    st.wMinute = clock[5];
    m_date.SetTime(&st);
    m_time.SetTime(&st);
    // Marks both fields as taken over. Otherwise the next timer tick, within a second, would
    // replace the printer's clock with the computer's.
    m_date.modified = m_time.modified = true;
    if (const int rc = ReadKeyLock(&b, t, 0); rc != kPortDone)
        return rc;
    SelectComboByData(m_keyLock, b);
    uint8_t language[2] = {};
    if (const int rc = ReadLanguage(language, t, 0); rc != kPortDone)
        return rc;
    SelectComboByData(m_language, SwapToNumber16(language));
    if (const int rc = ReadUnit(&b, t, 0); rc != kPortDone)
        return rc;
    SelectComboByData(m_unit, b);
    if (const int rc = ReadLcd(&b, t, 0); rc != kPortDone)
        return rc;
    // The byte is signed: 0xF6 is shown as -10 and not as 246.
    m_lcd.SetWindowText(FormatInt(int8_t(b)));
    if (const int rc = ReadCommandMode(&b, t, 0); rc != kPortDone)
        return rc;
    SelectComboByData(m_commandMode, b);
    return kPortDone;
}

int CVxSetDlg::QueryItemAttributes(uint32_t t)
{
    for (char item : {'p', 'c', 't', 'k', 'l', 'u', 'd', 'b', 'x', 'i'}) {
        uint8_t attribute = 0;
        if (const int rc = QueryItemAttribute(item, attribute, t); rc != kPortDone)
            return rc;
    }
    return kPortDone;
}

CString CVxSetDlg::ChoosePrinterName()
{
    const DWORD id = GetTunerApp() ? GetTunerApp()->GetPrinterId() : kSupportedPrinterId;
    const std::vector<CString> names = PrinterNamesForId(id);
    // An empty name means either that no printer of this id is installed or that the user
    // cancelled. The choice dialog appears only when there are two or more.
    if (names.empty())
        return CString();
    if (names.size() == 1)
        return names.back();
    CVxSelDlg choice(this);
    choice.m_mode = 1;
    if (choice.DoModal() != IDOK)
        return CString();
    return choice.m_resultText;
}

void CVxSetDlg::OnReadFromPrinter()
{
    const CString name = ChoosePrinterName();
    if (name.IsEmpty())
        return;
    SettingsSteps steps;
    steps.mainItems = [this](uint32_t t) { return ReadItemsFromPrinter(t); };
    // The hidden dialog needs this printer's status first, since its item reads take their
    // time-out from its own copy.
    steps.commItems = [this](uint32_t, const SettingsStatus& status) {
        m_comHidden.m_status = status;
        return m_comHidden.ReadItemsFromPrinter();
    };
    // The communication values are already in the record at this point, so only the printer part
    // is copied from the controls.
    steps.done = [this] { StoreControls(); };
    switch (ReadAllSettings(vx::ToAnsi(name.GetString()), m_status, steps)) {
    case SettingsOutcome::NotReachable: ShowPrinterMessage(IDS_NOT_REACHABLE, name, MB_ICONSTOP); break;
    case SettingsOutcome::NoAnswer: ShowPrinterMessage(IDS_NO_ANSWER, name, MB_ICONSTOP); break;
    case SettingsOutcome::ReadFailed: ShowPrinterMessage(IDS_READ_FAILED, name, MB_ICONSTOP); break;
    default: ShowPrinterMessage(IDS_READ_DONE, name, MB_ICONINFORMATION); break;
    }
}

void CVxSetDlg::OnWriteToPrinter()
{
    std::vector<std::string> names;
    const DWORD id = GetTunerApp() ? GetTunerApp()->GetPrinterId() : kSupportedPrinterId;
    for (const CString& n : PrinterNamesForId(id))
        names.push_back(vx::ToAnsi(n.GetString()));
    SettingsSteps steps;
    steps.mainItems = [this](uint32_t t) { return WriteItemsToPrinter(t); };
    // Sends the baud rate and options from the record, not from any list, so a full write repeats
    // the values last loaded, read or written and ignores choices made in the communication dialog
    // but not sent from there.
    steps.commItems = [this](uint32_t, const SettingsStatus& status) {
        m_comHidden.m_status = status;
        return m_comHidden.WriteItemsToPrinter(false);
    };
    steps.done = [this] {
        StoreControls();
        PrinterSettingValues& v = GetPrinterSettingValues();
        // Both parts went out together, so SaveSettingsFile is to write both sections.
        v.PrinterPartWritten = v.CommunicationPartWritten = true;
    };
    WriteAllSettings(names, m_status, steps, false, [](const std::string& name, SettingsOutcome outcome, int) {
        const CString printer(vx::FromAnsi(name).c_str());
        switch (outcome) {
        case SettingsOutcome::NoAnswer: ShowPrinterMessage(IDS_NO_ANSWER, printer, MB_ICONSTOP); break;
        case SettingsOutcome::WriteFailed: ShowPrinterMessage(IDS_WRITE_FAILED, printer, MB_ICONSTOP); break;
        case SettingsOutcome::WriteDone: ShowPrinterMessage(IDS_WRITE_DONE, printer, MB_ICONINFORMATION); break;
        default: ShowPrinterMessage(IDS_NOT_REACHABLE, printer, MB_ICONSTOP); break;
        }
    });
}

void CVxSetDlg::OnDefaults()
{
    ShowValues(true);
    // Clearing both marks lets the timer run the fields on the current time again, which is the
    // default for the clock.
    m_date.modified = m_time.modified = false;
}

// The dialog fills itself from the shared record each time it opens, so it shows what a preceding
// read brought in.
void CVxSetDlg::OnCommunication() { m_comShown.DoModal(); }

void CVxSetDlg::OnTimer(UINT_PTR nIDEvent)
{
    // Both marks must be clear: once the user types in the date or the time, neither field is
    // moved any more, so that the two keep belonging together.
    if (nIDEvent == kClockTimer && !m_date.modified && !m_time.modified) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        now.wMilliseconds = 0;
        m_date.SetTime(&now);
        m_time.SetTime(&now);
    }
    CDialog::OnTimer(nIDEvent);
}

void CVxSetDlg::OnLcdChange()
{
    int low = 0, high = 0;
    m_lcdSpin.GetRange32(low, high);
    // The spin control may hold its range upside down, with the larger number first, so the two
    // ends are put in order before the check.
    ValidateEditInt(m_lcd, std::min(low, high), std::max(low, high));
    CString text;
    m_lcd.GetWindowText(text);
    // Runs after the validation, so the text is an accepted one. Blank and a lone minus leave the
    // last valid number alone, which ReadEditInt and RestoreEditInt rely on.
    if (!IsBlankOrMinus(text))
        m_lastValidLcd = int(Decimal(text));
}

void CVxSetDlg::OnLcdKillFocus() { RestoreEditInt(m_lcd, m_lastValidLcd); }

void CVxSetDlg::OnPaint()
{
    // Created before any return, because the paint object is what marks the area as drawn. Without
    // it the paint request would stay pending.
    CPaintDC dc(GetWidget());
    if (IsIconic())
        return; // the window system draws a minimized window's icon
    // The bitmap is loaded at the first paint and kept. The object also stays after a failed load,
    // so later paints do not try again and end at the handle test below.
    if (!m_header) {
        m_header = std::make_unique<CBitmap>();
        if (!vx::LoadBitmapResource(*m_header, IDB_HEADER))
            return;
    }
    CWnd* area = GetDlgItem(IDC_HEADER);
    if (!area || !m_header->GetSafeHandle())
        return;
    RECT r{};
    // The control's rectangle comes in screen coordinates and has to be turned into the dialog's
    // before drawing.
    area->GetWindowRect(&r);
    ScreenToClient(&r);
    BITMAP bm{};
    m_header->GetBitmap(&bm);
    CDC mem;
    if (!mem.CreateCompatibleDC(&dc))
        return;
    CBitmap* old = mem.SelectObject(m_header.get());
    // The picture is drawn in its own size at the control's top left corner. Pure green pixels are
    // left out, so the dialog's background shows through there.
    dc.TransparentBlt(r.left, r.top, bm.bmWidth, bm.bmHeight, &mem, 0, 0, bm.bmWidth, bm.bmHeight, RGB(0, 255, 0));
    // The old bitmap goes back in before mem is destroyed, so that the header bitmap is no longer
    // selected when the next paint uses it.
    mem.SelectObject(old);
}

BOOL CVxSetDlg::PreTranslateMessage(MSG* pMsg)
{
    if (IsSwallowedEnter(*this, pMsg, {IDC_COMMUNICATION, IDC_WRITE, IDC_READ, IDCANCEL}))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
