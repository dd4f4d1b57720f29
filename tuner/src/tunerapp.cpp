// Start-up of the settings program, its printer list and the printer choice.
#include "vx/tuner/tunerapp.h"

#include "vx/base/codepage.h"
#include "vx/base/file.h"
#include "vx/ipc/connection.h"
#include "vx/printer/vxprinter.h"
#include "vx/tuner/setdlg.h"
#include "vx/tuner/settingsfile.h"
#include "vx/tuner/tunerres.h"
#include "vx/ui/cmdinfo.h"
#include "vx/ui/cursor.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

namespace {

CVxSetApp* g_app = nullptr;

} // namespace

// ---- the printer list

bool IsSupportedPrinterId(DWORD printerId) { return printerId == kSupportedPrinterId; }

// Keeps the low 16 bits of the record's id, so 0x12345 gives 0x2345. A printer without a media
// record gives 0, which the lookups below treat as no id.
DWORD PrinterIdOf(const CVXPrinter& printer)
{
    const _MEDIARECORD* media = printer.GetMediaRecord();
    return media ? (media->dwPrinterId & 0xFFFF) : 0;
}

void RefreshPrinterList()
{
    std::vector<PrinterEntry> entries;
    // The first call, without a vector, just tells whether there are entries. With none, or on an
    // error, the printer list stays as it is.
    if (EnumPrinterList(ENUM_FAMILY, nullptr) <= 0)
        return;
    EnumPrinterList(ENUM_FAMILY, &entries);
    CPrinterList& list = GetPrinterList();
    for (const auto& e : entries)
        list.FindOrOpen(e.name, 0);
}

// The loop does not stop at a match, so the last matching printer gives the name. An id of 0
// matches nothing and the result is empty.
CString GetDriverNameForId(DWORD printerId)
{
    CString name;
    const CPrinterList& list = GetPrinterList();
    for (INT_PTR i = 0; i < list.GetCount(); ++i)
        if (const CVXPrinter* p = list.GetAt(i); p && PrinterIdOf(*p) == printerId && printerId)
            name = p->DriverName();
    return name;
}

std::vector<CString> PrinterNamesForId(DWORD printerId)
{
    std::vector<CString> names;
    const CPrinterList& list = GetPrinterList();
    for (INT_PTR i = 0; i < list.GetCount(); ++i)
        if (const CVXPrinter* p = list.GetAt(i); p && printerId && PrinterIdOf(*p) == printerId)
            names.push_back(GetPrinterNameOf(p));
    return names;
}

// ---- the printer choice

CVxSelDlg::CVxSelDlg(CWnd* pParent) : CDialog(IDD_SELECT, pParent) {}

BEGIN_MESSAGE_MAP(CVxSelDlg, CDialog)
    ON_LBN_DBLCLK(IDC_SELECT_LIST, OnListDoubleClick)
END_MESSAGE_MAP()

void CVxSelDlg::OnListDoubleClick()
{
    // GetCurSel is negative when no row is selected, so a double-click on empty space does not
    // close the dialog.
    if (m_list.GetCurSel() >= 0)
        OnOK();
}

void CVxSelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SELECT_LIST, m_list);
}

// The base call comes first because it runs DoDataExchange, which ties m_list to its control; the
// list cannot be filled before that.
BOOL CVxSelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_SELECT_CAPTION, vx::LoadStringOrEmpty(m_mode == 0 ? IDS_CHOOSE_MODEL : IDS_CHOOSE_PRINTER));
    const CPrinterList& list = GetPrinterList();
    if (list.GetCount() == 0)
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        const CVXPrinter* p = list.GetAt(i);
        if (!p || !IsSupportedPrinterId(PrinterIdOf(*p)))
            continue;
        // Mode 0 offers models and stores the printer id with each row for OnOK. Other modes offer
        // printer names and store no id, so their result is the text.
        if (m_mode == 0) {
            // One line per model: a driver already listed (by its beginning, case ignored) is
            // not added again.
            const CString driver = p->DriverName();
            if (m_list.FindString(-1, driver) != LB_ERR)
                continue;
            // AddString returns where the row was placed, which in a sorted list need not be the
            // end, so the id is attached to that index.
            m_list.SetItemData(m_list.AddString(driver), PrinterIdOf(*p));
        } else {
            m_list.AddString(GetPrinterNameOf(p));
        }
    }
    // Also reached when printers exist but none is supported. DoModal then returns IDCANCEL and
    // InitInstance ends the program.
    if (m_list.GetCount() == 0) {
        AfxMessageBox(IDS_NO_PRINTER, MB_OK | MB_ICONSTOP);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_list.SetCurSel(0);
    return TRUE;
}

void CVxSelDlg::OnOK()
{
    const int sel = m_list.GetCurSel();
    if (sel >= 0) {
        // The choice is copied into members because the list control is gone once the dialog has
        // closed, while the caller reads the result after DoModal.
        m_resultId = DWORD(m_list.GetItemData(sel));
        m_list.GetText(sel, m_resultText);
    }
    EndDialog(IDOK);
}

BOOL CVxSelDlg::PreTranslateMessage(MSG* pMsg)
{
    if (IsSwallowedEnter(*this, pMsg, {IDOK, IDCANCEL}))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// ---- the application

CVxSetApp* GetTunerApp() { return g_app; }

// Reads the leading decimal digits and stops at the first other character: "123abc" gives 123 and
// "abc" gives 0.
DWORD ParsePrinterIdParameter(const CString& parameter)
{
    DWORD id = 0;
    for (int i = 0; i < parameter.GetLength(); ++i) {
        const char16_t c = parameter[i];
        if (c < u'0' || c > u'9')
            break;
        id = id * 10 + DWORD(c - u'0');
        // Testing after each digit also prevents overflow: an accepted id is at most 16777215, and
        // ten times that plus 9 still fits in 32 bits.
        if (id > 0xFFFFFF)
            return 0; // no printer id is that large
    }
    return id;
}

// Asks the running instance to show itself and waits up to 3000 ms. False means no connection, no
// reply or a refusal.
bool RaiseRunningInstance()
{
    vx::ipc::Connection c = vx::ipc::Connection::ConnectRole(kTunerRole);
    if (!c.IsOpen())
        return false;
    const auto reply = c.Call(kTunerRaiseRequest, {}, 3000);
    return reply && reply->status == vx::ipc::kStatusOk;
}

CVxSetApp::CVxSetApp() : CWinApp(u"VxTuner")
{
    g_app = this;
    // Bound for the program's whole run; a missing library shows when a printer is used.
    LoadPortLibrary();
}

CVxSetApp::~CVxSetApp()
{
    // InitInstance frees the library itself at its normal end; this call also covers its early
    // returns.
    FreePortLibrary();
    if (g_app == this)
        g_app = nullptr;
}

// Returns FALSE on every path, success included: the whole program runs inside the modal dialog,
// so no main message loop is wanted afterwards.
BOOL CVxSetApp::InitInstance()
{
    const std::string folder = vx::ProgramFolder();
    auto res = vx::ResourceLibrary::Load((folder.empty() ? std::string(".") : folder) + "/libVxTunerRes.so");
    if (!res)
        return FALSE;
    // Has to precede the string loads and dialogs below, which take their contents from this
    // library.
    vx::SetResourceLibrary(res);

    // One instance: a second start brings the first one's dialog to the front.
    if (!m_lock.Open(kTunerLockName))
        return FALSE;
    if (!m_lock.TryLock()) {
        RaiseRunningInstance();
        return FALSE;
    }

    CCommandLineInfo info;
    if (m_paramsGiven)
        ParseCommandLineParams(info, m_params);
    else
        ParseProgramCommandLine(info);
    m_parameter = info.m_strFileName;

    m_registryKey = vx::LoadStringOrEmpty(IDS_REGISTRY_KEY);
    m_profileName = vx::LoadStringOrEmpty(IDS_PROFILE_NAME);
    m_appName = vx::LoadStringOrEmpty(AFX_IDS_APP_TITLE);
    SetRegistryKey(m_registryKey);
    // Must follow SetRegistryKey, which in MFC sets the profile name itself. The text is held in a
    // member so that it outlives this function.
    m_pszProfileName = m_profileName;
    if (!m_appName.IsEmpty())
        m_pszAppName = m_appName;

    {
        CWaitCursor wait;
        RefreshPrinterList();
    }

    // Without a parameter the user picks a model; otherwise the parameter is taken as a decimal
    // printer id. Either way the id goes through the check below.
    if (m_parameter.IsEmpty()) {
        CVxSelDlg choice;
        choice.m_mode = 0;
        if (choice.DoModal() != IDOK)
            return FALSE;
        m_printerId = choice.m_resultId;
    } else {
        m_printerId = ParsePrinterIdParameter(m_parameter);
    }

    if (!IsSupportedPrinterId(m_printerId)) {
        ShowPrinterMessage(IDS_UNSUPPORTED_MODEL, GetDriverNameForId(m_printerId), MB_ICONSTOP);
        return FALSE;
    }

    // Clears values and written flags left in the shared record before the file is loaded over it.
    GetPrinterSettingValues() = PrinterSettingValues{};
    LoadSettingsFile(m_printerId);
    {
        CVxSetDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    // Runs however the dialog was closed, because the record's written flags decide what is saved.
    SaveSettingsFile(m_printerId);
    FreePortLibrary();
    vx::SetResourceLibrary(nullptr);
    // The lock is released last, so a second start cannot get past TryLock while the settings file
    // is still being written.
    m_lock.Unlock();
    m_lock.Close();
    return FALSE;
}
