/*
 * Runs the setup dialog: it shows which add-ins are installed, applies changes to them and stores
 * what a click on each add-in does. The table kHosts ties each host to its controls, registry
 * values and messages, and most methods loop over it. OnInitDialog fills the controls and
 * remembers their state; an apply button handles one host, while OK saves the actions and then
 * applies every host that is present. The install box holds the user's wish until ApplyHost has
 * acted on it, after which RefreshInstallState sets it to what is really installed.
 */
#include "vx/officelinker/setupdlg.h"

#include "vx/base/format.h"
#include "vx/officelinker/resource.h"
#include "vx/officelinker/settings.h"
#include "vx/ui/ctl.h"
#include "vx/ui/cursor.h"
#include "vx/ui/menu.h"
#include "vx/ui/msgbox.h"
#include "vx/ui/res.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace vx::officelinker {

namespace {

// What the dialog knows of each host, in the order Writer, Calc, the mail client.
struct HostControls {
    // Also the index into m_present and m_rememberedAction, and the bit number in InstalledSet.
    AddinHost host;
    int installBox;
    int applyButton;
    int group;
    int actionList;
    int showDialogBox; // 0: the host's add-in has no setup dialog
    LPCWSTR key;
    LPCWSTR actionValue;
    LPCWSTR showDialogValue;
    // String ids for the outcome messages; ChangeHost picks one by direction and result.
    UINT registered, registerFailed, removed, removeFailed;
};

// The rows must stay in the order of the enum's values, because ControlsOf uses the host's number
// as the index.
const HostControls kHosts[3] = {
    {AddinHost::Word, IDC_WORD_INSTALLED, IDC_WORD_APPLY, IDC_WORD_GROUP, IDC_WORD_ACTION, 0, kWordKey, kWordAction,
     nullptr, IDS_WORD_REGISTERED, IDS_WORD_REGISTER_FAILED, IDS_WORD_REMOVED, IDS_WORD_REMOVE_FAILED},
    {AddinHost::Excel, IDC_EXCEL_INSTALLED, IDC_EXCEL_APPLY, IDC_EXCEL_GROUP, IDC_EXCEL_ACTION, IDC_EXCEL_SHOWDLG,
     kExcelKey, kExcelAction, kExcelShowDialog, IDS_EXCEL_REGISTERED, IDS_EXCEL_REGISTER_FAILED, IDS_EXCEL_REMOVED,
     IDS_EXCEL_REMOVE_FAILED},
    {AddinHost::Outlook, IDC_MAIL_INSTALLED, IDC_MAIL_APPLY, IDC_MAIL_GROUP, IDC_MAIL_ACTION, IDC_MAIL_SHOWDLG,
     kOutlookKey, kOutlookAction, kOutlookShowDialog, IDS_MAIL_REGISTERED, IDS_MAIL_REGISTER_FAILED,
     IDS_MAIL_REMOVED, IDS_MAIL_REMOVE_FAILED},
};

const HostControls& ControlsOf(AddinHost host)
{
    return kHosts[int(host)];
}

constexpr UINT kMessageFlags = MB_OK | MB_ICONEXCLAMATION;

} // namespace

// ---- the about box

bool GetProgramVersion(ProgramVersion& version)
{
#ifdef VX_OFFICELINKER_VERSION
    // The macro supplies the numbers as a comma-separated list. Each is cut to 16 bits, and parts
    // left out become 0.
    const unsigned parts[4] = {VX_OFFICELINKER_VERSION};
    for (int i = 0; i < 4; ++i)
        version.part[i] = WORD(parts[i]);
    return true;
#else
    (void)version;
    return false;
#endif
}

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ProgramVersion v;
    // Without a version the text from the dialog template stays.
    if (GetProgramVersion(v)) {
        CString text;
        text.Format(u"Quillon Vellix Add-In Setup Version %d.%d.%d.%d", int(v.part[0]), int(v.part[1]),
                    int(v.part[2]), int(v.part[3]));
        SetDlgItemText(IDC_ABOUT_VERSION, text);
    }
    return TRUE;
}

// ---- the setup dialog

BEGIN_MESSAGE_MAP(CSetupDlg, CDialog)
    ON_BN_CLICKED(IDC_WORD_APPLY, OnApplyWord)
    ON_BN_CLICKED(IDC_EXCEL_APPLY, OnApplyExcel)
    ON_BN_CLICKED(IDC_MAIL_APPLY, OnApplyOutlook)
    ON_COMMAND(IDM_ABOUTBOX, ShowAbout)
    ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CSetupDlg::CSetupDlg(bool noAdd, OfficeAddinHosts& hosts, CWnd* pParent)
    : CDialog(IDD_SETUP, pParent), m_noAdd(noAdd), m_hosts(hosts)
{
}

BOOL CSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The dialog's icon, big and small alike.
    if (vx::ResourceLibrary* lib = vx::CurrentResourceLibrary(); lib && GetWidget())
        if (const std::vector<BYTE>* icon = lib->FindIcon(IDI_SETUP)) {
            // If the picture cannot be decoded, the window keeps the icon it had.
            QPixmap pm;
            if (pm.loadFromData(icon->data(), uint(icon->size())))
                GetWidget()->setWindowIcon(QIcon(pm));
        }

    // Which hosts are there: taken once, as the install paths were.
    for (const HostControls& h : kHosts)
        m_present[int(h.host)] = m_hosts.IsPresent(h.host);

    // The lists are not sorted: item i stores kListActions[i].
    const UINT itemTexts[3] = {IDS_ACTION_EXPRESS, IDS_ACTION_PROFESSIONAL, IDS_ACTION_PRINT};
    for (const HostControls& h : kHosts) {
        CWnd* list = GetDlgItem(h.actionList);
        if (!list)
            continue;
        // Items from the template would shift the positions, and the stored index would then
        // select the wrong action.
        list->SendMessage(CB_RESETCONTENT);
        for (int i = 0; i < 3; ++i) {
            const CString text = LoadResString(itemTexts[i]);
            const int at = int(list->SendMessage(CB_ADDSTRING, 0, LPARAM(text.GetString())));
            list->SendMessage(CB_SETITEMDATA, WPARAM(at), LPARAM(kListActions[i]));
        }
    }

    for (const HostControls& h : kHosts) {
        // A missing or unknown stored number selects the first entry.
        const int index = ActionListIndex(ReadRegistryDword(HKEY_CURRENT_USER, h.key, h.actionValue));
        if (CWnd* list = GetDlgItem(h.actionList))
            list->SendMessage(CB_SETCURSEL, WPARAM(index));
        // What is remembered is the position and not the stored number, so a value that was
        // missing does not count as a change when OK writes the default.
        m_rememberedAction[int(h.host)] = index;
    }

    // A missing value shows the dialog; a value other than 0 or 1 leaves the box as it is.
    for (const HostControls& h : kHosts) {
        if (!h.showDialogBox)
            continue;
        const std::optional<DWORD> stored = ReadRegistryDword(HKEY_CURRENT_USER, h.key, h.showDialogValue);
        const DWORD value = stored.value_or(1);
        // A stored 5, for example, leaves the box alone, and the remembered state stays at its
        // initial 1.
        if (value == 0 || value == 1) {
            CheckDlgButton(h.showDialogBox, value);
            // Slot 0 is Calc and slot 1 the mail client; Writer has no such box and so no slot.
            m_rememberedShow[h.host == AddinHost::Excel ? 0 : 1] = int(value);
        }
    }

    // Must come before RestrictToActions, which goes by the install boxes set here.
    RefreshInstallState(0);
    if (m_noAdd)
        RestrictToActions();
    return TRUE;
}

// For a host that is present, the box is set from a fresh query, which may run an outside tool,
// hence the wait cursor. For an absent host all its controls are disabled.
void CSetupDlg::RefreshInstallState(int id)
{
    for (const HostControls& h : kHosts) {
        if (id != 0 && id != h.applyButton)
            continue;
        if (m_present[int(h.host)]) {
            CWaitCursor wait;
            CheckDlgButton(h.installBox, m_hosts.IsInstalled(h.host) ? BST_CHECKED : BST_UNCHECKED);
            continue;
        }
        // The 0 in Writer's row stands for a control it does not have and is skipped.
        for (int control : {h.group, h.actionList, h.showDialogBox, h.installBox, h.applyButton})
            if (CWnd* w = control ? GetDlgItem(control) : nullptr)
                w->EnableWindow(FALSE);
    }
    // Only the full refresh sets the starting point. Refreshing after one apply button leaves it
    // alone, so OnOK can still see what changed since the dialog opened.
    if (id == 0)
        m_installedAtStart = InstalledSet();
}

// Reads the boxes and not the hosts: with Writer and the mail client ticked, the result is 1 | 4 =
// 5.
unsigned CSetupDlg::InstalledSet() const
{
    unsigned set = 0;
    for (const HostControls& h : kHosts)
        if (IsDlgButtonChecked(h.installBox) == BST_CHECKED)
            set |= 1u << int(h.host);
    return set;
}

// With the add-ins fixed, an action can be chosen only for a host that has its add-in, and no
// install box can be changed.
void CSetupDlg::RestrictToActions()
{
    for (const HostControls& h : kHosts) {
        if (IsDlgButtonChecked(h.installBox) == BST_CHECKED)
            continue;
        for (int control : {h.group, h.actionList, h.showDialogBox})
            if (CWnd* w = control ? GetDlgItem(control) : nullptr)
                w->EnableWindow(FALSE);
    }
    for (const HostControls& h : kHosts)
        if (CWnd* w = GetDlgItem(h.installBox))
            w->EnableWindow(FALSE);
}

// Writes the values even when nothing changed, so defaults get stored as well. The new state is
// then remembered, and a second call without further edits returns false.
bool CSetupDlg::SaveActions()
{
    int indexes[3] = {0, 0, 0};
    for (const HostControls& h : kHosts) {
        CWnd* list = GetDlgItem(h.actionList);
        // With no list or no selection the index is CB_ERR, which is negative; the express action
        // is then written and position 0 is used for the comparison.
        int index = list ? int(list->SendMessage(CB_GETCURSEL)) : CB_ERR;
        DWORD action = kActionExpress;
        if (index >= 0)
            action = DWORD(list->SendMessage(CB_GETITEMDATA, WPARAM(index)));
        else
            index = 0;
        indexes[int(h.host)] = index;
        // Write failures are not reported.
        WriteRegistryDword(HKEY_CURRENT_USER, h.key, h.actionValue, action);
    }
    int shows[2] = {0, 0};
    for (const HostControls& h : kHosts) {
        if (!h.showDialogBox)
            continue;
        const int state = IsDlgButtonChecked(h.showDialogBox) == BST_CHECKED ? 1 : 0;
        shows[h.host == AddinHost::Excel ? 0 : 1] = state;
        WriteRegistryDword(HKEY_CURRENT_USER, h.key, h.showDialogValue, DWORD(state));
    }
    // If the remembered positions are 0, 1, 0 and Calc's list now stands at 2, the second
    // comparison makes this true.
    bool changed = false;
    for (int i = 0; i < 3; ++i)
        changed = changed || indexes[i] != m_rememberedAction[i];
    for (int i = 0; i < 2; ++i)
        changed = changed || shows[i] != m_rememberedShow[i];
    if (!changed)
        return false;
    for (int i = 0; i < 3; ++i)
        m_rememberedAction[i] = indexes[i];
    for (int i = 0; i < 2; ++i)
        m_rememberedShow[i] = shows[i];
    return true;
}

int CSetupDlg::ShowMessage(const CString& text, const CString& caption, UINT flags)
{
    // A message box does not take over the dialog's layout, so the reading order has to be passed
    // as a flag.
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        flags |= MB_RTLREADING;
    return MessageBoxW(GetSafeHwnd(), text.GetString(), caption.GetString(), flags);
}

int CSetupDlg::RegisterHost(AddinHost host)
{
    return ChangeHost(host, true);
}

int CSetupDlg::UnregisterHost(AddinHost host)
{
    return ChangeHost(host, false);
}

// Does the work for all six register and unregister methods, reports the outcome to the user and
// returns the host's code unchanged.
int CSetupDlg::ChangeHost(AddinHost host, bool install)
{
    const HostControls& h = ControlsOf(host);
    int code = 0;
    {
        // The inner block ends the wait cursor before a message box opens.
        CWaitCursor wait;
        code = install ? m_hosts.Register(host) : m_hosts.Unregister(host);
    }
    // Must be asked after the call above, which resets the flag. These two messages explain the
    // cause; the general failure message below follows them.
    if (host == AddinHost::Outlook && m_hosts.FilesMissing()) {
        ShowMessage(LoadResString(IDS_MAIL_FILES_MISSING), LoadResString(IDS_MAIL_CAPTION), kMessageFlags);
        ShowMessage(LoadResString(install ? IDS_MAIL_NO_REGISTER : IDS_MAIL_NO_REMOVE), LoadResString(IDS_MAIL_CAPTION),
                    kMessageFlags);
    }
    if (code != 0)
        ShowMessage(LoadResString(install ? h.registerFailed : h.removeFailed), LoadResString(IDS_CAPTION),
                    kMessageFlags);
    else if (m_showSuccess)
        ShowMessage(LoadResString(install ? h.registered : h.removed), LoadResString(IDS_CAPTION), kMessageFlags);
    return code;
}

int CSetupDlg::RegisterWordAddin() { return RegisterHost(AddinHost::Word); }
int CSetupDlg::UnregisterWordAddin() { return UnregisterHost(AddinHost::Word); }
int CSetupDlg::RegisterExcelAddin() { return RegisterHost(AddinHost::Excel); }
int CSetupDlg::UnregisterExcelAddin() { return UnregisterHost(AddinHost::Excel); }
int CSetupDlg::RegisterOutlookAddin() { return RegisterHost(AddinHost::Outlook); }
int CSetupDlg::UnregisterOutlookAddin() { return UnregisterHost(AddinHost::Outlook); }

bool CSetupDlg::IsWordAddinInstalled() const { return m_hosts.IsInstalled(AddinHost::Word); }
bool CSetupDlg::IsExcelAddinInstalled() const { return m_hosts.IsInstalled(AddinHost::Excel); }
bool CSetupDlg::IsOutlookAddinInstalled() const { return m_hosts.IsInstalled(AddinHost::Outlook); }

// Carries out what the install box asks for, also when the add-in is already in that state: a
// ticked box registers again.
void CSetupDlg::ApplyHost(AddinHost host)
{
    const HostControls& h = ControlsOf(host);
    switch (host) {
    case AddinHost::Word:
        RemoveOldWordTemplates();
        break;
    case AddinHost::Excel:
        RemoveOldExcelTemplates();
        break;
    case AddinHost::Outlook:
        RemoveOldOutlookAddin();
        break;
    }
    // Read before the refresh below, which overwrites the box.
    const bool install = IsDlgButtonChecked(h.installBox) == BST_CHECKED;
    switch (host) {
    case AddinHost::Word:
        install ? RegisterWordAddin() : UnregisterWordAddin();
        break;
    case AddinHost::Excel:
        install ? RegisterExcelAddin() : UnregisterExcelAddin();
        break;
    case AddinHost::Outlook:
        install ? RegisterOutlookAddin() : UnregisterOutlookAddin();
        break;
    }
    // Shows the real state afterwards, so the box loses its tick again if an installation failed.
    RefreshInstallState(h.applyButton);
}

void CSetupDlg::OnApplyWord() { ApplyHost(AddinHost::Word); }
void CSetupDlg::OnApplyExcel() { ApplyHost(AddinHost::Excel); }
void CSetupDlg::OnApplyOutlook() { ApplyHost(AddinHost::Outlook); }

// Saves the actions first, so they are kept whatever happens to the add-ins. The dialog closes
// even if a host could not be changed; ChangeHost has reported that by then.
void CSetupDlg::OnOK()
{
    const bool changed = SaveActions();
    if (changed)
        ShowMessage(LoadResString(IDS_CHANGED), LoadResString(IDS_CAPTION), kMessageFlags);
    if (!m_noAdd) {
        // Every present host is applied, changed or not, and a success message for each would be a
        // nuisance; failures are still shown.
        m_showSuccess = false;
        for (const HostControls& h : kHosts)
            if (m_present[int(h.host)])
                ApplyHost(h.host);
        // The notice about changes appears at most once here. If Writer alone was installed at the
        // start (1) and Calc has been added (1 | 2 = 3), the sets differ and it is shown.
        if (!changed && InstalledSet() != m_installedAtStart)
            ShowMessage(LoadResString(IDS_CHANGED), LoadResString(IDS_CAPTION), kMessageFlags);
        m_showSuccess = true;
    }
    EndDialog(IDOK);
}

// There is no window menu to add to here: the About item is on the dialog's context menu, and
// the system command still opens the box.
LRESULT CSetupDlg::OnSysCommand(WPARAM wParam, LPARAM lParam)
{
    // The system uses the low four bits of a system command itself, so they are masked off: 0x0013
    // becomes 0x0010.
    if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        ShowAbout();
        return 0;
    }
    return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
}

void CSetupDlg::OnContextMenu(CWnd*, CPoint point)
{
    // Without a text for the item there is nothing to offer, so no menu opens.
    const CString text = LoadResString(IDS_ABOUTBOX);
    if (text.IsEmpty())
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    menu.AppendMenu(MF_STRING, IDM_ABOUTBOX, text.GetString());
    // The dialog owns the menu, so the chosen item arrives as a command and the message map leads
    // it to ShowAbout.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CSetupDlg::ShowAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

} // namespace vx::officelinker
